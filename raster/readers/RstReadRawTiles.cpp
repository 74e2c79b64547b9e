#include "raster/readers/RstReadRawTiles.h"

#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/codec/RstReadRaw.h"

RstRead* RstReadRawTiles::create(InputStorage* storage, const RstHeader& header,
                                 CountedPointer<RstTileSpecArray> tiles, int bit_reverse) {
  if (!storage || !tiles || tiles->empty() || header.encode_type != RstEncodeType::kRaw) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstReadRawTiles::create()");
    return nullptr;
  }
  RstNodeHolder<RstReadRawTiles> holder(
      new (std::nothrow) RstReadRawTiles(storage, header, std::move(tiles), bit_reverse != 0));
  return rst_create_end(holder);
}

RstRead* RstReadRawTiles::next_link() {
  const RstTileSpec* tile = next_tile();
  if (!tile) return nullptr;
  const RstHeader h = tile_header();
  if (storage_->seek(tile->offset) != int64_t{tile->offset}) {
    rst_report(this, RST_STATUS_IO_ERROR, "RstReadRawTiles::next_link()");
    return nullptr;
  }
  const uint64_t stride = h.raw_line_bytes();
  if (stride > RstHeader::kMaxLineBytes) {
    rst_report(this, RST_STATUS_BAD_ARGUMENT, "RstReadRawTiles::next_link()");
    return nullptr;
  }
  // Rows that lie past the end of the file are damage; when the observer
  // returns, the raw reader reads as far as the file goes, with warnings.
  bytes_in_storage(tile->offset, stride * h.height, "RstReadRawTiles::next_link()");
  return RstReadRaw::create(storage_, h, static_cast<unsigned>(stride), false, false);
}
