#include "raster/readers/RstBMPHeader.h"

#include <climits>
#include <new>

#include "raster/core/RstColorType.h"
#include "raster/core/RstEncodeType.h"
#include "raster/core/RstStatedSizeBound.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {

uint32_t le16(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }
uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Default colour count of a bit count when the header gives 0; -1 for a bit
// count no reader takes.
int64_t default_colors(uint32_t bit_count) {
  switch (bit_count) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    case 16:
    case 24:
      return 0;
    default:
      return -1;
  }
}

}  // namespace

uint32_t RstReadDIBHeader::read_info_header(InputStorage& storage) {
  const int64_t begin = storage.tell();
  if (status < 1) return 0;
  uint8_t bytes[kInfoHeaderSize] = {};
  if (storage.read(bytes, 4) != 4) {
    status = RST_STATUS_IO_ERROR;
    return 0;
  }
  size = le32(bytes);
  if (size < kCoreHeaderSize) {
    status = kBadSize;
    return 0;
  }
  core = size < 16;
  // The fields the stated size covers: the core header, or whole 4-byte
  // fields of the longer form up to its 40th byte.
  const uint32_t covered =
      core ? kCoreHeaderSize
           : (size >= kInfoHeaderSize ? kInfoHeaderSize : 16 + (size - 16) / 4 * 4);
  if (storage.read(bytes + 4, covered - 4) != int64_t{covered - 4}) {
    status = RST_STATUS_IO_ERROR;
    return 0;
  }
  if (core) {
    width = static_cast<int32_t>(le16(bytes + 4));
    height = static_cast<int32_t>(le16(bytes + 6));
    planes = static_cast<uint16_t>(le16(bytes + 8));
    bit_count = static_cast<uint16_t>(le16(bytes + 10));
  } else {
    width = static_cast<int32_t>(le32(bytes + 4));
    height = static_cast<int32_t>(le32(bytes + 8));
    planes = static_cast<uint16_t>(le16(bytes + 12));
    bit_count = static_cast<uint16_t>(le16(bytes + 14));
    uint32_t at = 16;
    for (uint32_t* field : {&compression, &image_size, &x_pels_per_meter, &y_pels_per_meter,
                            &colors_used, &colors_important}) {
      if (at + 4 > covered) break;
      *field = le32(bytes + at);
      at += 4;
    }
  }
  // Whatever the stated size holds beyond the fields read is passed over.
  if (size > covered) {
    const int64_t extra = int64_t{size} - covered;
    if (storage.skip(extra) != extra) {
      status = RST_STATUS_IO_ERROR;
      return 0;
    }
  }
  if (planes != 1) {
    status = kBadPlanesOrCompression;
    return 0;
  }
  // Only bit counts a reader takes: other counts would describe a link of
  // no bits, whatever the colour count says.
  const int64_t colors = default_colors(bit_count);
  if (colors < 0) {
    status = RST_STATUS_HEADER_CONVERSION;
    return 0;
  }
  if (colors_used == 0) {
    colors_used = static_cast<uint32_t>(colors);
  } else if (bit_count > 8) {
    colors_used = 0;
  }
  if (compression != kCompressionNone && compression != kCompressionRLE8 &&
      compression != kCompressionRLE4) {
    status = kBadPlanesOrCompression;
    return 0;
  }
  if (compression != kCompressionNone && height < 0) {
    status = kBadSize;
    return 0;
  }
  // RLE8 holds 8-bit pixels and RLE4 4-bit ones.
  if ((compression == kCompressionRLE8 && bit_count != 8) ||
      (compression == kCompressionRLE4 && bit_count != 4)) {
    status = kBadPlanesOrCompression;
    return 0;
  }
  // Sizes in 64 bits, checked before anything is allocated: pixels in both
  // directions (a height of INT_MIN has no magnitude), a row a link can
  // carry, a bitmap the readers take on, and a colour map inside the data.
  const int64_t left = storage.size() - storage.tell();
  const uint64_t entry_bytes = core ? 3 : 4;
  if (width <= 0 || height == 0 || height == INT_MIN || row_stride() > RstHeader::kMaxLineBytes ||
      row_stride() * rows() > kMaxDecodedBytes || colors_used > kMaxColors ||
      uint64_t{colors_used} * entry_bytes > uint64_t(left < 0 ? 0 : left)) {
    status = kBadSize;
    return 0;
  }
  if (colors_used > 0 && !read_colormap(storage)) {
    if (status == 1) status = RST_STATUS_IO_ERROR;
    return 0;
  }
  if (data_offset == 0) {
    data_position = storage.tell();
    data_offset = static_cast<uint32_t>(data_position - start);
  } else {
    data_position = start + int64_t{data_offset};
  }
  if (data_position > storage.size()) {
    status = kBadSize;
    return 0;
  }
  // A bitmap is refused when its data could not make it: more than
  // kMaxExpansion bytes of rows per byte of data, and more than the common
  // bound. Rows are only allocated once this holds, so a few bytes cannot ask
  // for a page of gigabytes.
  const uint64_t available = uint64_t(storage.size() - data_position);
  if (rst_stated_size_refused(row_stride() * rows(), available * kMaxExpansion)) {
    status = kBadSize;
    return 0;
  }
  return static_cast<uint32_t>(storage.tell() - begin);
}

bool RstReadDIBHeader::read_colormap(InputStorage& storage) {
  auto* map = new (std::nothrow) RstColormap(8, 3, colors_used);
  if (!map || !map->valid()) {
    delete map;
    status = RST_STATUS_NO_MEMORY;
    rst_report(RST_STATUS_NO_MEMORY, "RstReadBMPHeader::read_colormap()");
    return false;
  }
  colormap.reset(map);
  const uint32_t entry_bytes = core ? 3 : 4;
  uint8_t* out = map->data();
  for (uint32_t k = 0; k < colors_used; ++k) {
    uint8_t entry[4];
    if (storage.read(entry, entry_bytes) != int64_t{entry_bytes}) return false;
    // Stored blue, green, red; held red, green, blue.
    out[3 * k] = entry[2];
    out[3 * k + 1] = entry[1];
    out[3 * k + 2] = entry[0];
  }
  return true;
}

const RstHeader& RstReadDIBHeader::rst_header() {
  header_ = RstHeader();
  header_.width = width > 0 ? static_cast<uint32_t>(width) : 0;
  header_.height = rows();
  switch (bit_count) {
    case 1:
    case 4:
    case 8:
      header_.bits_per_sample = bit_count;
      header_.samples_per_pixel = 1;
      header_.colormap = colormap;
      break;
    case 16:
      header_.bits_per_sample = 5;
      header_.samples_per_pixel = 3;
      break;
    case 24:
      header_.bits_per_sample = 8;
      header_.samples_per_pixel = 3;
      break;
    default:
      break;
  }
  header_.encode_type =
      compression == kCompressionNone ? RstEncodeType::kRaw : RstEncodeType::kBMPRLE;
  header_.color_type = RstColorType::rgb();
  return header_;
}

RstReadBMPHeader::RstReadBMPHeader(InputStorage& storage) {
  start = storage.tell();
  uint8_t bytes[kFileHeaderSize];
  const int64_t got = storage.read(bytes, sizeof bytes);
  if (got < 2 || bytes[0] != 'B' || bytes[1] != 'M') {
    status = RST_STATUS_BAD_DATA;
    return;
  }
  if (got < int64_t{sizeof bytes}) {
    status = RST_STATUS_IO_ERROR;
    return;
  }
  file_type = static_cast<uint16_t>(le16(bytes));
  file_size = le32(bytes + 2);
  reserved = le32(bytes + 6);
  data_offset = le32(bytes + 10);
  read_info_header(storage);
}
