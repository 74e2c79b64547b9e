#include "raster/readers/RstReadAndDecodeTIFFCode.h"

#include <new>

#include "raster/color/RstUpsampleChroma.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/readers/RstReadCode.h"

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
  const uint64_t channels = header->colour_samples(*type);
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
      storage, h, std::move(tiles), header->coding_option(), header->fill_order == 2, line_bytes,
      header->ycbcr_subsampling));
  return rst_create_end(holder);
}

uint32_t RstReadAndDecodeTIFFCode::upsample_mode(const std::vector<uint16_t>& subsampling) {
  if (subsampling.size() != 2) return 0;
  if (subsampling[0] == 2 && subsampling[1] == 1) return RstUpsampleChroma::k422;
  if (subsampling[0] == 2 && subsampling[1] == 2) return RstUpsampleChroma::k420;
  if (subsampling[0] == 4 && subsampling[1] == 1) return RstUpsampleChroma::k411;
  return 0;
}

bool RstReadAndDecodeTIFFCode::chroma_units() const {
  const RstColorType* type = image_header_.color_type;
  return image_header_.encode_type == RstEncodeType::kRaw && !subsampling_.empty() &&
         !(subsampling_.size() == 2 && subsampling_[0] == 1 && subsampling_[1] == 1) &&
         (type == RstColorType::ycbcr() || type == RstColorType::lab() ||
          type == RstColorType::itu_lab());
}

RstRead* RstReadAndDecodeTIFFCode::next_link() {
  static const char kText[] = "RstReadAndDecodeTIFFCode::next_link()";
  if (!chroma_units()) return RstReadAndDecodeCodeTiles::next_link();
  const RstTileSpec* spec = next_tile();
  if (!spec) return nullptr;
  const uint32_t mode = upsample_mode(subsampling_);
  if (mode == 0) {
    rst_report(this, RST_STATUS_NOT_SUPPORTED, kText);
    return nullptr;
  }
  if (storage_->seek(spec->offset) != int64_t{spec->offset}) {
    rst_report(this, RST_STATUS_IO_ERROR, kText);
    return nullptr;
  }
  // The strip's bytes, cut at the end of the file (reported as damage); the
  // up-sampler reads what is missing as 0xFF and warns.
  const auto byte_count =
      static_cast<uint32_t>(bytes_in_storage(spec->offset, spec->byte_count, kText));
  RstNodeHolder<RstRead> bytes(RstReadCode::create(storage_, tile_header(), byte_count, false));
  if (!bytes) return nullptr;
  // Data units are no lines: without the up-sampler (it has reported) the
  // strip gets no reader.
  RstRead* upsampled = RstUpsampleChroma::create(bytes.get(), mode);
  if (!upsampled) return nullptr;
  bytes.release();
  return upsampled;
}
