/*
 * Turns the start of a JBIG stream into an RstHeader by letting a newly made decoder read it. Both
 * constructors go through `open`, which records the start position, keeps the decoder and fetches
 * its image info; each then fills in the header for its own format. When `open` fails, the
 * constructor returns with status -1 and the header left at its defaults. The decoder stays in the
 * object until a reader takes it or the destructor releases it.
 */
#include "raster/codec/RstJBIGHeader.h"

#include <climits>

#include "raster/codec/JbigCodecObjects.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {

// An exception from `tell` is parked here instead of leaving the constructor, and the position
// then counts as 0. A null storage also gives 0.
int64_t position_of(InputStorage* storage) {
  try {
    return storage ? storage->tell() : 0;
  } catch (...) {
    rst_tamsel_park_exception();
    return 0;
  }
}

// Notes where the stream starts, makes its decoder there and takes the image
// it describes: false, with status -1, when there is no decoder or its
// header callback refuses.
template <class Header, class Make>
bool open(Header& h, InputStorage* storage, Make make, JbigImageInfo& info) {
  // The position has to be taken before `make`, because making the decoder moves the storage past
  // the header.
  h.start = position_of(storage);
  TamselObject* decoder = make(storage);
  // Stored before the header callback is tried, so that the destructor still releases a decoder
  // whose header was refused.
  h.decoder = decoder;
  info = {};
  if (!decoder || decoder->header(decoder, &info) != 1) {
    h.status = -1;
    return false;
  }
  h.width = static_cast<int32_t>(info.width);
  h.height = static_cast<int32_t>(info.height);
  return true;
}

// Samples, bits and colour type of a T.43 format word; false for a word
// without a layout of its own.
bool t43_layout(uint32_t format, RstHeader& h) {
  const uint32_t bits = rst_tamsel_bits_per_pixel(format);
  switch (static_cast<TamselColorCode>(rst_tamsel_color_code(format))) {
    case TamselColorCode::kRGB:
      if (bits != 3) return false;
      h.samples_per_pixel = 3;
      h.bits_per_sample = 1;
      h.color_type = RstColorType::rgb();
      return true;
    case TamselColorCode::kCMYK:
      if (bits != 3 && bits != 4) return false;
      h.samples_per_pixel = bits;
      h.bits_per_sample = 1;
      h.color_type = bits == 3 ? RstColorType::cmy() : RstColorType::cmyk();
      return true;
    case TamselColorCode::kITULab:
      if (bits == 8) {
        h.samples_per_pixel = 1;
        h.bits_per_sample = 8;
      } else if (bits % 3 == 0 && bits >= 3 && bits <= 24) {
        // The bits are shared evenly by three samples: 24 gives 8 each, 12 gives 4 each. The
        // single-sample case of 8 cannot fall in here, as 8 is not a multiple of 3.
        h.samples_per_pixel = 3;
        h.bits_per_sample = bits / 3;
      } else {
        return false;
      }
      h.color_type = RstColorType::itu_lab();
      return true;
    case TamselColorCode::kLstar:
      if (bits < 1 || bits > 8) return false;
      h.samples_per_pixel = 1;
      h.bits_per_sample = bits;
      h.color_type = RstColorType::lstar();
      return true;
    default:
      return false;
  }
}

}  // namespace

RstReadJBIGT85Header::RstReadJBIGT85Header(InputStorage* storage) {
  JbigImageInfo info;
  if (!open(
          *this, storage, [](InputStorage* s) { return rstCreateJBIGT85Decoder(s, 0, INT32_MAX); },
          info))
    return;
  // T.85 codes a single bi-level plane, so apart from the size the layout is fixed.
  header =
      RstHeader(info.width, info.height, 1, 1, RstEncodeType::kRaw, RstColorType::gray_reverse());
}

RstReadJBIGT85Header::~RstReadJBIGT85Header() {
  rst_tamsel_destroy(decoder);
  rst_tamsel_drop_parked();
}

RstReadJBIGT43Header::RstReadJBIGT43Header(InputStorage* storage) {
  JbigImageInfo info;
  if (!open(
          *this, storage, [](InputStorage* s) { return rstCreateJBIGT43Decoder(s, 0, -1); }, info))
    return;
  header = RstHeader();
  header.width = info.width;
  header.height = info.height;
  header.encode_type = RstEncodeType::kRaw;
  t43_layout(info.format, header);
  if (info.palette) {
    // A palette always becomes 256 entries of three 8-bit components, whatever depth the stream
    // stored.
    CountedPointer<RstColormap> map = make_counted<RstColormap>(8, 3, 256);
    if (!map || !map->valid()) {
      rst_report(RST_STATUS_NO_MEMORY, "RstReadJBIGT43");
      return;
    }
    for (uint32_t i = 0; i < 256; ++i) {
      // The decoder's palette is planar, 256 values of one component after another: component 2 of
      // entry 5 is at 2 * 256 + 5 = 517.
      for (uint32_t k = 0; k < 3; ++k) map->set_value(i, k, info.palette[k * 256 + i]);
    }
    header.colormap = map;
  }
}

RstReadJBIGT43Header::~RstReadJBIGT43Header() {
  rst_tamsel_destroy(decoder);
  rst_tamsel_drop_parked();
}
