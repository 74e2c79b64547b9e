/*
 * Turns a 1-bit plane into 8-bit indexes 0 and 1 with a two-entry colour map. create() checks the
 * arguments and the input's format, and the constructor copies the caller's colours. initiate()
 * runs the base's setup, fills in the colours that were not given and builds the map, which
 * header() then hands out. Reading is left to the base, whose table writes the indexes.
 */
#include "raster/color/RstColorizeTo8C.h"

#include <algorithm>
#include <new>

#include "raster/color/RstColormapUInt8.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

namespace {

constexpr const char* kCreate = "RstColorizeTo8C::create()";
constexpr const char* kInitiate = "RstColorizeTo8C::initiate()";

// The map's channel count, which can be below type->channels(): a type of more than three channels
// that is not CMYK still gets 3.
std::uint32_t map_channels(const RstColorType* type) { return type->is_cmyk() ? 4 : 3; }

}  // namespace

RstRead* RstColorizeTo8C::create(RstRead* node, const RstColorType* type,
                                 const std::vector<std::uint8_t>* color0,
                                 const std::vector<std::uint8_t>* color1) {
  RstCreateGuard guard(node);
  // These tests come first because the header and channel count below dereference node and type.
  if (!node || !type || type->channels() < 3) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreate);
    return nullptr;
  }
  if (!accepts(RstHeader(*node))) {
    rst_report(RST_STATUS_BAD_LINK, kCreate);
    return nullptr;
  }
  // The map's entries are copied from the colours' first values.
  const std::size_t channels = map_channels(type);
  if ((color0 && color0->size() < channels) || (color1 && color1->size() < channels)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreate);
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) RstColorizeTo8C(node, type, color0, color1), guard);
}

// The base receives {0} and {1}, not colours: being non-empty they suppress its defaults, and they
// become the output bytes. The flags keep a missing colour apart from a given one until
// initiate().
RstColorizeTo8C::RstColorizeTo8C(RstRead* input, const RstColorType* type,
                                 const std::vector<std::uint8_t>* color0,
                                 const std::vector<std::uint8_t>* color1)
    : RstColorizeTo8xN<1>(input, type, {0}, {1}),
      has_color0_(color0 != nullptr),
      has_color1_(color1 != nullptr),
      color0_(color0 ? *color0 : std::vector<std::uint8_t>()),
      color1_(color1 ? *color1 : std::vector<std::uint8_t>()) {}

void RstColorizeTo8C::header(RstHeader& header) {
  RstColorizeTo8xN<1>::header(header);
  // Must follow the base call, which clears the colour map.
  header.colormap = colormap_;
}

bool RstColorizeTo8C::initiate() {
  if (!RstColorizeTo8xN<1>::initiate()) return false;
  const bool gray = input_is_gray();
  const auto type_channels = static_cast<std::size_t>(color_type()->channels());
  // The input must be linked to know its polarity, so defaults wait until here. For an RGB target,
  // a gray input gives 0 bits {0, 0, 0} and other inputs give {255, 255, 255}.
  if (!has_color0_) {
    color0_ = gray ? black_pixel(color_type()) : white_pixel(color_type());
    if (color0_.size() != type_channels) {
      rst_report(RST_STATUS_NO_MEMORY, kInitiate);
      return false;
    }
  }
  if (!has_color1_) {
    color1_ = gray ? white_pixel(color_type()) : black_pixel(color_type());
    if (color1_.size() != type_channels) {
      rst_report(RST_STATUS_NO_MEMORY, kInitiate);
      return false;
    }
  }
  const std::uint32_t channels = map_channels(color_type());
  auto* map = new (std::nothrow) RstColormapUInt8(channels, 2);
  if (map && !map->valid()) {
    delete map;  // its report has gone to the status centre
    return false;
  }
  // colormap_ takes over the map; the raw pointer stays usable below for set(), which the base map
  // type is not needed for.
  colormap_.reset(map);
  if (!colormap_) {
    rst_report(RST_STATUS_NO_MEMORY, kInitiate);
    return false;
  }
  // Stops at the shortest of the three lengths, so a fifth value in a CMYK colour is never stored.
  for (std::uint32_t c = 0; c < channels && c < color0_.size() && c < color1_.size(); ++c) {
    map->set(0, c, color0_[c]);
    map->set(1, c, color1_[c]);
  }
  return true;
}
