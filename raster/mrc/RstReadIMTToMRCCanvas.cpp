#include "raster/mrc/RstReadIMTToMRCCanvas.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "raster/codec/RstReadRaw.h"
#include "raster/color/RstGenerateConstantColorRaster.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/MovableInputStreamBound.h"
#include "raster/core/MoveInMoveOutInputStorage.h"
#include "raster/core/RstInputOwningRead.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/readers/RstReadCode.h"

namespace {

constexpr const char* kConvertText = "RstReadIMSToMRCCanvasCore::convert_to_canvas()";
constexpr const char* kReaderText = "RstReadIMSToMRCCanvasCore::create_object_reader()";
constexpr const char* kCreateText = "RstReadIMTToMRCCanvas::create()";
constexpr int64_t kMaxEdge = 0x7FFFFFFF;
// Coded data is handed out in blocks of the data size, at most this many
// bytes: the block is only a unit of transfer, and a large object must not
// make every stage below allocate a line of its whole size.
constexpr uint32_t kMaxCodeBlock = 64 * 1024;

using Window = MovableInputStreamBound<MoveInMoveOutInputStorage>;
using Holder = RstNodeHolder<RstRead>;

bool is_raw_depth(uint32_t compression) { return compression >= 1 && compression <= 3; }
bool is_bilevel_code(uint32_t compression) {
  return is_raw_depth(compression) || compression == 16 || compression == 17;
}
bool is_grey_code(uint32_t color) {
  return color == 16 || color == 18 || color == 19 || color == 20;
}
bool is_colour_code(uint32_t color) {
  return color == 32 || color == 33 || color == 35 || color == 36 || color == 38 || color == 39;
}

// A storage over a record's samples held in memory, which it keeps alive as
// long as a reader of them exists.
class SharedSamplesStorage : public ByteArrayInputStorage {
 public:
  SharedSamplesStorage(std::shared_ptr<const uint8_t> samples, int64_t size)
      : ByteArrayInputStorage(samples.get(), size), samples_(std::move(samples)) {}

 private:
  std::shared_ptr<const uint8_t> samples_;
};

// The record checks of the object types.
bool image_ok(const RstIMSObjectEntry& e) {
  if (e.type() != RstIMSFormat::kImage) return false;
  if (is_grey_code(e.color())) return is_raw_depth(e.compression()) || e.compression() == 32;
  if (is_colour_code(e.color())) return e.compression() == 1 || e.compression() == 32;
  return false;
}
bool one_bit_ok(const RstIMSObjectEntry& e, uint32_t type) {
  return e.type() == type && (e.color() == 1 || e.color() == 2) && is_bilevel_code(e.compression());
}
bool color_mask_ok(const RstIMSObjectEntry& e) {
  return e.type() == RstIMSFormat::kColorThroughMask && is_bilevel_code(e.compression());
}

// The header of a record's data read as a one-bit mask (1 = set).
RstHeader mask_header(const RstIMSObjectEntry& e) {
  RstHeader h = e.header;
  h.bits_per_sample = 1;
  h.samples_per_pixel = 1;
  h.color_type = RstColorType::gray_reverse();
  return h;
}

// The data window lies inside the storage (in 64 bits: offset + size may
// pass 2^32), and raw rows are at least one line apart.
bool data_fits(InputStorage* data, const RstIMSObjectEntry& e, const RstHeader& header) {
  if (e.samples) {
    if (e.data_offset() != 0) return false;
  } else {
    const int64_t end = int64_t{e.data_offset()} + int64_t{e.data_size()};
    if (!data || data->fail() || end > data->size()) return false;
  }
  if (header.encode_type == RstEncodeType::kRaw) {
    const uint64_t line = header.raw_line_bytes();
    if (line == 0 || line > RstHeader::kMaxLineBytes) return false;
    if (e.row_bytes() != 0 && e.row_bytes() < line) return false;
  }
  return true;
}

// A side of a colour rectangle's mask: the data size, at most the placed
// size and kMaxColorMaskSide, at least 1.
constexpr int64_t kMaxColorMaskSide = 4096;
uint32_t color_mask_side(uint32_t data, int64_t placed) {
  return static_cast<uint32_t>(
      std::max<int64_t>(1, std::min({int64_t{data}, placed, kMaxColorMaskSide})));
}

// The colour of a type-3 or type-4 record: word 13, and words 14 and 15 for
// a colour type of three channels.
RstMRCCanvas::ConstantColor record_color(const RstIMSObjectEntry& e) {
  const RstColorType* type = e.header.color_type;
  std::vector<uint8_t> components;
  const int channels = type ? type->channels() : 0;
  for (int i = 0; i < std::min(channels, 3); ++i) {
    components.push_back(static_cast<uint8_t>(e.word[13 + i]));
  }
  return RstMRCCanvas::ConstantColor(std::move(components), type, 8);
}

// The reader of a record's data in `window`, which it takes.
template <class Storage>
RstRead* object_reader(std::unique_ptr<Storage>& window, const RstIMSObjectEntry& e,
                       const RstHeader& object_header) {
  if (!window) {
    rst_report(RST_STATUS_NO_MEMORY, kReaderText);
    return nullptr;
  }
  switch (object_header.encode_type) {
    case RstEncodeType::kRaw: {
      const unsigned stride = e.row_bytes() != 0
                                  ? e.row_bytes()
                                  : static_cast<unsigned>(object_header.raw_line_bytes());
      return RstInputOwningRead<RstReadRaw>::create_taking(
          window,
          [&](InputStorage* s) {
            return RstReadRaw::create(s, object_header, stride, false, false);
          },
          kReaderText);
    }
    case RstEncodeType::kMH:
    case RstEncodeType::kMMR:
    case RstEncodeType::kJPEG: {
      const unsigned block = std::min(e.data_size(), kMaxCodeBlock);
      return RstInputOwningRead<RstReadCode>::create_taking(
          window,
          [&](InputStorage* s) { return RstReadCode::create(s, block, object_header, false); },
          kReaderText);
    }
    default:
      return nullptr;
  }
}

}  // namespace

bool RstReadIMSToMRCCanvasCore::placement(const RstIMSObjectEntry& e, bool imt, RstMRCRect& rect) {
  double left, right, top, bottom;
  if (imt) {
    if (!std::isfinite(e.a) || !std::isfinite(e.b) || !std::isfinite(e.c) || !std::isfinite(e.d)) {
      return false;
    }
    const double width = std::trunc(static_cast<double>(e.a) + 0.5);
    const double height = std::trunc(std::fabs(static_cast<double>(e.d)) + 0.5);
    if (width < 0) return false;  // a mirrored extent has no rectangle
    left = e.word[22];
    right = left + width - 1;
    bottom = static_cast<double>(e.word[23]) - 1;
    top = static_cast<double>(e.word[23]) - height;
  } else {
    left = e.word[1];
    right = left + static_cast<double>(e.word[3]) - 1;
    top = e.word[2];
    bottom = top + static_cast<double>(e.word[4]) - 1;
  }
  for (double edge : {left, right, top, bottom}) {
    if (edge < 0 || edge > kMaxEdge) return false;
  }
  rect.left = static_cast<uint32_t>(left);
  rect.right = static_cast<uint32_t>(right);
  rect.top = static_cast<uint32_t>(top);
  rect.bottom = static_cast<uint32_t>(bottom);
  return true;
}

RstRead* RstReadIMSToMRCCanvasCore::create_object_reader(InputStorage* data,
                                                         const RstIMSObjectEntry& e,
                                                         const RstHeader& object_header) {
  if (!data_fits(data, e, object_header)) return nullptr;
  if (e.samples) {
    std::unique_ptr<SharedSamplesStorage> window(
        new (std::nothrow) SharedSamplesStorage(e.samples, e.data_size()));
    return object_reader(window, e, object_header);
  }
  const int64_t start = e.data_offset();
  std::unique_ptr<Window> window(new (std::nothrow) Window(data, start, start + e.data_size()));
  return object_reader(window, e, object_header);
}

RstMRCCanvas* RstReadIMSToMRCCanvasCore::convert_to_canvas(InputStorage* data,
                                                           const RstIMSHeader& header) {
  const auto& entries = header.entries;
  if (entries.empty()) {
    rst_report(RST_STATUS_BAD_LINK, kConvertText);
    return nullptr;
  }
  std::unique_ptr<RstMRCCanvas, RstCanvasDelete> canvas(RstMRCCanvas::create(
      header.width, header.height, RstMRCCanvas::ConstantColor({255}, RstColorType::gray(), 8)));
  if (!canvas) return nullptr;
  const bool imt = header.magic == RstIMSFormat::kMagicIMT;
  // Each failure is reported with the conversion's text; the canvas goes
  // with the holder.
  auto fail = [](int code) -> RstMRCCanvas* {
    rst_report(code, kConvertText);
    return nullptr;
  };
  // A record's reader under `h`, its data and placement checked first.
  auto reader_of = [&](const RstIMSObjectEntry& e, const RstHeader& h, RstMRCRect* rect,
                       Holder& reader) {
    if (rect && !placement(e, imt, *rect)) return false;
    if (!data_fits(data, e, h)) return false;
    reader.reset(create_object_reader(data, e, h));
    return static_cast<bool>(reader);
  };

  for (size_t i = 0; i < entries.size() && !entries[i].is_end_marker(); ++i) {
    const RstIMSObjectEntry& e = entries[i];
    RstMRCRect rect;
    std::unique_ptr<RstMRCCanvas::MRCObject> object;
    switch (e.type()) {
      case RstIMSFormat::kImage:
      case RstIMSFormat::kOneBitImage: {
        const bool ok = e.type() == RstIMSFormat::kImage ? image_ok(e) : one_bit_ok(e, e.type());
        Holder image;
        if (!ok || !reader_of(e, e.header, &rect, image)) return fail(RST_STATUS_BAD_LINK);
        object.reset(new (std::nothrow) RstMRCCanvas::UnmaskedImage(image.get(), rect));
        if (!object) return fail(RST_STATUS_NO_MEMORY);
        image.release();
        break;
      }
      case RstIMSFormat::kMaskOfImage: {
        Holder mask, image;
        if (!one_bit_ok(e, RstIMSFormat::kMaskOfImage) || !reader_of(e, e.header, &rect, mask)) {
          return fail(RST_STATUS_BAD_LINK);
        }
        // The image record that follows is consumed; its placement is not used.
        if (i + 1 >= entries.size() || !image_ok(entries[i + 1]) ||
            !reader_of(entries[i + 1], entries[i + 1].header, nullptr, image)) {
          return fail(RST_STATUS_BAD_LINK);
        }
        ++i;
        object.reset(RstMRCCanvas::MaskedImage::create(image.get(), mask.get(), rect));
        if (object) {
          image.release();
          mask.release();
        }
        break;
      }
      case RstIMSFormat::kColorThroughMask: {
        Holder mask;
        if (!color_mask_ok(e) || !reader_of(e, mask_header(e), &rect, mask)) {
          return fail(RST_STATUS_BAD_LINK);
        }
        const bool clear_bits_paint = e.mask_polarity() == RstIMSFormat::kMaskPaintsClearBits;
        object.reset(
            RstMRCCanvas::MaskedColor::create(record_color(e), mask.get(), rect, clear_bits_paint));
        if (object) mask.release();
        break;
      }
      case RstIMSFormat::kColorRectangle: {
        if (!placement(e, imt, rect)) return fail(RST_STATUS_BAD_LINK);
        // The mask is all set, so its size shows only through the scaling to
        // the placement: bounded by the placement and by kMaxColorMaskSide,
        // whatever the record declares, it paints the same without a line of
        // outside size.
        RstHeader h = mask_header(e);
        h.encode_type = RstEncodeType::kRaw;
        h.width = color_mask_side(h.width, int64_t{rect.right} - rect.left + 1);
        h.height = color_mask_side(h.height, int64_t{rect.bottom} - rect.top + 1);
        const uint8_t set = 1;
        Holder mask(RstGenerateConstantColorRaster::create(h, &set));
        if (!mask) return nullptr;
        object.reset(RstMRCCanvas::MaskedColor::create(record_color(e), mask.get(), rect));
        if (object) mask.release();
        break;
      }
      case RstIMSFormat::kThumbnail:
        continue;
      default:
        return fail(RST_STATUS_NOT_SUPPORTED);
    }
    if (!object) return nullptr;
    if (!canvas->append(std::move(object))) return fail(RST_STATUS_NO_MEMORY);
  }
  // A page that starts with a one-bit image gets a white one-bit background
  // in that image's colour type.
  if (!canvas->objects().empty() && entries[0].type() == RstIMSFormat::kOneBitImage) {
    const bool reverse = entries[0].color() == 1;
    canvas->set_background(RstMRCCanvas::ConstantColor(
        {static_cast<uint8_t>(reverse ? 0 : 1)},
        reverse ? RstColorType::gray_reverse() : RstColorType::gray(), 1));
  }
  return canvas.release();
}

RstReadIMTHeader* RstReadIMTToMRCCanvas::private_header(InputStorage* storage) {
  return rst_create_imt_header(storage, "RstReadIMTToMRCCanvas::private_header()");
}

RstMRCCanvas* RstReadIMTToMRCCanvas::create(InputStorage* header_storage, InputStorage* data,
                                            RstReadIMTHeader* header) {
  if (!header_storage || header_storage->fail() || !data || data->fail()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  if (header) return RstReadIMSToMRCCanvasCore::convert_to_canvas(data, *header);
  std::unique_ptr<RstReadIMTHeader, RstPrivateHeaderRelease> own(private_header(header_storage));
  if (!own) {
    rst_report(RST_STATUS_BAD_DATA, kCreateText);
    return nullptr;
  }
  return RstReadIMSToMRCCanvasCore::convert_to_canvas(data, *own);
}
