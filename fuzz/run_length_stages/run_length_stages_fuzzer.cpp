// Arbitrary bytes as the run lists of a 1-bit run-length image (encode type
// 15) of a fuzzer-chosen width and height, as a decoder of an outside file
// could hand them on, through one run-length stage: column clip, rotation,
// horizontal and vertical mirror, AND and OR of two images, side-by-side
// and stacked joins, and then, or instead, one of the run-length scalers
// (OR, AND, nearest neighbour, zero-order, integer enlargement). Every
// output line is read. A malformed list may be mended or refused; it never
// makes a stage read or write outside a line, crash or loop.
//
// Input: width (2 bytes), height (1), stage (1), scaler (1), four parameter
// bytes, a line size choice (1), then the lines: a byte count (1, times 4)
// and that many bytes of runs each, until the data runs out.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "raster/codec/RstRLELine.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/filters/RstPixelAnd.h"
#include "raster/filters/RstPixelOr.h"
#include "raster/geometry/RstAlignX.h"
#include "raster/geometry/RstAlignY.h"
#include "raster/geometry/RstClip.h"
#include "raster/geometry/RstMirrorX.h"
#include "raster/geometry/RstMirrorY.h"
#include "raster/geometry/RstRotate90.h"
#include "raster/geometry/RstScaleHeight0D.h"
#include "raster/geometry/RstScaleHeightIRE.h"
#include "raster/geometry/RstScaleHeightRLE.h"
#include "raster/geometry/RstScaleRLE.h"
#include "raster/geometry/RstScaleWidthRLE.h"

namespace {

constexpr unsigned kMaxLines = 1 << 12;

struct Image {
  RstHeader header;
  unsigned line_bytes;
  std::vector<std::vector<uint8_t>> lines;
};

RstRead* source(const Image& image) {
  RstTestSource::Config config;
  config.header = image.header;
  config.line_bytes = image.line_bytes;
  config.lines = image.lines;
  return RstTestSource::create(std::move(config));
}

// A size from a parameter byte: small, sometimes negative or 0 for widths.
int size_of(uint32_t byte, uint32_t source, bool signed_size) {
  int v = static_cast<int>(byte % 64);
  if (byte & 0x40) v = static_cast<int>(source) + static_cast<int>(byte % 8) - 4;
  if (signed_size && (byte & 0x80)) v = -v;
  return v;
}

// One input stage over a fresh source; the source is ended again when the
// create fails.
template <class Make>
RstRead* over_source(const Image& image, Make make) {
  RstRead* in = source(image);
  RstRead* made = make(in);
  if (!made) in->end();
  return made;
}

RstRead* first_stage(const Image& image, uint32_t stage, const uint32_t* p) {
  const RstHeader& h = image.header;
  switch (stage % 8) {
    case 0:
      return over_source(image, [&](RstRead* n) {
        return RstClip::create(n, p[0] % (h.width + 2), p[1] % (h.height + 2),
                               1 + p[2] % (h.width + 2), 1 + p[3] % (h.height + 2));
      });
    case 1:
      return over_source(image, [&](RstRead* n) {
        return RstRotate90::create(n, static_cast<int32_t>(90 * (1 + p[0] % 3)), (p[1] & 1) != 0);
      });
    case 2:
      return over_source(image, [](RstRead* n) { return RstMirrorX::create(n); });
    case 3:
      return over_source(image, [](RstRead* n) { return RstMirrorY::create(n); });
    case 4:
    case 5: {
      std::vector<RstRead*> two = {source(image), source(image)};
      RstRead* made =
          stage % 8 == 4 ? RstPixelAndSameSize::create(two) : RstPixelOrSameSize::create(two);
      if (!made) {
        for (RstRead* n : two) n->end();
      }
      return made;
    }
    case 6:
    case 7: {
      std::vector<RstRead*> two = {source(image), source(image)};
      RstRead* made = stage % 8 == 6 ? RstAlignX::create(two) : RstAlignY::create(two);
      if (!made) {
        for (RstRead* n : two) n->end();
      }
      return made;
    }
  }
  return nullptr;
}

RstRead* scaler(RstRead* node, uint32_t which, const uint32_t* p) {
  const RstHeader h(*node);
  const int w = size_of(p[2], h.width, true);
  const int ht = size_of(p[3], h.height, false);
  switch (which % 10) {
    case 0:
      return RstScaleRLEOR::create(node, w, static_cast<uint32_t>(ht));
    case 1:
      return RstScaleRLEAND::create(node, w, static_cast<uint32_t>(ht));
    case 2:
      return RstScaleRLENN::create(node, w, static_cast<uint32_t>(ht));
    case 3:
      return RstScaleWidthRLEOR::create(node, w);
    case 4:
      return RstScaleHeightRLEAND::create(node, ht);
    case 5:
      return RstScaleHeight0D::create(node, static_cast<uint32_t>(ht), static_cast<int>(p[0] & 1));
    case 6:
      return RstScaleHeightIRE::create(node, 1 + p[1] % 4);
    default:
      return node;  // the stage alone
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const uint32_t width = 1 + in.take(2) % 4096;
  const uint32_t height = 1 + in.take(1) % 64;
  const uint32_t stage = in.take(1);
  const uint32_t which = in.take(1);
  uint32_t p[4];
  for (uint32_t& v : p) v = in.take(1);
  const uint32_t size_choice = in.take(1) % 3;
  Image image;
  image.header =
      RstHeader(width, height, 1, 1, RstEncodeType::kRunLength, RstColorType::gray_reverse());
  // The width's own line size, the old fixed 1024 bytes, or a short one.
  image.line_bytes = size_choice == 0   ? static_cast<unsigned>(rle_line_bytes(width))
                     : size_choice == 1 ? 1024u
                                        : 8u + 8u * (width % 5);
  const uint8_t* at = in.rest();
  size_t left = in.rest_size();
  while (left > 0 && image.lines.size() < height) {
    size_t n = size_t{at[0]} * 4;
    ++at;
    --left;
    if (n > left) n = left;
    image.lines.emplace_back(at, at + n);
    at += n;
    left -= n;
  }
  // Errors are recorded, not thrown: a failed create hands back null and
  // leaves its inputs here, to be ended.
  RstTestReportScope reports;
  RstRead* stage_node = first_stage(image, stage, p);
  if (!stage_node) return 0;
  std::unique_ptr<RstRead, RstEnd> stage_holder(stage_node);
  RstRead* top = scaler(stage_node, which, p);
  if (!top) return 0;
  stage_holder.release();
  std::unique_ptr<RstRead, RstEnd> chain(top);
  const unsigned bytes = chain->line_bytes();
  if (bytes == 0 || bytes > (1u << 22)) return 0;
  std::vector<uint8_t> line(bytes);
  for (unsigned y = 0; y < kMaxLines && chain->read(line.data()) != 0; ++y) {
  }
  return 0;
}
