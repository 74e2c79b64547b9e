#include "raster/readers/RstReadAndDecodeTIFFCode.h"

#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

RstRead* RstReadAndDecodeTIFFCode::create(InputStorage* storage, RstReadTIFFHeader* header) {
  static const char kText[] = "RstReadAndDecodeTIFFCode::create()";
  if (!storage || !header) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  const RstColorType* type = header->rst_color_type();
  if (!type) return nullptr;
  // Extra samples (alpha and the like) follow the colour channels; the page
  // reader drops them after decoding.
  const uint64_t samples = header->samples_per_pixel;
  const uint64_t channels =
      header->photometric_interpretation == kPhotometricPalette ? 1 : type->channels();
  if (samples != channels && samples != channels + header->extra_samples.size()) {
    rst_report(-203, kText);
    return nullptr;
  }
  RstHeader h;
  if (!header->rst_header(h)) return nullptr;
  // CCITT strips of a BlackIsZero page decode to BlackIsZero bits, whatever
  // the reading rules made of the field.
  if (header->ccitt_black_is_zero && h.bits_per_sample == 1) h.color_type = RstColorType::gray();
  CountedPointer<RstTileSpecArray> tiles = header->tile_specs();
  if (!tiles) return nullptr;
  uint32_t line_bytes = 0;
  if (!check(storage, h, tiles, line_bytes)) return nullptr;
  RstNodeHolder<RstReadAndDecodeTIFFCode> holder(new (std::nothrow) RstReadAndDecodeTIFFCode(
      storage, h, std::move(tiles), header->coding_option(), header->fill_order == 2, line_bytes));
  return rst_create_end(holder);
}
