/*
 * Makes the page writer for links that deliver raw lines and the sink that stores each strip. Both
 * public create forms meet in the private one, which checks the target and option, then the link's
 * encode type, and leaves the building to RstWriteTIFF::build. They differ in the kind of target
 * and in the text reported for a bad one.
 */
#include "raster/tiff/RstWriteTIFFRaw.h"

#include "raster/codec/RstWriteRaw.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/tiff/RstWriteTIFFBuild.h"

RstWriteTIFFRaw* RstWriteTIFFRaw::create(RstRead* link, OutputStorage* storage,
                                         const RstWriteTIFFOption* option) {
  return create(link, RstWriteTIFF::Target{storage, nullptr}, option, "RstWriteTIFF::create()");
}

RstWriteTIFFRaw* RstWriteTIFFRaw::create(RstRead* link, RstWriteTIFFMultiPageManager* manager,
                                         const RstWriteTIFFOption* option) {
  return create(link, RstWriteTIFF::Target{nullptr, manager}, option, "RstWriteTIFFRaw::create()");
}

RstWriteTIFFRaw* RstWriteTIFFRaw::create(RstRead* link, const RstWriteTIFF::Target& target,
                                         const RstWriteTIFFOption* option,
                                         const char* target_text) {
  RstCreateGuard guard(link);
  // A null option is accepted. Only a given one has to name Compression 1.
  if (!target.valid(link) || (option != nullptr && !option->compression().is_none())) {
    rst_report(RST_STATUS_BAD_ARGUMENT, target_text);
    return nullptr;
  }
  // The link is dereferenced only after target.valid has passed it.
  const RstHeader h(*link);
  if (h.encode_type != RstEncodeType::kRaw) {
    rst_report(RST_STATUS_BAD_LINK, "RstWriteTIFFRaw::create()");
    return nullptr;
  }
  RstWriteTIFFOption prepared(200, 200, 0);
  if (!RstWriteTIFF::prepare_page_option(option, h, prepared)) return nullptr;
  return RstWriteTIFF::build<RstWriteTIFFRaw>(guard, link, target, prepared, false);
}

void RstWriteTIFFRaw::header(RstHeader& header) { header_.rst_header(header); }

RstWrite* RstWriteTIFFRaw::create_encoder(RstRead* strip, OutputStorage* storage) {
  return create_strip_writer(strip, storage, header_.fill_order == 2);
}

RstWrite* RstWriteTIFFRaw::create_strip_writer(RstRead* strip, OutputStorage* storage,
                                               bool bit_reverse) {
  // Kept in 64 bits so that an overlong line is compared with the limit before it is narrowed to
  // unsigned below.
  const uint64_t line_bytes = RstHeader(*strip).raw_line_bytes();
  if (line_bytes == 0 || line_bytes > RstHeader::kMaxLineBytes) {
    rst_report(RST_STATUS_BAD_LINK, "RstWriteTIFFRaw::create_encoder()");
    return nullptr;
  }
  return RstWriteRaw::create(strip, storage, static_cast<unsigned>(line_bytes), false, bit_reverse);
}
