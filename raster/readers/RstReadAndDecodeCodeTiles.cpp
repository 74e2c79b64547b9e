#include "raster/readers/RstReadAndDecodeCodeTiles.h"

#include <climits>
#include <memory>
#include <new>
#include <string>

#include "raster/codec/RstCCITTBWOption.h"
#include "raster/codec/RstDecodeCCITTBWToRLE.h"
#include "raster/codec/RstJPEGOption.h"
#include "raster/codec/RstRLELine.h"
#include "raster/codec/RstReadJBIG.h"
#include "raster/codec/RstReadLZW23.h"
#include "raster/codec/RstReadRaw.h"
#include "raster/codec/RstUnPackBits.h"
#include "raster/core/NestedInputStorage.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstInputOwningRead.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/jpeg/RstReadJPEGHeader.h"
#include "raster/readers/RstReadCode.h"
#include "raster/readers/RstReadJPEG.h"

namespace {
constexpr const char* kCreateText = "RstReadAndDecodeCodeTiles::create()";
constexpr const char* kLinkText = "RstReadAndDecodeCodeTiles::next_link()";
constexpr const char* kBadTileText =
    "RstReadAndDecodeCodeTiles::next_link() -  header of tile or strip is invalid.";
constexpr int kWarnColorType = 3;
constexpr int kDamaged = -13;
}  // namespace

int32_t RstReadAndDecodeCodeTiles::link_encode_type(int32_t encode_type) {
  switch (encode_type) {
    case RstEncodeType::kRaw:
      return RstEncodeType::kRaw;
    case RstEncodeType::kMH:
    case RstEncodeType::kMR:
    case RstEncodeType::kMMR:
      return RstEncodeType::kRunLength;
    case RstEncodeType::kJPEG:
    case RstEncodeType::kJBIGT85:
    case RstEncodeType::kJBIGT43:
    case RstEncodeType::kPackBits:
    case RstEncodeType::kTIFFLZW:
      return RstEncodeType::kRaw;
    default:
      return RstEncodeType::kUnknown;
  }
}

bool RstReadAndDecodeCodeTiles::check(InputStorage* storage, const RstHeader& header,
                                      const CountedPointer<RstTileSpecArray>& tiles,
                                      uint32_t& line_bytes) {
  if (!storage || !tiles || tiles->empty()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return false;
  }
  switch (header.encode_type) {
    case RstEncodeType::kRaw:
    case RstEncodeType::kMH:
    case RstEncodeType::kMR:
    case RstEncodeType::kMMR:
    case RstEncodeType::kPackBits:
    case RstEncodeType::kTIFFLZW:
    case RstEncodeType::kJBIGT85:
    case RstEncodeType::kJBIGT43:
    case RstEncodeType::kJPEG:
      break;
    default:
      rst_report(RST_STATUS_BAD_TILE_HEADER, "RstReadAndDecodeCodeTiles::header()");
      return false;
  }
  // Every record must fit the image: no strip wider than the image's line.
  for (const RstTileSpec& spec : tiles->specs()) {
    if (spec.width != header.width) {
      rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
      return false;
    }
  }
  const uint64_t bytes = link_encode_type(header.encode_type) == RstEncodeType::kRunLength
                             ? rle_line_bytes(header.width)
                             : header.raw_line_bytes();
  if (bytes == 0 || bytes > RstHeader::kMaxLineBytes) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return false;
  }
  line_bytes = static_cast<uint32_t>(bytes);
  return true;
}

RstRead* RstReadAndDecodeCodeTiles::create(InputStorage* storage, const RstHeader& header,
                                           CountedPointer<RstTileSpecArray> tiles,
                                           CountedPointer<RstCodingOption> option,
                                           bool bit_reverse) {
  uint32_t line_bytes = 0;
  if (!check(storage, header, tiles, line_bytes)) return nullptr;
  RstNodeHolder<RstReadAndDecodeCodeTiles> holder(new (std::nothrow) RstReadAndDecodeCodeTiles(
      storage, header, std::move(tiles), std::move(option), bit_reverse, line_bytes));
  return rst_create_end(holder);
}

RstReadAndDecodeCodeTiles::RstReadAndDecodeCodeTiles(InputStorage* storage, const RstHeader& header,
                                                     CountedPointer<RstTileSpecArray> tiles,
                                                     CountedPointer<RstCodingOption> option,
                                                     bool bit_reverse, uint32_t line_bytes)
    : RstReadTilesAndAlignX(storage, header, std::move(tiles), bit_reverse),
      line_bytes_(line_bytes),
      option_(std::move(option)) {}

void RstReadAndDecodeCodeTiles::header(RstHeader& header) {
  header = image_header_;
  header.encode_type = link_encode_type(image_header_.encode_type);
}

RstRead* RstReadAndDecodeCodeTiles::decoder(const RstHeader& tile, uint32_t byte_count) {
  const int32_t type = image_header_.encode_type;
  if (type == RstEncodeType::kRaw) {
    return RstReadRaw::create(storage_, tile, static_cast<unsigned>(tile.raw_line_bytes()), false,
                              false);
  }
  if (type == RstEncodeType::kTIFFLZW) {
    // TIFF LZW: minimum code size 8, codes most significant bit first, early
    // change. The decoder stops at the strip's end code, or at the strip's
    // last byte when the end code is missing.
    return RstReadLZW23::create_for_storage(
        storage_, tile, static_cast<int32_t>(tile.raw_line_bytes()), 8, 0, 1, byte_count);
  }
  if (type == RstEncodeType::kJPEG) return jpeg_decoder(byte_count);
  if (type == RstEncodeType::kJBIGT85 || type == RstEncodeType::kJBIGT43) {
    // A JBIG strip is read inside its own bytes, through a window the
    // reader owns; a count of 0 reads to the end of the data.
    std::unique_ptr<InputStorage> window(new (std::nothrow) NestedInputStorage(
        storage_, byte_count != 0 ? int64_t{byte_count} : INT64_MAX));
    if (!window) {
      rst_report(this, RST_STATUS_NO_MEMORY, kLinkText);
      return nullptr;
    }
    if (type == RstEncodeType::kJBIGT85) {
      return RstInputOwningRead<RstReadJBIGT85>::create_taking(
          window, [](InputStorage* s) { return RstReadJBIGT85::create(s, nullptr); }, kLinkText);
    }
    return RstInputOwningRead<RstReadJBIGT43>::create_taking(
        window, [](InputStorage* s) { return RstReadJBIGT43::create(s, nullptr); }, kLinkText);
  }
  // The coded bytes of the record; a count of 0 reads to the end of the data.
  RstNodeHolder<RstRead> code(byte_count != 0
                                  ? RstReadCode::create(storage_, tile, byte_count, false)
                                  : RstReadCode::create(storage_, tile, false));
  if (!code) return nullptr;
  RstRead* decoded = nullptr;
  switch (type) {
    case RstEncodeType::kMH:
      decoded = RstDecodeMH::create(code.get(), dynamic_cast<const RstMHOption*>(option_.get()));
      break;
    case RstEncodeType::kMR:
      decoded = RstDecodeMR::create(code.get(), dynamic_cast<const RstMROption*>(option_.get()));
      break;
    case RstEncodeType::kMMR:
      decoded = RstDecodeMMR::create(code.get());
      break;
    case RstEncodeType::kPackBits:
      decoded = RstUnPackBits::create(code.get());
      break;
    default:
      rst_report(this, RST_STATUS_BAD_TILE_HEADER, "RstReadAndDecodeCodeRects::next_link()");
      return nullptr;
  }
  // A decoder that cannot be made has reported; its coded bytes are not
  // lines, so the record gets no reader.
  if (!decoded) return nullptr;
  code.release();
  return decoded;
}

RstRead* RstReadAndDecodeCodeTiles::jpeg_decoder(uint32_t byte_count) {
  // A JPEG strip is a stream of its own, read inside its bytes through a
  // window the reader owns. Its header must read: a complete stream, or an
  // abbreviated one when the page's JPEGTables gave the tables.
  const auto* option = dynamic_cast<const RstJPEGOption*>(option_.get());
  const bool strict = !(option && option->tables());
  std::unique_ptr<InputStorage> window(new (std::nothrow) NestedInputStorage(
      storage_, byte_count != 0 ? int64_t{byte_count} : INT64_MAX));
  if (!window) {
    rst_report(this, RST_STATUS_NO_MEMORY, kLinkText);
    return nullptr;
  }
  {
    RstReadJPEGHeader* read = new (std::nothrow) RstReadJPEGHeader(*window, strict);
    const int32_t status = read ? *read->status() : 1;
    RstPrivateHeaderPtr<RstReadJPEGHeader> header(RstReadJPEGHeader::check_header(read));
    if (!header) {
      // Bytes that are no JPEG stream at all are damage here, not another
      // format: -13, which the probe of a file would not report.
      if (status == RST_STATUS_BAD_DATA) {
        rst_report(this, kDamaged, std::string(kLinkText) + " - the strip holds no JPEG stream.");
      }
      return nullptr;
    }
  }
  window->rewind();
  return RstInputOwningRead<RstReadJPEG>::create_taking(
      window, [option](InputStorage* s) { return RstReadJPEG::create(s, nullptr, option); },
      kLinkText);
}

RstRead* RstReadAndDecodeCodeTiles::next_link() {
  const RstTileSpec* spec = next_tile();
  if (!spec) return nullptr;
  const RstHeader tile = tile_header();
  if (storage_->seek(spec->offset) != int64_t{spec->offset}) {
    rst_report(this, RST_STATUS_IO_ERROR, kLinkText);
    return nullptr;
  }
  // Coded data that would run past the end of the file is reported as
  // damage and cut there; the decoder then meets the end of its data.
  uint32_t byte_count = spec->byte_count;
  if (byte_count != 0) {
    byte_count = static_cast<uint32_t>(bytes_in_storage(spec->offset, byte_count, kLinkText));
  }
  RstNodeHolder<RstRead> reader(decoder(tile, byte_count));
  if (!reader) return nullptr;
  RstHeader got;
  reader->header(got);
  if (got.width != tile.width || got.bits_per_sample != tile.bits_per_sample ||
      got.samples_per_pixel != tile.samples_per_pixel || got.height != tile.height) {
    rst_report(this, RST_STATUS_BAD_LINK, kBadTileText);
    return nullptr;
  }
  if (got.color_type != tile.color_type) rst_report(this, kWarnColorType, kBadTileText);
  return reader.release();
}
