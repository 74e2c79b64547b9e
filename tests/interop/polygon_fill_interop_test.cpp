// The band rasteriser's polygon fill against Ghostscript's eofill of the
// same outlines at 600 dpi, and with the non-zero winding rule against its fill.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "driver/render/Cmd.h"
#include "driver/render/CmdPolygon.h"
#include "tests/interop/PbmCompare.h"
#include "tests/interop/ToolRun.h"

namespace {

constexpr int kWidth = 1800;  // 3 x 2 inches at 600 dpi
constexpr int kHeight = 1200;

struct Shape {
  const char* what;
  // Closed outlines filled together as one path, which is what lets an inner figure cut a hole.
  std::vector<std::vector<RmJobPoint>> figures;
};

// Coordinates are page pixels with y growing downwards. The diamond overlaps the right side of the
// square with a hole (x 1450 to 1500 around y 600), so a later fill must leave earlier ink in
// place: clearing that overlap would cost about 2900 pixels, far above the tolerance.
std::vector<Shape> Shapes() {
  return {
      {"triangle, apex on a row", {{{150, 40}, {290, 300}, {20, 300}}}},
      {"flat-topped triangle", {{{350, 40}, {600, 40}, {470, 330}}}},
      {"concave arrow", {{{700, 40}, {950, 180}, {700, 320}, {780, 180}}}},
      {"self-crossing bow tie", {{{1000, 40}, {1300, 320}, {1300, 40}, {1000, 320}}}},
      {"five-pointed star", {{{1550, 20}, {1680, 380}, {1380, 150}, {1720, 150}, {1420, 380}}}},
      {"rectilinear outline",
       {{{40, 450}, {400, 450}, {400, 600}, {250, 600}, {250, 800}, {40, 800}}}},
      {"two figures",
       {{{500, 450}, {700, 450}, {700, 800}, {500, 800}}, {{800, 500}, {1000, 700}, {780, 780}}}},
      {"square with a hole",
       {{{1100, 450}, {1500, 450}, {1500, 850}, {1100, 850}},
        {{1200, 550}, {1400, 550}, {1400, 750}, {1200, 750}}}},
      {"wide sliver", {{{40, 950}, {1700, 1000}, {60, 1010}}}},
      {"diamond passing through vertices on rows",
       {{{1600, 450}, {1750, 600}, {1600, 800}, {1450, 600}}}},
      {"square with a hole drawn the other way",
       {{{100, 1040}, {400, 1040}, {400, 1190}, {100, 1190}},
        {{150, 1080}, {150, 1150}, {350, 1150}, {350, 1080}}}},
      {"notch with a concave vertex on a row",
       {{{500, 1040}, {650, 1100}, {800, 1040}, {800, 1190}, {500, 1190}}}},
      {"rectilinear staircase",
       {{{900, 1040},
         {1000, 1040},
         {1000, 1090},
         {1100, 1090},
         {1100, 1140},
         {1200, 1140},
         {1200, 1190},
         {900, 1190}}}},
  };
}

// Fills every shape by our rasteriser and by Ghostscript with one rule
// (eofill, or fill for the non-zero winding rule) and compares the pages.
void CompareWithGhostscript(bool winding) {
  TempDir dir;
  const std::vector<Shape> shapes = Shapes();
  std::ofstream ps(dir.path() / "shapes.ps");
  // The page is 216 x 144 points, 3 x 2 inches. Scaling by 72/600 makes one unit one pixel, and
  // the translation and flip put the origin at the top left, so a vertex at y 40 lies 40 rows
  // below the top edge on both sides.
  ps << "%!PS\n<< /PageSize [216 144] >> setpagedevice\n"
        "72 600 div dup scale 0 1200 translate 1 -1 scale\n";
  for (const Shape& s : shapes) {
    ps << "newpath\n";
    for (const auto& f : s.figures) {
      ps << f[0].x << ' ' << f[0].y << " moveto\n";
      for (std::size_t i = 1; i < f.size(); ++i) ps << f[i].x << ' ' << f[i].y << " lineto\n";
      ps << "closepath\n";
    }
    ps << (winding ? "fill\n" : "eofill\n");
  }
  ps << "showpage\n";
  // Closing flushes the program to disk before Ghostscript opens it.
  ps.close();
  const std::string out = (dir.path() / "shapes.pbm").string();
  const ToolRun r = run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pbmraw -r600 -sOutputFile='" +
                            out + "' '" + (dir.path() / "shapes.ps").string() + "'",
                        dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<unsigned char> theirs = ReadPbm(out, kWidth, kHeight);
  ASSERT_EQ(theirs.size(), std::size_t{kWidth} * kHeight);

  auto job = std::make_unique<RmJobData>();
  PageOutputParams& p = job->page;
  // One band covers the whole page, so every shape is filled in a single pass.
  p.bandRight = p.bandWidth = kWidth;
  p.bandBottom = p.bandHeight = kHeight;
  // 1800 pixels take 225 bytes a row.
  p.rowBytes = (kWidth + 7) / 8;
  std::vector<BYTE> plane(std::size_t{p.rowBytes} * (kHeight + 1), 0);
  // The job holds a bare pointer into the vector, so plane must outlive the fills and not be
  // resized.
  p.blackPlane = plane.data();
  p.hatchBackGrey = -1;
  CmdSetRop(job.get(), 'n', 'o');
  const RECTL clip{0, 0, kWidth, kHeight};
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.what);
    // The figures are laid end to end with their lengths alongside: "two figures" gives 7 points
    // and the sizes 4 and 3.
    std::vector<RmJobPoint> points;
    std::vector<LONG> sizes;
    for (const auto& f : s.figures) {
      points.insert(points.end(), f.begin(), f.end());
      sizes.push_back(static_cast<LONG>(f.size()));
    }
    EXPECT_EQ(CmdFillFigures(job.get(), points.data(), sizes.data(),
                             static_cast<LONG>(sizes.size()), winding ? TRUE : FALSE, clip, 0),
              1);
  }
  CmdFreeScanWork(job.get());
  std::vector<unsigned char> ours(std::size_t{kWidth} * kHeight);
  for (std::size_t y = 0; y < kHeight; ++y) {
    for (std::size_t x = 0; x < kWidth; ++x) {
      // The leftmost pixel is the top bit of its byte: x = 10 is read from byte 1 after a shift by
      // 5.
      ours[y * kWidth + x] = (plane[y * p.rowBytes + x / 8] >> (7 - x % 8)) & 1;
    }
  }
  const long long differing = Differences(ours, theirs, kWidth, kHeight);
  ::testing::Test::RecordProperty("pixels_differing", std::to_string(differing));
  // Two pixels in ten thousand, 432 for this page, leave room for small differences along the
  // edges.
  const long long allowed = std::int64_t{kWidth} * kHeight * 2 / 10000;
  EXPECT_LE(differing, allowed);
  // Two blank pages would agree perfectly, so the ink is counted as well.
  long long ink = 0;
  for (unsigned char v : ours) ink += v;
  EXPECT_GT(ink, 200000);  // the shapes were drawn at all
}

// Even-odd leaves the star's centre and both square holes white.
TEST(PolygonFillInterop, EvenOddFillsMatchGhostscriptAt600Dpi) { CompareWithGhostscript(false); }

// Non-zero winding inks the star's centre and the hole drawn in the same direction as its square,
// where the count is 2; the hole drawn the other way counts 0 and stays white.
TEST(PolygonFillInterop, WindingFillsMatchGhostscriptAt600Dpi) { CompareWithGhostscript(true); }

}  // namespace
