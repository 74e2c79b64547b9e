// Connected-component labelling against ImageMagick: a page of running text
// rendered by Ghostscript at 300 dpi is labelled by the pixel-image and the
// run-length stages, from raw and from run-length lines, and the rectangles
// and areas of the labels, taken as a set, must be those of the black
// objects that `-connected-components 8` lists (its white objects, the
// background and the holes of letters, are left aside).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "ToolRun.h"
#include "raster/codec/RstEncodeRLE.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/segment/RstLabeling.h"
#include "raster/segment/RstLabelingRLE.h"

namespace {

// Two columns of 10-point Times with a heading, words from a fixed list.
constexpr const char* kPage = R"(%!PS
<< /PageSize [595 842] >> setpagedevice
/words [(labels) (component) (every) (pixel) (touching) (corner) (joins) (the) (run)
  (above;) (Quick) (brown) (fox,) (jumps) (over) (lazy) (dog.) (Segmentation) (of)
  (scanned) (pages) (finds) (text) (strokes) (in) (mixed) (raster) (content) (i,j)
  (fifty-five) (percent) (%) (ampersand) (&) (quotes) ("") (Wq) (gjpy)] def
/nw words length def
4321 srand
/Helvetica-Bold findfont 16 scalefont setfont
56 790 moveto (Labelling the connected components of a page) show
/Times-Roman findfont 10 scalefont setfont
/line { /lw exch def 1 index /lx exch def moveto
  { words rand nw mod get dup stringwidth pop currentpoint pop add
    lx lw add gt { pop exit } if show ( ) show } loop } def
/col { /cx exch def 760 -12 60 { cx exch 232 line } for } def
56 col 310 col
showpage
)";

using Rect = std::tuple<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>;

std::vector<Rect> sorted(std::vector<Rect> v) {
  std::sort(v.begin(), v.end());
  return v;
}

std::vector<Rect> rects_of(const std::vector<RstLabelRect>& table) {
  std::vector<Rect> out;
  for (size_t i = 1; i < table.size(); ++i) {
    const RstLabelRect& r = table[i];
    out.emplace_back(r.x0, r.x1, r.y0, r.y1, r.area);
  }
  return sorted(out);
}

// The black objects of ImageMagick's verbose listing:
//   "  12: 45x55+239+161 258.8,187.9 1505 gray(0)".
std::vector<Rect> black_objects(const std::string& listing) {
  std::vector<Rect> out;
  std::istringstream in(listing);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("gray(0)") == std::string::npos && line.find("black") == std::string::npos) {
      continue;
    }
    unsigned w, h, x, y, area;
    double cx, cy;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (std::sscanf(line.c_str() + colon + 1, " %ux%u+%u+%u %lf,%lf %u", &w, &h, &x, &y, &cx, &cy,
                    &area) == 7) {
      out.emplace_back(x, x + w - 1, y, y + h - 1, area);
    }
  }
  return sorted(out);
}

TEST(SegmentLabelingInterop, TextPageRectanglesMatchImageMagickBlackObjects) {
  TempDir dir;
  const std::string ps = (dir.path() / "page.ps").string();
  const std::string pbm = (dir.path() / "page.pbm").string();
  std::ofstream(ps) << kPage;
  const ToolRun gs = run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pbmraw -r300 -sOutputFile='" +
                             pbm + "' '" + ps + "'",
                         dir.path());
  ASSERT_EQ(gs.exit_code, 0) << gs.err;
  const ToolRun im = run("convert-im6.q16 -limit memory 1GiB -limit map 2GiB '" + pbm +
                             "' -define connected-components:verbose=true "
                             "-connected-components 8 null:",
                         dir.path());
  ASSERT_EQ(im.exit_code, 0) << im.err;
  const std::vector<Rect> want = black_objects(im.out);
  ASSERT_GT(want.size(), 3000u);  // a page of text, every letter at least one object

  std::string error;
  const std::optional<RstTestPnm> page = RstTestPnm::load(pbm, &error);
  ASSERT_TRUE(page) << error;

  for (bool run_length_input : {false, true}) {
    SCOPED_TRACE(run_length_input ? "run-length input" : "raw input");
    const auto input = [&]() -> RstRead* {
      RstRead* raw = page->source();
      return run_length_input ? RstEncodeRLE::create(raw) : raw;
    };
    int32_t count = 0;
    std::vector<RstLabelRect> table;
    std::unique_ptr<RstLabeling, RstEnd> labels(
        RstGetLabelRectInfo::create(input(), 255, &count, &table));
    ASSERT_TRUE(labels);
    EXPECT_EQ(static_cast<size_t>(count), want.size());
    EXPECT_EQ(rects_of(table), want);

    uint32_t run_count = 0;
    std::vector<RstLabelRect> run_table;
    std::unique_ptr<RstLabelingRLE, RstEnd> runs(
        RstGetLabelRectInfoRLE::create(input(), &run_count, &run_table));
    ASSERT_TRUE(runs);
    EXPECT_EQ(run_count, static_cast<uint32_t>(count));
    EXPECT_EQ(run_table, table);  // the same labels in the same order
  }
}

}  // namespace
