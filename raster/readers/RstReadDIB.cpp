/*
 * Builds the reader chain that turns a Windows bitmap in an InputStorage into library lines. A
 * probe first parses the header; a raw or RLE source is then set at the header's data position,
 * and add_stage wraps it in converters picked by compression and bit count. BMP files part from
 * bare DIBs only in the probe and the report texts, since RstReadBMP::create passes its header on
 * to RstReadDIB::create. An RstNodeHolder owns the chain while it grows, and the caller owns it
 * afterwards.
 */
#include "raster/readers/RstReadDIB.h"

#include <algorithm>
#include <new>

#include "raster/codec/RstDecodeWinRLE.h"
#include "raster/codec/RstReadRaw.h"
#include "raster/color/RstConvertBits1To8.h"
#include "raster/color/RstReverseChannel.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/geometry/RstMirrorY.h"
#include "raster/pixelops/RstConvertBits4To8NoRangeConversion.h"
#include "raster/pixelops/RstReinterpret.h"
#include "raster/pixelops/RstUnpackPixel16To24.h"
#include "raster/readers/RstMakePrivateHeader.h"
#include "raster/readers/RstReadCode.h"
#include "raster/readers/RstReadRaster.h"
#include "raster/readers/RstReadRawDepth16.h"

namespace {
constexpr const char* kDIBProbeText = "RstReadDIB::private_header()";
constexpr const char* kDIBCreateText = "RstReadDIB::create()";
constexpr const char* kBMPProbeText = "RstReadBMP";
constexpr const char* kBMPCreateText = "RstReadBMP::create()";

bool usable(InputStorage* storage) { return storage && !storage->fail(); }

// Replaces the chain in `node` by `next` when the stage could be made.
void add_stage(RstNodeHolder<RstRead>& node, RstRead* next) {
  // A null `next` leaves the chain as it was, and a creator that hands back its own input must not
  // have that input released and set again.
  if (!next || next == node.get()) return;
  // The new stage reads from the old chain, so the holder has to let go of it first; reset() alone
  // would end it.
  node.release();
  node.reset(next);
}

// The colour type of a two-entry map that is black and white: Gray when
// entry 0 is black, GrayReverse when it is white; null for any other map,
// whose pixels then stay indices.
const RstColorType* bilevel_color_type(const RstHeader& h) {
  // Two entries of three bytes are read below, up to e[5], so a shorter map must stop here.
  if (!h.colormap || h.colormap->entries() < 2) return nullptr;
  const uint8_t* e = h.colormap->data();
  const bool grey0 = e[0] == e[1] && e[1] == e[2] && (e[0] == 0 || e[0] == 255);
  // The second entry must be the other extreme: after 0,0,0 only 255,255,255 passes, so black with
  // red, or black twice, stays a colour map.
  const bool opposite = e[3] == e[4] && e[4] == e[5] && e[3] == 255 - e[0];
  if (!grey0 || !opposite) return nullptr;
  return e[0] == 0 ? RstColorType::gray() : RstColorType::gray_reverse();
}

RstPrivateHeader* probe(InputStorage* storage, unsigned) {
  return RstReadBMP::private_header(storage);
}

// The cast holds because probe() makes the header as an RstReadBMPHeader; the two must stay paired
// in kFormat.
RstRead* create_from_probe(InputStorage* storage, RstPrivateHeader* header) {
  return RstReadBMP::create(storage, static_cast<RstReadBMPHeader*>(header), true);
}

constexpr RstReadRasterFormat kFormat{RstReadRaster::kBMP, probe, create_from_probe};

// A DIB header read at the storage's position, for the probe protocol.
class ProbedDIBHeader : public RstReadDIBHeader {
 public:
  explicit ProbedDIBHeader(InputStorage& storage) {
    // Taken before read_info_header moves the storage on.
    start = storage.tell();
    read_info_header(storage);
  }
};
}  // namespace

RstRead* RstReadDIBRaw::create(InputStorage* storage, RstReadDIBHeader* header, bool bottom_up) {
  if (!usable(storage) || !header) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstReadDIBRaw::create()");
    return nullptr;
  }
  const RstHeader& h = header->rst_header();
  const unsigned stride = static_cast<unsigned>(header->row_stride());
  // Rows the file lacks are read as the raw reader reads cut data: with
  // warnings, to the stated height (it refuses only an enormous stated size
  // over data that cannot be a cut of it).
  storage->seek(header->data_position);
  // A negative height means the rows are stored top first, so they are read forwards whatever the
  // caller asked for.
  const bool backwards = bottom_up && header->height > 0;
  if (header->bit_count == 16) {
    return RstReadRawDepth16::create(storage, h, stride, 1, backwards, false);
  }
  return RstReadRaw::create(storage, h, stride, backwards, false);
}

RstRead* RstReadDIBRLE::create(InputStorage* storage, RstReadDIBHeader* header) {
  if (!usable(storage) || !header) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstReadDIBRLE::create()");
    return nullptr;
  }
  // The code starts at the data offset, wherever the header puts it.
  storage->seek(header->data_position);
  // A data position beyond the end gives 0 here, not a negative number that would turn huge as
  // unsigned.
  const int64_t rest = std::max<int64_t>(storage->size() - header->data_position, 0);
  // A stated size of 500 with 300 bytes left gives 300. Without a stated size the rest is capped
  // at 32 bits, because the length is passed on as unsigned.
  const uint64_t length = header->image_size != 0
                              ? std::min<uint64_t>(header->image_size, uint64_t(rest))
                              : std::min<uint64_t>(uint64_t(rest), 0xFFFFFFFFu);
  return RstReadCode::create(storage, header->rst_header(), static_cast<unsigned>(length), false);
}

RstReadDIBHeader* RstReadDIB::private_header(InputStorage* storage) {
  return rst_make_private_header<ProbedDIBHeader>(storage, kDIBProbeText);
}

RstRead* RstReadDIB::create(InputStorage* storage, RstReadDIBHeader* header, bool upright) {
  if (!usable(storage)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kDIBCreateText);
    return nullptr;
  }
  if (!header) {
    // The made header is dropped when this block returns, so no stage may keep a pointer to it.
    RstPrivateHeaderHolder<RstReadDIBHeader> made(private_header(storage));
    if (!made) {
      rst_report(RST_STATUS_BAD_DATA, kDIBCreateText);
      return nullptr;
    }
    return create(storage, made.get(), upright);
  }
  // Used by the RLE branch only; RstReadDIBRaw gets `upright` itself and reads the rows backwards
  // instead of mirroring them.
  const bool flip = upright && header->height > 0;
  const RstHeader h = header->rst_header();
  RstNodeHolder<RstRead> node;
  switch (header->compression) {
    case RstBMPTypes::kCompressionNone:
      node.reset(RstReadDIBRaw::create(storage, header, upright));
      if (!node) return nullptr;
      switch (header->bit_count) {
        case 1:
          if (const RstColorType* type = bilevel_color_type(h)) {
            RstHeader grey = h;
            // The grey type now says what 0 and 1 mean, so the map goes; the pixel bits stay as
            // they are.
            grey.colormap.reset();
            grey.color_type = type;
            add_stage(node, RstReinterpret::create(node.get(), grey));
          } else {
            // Bits become the bytes 0 and 1, which still index the two map entries.
            add_stage(node, RstConvertBits1To8::create(node.get(), 0, 1));
          }
          break;
        case 4:
          add_stage(node, RstConvertBits4To8NoRangeConversion::create(node.get()));
          break;
        case 16:
          // Masks for red, green and blue, five bits each. The values land in the high bits of
          // their bytes, so 0x7FFF gives 248, 248, 248.
          add_stage(node, RstUnpackPixel16To24::create(node.get(), 0x7C00, 0x03E0, 0x001F));
          break;
        case 24:
          add_stage(node, RstReverseChannel::create(node.get(), nullptr));
          break;
        // 8-bit rows already hold one index a byte and need no stage.
        default:
          break;
      }
      break;
    case RstBMPTypes::kCompressionRLE8:
    case RstBMPTypes::kCompressionRLE4: {
      const bool rle8 = header->compression == RstBMPTypes::kCompressionRLE8;
      node.reset(RstReadDIBRLE::create(storage, header));
      if (!node) return nullptr;
      add_stage(node,
                rle8 ? RstDecodeWinRLE8::create(node.get()) : RstDecodeWinRLE4::create(node.get()));
      // RLE code can only be decoded forwards, so bottom-up rows are turned over after decoding;
      // for RLE4 this comes before widening, while rows are still packed two pixels a byte.
      if (flip) add_stage(node, RstMirrorY::create(node.get()));
      if (!rle8) add_stage(node, RstConvertBits4To8NoRangeConversion::create(node.get()));
      break;
    }
    default:
      return nullptr;
  }
  return node.release();
}

RstReadBMPHeader* RstReadBMP::private_header(InputStorage* storage) {
  return rst_make_private_header<RstReadBMPHeader>(storage, kBMPProbeText);
}

RstRead* RstReadBMP::create(InputStorage* storage, RstReadBMPHeader* header, bool upright) {
  // Checked here as well as in RstReadDIB::create so that the report carries the BMP text.
  if (!usable(storage)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kBMPCreateText);
    return nullptr;
  }
  if (header) return RstReadDIB::create(storage, header, upright);
  RstPrivateHeaderHolder<RstReadBMPHeader> made(private_header(storage));
  if (!made) {
    rst_report(RST_STATUS_BAD_DATA, kBMPCreateText);
    return nullptr;
  }
  return RstReadDIB::create(storage, made.get(), upright);
}

const RstReadRasterFormat* RstReadBMP::raster_format() { return &kFormat; }
