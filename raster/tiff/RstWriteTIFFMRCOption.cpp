/*
 * Prepares the write options of a layered page and of its single layers. The coding option given
 * for an IFD goes to the base class and also decides the encode type, raw when there is none.
 * Constructors cannot return a failure, so they report it; the page option is marked as MRC only
 * after its checks have passed.
 */
#include "raster/tiff/RstWriteTIFFMRCOption.h"

#include <new>

#include "raster/core/RstEncodeType.h"
#include "raster/core/RstStatusCenter.h"

namespace {

constexpr const char* kText = "RstWriteTIFFMRCOption::RstWriteTIFFMRCOption()";

bool valid_reduction(unsigned r) { return r == 1 || r == 2 || r == 4 || r == 8; }

bool valid_layer_option(const RstCodingOption* option) {
  return option == nullptr || option->type() == RstEncodeType::kJPEG ||
         option->type() == RstEncodeType::kRaw;
}

// The option holds clones, so it does not depend on the caller's layer options staying alive; null
// stays null.
CountedPointer<RstCodingOption> clone_of(const RstCodingOption* option) {
  return CountedPointer<RstCodingOption>(option != nullptr ? option->clone() : nullptr);
}

// Sizes ImageLayer to exactly two values, new ones 0; false when it cannot.
bool two_layer_values(std::vector<uint32_t>& image_layer) {
  try {
    image_layer.resize(2, 0);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

// The members are set before the checks, so a refused option still holds the given reductions,
// mode and clones. Only the subfile type and layer number are withheld.
RstWriteTIFFMRCOption::RstWriteTIFFMRCOption(int mode, unsigned x_resolution, unsigned y_resolution,
                                             unsigned rows_per_strip,
                                             const RstCodingOption* mask_option,
                                             const RstCodingOption* background_option,
                                             const RstCodingOption* foreground_option,
                                             unsigned background, unsigned foreground)
    : RstWriteTIFFOption(x_resolution, y_resolution,
                         mask_option != nullptr ? mask_option->type() : RstEncodeType::kRaw,
                         rows_per_strip, mask_option),
      background_reduction(background),
      foreground_reduction(foreground),
      layer_mode(mode),
      foreground_coding_option(clone_of(foreground_option)),
      background_coding_option(clone_of(background_option)) {
  // Only the three layer modes build layers: another one would leave the
  // writer without a mask to write.
  if (!valid_layer_option(background_option) || !valid_layer_option(foreground_option) ||
      !valid_reduction(background) || !valid_reduction(foreground) || mode < 0 || mode > 2) {
    rst_report(-2, kText);
    return;
  }
  if (!two_layer_values(image_layer)) {
    rst_report(-1, kText);
    return;
  }
  // Reached only when image_layer has its two values, which makes the index below valid.
  new_subfile_type = kSubfilePage | kSubfileMRC;
  image_layer[0] = kLayerMask;
}

RstWriteTIFFMRCOption::RstWriteTIFFMRCOption(const RstWriteTIFFHeader& header)
    : RstWriteTIFFOption(header) {}

RstWriteTIFFMRCChildOption::RstWriteTIFFMRCChildOption(unsigned x_resolution, unsigned y_resolution,
                                                       const RstCodingOption* coding_option)
    : RstWriteTIFFOption(x_resolution, y_resolution,
                         coding_option != nullptr ? coding_option->type() : RstEncodeType::kRaw, 0,
                         coding_option) {
  // Without kSubfilePage, which marks the primary mask IFD. This is set even if sizing image_layer
  // then fails.
  new_subfile_type = kSubfileMRC;
  if (!two_layer_values(image_layer)) {
    rst_report(-1, "RstWriteTIFFMRCChildOption::RstWriteTIFFMRCChildOption()");
  }
}
