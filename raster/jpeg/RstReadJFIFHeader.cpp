/*
 * Parses the JFIF and JFXX segments that the JPEG header reader has collected and decides from
 * them whether the stream counts as JFIF. The RstReadJFIFHeader constructor walks the segments in
 * stream order and passes each payload to the one shared jfif record, whose fields later segments
 * overwrite. The segment readers take their fields through a bounds-checked cursor and copy the
 * remaining bytes as the thumbnail. The resolution getters work from the units and densities left
 * in that record.
 */
#include "raster/jpeg/RstReadJFIFHeader.h"

#include <cstring>
#include <new>

#include "raster/core/MemoryBlockStore.h"
#include "raster/core/MemoryInputStorage.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {

constexpr int kNoUnitsWarning = 100;

// Big-endian fields from a byte range; a field beyond it is a short read.
class FieldCursor {
 public:
  // Borrows the bytes, which must outlive the cursor. A failed read changes neither the position
  // nor the target, so fields keep their earlier values on a short segment.
  FieldCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool u8(uint8_t& v) {
    if (at_ + 1 > size_) return false;
    v = data_[at_++];
    return true;
  }
  bool u16(uint16_t& v) {
    if (at_ + 2 > size_) return false;
    v = static_cast<uint16_t>(data_[at_] << 8 | data_[at_ + 1]);
    at_ += 2;
    return true;
  }
  const uint8_t* rest() const { return data_ + at_; }
  size_t rest_size() const { return size_ - at_; }
  bool skip(size_t n) {
    if (at_ + n > size_) return false;
    at_ += n;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

int dpi(int32_t units, uint16_t density) {
  if (units == 1) return density;
  // Divides by inches per metre after scaling to dots per metre; adding 0.5 rounds to nearest. For
  // example, 118 dots per centimetre give 299.72, hence 300.
  if (units == 2) return static_cast<int>(density * 100 / 39.37007874015748 + 0.5);
  return 0;
}

}  // namespace

bool RstReadJFIFAppMarker::keep_thumbnail(const uint8_t* data, size_t size, const char* text) {
  // The old data goes first, so a failure leaves thumbnail_data null and not a stale thumbnail.
  thumbnail_data.reset();
  CountedPointer<MemoryBlockStore> store =
      size == 0 ? make_counted<MemoryBlockStore>(1) : make_counted<MemoryBlockStore>(size, data);
  std::unique_ptr<InputStorage> storage;
  // A store whose size differs from the request is treated as a failed allocation.
  if (store && store->byte_size() == static_cast<int64_t>(size)) {
    storage.reset(new (std::nothrow) MemoryInputStorage(store));
  }
  if (!storage) {
    rst_report(RST_STATUS_NO_MEMORY, text);
    return false;
  }
  thumbnail_data = std::move(storage);
  return true;
}

bool RstReadJFIFAppMarker::read_JFIF_segment(const uint8_t* data, size_t size) {
  static const char* const kText = "RstReadJFIFAppMarker::read_JFIF_segment()";
  FieldCursor in(data, size);
  if (!in.u8(version_major) || version_major != 1) return false;
  in.u8(version_minor);
  uint8_t u = 0;
  const bool have_units = in.u8(u);
  // The fields are read in segment order, and a short density only shows in the final result. The
  // bytes 01 01 01 01 2C 01 2C 00 00 give version 1.1, units 1, 300 by 300 and no thumbnail.
  const bool densities = in.u16(x_density) && in.u16(y_density);
  if (!have_units || u > 2) return false;
  units = u;
  if (units == 0) rst_report(kNoUnitsWarning, kText);
  const bool sizes = in.u8(thumbnail_width) && in.u8(thumbnail_height);
  thumbnail_data.reset();
  palette.reset();
  thumbnail_kind = kNoThumbnail;
  if (thumbnail_width != 0) {
    thumbnail_kind = kRGBThumbnail;
    if (!keep_thumbnail(in.rest(), in.rest_size(), kText)) return false;
  }
  return densities && sizes;
}

bool RstReadJFIFAppMarker::read_JFXX_segment(const uint8_t* data, size_t size) {
  static const char* const kText = "RstReadJFIFAppMarker::read_JFXX_segment()";
  FieldCursor in(data, size);
  uint8_t code = 0;
  if (!in.u8(code)) return false;
  // An unknown code is refused before anything is changed, so what an earlier segment stored is
  // kept.
  if (code != kJPEGThumbnail && code != kPaletteThumbnail && code != kRGBThumbnail) return false;
  thumbnail_kind = code;
  thumbnail_data.reset();
  palette.reset();
  // A JPEG thumbnail carries its dimensions in its own stream, so no size bytes are read and the
  // two fields keep their previous values.
  if (code != kJPEGThumbnail) {
    if (!in.u8(thumbnail_width) || !in.u8(thumbnail_height)) return false;
  }
  if (code == kPaletteThumbnail) {
    const uint8_t* rgb = in.rest();
    // Checks that all 768 palette bytes are present before the loop reads through rgb, and moves
    // on to the pixel indices.
    if (!in.skip(256 * 3)) return false;
    CountedPointer<RstColormap> map = make_counted<RstColormap>(8, 3, 256);
    if (!map || !map->valid()) {
      rst_report(RST_STATUS_NO_MEMORY, kText);
      return false;
    }
    for (uint32_t e = 0; e < 256; ++e) {
      // Entries are interleaved RGB: the green value of entry 2 is byte 7.
      for (uint32_t ch = 0; ch < 3; ++ch) map->set_value(e, ch, rgb[e * 3 + ch]);
    }
    palette = std::move(map);
  }
  return keep_thumbnail(in.rest(), in.rest_size(), kText);
}

RstReadJFIFHeader::RstReadJFIFHeader(InputStorage& storage) : RstReadJPEGHeader(storage, true) {
  bool found = false;
  bool ok = false;
  for (const auto& app : applications) {
    const std::vector<uint8_t>& d = app->data;
    if (d.size() < 4) continue;
    const bool is_jfif = std::memcmp(d.data(), "JFIF", 4) == 0;
    const bool is_jfxx = std::memcmp(d.data(), "JFXX", 4) == 0;
    if (!is_jfif && !is_jfxx) continue;
    found = true;
    // Steps over the four letters and the byte after them. A segment of five bytes or fewer gives
    // an empty range, which both readers refuse at their first field.
    const uint8_t* rest = d.data() + (d.size() > 5 ? 5 : d.size());
    const size_t rest_size = d.size() > 5 ? d.size() - 5 : 0;
    // Overwritten for each matching segment: a good JFIF segment followed by a bad JFXX one ends
    // as false.
    ok =
        is_jfif ? jfif.read_JFIF_segment(rest, rest_size) : jfif.read_JFXX_segment(rest, rest_size);
  }
  if (!found || !ok) status_word = kNotThisFormat;
}

RstReadJFIFHeader::~RstReadJFIFHeader() = default;

int RstReadJFIFHeader::x_resolution() { return dpi(jfif.units, jfif.x_density); }

int RstReadJFIFHeader::y_resolution() { return dpi(jfif.units, jfif.y_density); }

const RstColorType* RstReadJFIFHeader::color_type() {
  return frame_header.length != 0 && frame_header.component_count == 1 ? RstColorType::gray()
                                                                       : RstColorType::ycbcr();
}

RstReadJFIFHeader* RstReadJFIF::private_header(InputStorage* storage) {
  if (!storage || storage->fail()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstReadJFIF::private_header()");
    return nullptr;
  }
  return RstReadJPEGHeader::check(new (std::nothrow) RstReadJFIFHeader(*storage));
}
