/*
 * Checks the band drawing commands and the helpers around them: operation codes, colours, spans,
 * bitmap rows, saved areas, grey patterns and the point buffer. Fixed cases pin exact bytes. The
 * broader tests compute each expected pixel with slow per-pixel models and compare it with what
 * the fast routines wrote. The drawing tests build a Band, set the drawing state in its job page,
 * issue one or more commands and read the planes back. Since commands take their operation, grey
 * and hatch from that page, the state must be set before the draw call. Coordinates passed to
 * commands are relative to the band top, while patterns are aligned to page rows.
 */
#include "driver/render/Cmd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "driver/common/RmPdev.h"
#include "driver/render/CmdPattern.h"

namespace {

// A job record with a band of `width` x `height` pixels from page row `top`.
struct Band {
  // The page keeps raw pointers into these two vectors, so they must not be resized once the
  // constructor has run. The unique_ptr member and the declared destructor leave Band neither
  // copyable nor movable, which keeps those pointers valid.
  std::unique_ptr<RmJobData> job = std::make_unique<RmJobData>();
  std::vector<BYTE> black, red;

  Band(int width, int height, int top = 0, bool twoPlanes = false) {
    PageOutputParams& p = job->page;
    p.bandLeft = 0;
    p.bandRight = static_cast<uint32_t>(width);
    p.bandWidth = static_cast<uint32_t>(width);
    p.bandTop = static_cast<uint32_t>(top);
    p.bandBottom = static_cast<uint32_t>(top + height);
    p.bandHeight = static_cast<uint32_t>(height);
    p.rowBytes = static_cast<uint32_t>((width + 7) / 8);
    // One row more than the band height is allocated, because drawing at y equal to the height is
    // accepted and lands there. A 20 x 4 band has 3 bytes per row and 3 * 5 = 15 bytes per plane.
    p.planeBytes = p.rowBytes * (p.bandHeight + 1);
    black.assign(p.planeBytes, 0);
    p.blackPlane = black.data();
    if (twoPlanes) {
      red.assign(p.planeBytes, 0);
      p.redPlane = red.data();
      p.planeMode = 1;
    }
    // Minus one means a hatch has no background grey: it is then drawn alone, with the current
    // operation, and no base fill goes under it.
    p.hatchBackGrey = -1;
  }
  ~Band() {
    // The saved-area planes belong to the job but are released here, so each pointer must be null
    // or hold malloc memory that nobody has freed yet.
    std::free(job->capture.capturePlane1);
    std::free(job->capture.capturePlane2);
  }
  PageOutputParams& page() { return job->page; }
  // A fixed, irregular background on both planes.
  void fillBackground() {
    for (size_t i = 0; i < black.size(); ++i) {
      black[i] = static_cast<BYTE>(0x5A ^ (i * 37));
      if (!red.empty()) red[i] = static_cast<BYTE>(0x33 ^ (i * 11));
    }
  }
  // Pixels are packed with the leftmost in the high bit: x = 10 is byte 1, shifted right by 5,
  // which is mask 0x20. Callers with a single loose row pass rowBytes 0 and y 0.
  static bool bit(const std::vector<BYTE>& plane, int rowBytes, int x, int y) {
    return (plane[static_cast<size_t>(y) * rowBytes + x / 8] >> (7 - x % 8)) & 1;
  }
  bool blackBit(int x, int y) { return bit(black, static_cast<int>(page().rowBytes), x, y); }
  bool redBit(int x, int y) { return bit(red, static_cast<int>(page().rowBytes), x, y); }
};

// The source letter sets the fill kind and the combination letter the operation: o, a, e and c
// become 1, 2, 3 and 4. The unknown pair 'x', 'x' ends as kind 2 with operation 4 instead of being
// refused; only a null job answers 0.
TEST(CmdSetRop, LettersChooseKindAndOperation) {
  Band band(8, 1);
  struct Case {
    char source, combination;
    int kind, op;
  };
  const Case cases[] = {
      {'n', 'c', 1, 4}, {'i', 'o', 2, 1}, {'n', 'e', 1, 3}, {'i', 'a', 2, 2}, {'x', 'x', 2, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << c.combination);
    EXPECT_EQ(CmdSetRop(band.job.get(), c.source, c.combination), 1);
    EXPECT_EQ(band.page().fillKind, c.kind);
    EXPECT_EQ(band.page().rasterOp, c.op);
  }
  EXPECT_EQ(CmdSetRop(nullptr, 'n', 'c'), 0);
}

// Codes of kind 2 come as a single byte or with that byte above a 16-bit tail. The two forms are
// separate table entries and can differ: 0x88 gives fill kind 2 but 0x8800C6 gives 1, and 0xB8
// sets the bitmap flag while 0xB8074A does not. Folding them into one lookup would break these
// rows.
TEST(RopToBandOperation, EveryRowOfTheTable) {
  struct Case {
    int kind;
    DWORD code;
    int fillKind, op, whiteHatchClears, bitmapFlags;
  };
  const Case cases[] = {
      {1, 3, 2, 1, 1, 0},        {1, 4, 2, 4, 1, 0},        {1, 7, 2, 3, 1, 0},
      {1, 9, 1, 1, 0, 0},        {1, 10, 1, 3, 1, 0},       {1, 12, 2, 2, 1, 0},
      {1, 13, 1, 4, 1, 0},       {1, 15, 1, 2, 1, 0},       {2, 0x22, 2, 1, 1, 0},
      {2, 0x220326, 2, 1, 1, 0}, {2, 0x33, 2, 4, 1, 0},     {2, 0x330008, 2, 4, 1, 0},
      {2, 0x44, 2, 2, 1, 0},     {2, 0x440328, 2, 2, 1, 0}, {2, 0x66, 2, 3, 1, 0},
      {2, 0x660046, 2, 3, 1, 0}, {2, 0x6A, 1, 2, 1, 0},     {2, 0x6A01E9, 1, 2, 1, 0},
      {2, 0x88, 2, 1, 1, 0},     {2, 0x8800C6, 1, 1, 1, 0}, {2, 0x9A, 1, 2, 1, 0},
      {2, 0x9A0709, 1, 2, 1, 0}, {2, 0xA0, 1, 2, 1, 0},     {2, 0xA000C9, 1, 2, 1, 0},
      {2, 0xB8, 1, 1, 1, 1},     {2, 0xB8074A, 1, 1, 1, 0}, {2, 0xBB, 2, 2, 1, 0},
      {2, 0xBB0226, 2, 2, 1, 0}, {2, 0xCC, 1, 4, 1, 0},     {2, 0xCC0020, 1, 4, 1, 0},
      {2, 0xE2, 2, 3, 1, 0},     {2, 0xE20746, 2, 3, 1, 0}, {2, 0xEE, 1, 2, 1, 0},
      {2, 0xEE0086, 1, 2, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " code " << std::hex << c.code);
    Band band(8, 1);
    // Preset to 7, a value no row expects, so that a call which left either field alone would show
    // up.
    band.page().whiteHatchClears = 7;
    band.page().bitmapFlags = 7;
    EXPECT_EQ(RopToBandOperation(band.job.get(), c.kind, c.code), 0);
    EXPECT_EQ(band.page().fillKind, c.fillKind);
    EXPECT_EQ(band.page().rasterOp, c.op);
    EXPECT_EQ(band.page().whiteHatchClears, c.whiteHatchClears);
    EXPECT_EQ(band.page().bitmapFlags, c.bitmapFlags);
  }
  Band band(8, 1);
  // Code 16 has no table entry: the fill kind and operation keep their earlier values, yet the
  // hatch and bitmap flags are still reset to 1 and 0 and the answer is still 0. Only an unknown
  // kind answers -1.
  band.page().fillKind = 5;
  band.page().rasterOp = 6;
  band.page().bitmapFlags = 3;
  EXPECT_EQ(RopToBandOperation(band.job.get(), 1, 16), 0);
  EXPECT_EQ(band.page().fillKind, 5);
  EXPECT_EQ(band.page().rasterOp, 6);
  EXPECT_EQ(band.page().whiteHatchClears, 1);
  EXPECT_EQ(band.page().bitmapFlags, 0);
  EXPECT_EQ(RopToBandOperation(band.job.get(), 3, 0xCC), -1);
}

TEST(CmdSetColour, LuminanceAndBlack) {
  Band band(8, 1);
  EXPECT_EQ(CmdLuminance(255, 255, 255), 255);
  EXPECT_EQ(CmdLuminance(255, 0, 0), 76);
  // A style is set first to show that choosing a colour also drops the hatch, back to style 0.
  CmdSetHatchStyle(band.job.get(), 3);
  CmdSetColour(band.job.get(), 255, 0, 0);
  EXPECT_EQ(band.page().hatchStyle, 0);
  // Colours are packed with red in the low byte, so pure red is 0xFF and pure blue, further down,
  // is 0xFF0000.
  EXPECT_EQ(band.page().drawColour, 0xFFu);
  EXPECT_EQ(band.page().fillColour, 0xFFu);
  EXPECT_EQ(band.page().fillGrey, 76);
  CmdSetColour(band.job.get(), 0, 0, 0);
  EXPECT_EQ(band.page().fillColour, 0u);
  EXPECT_EQ(band.page().fillGrey, 0);
  CmdSetHatchBackColour(band.job.get(), 0, 0, 0);
  EXPECT_EQ(band.page().hatchBackGrey, 0);
  CmdSetHatchBackColour(band.job.get(), 0, 0, 255);
  EXPECT_EQ(band.page().hatchBackGrey, 28);
  // Setting the hatch background also moves drawColour to the colour given, so a caller that needs
  // the previous one has to set it again.
  EXPECT_EQ(band.page().drawColour, 0xFF0000u);
}

TEST(CmdColourToRed, ListBeforeSaturation) {
  Band band(8, 1, 0, true);
  PageOutputParams& p = band.page();
  p.colourSplit = 1;
  p.saturationLimit = 170;
  // For red 200 with green and blue 40 the saturation is (200 - 40) * 255 / (200 + 40) = 170. The
  // limit is inclusive: 170 still goes to red, and a limit of 171 turns it away.
  EXPECT_EQ(CmdColourToRed(band.job.get(), 200 + 40 * 256 + 40 * 65536), 1);  // S = 170
  p.saturationLimit = 171;
  EXPECT_EQ(CmdColourToRed(band.job.get(), 200 + 40 * 256 + 40 * 65536), 0);
  EXPECT_EQ(CmdColourToRed(band.job.get(), 0x808080), 0);  // grey: S = 0
  // A listed colour goes to red even with zero saturation, so the list has to be consulted before
  // the limit.
  p.listCount = 1;
  p.listColours[0] = 0x808080;
  EXPECT_EQ(CmdColourToRed(band.job.get(), 0x808080), 1);
  // Now a listed colour means black. The limit of 0 would let every saturation through to red, so
  // the answer 0 can come only from the list.
  p.listGoesBlack = 1;
  p.listColours[0] = 200 + 40 * 256 + 40 * 65536;
  p.saturationLimit = 0;
  EXPECT_EQ(CmdColourToRed(band.job.get(), 200 + 40 * 256 + 40 * 65536), 0);
  p.listCount = 0;
  // The red byte now decides instead of saturation, again with an inclusive limit. Colour 199 is
  // pure red and would pass the saturation limit of 0, but its red byte is below 200.
  p.splitByRed = 1;
  p.redLimit = 200;
  EXPECT_EQ(CmdColourToRed(band.job.get(), 200), 1);
  EXPECT_EQ(CmdColourToRed(band.job.get(), 199), 0);
  // With no listed colour left, switching the split off sends the colour to black although its red
  // byte reaches the limit.
  p.colourSplit = 0;
  EXPECT_EQ(CmdColourToRed(band.job.get(), 200), 0);
}

TEST(CmdFillSpan, WidthThreeAtSixTouchesTwoBytes) {
  Band band(32, 1);
  CmdSetRop(band.job.get(), 'n', 'o');
  // Pixels 6, 7 and 8 are inked: the last two bits of byte 0 make 0x03 and the first bit of byte 1
  // makes 0x80. Byte 2 shows that the span stops there.
  EXPECT_EQ(CmdFillSpan(band.job.get(), 6, 0, 3), 1);
  EXPECT_EQ(band.black[0], 0x03);
  EXPECT_EQ(band.black[1], 0x80);
  EXPECT_EQ(band.black[2], 0x00);
  EXPECT_EQ(band.page().bandDrawn, 1);
  // An empty span is reported as nothing drawn.
  EXPECT_EQ(CmdFillSpan(band.job.get(), 6, 0, 0), 0);
}

TEST(CmdFillSpan, WhiteKeepsWhiteUnlessSolid) {
  Band band(16, 1);
  std::memset(band.black.data(), 0xFF, band.black.size());
  // Grey 255 is the empty pattern, so "or" adds no ink and cannot whiten what is there. With
  // "copy" the same pattern clears pixels 2 to 5, turning 0xFF into 0xC3.
  CmdSetFillGrey(band.job.get(), 255);
  CmdSetRop(band.job.get(), 'n', 'o');
  CmdFillSpan(band.job.get(), 0, 0, 16);
  EXPECT_EQ(band.black[0], 0xFF);
  CmdSetRop(band.job.get(), 'n', 'c');
  CmdFillSpan(band.job.get(), 2, 0, 4);
  EXPECT_EQ(band.black[0], 0xC3);
  // With this flag grey 255 fills with ink instead: the copy over pixels 0 to 7 brings 0xC3 back
  // to 0xFF.
  band.page().whiteIsSolid = 1;
  CmdFillSpan(band.job.get(), 0, 0, 8);
  EXPECT_EQ(band.black[0], 0xFF);
}

TEST(CmdFillSpan, BandEdgesAndClipping) {
  Band band(20, 4, 100);
  CmdSetRop(band.job.get(), 'n', 'c');
  EXPECT_EQ(CmdFillSpan(band.job.get(), 0, 4, 20), 1);  // bottom edge: the extra row
  EXPECT_EQ(band.black[4 * 3], 0xFF);
  // The row is 20 pixels wide, so its last byte holds four pixels, 0xF0, and the four padding bits
  // stay clear.
  EXPECT_EQ(band.black[4 * 3 + 2], 0xF0);
  EXPECT_EQ(CmdFillSpan(band.job.get(), 0, 5, 20), 0);
  EXPECT_EQ(CmdFillSpan(band.job.get(), 0, -1, 20), 0);
  // This span ends at -20 and the next one starts at 21, past the width of 20. Neither reaches a
  // pixel, so both answer 0 rather than being clipped to an edge.
  EXPECT_EQ(CmdFillSpan(band.job.get(), -30, 0, 10), 0);
  EXPECT_EQ(CmdFillSpan(band.job.get(), 21, 0, 10), 0);
  EXPECT_EQ(CmdFillSpan(band.job.get(), -4, 0, 6), 1);  // clipped on the left
  // Only pixels 0 and 1 of the span from -4 to 1 are on the band.
  EXPECT_EQ(band.black[0], 0xC0);
  EXPECT_EQ(CmdFillSpan(band.job.get(), 18, 1, 1000), 1);  // clipped on the right
  // Pixels 18 and 19 of row 1 are bits 2 and 3 of its third byte, hence 0x30. The huge width must
  // not run on into row 2.
  EXPECT_EQ(band.black[3 + 2], 0x30);
}

// The pixel models run on a band of 256 pixels, with every width from 1 to
// 70 and two long spans whose middle is written eight bytes at a time.
constexpr int kModelBand = 256;
constexpr int kModelRowBytes = kModelBand / 8;
std::vector<int> ModelWidths() {
  std::vector<int> widths;
  for (int w = 1; w <= 70; ++w) widths.push_back(w);
  widths.push_back(150);
  widths.push_back(203);
  return widths;
}

// Ink of grey g at page pixel (x, y) before the fill kind, as a fill or a
// bitmap mask reads it: white (255 and above) has none.
bool GreyInk(int g, int x, int y) {
  // Solid and white are decided before the threshold. The rule "threshold at least g" inks 256 - g
  // cells of the 16 x 16 tile, for example 179 at grey 77. At grey 255 it would still leave one
  // dot, while white has to be empty.
  if (g <= 0) return true;
  if (g >= 255) return false;
  return CmdGreyThreshold(y % 16, x % 16) >= g;
}

// The per-pixel fill model of the operation tables.
void ModelFill(int op, bool two, bool P, bool& B, bool& R) {
  // B is the plane being drawn to and R the other one, whichever colours they are; callers swap
  // the planes for a red target. On one plane R is left alone.
  switch (op) {
    case kCmdOpOr:
      B = B || P;
      break;
    case kCmdOpAnd:
      B = B && P;
      if (two) R = R && P;
      break;
    case kCmdOpXor:
      if (!two) {
        B = B != P;
      } else {
        // On two planes the pixel counts as inked if either plane has it, and the pattern flips
        // that state. A surviving dot stays on the plane it came from: R set with P clear remains
        // in R, R set with P set clears both, and an empty pixel with P set appears in B.
        const bool v = (B || R) != P;
        B = v && !R;
        R = R && v;
      }
      break;
    default:
      // Copy owns the pixel outright, so ink on the other plane is removed even where the pattern
      // is empty.
      B = P;
      if (two) R = false;
      break;
  }
}

// Starts 0 to 15 cover each bit offset within two bytes, and the widths cover short spans as well
// as long middles. The largest end, 15 + 203 = 218, stays inside the band, so no clipping enters
// this model.
TEST(CmdFillSpan, EveryOperationMatchesThePixelModel) {
  const int greys[] = {0, 77, 255};
  for (int two = 0; two <= 1; ++two) {
    for (int op = 1; op <= 4; ++op) {
      for (int kind = 1; kind <= 2; ++kind) {
        for (int g : greys) {
          SCOPED_TRACE(testing::Message()
                       << "two " << two << " op " << op << " kind " << kind << " grey " << g);
          for (int x = 0; x < 16; ++x) {
            for (int w : ModelWidths()) {
              Band band(kModelBand, 2, 3, two != 0);
              band.fillBackground();
              const std::vector<BYTE> black0 = band.black, red0 = band.red;
              PageOutputParams& p = band.page();
              p.fillKind = kind;
              p.rasterOp = op;
              p.fillGrey = g;
              p.blackHalftone = 1;
              ASSERT_EQ(CmdFillSpan(band.job.get(), x, 1, w), 1);
              for (int px = 0; px < kModelBand; ++px) {
                bool B = Band::bit(black0, kModelRowBytes, px, 1);
                bool R = two ? Band::bit(red0, kModelRowBytes, px, 1) : false;
                if (px >= x && px < x + w) {
                  // The band starts at page row 3 and the span is on band row 1, so the pattern is
                  // read at page row 4. Fill kind 2 inverts the pattern after the grey has been
                  // applied.
                  const bool P = GreyInk(g, px, 4) != (kind == 2);
                  ModelFill(op, two != 0, P, B, R);
                }
                ASSERT_EQ(band.blackBit(px, 1), B) << "x " << x << " w " << w << " px " << px;
                if (two) {
                  ASSERT_EQ(band.redBit(px, 1), R) << "x " << x << " w " << w << " px " << px;
                }
              }
              ASSERT_EQ(band.black[0], black0[0]);  // other rows untouched
            }
          }
        }
      }
    }
  }
}

// S is the source bit after any inversion and masking, B the target plane and R its companion.
// Modes 1 and 2 are direct: they treat the companion differently from mode 0, and bit 0 of flags
// changes that again.
void ModelBits(int op, bool two, int mode, int flags, bool S, bool& B, bool& R) {
  const bool direct = mode >= 1;
  switch (op) {
    case kCmdOpOr:
      B = B || S;
      // With the flag set, a dot added to the target also removes the companion's dot under it, so
      // the two do not overlap.
      if (two && direct && (flags & 1)) R = R && !S;
      break;
    case kCmdOpAnd:
      B = B && S;
      if (two) R = R && S;
      break;
    case kCmdOpXor:
      if (!two) {
        B = B != S;
      } else if (!direct) {
        const bool v = (B || R) != S;
        B = v && !R;
        R = R && v;
      } else {
        B = B != S;
        // The companion flips where the source bit is clear: R = 1 with S = 0 becomes 0, while S =
        // 1 leaves R as it was.
        if (!(flags & 1)) R = R != !S;
      }
      break;
    default:
      B = S;
      // Only an indirect copy wipes the companion; direct modes leave it for a separate call.
      if (two && !direct) R = false;
      break;
  }
}

TEST(CmdDrawBits, EveryOperationMatchesThePixelModel) {
  for (int two = 0; two <= 1; ++two) {
    for (int op = 1; op <= 4; ++op) {
      for (int kind = 1; kind <= 2; ++kind) {
        for (int mode = 0; mode <= 2; ++mode) {
          SCOPED_TRACE(testing::Message()
                       << "two " << two << " op " << op << " kind " << kind << " mode " << mode);
          for (int x = 0; x < 16; ++x) {
            for (int w : ModelWidths()) {
              Band band(kModelBand, 2, 0, two != 0);
              band.fillBackground();
              const std::vector<BYTE> black0 = band.black, red0 = band.red;
              PageOutputParams& p = band.page();
              p.fillKind = kind;
              p.rasterOp = op;
              p.fillGrey = 0;  // solid: no masking
              std::vector<BYTE> source((w + 7) / 8);
              for (size_t i = 0; i < source.size(); ++i)
                source[i] = static_cast<BYTE>(0xC5 + 29 * i);
              // Expected pixels are read from this copy, so they do not depend on what the call
              // does with the row it is given.
              const std::vector<BYTE> source0 = source;
              ASSERT_EQ(CmdDrawBits(band.job.get(), x, 1, w, 1, source.data(), mode), 1);
              // Mode 2 draws to the red plane when there is one. The planes are then swapped in
              // the comparison, so that B still stands for the target. In mode 0 the band has no
              // listed colour and no split, so it draws to black.
              const bool toRed = two && mode == 2;
              for (int px = 0; px < kModelBand; ++px) {
                bool B = Band::bit(toRed ? red0 : black0, kModelRowBytes, px, 1);
                bool R = two ? Band::bit(toRed ? black0 : red0, kModelRowBytes, px, 1) : false;
                if (px >= x && px < x + w) {
                  const bool S = Band::bit(source0, 0, px - x, 0) != (kind == 2);
                  ModelBits(op, two != 0, mode, 0, S, B, R);
                }
                ASSERT_EQ(toRed ? band.redBit(px, 1) : band.blackBit(px, 1), B)
                    << "x " << x << " w " << w << " px " << px;
                if (two) {
                  ASSERT_EQ(toRed ? band.blackBit(px, 1) : band.redBit(px, 1), R)
                      << "x " << x << " w " << w << " px " << px;
                }
              }
            }
          }
        }
      }
    }
  }
}

// The clip includes its left edge and excludes its right one. The row covers pixels 3 to 34, so a
// clip of 10 to 20 inks exactly ten pixels and one of 40 to 50 misses it altogether.
TEST(CmdDrawBitsClipped, WritesOnlyInsideTheClip) {
  Band band(64, 1);
  CmdSetRop(band.job.get(), 'n', 'o');
  std::vector<BYTE> source(4, 0xFF);
  EXPECT_EQ(CmdDrawBitsClipped(band.job.get(), 3, 0, 32, 1, source.data(), 10, 20, 1), 1);
  for (int px = 0; px < 64; ++px) EXPECT_EQ(band.blackBit(px, 0), px >= 10 && px < 20) << px;
  EXPECT_EQ(CmdDrawBitsClipped(band.job.get(), 3, 0, 32, 1, source.data(), 40, 50, 1), 0);
}

TEST(CmdDrawBits, RowsOnTheBandBottomAndBitmapsReachingBeyondIt) {
  // A band of rows 100 to 104: row 104 is its bottom edge, held in the
  // plane's extra row.
  Band band(20, 4, 100);
  // With "copy" a call rewrites only its own row, so the plane is cleared before each case to keep
  // ink from the previous one out of the count.
  CmdSetRop(band.job.get(), 'n', 'c');
  struct Case {
    const char* what;
    LONG y, height;
    int drawn;
  };
  // Each call draws the one row it is given, at y. The height describes the bitmap and must not
  // decide whether the row is drawn: y 2 with height 10 runs past the band, yet row 2 is inked in
  // full and no other row is touched.
  const Case cases[] = {
      {"a row on the bottom edge", 4, 1, 1},
      {"a row below the band", 5, 1, 0},
      {"a row above the band", -1, 1, 0},
      {"the first row of a bitmap reaching below the band", 2, 10, 1},
      {"a row of a bitmap that began above the band", 0, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int clipped = 0; clipped <= 1; ++clipped) {
      std::fill(band.black.begin(), band.black.end(), 0);
      std::vector<BYTE> row = {0xFF, 0xFF, 0xF0};
      const int answer =
          clipped != 0
              ? CmdDrawBitsClipped(band.job.get(), 0, c.y, 20, c.height, row.data(), 0, 20, 1)
              : CmdDrawBits(band.job.get(), 0, c.y, 20, c.height, row.data(), 1);
      EXPECT_EQ(answer, c.drawn) << "clipped " << clipped;
      int ink = 0;
      for (int y = 0; y <= 4; ++y) {
        for (int x = 0; x < 20; ++x) {
          const bool on = band.blackBit(x, y);
          ink += on;
          if (c.drawn != 0) {
            EXPECT_EQ(on, y == c.y) << x << ", " << y;
          }
        }
      }
      EXPECT_EQ(ink, c.drawn != 0 ? 20 : 0) << "clipped " << clipped;
    }
  }
}

TEST(CmdDrawBitsClipped, EqualsTheWholeRowInsideTheClip) {
  for (int x = 0; x < 16; ++x) {
    for (int w : {13, 40, 100}) {
      // The clip edges fall before the row, just inside it and beyond its end, so that the clipped
      // first and last bytes are tested at each bit offset.
      for (int left : {x - 3, x + 1, x + 5}) {
        for (int right : {x + w - 2, x + w + 4}) {
          SCOPED_TRACE(testing::Message()
                       << "x " << x << " w " << w << " clip " << left << " to " << right);
          std::vector<BYTE> source((w + 7) / 8);
          for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<BYTE>(0x9D * i + 0x35);
          Band whole(kModelBand, 1), clipped(kModelBand, 1);
          whole.fillBackground();
          clipped.fillBackground();
          const std::vector<BYTE> background = whole.black;
          // Exclusive or makes a pixel written twice visible, since the second write would undo
          // the first.
          CmdSetRop(whole.job.get(), 'n', 'e');
          CmdSetRop(clipped.job.get(), 'n', 'e');
          std::vector<BYTE> row = source;
          ASSERT_EQ(CmdDrawBits(whole.job.get(), x, 0, w, 1, row.data(), 1), 1);
          row = source;
          ASSERT_EQ(CmdDrawBitsClipped(clipped.job.get(), x, 0, w, 1, row.data(), left, right, 1),
                    1);
          for (int px = 0; px < kModelBand; ++px) {
            const bool in = px >= std::max(left, x) && px < std::min(right, x + w);
            const bool want =
                in ? whole.blackBit(px, 0) : Band::bit(background, kModelRowBytes, px, 0);
            ASSERT_EQ(clipped.blackBit(px, 0), want) << px;
          }
        }
      }
    }
  }
}

// A bitmap drawn in one call equals its rows drawn one by one, in every
// state that writes rows as they stand (solid) or prepares them (halftone,
// inverted source, text density), on one plane or two, with rows cut by the
// band's edges; the bitmap itself is left as it was.
TEST(CmdDrawBitmapRows, EqualsTheRowsDrawnOneByOne) {
  struct State {
    const char* what;
    char source, combination;
    int grey, density;
    bool two;
    int mode;
  } const states[] = {
      {"solid or", 'n', 'o', 0, 0, false, 0},       {"halftone or", 'n', 'o', 128, 0, false, 0},
      {"inverted and", 'i', 'a', 0, 0, false, 0},   {"halftone and", 'i', 'a', 77, 0, false, 0},
      {"text density", 'n', 'o', 0, 40, false, 1},  {"two planes or", 'n', 'o', 0, 0, true, 0},
      {"two planes red", 'n', 'o', 90, 0, true, 2}, {"xor", 'n', 'e', 0, 0, false, 1},
  };
  struct Place {
    LONG x, y, firstRow, endRow, clipLeft, clipRight;
  } const places[] = {
      {3, 1, 0, 7, -100, 100},  // whole, inside the band
      {11, -3, 0, 7, 0, 64},    // rows above the band left out
      {5, 2, 0, 7, 0, 64},      // rows below the band's bottom edge left out
      {-4, 0, 2, 5, 6, 30},     // some rows, cut by the clip
      {20, 0, 0, 7, 40, 50},    // the clip misses it
  };
  constexpr LONG kWidth = 21, kHeight = 7;
  // A width of 21 needs 3 bytes, so each row carries a padding byte that must not be taken for
  // pixels.
  constexpr size_t kStride = 4;
  std::vector<BYTE> bits(kStride * kHeight);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<BYTE>(0x5B * i + 0x27);
  const std::vector<BYTE> bits0 = bits;
  for (const State& st : states) {
    for (const Place& at : places) {
      SCOPED_TRACE(testing::Message() << st.what << " at " << at.x << "," << at.y << " rows "
                                      << at.firstRow << "-" << at.endRow);
      Band once(48, 6, 200, st.two), rows(48, 6, 200, st.two);
      for (Band* band : {&once, &rows}) {
        band->fillBackground();
        CmdSetRop(band->job.get(), st.source, st.combination);
        band->page().fillGrey = st.grey;
        band->page().blackHalftone = 1;
        band->page().redHalftone = 1;
        band->page().textDensity = st.density;
      }
      BYTE scratch[kStride];
      const int drawn =
          CmdDrawBitmapRows(once.job.get(), at.x, at.y, kWidth, kHeight, bits.data(), kStride,
                            at.firstRow, at.endRow, at.clipLeft, at.clipRight, st.mode, scratch);
      // The whole-bitmap call answers 1 as soon as one row was drawn, so the answers of the single
      // rows are combined with "or".
      int anyRow = 0;
      for (LONG r = at.firstRow; r < at.endRow; ++r) {
        std::vector<BYTE> row(bits0.begin() + r * kStride, bits0.begin() + (r + 1) * kStride);
        anyRow |= CmdDrawBitsClipped(rows.job.get(), at.x, at.y + r, kWidth, kHeight, row.data(),
                                     at.clipLeft, at.clipRight, st.mode);
      }
      EXPECT_EQ(drawn, anyRow);
      EXPECT_EQ(once.black, rows.black);
      EXPECT_EQ(once.red, rows.red);
      EXPECT_EQ(bits, bits0);
      // Rows closer than their width would be read past: nothing is drawn.
      const std::vector<BYTE> before = once.black;
      EXPECT_EQ(
          CmdDrawBitmapRows(once.job.get(), at.x, at.y, kWidth, kHeight, bits.data(), 2,
                            at.firstRow, at.endRow, at.clipLeft, at.clipRight, st.mode, scratch),
          0);
      EXPECT_EQ(once.black, before);
    }
  }
}

TEST(CmdSaveArea, XorFillReadsTheSavedCopy) {
  Band band(32, 4);
  band.black[1 * 4 + 1] = 0xF0;
  // The left edge 11 is rounded down to the byte boundary 8, and the right edge 24 is exclusive,
  // giving (24 - 8) / 8 = 2 bytes per row. The bottom edge is exclusive too: rows 1 and 2 are
  // saved.
  EXPECT_EQ(CmdSaveArea(band.job.get(), POINTL{11, 1}, POINTL{24, 3}), 1);
  EXPECT_EQ(band.job->capture.left, 8.0f);
  EXPECT_EQ(band.job->capture.rowBytes, 2);
  EXPECT_EQ(band.job->capture.rows, 2);
  EXPECT_EQ(band.job->capture.capturePlane1[0], 0xF0);
  band.black[1 * 4 + 1] = 0x00;  // the plane changes after the save
  // In this state an exclusive-or fill combines with the saved bytes. Reading the changed plane
  // would give 0x00 xor 0xFF = 0xFF, so 0x0F proves the source was the saved 0xF0.
  band.job->capture.captureState = 3;
  CmdSetRop(band.job.get(), 'n', 'e');
  CmdFillSpan(band.job.get(), 8, 1, 8);
  EXPECT_EQ(band.black[1 * 4 + 1], 0x0F);  // saved 0xF0 xor ink
  EXPECT_EQ(CmdFreeSavedArea(band.job.get()), 1);
  // A second free finds nothing to release and answers 0, so callers may repeat it.
  EXPECT_EQ(CmdFreeSavedArea(band.job.get()), 0);
}

TEST(CmdPattern, ThresholdIsAPermutationAndPatternsNest) {
  std::set<int> seen;
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 16; ++c) seen.insert(CmdGreyThreshold(r, c));
  }
  // All 256 cells must differ, since a repeated threshold would make two dots vanish at the same
  // grey step.
  EXPECT_EQ(seen.size(), 256u);
  auto block = std::make_unique<RmJobData>();
  int L = 0, rows = 0;
  for (int g = 0; g < 256; ++g) {
    // Both patterns are compared together, so the first pointer has to remain valid, with its
    // bytes unchanged, after the second call.
    const BYTE* a = CmdGetPattern(block.get(), g, &L, &rows);
    const BYTE* b = CmdGetPattern(block.get(), g + 1, &L, &rows);
    int inkA = 0, inkB = 0;
    for (int i = 0; i < 32; ++i) {
      // The lighter pattern may not have a dot that the darker one lacks. A pattern is 16 rows of
      // 2 bytes.
      ASSERT_EQ(b[i] & ~a[i], 0) << g;
      inkA += __builtin_popcount(a[i]);
      inkB += __builtin_popcount(b[i]);
    }
    // White (255 and above) is the empty pattern: no dot of ink.
    ASSERT_EQ(inkA, g == 255 ? 0 : 256 - g);
    if (g == 255) {
      ASSERT_EQ(inkB, 0);
    }
  }
  const BYTE* one = CmdGetPattern(block.get(), 1, &L, &rows);
  EXPECT_EQ(one[11 * 2] & 0x10, 0);  // row 11, column 3 is the white pixel
  const BYTE* almost = CmdGetPattern(block.get(), 254, &L, &rows);
  // Column 11 is in the second byte of its row, at bit position 3 from the left, which is mask
  // 0x10. These are the two dots that remain at grey 254.
  EXPECT_NE(almost[15 * 2 + 1] & 0x10, 0);  // row 15, column 11
  EXPECT_NE(almost[7 * 2] & 0x10, 0);       // row 7, column 3
  EXPECT_EQ(CmdGetPattern(block.get(), 300, &L, &rows)[0], 0);
}

TEST(CmdPattern, TextDensityIsClampedSoTheGreyNeverGoesNegative) {
  EXPECT_EQ(CmdClampTextDensity(-500), -100);
  EXPECT_EQ(CmdClampTextDensity(500), 127);
  auto block = std::make_unique<RmJobData>();
  // The field is written directly, past any clamping by a setter, so the drawing routine has to
  // clamp for itself.
  block->page.textDensity = -1000;
  BYTE row[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  CmdTextDensity(block.get(), 0, 0, 4, row);  // grey 0: inverted mask is empty, all thinned
  for (BYTE b : row) EXPECT_EQ(b, 0);
  block->page.textDensity = 1000;
  // The row enters this call already emptied by the one above, so a nonzero byte can only be ink
  // that this call adds.
  CmdTextDensity(block.get(), 0, 0, 4, row);  // grey 254: nearly solid
  for (BYTE b : row) EXPECT_NE(b, 0);
}

TEST(CmdFillSpan, BitmapBrushRowsOfWidthThreeAndTen) {
  // Neither width is a multiple of eight, so the pattern must repeat by pixels and not by bytes.
  // Width 10 also spreads a period over two bytes; ink is expected at 0, 10, 20 and so on.
  for (int w : {3, 10}) {
    SCOPED_TRACE(w);
    Band band(80, 1);
    std::vector<BYTE> brush((w + 7) / 8, 0);
    brush[0] = 0x80;  // one ink pixel at the start of each brush period
    band.job->bitmapBrush = brush.data();
    band.job->bitmapBrushWidth = w;
    band.job->bitmapBrushHeight = 1;
    CmdSetRop(band.job.get(), 'n', 'o');
    CmdSetHatchStyle(band.job.get(), 12);
    CmdFillSpan(band.job.get(), 0, 0, 80);
    for (int px = 0; px < 80; ++px) EXPECT_EQ(band.blackBit(px, 0), px % w == 0) << px;
    // The brush was declared after the band and is destroyed first, so the job must not keep
    // pointing at it.
    band.job->bitmapBrush = nullptr;
  }
}

// Random spans and bitmap rows against the per-pixel models: bands of random
// widths with rows on every edge, spans and rows reaching past either side,
// clipped rows, every operation, fill kind, bitmap mode and plane count,
// greys, hatches, bitmap brushes of any row length and the bitmap masks.
// The source rows and planes are sized exactly, so that a word-wide access
// past them shows in the sanitizer build.
struct RandomCase {
  // The row y is relative to the band top. A hatchBack of -1 means no background grey, and red
  // chooses the plane of the listed colour.
  int width, top, y, two, op, kind, grey, hatch, hatchBack, red;
  int mode, flags;  // bitmaps
  LONG x, w, clipLeft, clipRight;
  bool clipped;
};

bool HatchInk(int style, int x, int y) {
  // The tile repeats every 24 pixels across and is aligned to the page, not to the span. For x =
  // 29 the column is 5, so byte 0 is tested with mask 0x04.
  const BYTE* tile = CmdHatchTile(style);
  const int r = y % kCmdHatchRows, c = x % 24;
  return (tile[r * kCmdHatchRowBytes + c / 8] & (0x80 >> (c % 8))) != 0;
}

// Prepares the band of a case: a fixed background, the drawing state, and
// the plane a colour goes to through the listed colour.
void SetUpRandomBand(Band& band, const RandomCase& c) {
  band.fillBackground();
  PageOutputParams& p = band.page();
  p.fillKind = c.kind;
  p.rasterOp = c.op;
  p.fillGrey = c.grey;
  p.hatchStyle = c.hatch;
  p.hatchBackGrey = c.hatchBack;
  p.blackHalftone = 1;
  p.redHalftone = 1;
  p.bitmapFlags = static_cast<uint16_t>(c.flags);
  // The fill colour is also the only listed one, so the list alone settles its plane and no
  // saturation or red limit comes into play.
  p.drawColour = 0x123456;
  p.fillColour = 0x123456;
  p.secondColour = 0x654321;
  p.listCount = 1;
  p.listColours[0] = 0x123456;
  p.listGoesBlack = c.red != 0 ? 0 : 1;
}

// The band, row and drawing state of a random case.
template <typename Pick>
RandomCase RandomBand(Pick& pick) {
  RandomCase c{};
  c.width = pick(1, 300);
  c.top = pick(0, 40);
  c.two = pick(0, 1);
  // The bands are two rows high, so a y of 2 exercises the extra row at the bottom edge.
  c.y = pick(0, 2);
  c.op = pick(1, 4);
  c.kind = pick(1, 2);
  return c;
}

TEST(CmdKernels, RandomSpansMatchThePixelModel) {
  // The fixed seed makes a failing case number repeatable with the same standard library, whose
  // distributions may differ from another's. Adding, removing or reordering a pick changes all the
  // cases after it.
  std::mt19937 random(35);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const int greys[] = {0, 1, 77, 128, 254, 255, 256};
  // Repeated entries act as weights. Grey 256 tests a value beyond white, which must behave like
  // 255.
  const int hatches[] = {0, 0, 0, 2, 3, 4, 5, 6, 7, 12, 12};
  for (int n = 0; n < 6000; ++n) {
    RandomCase c = RandomBand(pick);
    c.grey = greys[pick(0, 6)];
    c.hatch = hatches[pick(0, 10)];
    // Style 12: a bitmap brush whose byte-periodic rows are 1 to 100 bytes.
    const int brushWidth = pick(1, 100), brushHeight = pick(1, 5);
    // The brush width counts pixels and rows are padded to whole bytes: a width of 10 takes 2
    // bytes per row.
    std::vector<BYTE> brush(static_cast<size_t>((brushWidth + 7) / 8) * brushHeight);
    for (BYTE& b : brush) b = static_cast<BYTE>(pick(0, 255));
    c.hatchBack = pick(0, 1) != 0 ? -1 : greys[pick(0, 6)];
    c.red = pick(0, 1);
    c.x = pick(-20, c.width + 4);
    c.w = pick(0, 3) == 0 ? pick(1, 12) : pick(1, c.width + 40);
    SCOPED_TRACE(testing::Message()
                 << "case " << n << ": band " << c.width << " two " << c.two << " row " << c.y
                 << " op " << c.op << " kind " << c.kind << " grey " << c.grey << " hatch "
                 << c.hatch << "/" << c.hatchBack << " brush " << brushWidth << " x " << brushHeight
                 << " red " << c.red << " x " << c.x << " w " << c.w);
    Band band(c.width, 2, c.top, c.two != 0);
    SetUpRandomBand(band, c);
    band.job->bitmapBrush = brush.data();
    band.job->bitmapBrushWidth = brushWidth;
    band.job->bitmapBrushHeight = brushHeight;
    auto brushInk = [&](int px, int y) {
      const int col = px % brushWidth;
      const BYTE row =
          brush[static_cast<size_t>(y % brushHeight) * ((brushWidth + 7) / 8) + col / 8];
      return (row & (0x80 >> (col % 8))) != 0;
    };
    std::vector<BYTE> black = band.black, red = band.red;
    const int rowBytes = static_cast<int>(band.page().rowBytes);
    const int pageRow = c.top + c.y;
    auto set = [&](std::vector<BYTE>& plane, int px, bool v) {
      BYTE& b = plane[static_cast<size_t>(c.y) * rowBytes + px / 8];
      b = static_cast<BYTE>(v ? b | (0x80 >> (px % 8)) : b & ~(0x80 >> (px % 8)));
    };
    // The pixel model: the base fill, then the hatch over it.
    auto paint = [&](bool toRed, int op, auto ink) {
      std::vector<BYTE>& target = toRed ? red : black;
      std::vector<BYTE>& companion = toRed ? black : red;
      for (int px = std::max<LONG>(c.x, 0); px < std::min<LONG>(c.x + c.w, c.width); ++px) {
        bool B = Band::bit(target, rowBytes, px, c.y);
        bool R = c.two != 0 ? Band::bit(companion, rowBytes, px, c.y) : false;
        ModelFill(op, c.two != 0, ink(px) != (c.kind == 2), B, R);
        set(target, px, B);
        if (c.two != 0) set(companion, px, R);
      }
    };
    const bool toRed = c.two != 0 && c.red != 0;
    // A hatch with a background first fills the span with that background grey in place of the
    // fill grey. Without one the base fill is skipped and the hatch is the only thing painted.
    const int g = c.hatch != 0 && c.hatchBack != -1 ? c.hatchBack : c.grey;
    if (c.hatch == 0 || c.hatchBack != -1) {
      paint(toRed, c.op, [&](int px) { return GreyInk(g, px, pageRow); });
    }
    if (c.hatch != 0) {
      // The hatch has a colour of its own, so on two planes it may land on a different plane from
      // the base fill.
      const bool hatchRed =
          c.two != 0 && CmdColourToRed(band.job.get(), CmdHatchColour(band.job.get())) == 1;
      // Over a background the hatch is added with "or", since the case's own operation was already
      // spent on the base and a copy would wipe it. Without a background the hatch uses that
      // operation itself. Kind 2 inverts both passes.
      paint(hatchRed, c.hatchBack != -1 ? kCmdOpOr : c.op, [&](int px) {
        return c.hatch == 12 ? brushInk(px, pageRow) : HatchInk(c.hatch, px, pageRow);
      });
    }
    // The answer tells whether at least one pixel of the span falls on the band, even when its ink
    // changes nothing.
    const bool inside = c.x < c.width && c.x + c.w > 0;
    ASSERT_EQ(CmdFillSpan(band.job.get(), c.x, c.y, c.w), inside ? 1 : 0);
    band.job->bitmapBrush = nullptr;
    ASSERT_EQ(band.black, black);
    ASSERT_EQ(band.red, red);
  }
}

TEST(CmdKernels, RandomBitmapRowsMatchThePixelModel) {
  std::mt19937 random(36);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const int greys[] = {0, 0, 0, 1, 77, 254, 255, 256};
  for (int n = 0; n < 8000; ++n) {
    RandomCase c = RandomBand(pick);
    c.grey = greys[pick(0, 7)];
    c.red = pick(0, 1);
    c.mode = pick(0, 2);
    c.flags = pick(0, 3);
    c.x = pick(-80, c.width + 4);
    c.w = pick(0, 2) == 0 ? pick(1, 64) : pick(1, c.width + 100);
    c.clipped = pick(0, 1) != 0;
    // The clip may start before the row, inside it or at its end, and may be empty when both edges
    // are equal. An empty clip must draw nothing and answer 0.
    c.clipLeft = c.x + pick(-10, c.w);
    c.clipRight = c.clipLeft + pick(0, c.w + 10);
    SCOPED_TRACE(testing::Message()
                 << "case " << n << ": band " << c.width << " two " << c.two << " row " << c.y
                 << " op " << c.op << " kind " << c.kind << " grey " << c.grey << " red " << c.red
                 << " mode " << c.mode << " flags " << c.flags << " x " << c.x << " w " << c.w
                 << " clip " << (c.clipped ? 1 : 0) << " " << c.clipLeft << " to " << c.clipRight);
    Band band(c.width, 2, c.top, c.two != 0);
    SetUpRandomBand(band, c);
    std::vector<BYTE> source((c.w + 7) / 8);
    for (BYTE& b : source) b = static_cast<BYTE>(pick(0, 255));
    const std::vector<BYTE> source0 = source;
    std::vector<BYTE> black = band.black, red = band.red;
    const int rowBytes = static_cast<int>(band.page().rowBytes);
    const int pageRow = c.top + c.y;
    // Mode 1 forces black and mode 2 forces red; only mode 0 lets the listed colour decide.
    const bool toRed = c.two != 0 && (c.mode == 2 || (c.mode == 0 && c.red != 0));
    std::vector<BYTE>& target = toRed ? red : black;
    std::vector<BYTE>& companion = toRed ? black : red;
    LONG left = std::max<LONG>(c.x, 0), right = std::min<LONG>(c.x + c.w, c.width);
    if (c.clipped) {
      left = std::max(left, c.clipLeft);
      right = std::min(right, c.clipRight);
    }
    const bool invert = c.kind == 2;
    // The order of inversion and masking depends on the mode. In mode 0 the mask comes first,
    // itself inverted for kind 2, and the result is inverted afterwards: a set source bit on an
    // inked cell ends as 1. Direct modes invert the source first, so the same bit becomes 0 before
    // the mask is applied.
    const bool maskInverted = invert && c.mode == 0;
    for (LONG px = left; px < right; ++px) {
      bool v = Band::bit(source0, 0, static_cast<int>(px - c.x), 0);
      const bool ink = GreyInk(c.grey, static_cast<int>(px), pageRow) != maskInverted;
      if (c.mode >= 1) {
        v = v != invert;
        // Bit 1 of flags makes a direct mode keep the pixels outside the grey's ink instead of
        // those inside. Grey 0 is solid and skips the mask in either mode.
        if (c.grey > 0) v = v && ((c.flags & 2) != 0 ? !ink : ink);
      } else {
        if (c.grey > 0) v = v && ink;
        v = v != invert;
      }
      bool B = Band::bit(target, rowBytes, static_cast<int>(px), c.y);
      bool R = c.two != 0 ? Band::bit(companion, rowBytes, static_cast<int>(px), c.y) : false;
      ModelBits(c.op, c.two != 0, c.mode, c.flags, v, B, R);
      auto set = [&](std::vector<BYTE>& plane, bool on) {
        BYTE& b = plane[static_cast<size_t>(c.y) * rowBytes + px / 8];
        b = static_cast<BYTE>(on ? b | (0x80 >> (px % 8)) : b & ~(0x80 >> (px % 8)));
      };
      set(target, B);
      if (c.two != 0) set(companion, R);
    }
    // The same row as a bitmap of one row, drawn from an exact-size copy
    // that the drawing must leave as it is.
    Band bitmap(c.width, 2, c.top, c.two != 0);
    SetUpRandomBand(bitmap, c);
    std::vector<BYTE> scratch(source.size());
    // Limits as wide as the type stand for no clip, so that the bitmap call can be compared with
    // the unclipped row call.
    const LONG clipLeft = c.clipped ? c.clipLeft : INT32_MIN;
    const LONG clipRight = c.clipped ? c.clipRight : INT32_MAX;
    const int bitmapAnswer =
        CmdDrawBitmapRows(bitmap.job.get(), c.x, c.y, c.w, 1, source0.data(), source0.size(), 0, 1,
                          clipLeft, clipRight, c.mode, scratch.data());
    const int answer = c.clipped
                           ? CmdDrawBitsClipped(band.job.get(), c.x, c.y, c.w, 1, source.data(),
                                                c.clipLeft, c.clipRight, c.mode)
                           : CmdDrawBits(band.job.get(), c.x, c.y, c.w, 1, source.data(), c.mode);
    // Both calls must report a draw exactly when the row, the band and the clip share at least one
    // pixel.
    ASSERT_EQ(answer, right > left ? 1 : 0);
    ASSERT_EQ(band.black, black);
    ASSERT_EQ(band.red, red);
    ASSERT_EQ(bitmapAnswer, answer);
    ASSERT_EQ(bitmap.black, black);
    ASSERT_EQ(bitmap.red, red);
  }
}

}  // namespace

namespace {

TEST(CmdPointBuffer, AppendsStopAtTheCapacityAndBadCountsAnswerZero) {
  auto job = std::make_unique<RmJobData>();
  auto pdev = std::make_unique<RmPdev>();
  // The device holds a plain pointer to the job, and the point buffer hangs off the job, so the
  // job must outlive the calls made through the device.
  pdev->jobData = job.get();
  EXPECT_EQ(CmdAppendPoint(pdev.get(), 1, 2), 0);  // no buffer yet
  EXPECT_EQ(CmdAllocPointBuffer(pdev.get(), 0), 0);
  EXPECT_EQ(CmdAllocPointBuffer(pdev.get(), -5), 0);
  // A count too large to allocate is refused like zero or a negative one, and no buffer comes into
  // being.
  EXPECT_EQ(CmdAllocPointBuffer(pdev.get(), INT32_MAX), 0);
  ASSERT_EQ(CmdAllocPointBuffer(pdev.get(), 3), 1);
  for (LONG i = 0; i < 3; ++i) EXPECT_EQ(CmdAppendPoint(pdev.get(), i, -i), 1);
  // A full buffer refuses the point and leaves the count at 3. Appending does not grow it; only a
  // new allocation call does.
  EXPECT_EQ(CmdAppendPoint(pdev.get(), 9, 9), 0);
  EXPECT_EQ(job->bandPointCount, 3);
  EXPECT_EQ(job->bandPoints[2].x, 2);
  EXPECT_EQ(job->bandPoints[2].y, -2);
  // Asking again always empties the buffer, so points not yet used are lost even when the old
  // storage is kept.
  ASSERT_EQ(CmdAllocPointBuffer(pdev.get(), 2), 1);  // the larger buffer stays, emptied
  EXPECT_EQ(job->bandPointCapacity, 3);
  EXPECT_EQ(job->bandPointCount, 0);
  ASSERT_EQ(CmdAllocPointBuffer(pdev.get(), 10), 1);  // grows
  EXPECT_EQ(job->bandPointCapacity, 10);
  // The test releases the buffer itself. The second call finds none and answers 0.
  EXPECT_EQ(CmdFreePointBuffer(pdev.get()), 1);
  EXPECT_EQ(CmdFreePointBuffer(pdev.get()), 0);
  EXPECT_EQ(CmdAllocPointBuffer(nullptr, 3), 0);
}

}  // namespace
