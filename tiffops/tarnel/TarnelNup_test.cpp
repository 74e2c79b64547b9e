// N-up sheets of both planes with cells of the pages' own size (no
// scaling), against pamcat of the pages and pbmmake white cells; sheet sizes
// by tiffinfo; failures leave no sheet behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tiffops/common/testing/PageExportFixture.h"
#include "tiffops/tarnel/TarnelPages.h"

namespace {

using namespace page_test;

std::string n(int64_t v) { return std::to_string(v); }

class TarnelNup : public PageExportFixture {
 protected:
  // Writes `count` black and red page images (each a different page) and
  // names them in nupNames; returns the PBM paths, black then red.
  std::vector<std::string> gather(int count, uint32_t w, uint32_t h) {
    std::vector<std::string> pbms(8);
    for (int k = 0; k < 8; ++k) set_page_slot(block_.nupNames[k], "");
    for (int k = 0; k < count; ++k) {
      for (int plane = 0; plane < 2; ++plane) {
        const RstTestPnm page = plane == 0 ? text_page(w, h, 10 + k) : random_page(w, h, 20 + k);
        const std::string name = (plane == 0 ? "b" : "r") + n(k);
        set_page_slot(block_.nupNames[4 * plane + k], put(page, name));
        pbms[4 * plane + k] = pbm(page, name);
      }
    }
    return pbms;
  }
};

TEST_F(TarnelNup, SheetsOfPagesAtTheirOwnSize) {
  // Pages of 40 x 56 (upright) or 56 x 40 (landscape); the sheet size is
  // chosen so that every cell is a page's size.
  struct Case {
    const char* name;
    uint16_t layout, count, landscape;
    uint32_t page_w, page_h, sheet_w, sheet_h;
    // pamcat commands over the pages p[0..3] and a white cell w.
    std::string (*want)(const std::vector<std::string>& p, const std::string& w);
  };
  const Case cases[] = {
      {"two upright pages side by side", 1, 2, 0, 40, 56, 56, 80,
       [](const std::vector<std::string>& p, const std::string&) {
         return "pamcat -leftright " + p[0] + " " + p[1];
       }},
      {"two landscape pages stacked", 1, 2, 1, 56, 40, 80, 56,
       [](const std::vector<std::string>& p, const std::string&) {
         return "pamcat -topbottom " + p[0] + " " + p[1];
       }},
      {"one page of two", 1, 1, 0, 40, 56, 56, 80,
       [](const std::vector<std::string>& p, const std::string& w) {
         return "pamcat -leftright " + p[0] + " " + w;
       }},
      {"four across then down", 2, 4, 0, 40, 56, 80, 112,
       [](const std::vector<std::string>& p, const std::string&) {
         return "pamcat -topbottom <ROW " + p[0] + " " + p[1] + "> <ROW " + p[2] + " " + p[3] + ">";
       }},
      {"three down then across", 3, 3, 0, 40, 56, 80, 112,
       [](const std::vector<std::string>& p, const std::string& w) {
         return "pamcat -topbottom <ROW " + p[0] + " " + p[2] + "> <ROW " + p[1] + " " + w + ">";
       }},
      {"two down then across", 3, 2, 0, 40, 56, 80, 112,
       [](const std::vector<std::string>& p, const std::string& w) {
         return "pamcat -topbottom <ROW " + p[0] + " " + w + "> <ROW " + p[1] + " " + w + ">";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> pbms = gather(c.count, c.page_w, c.page_h);
    const std::string blank = made("pbmmake -white " + n(c.page_w) + " " + n(c.page_h), "white");
    block_.nupKind = c.layout;
    block_.nupPageCount = c.count;
    block_.landscape = c.landscape;
    block_.sheetWidth = c.sheet_w;
    block_.sheetHeight = c.sheet_h;
    ASSERT_EQ(run(create_nup_tiff), 1);
    for (int plane = 0; plane < 2; ++plane) {
      SCOPED_TRACE(plane == 0 ? "black" : "red");
      const std::vector<std::string> p(pbms.begin() + 4 * plane, pbms.begin() + 4 * plane + 4);
      // Rows of two cells are made first, for the outer pamcat.
      std::string command = c.want(p, blank);
      for (int row = 0; command.find("<ROW ") != std::string::npos; ++row) {
        const size_t at = command.find("<ROW "), end = command.find('>', at);
        const std::string made_row =
            made("pamcat -leftright " + command.substr(at + 5, end - at - 5), "row" + n(row));
        command.replace(at, end - at + 1, made_row);
      }
      const char* sheet = plane == 0 ? dirs_.slot260 : dirs_.slot520;
      EXPECT_EQ(std::filesystem::path(sheet).filename().string().substr(0, 3),
                plane == 0 ? "PRB" : "PRR");
      expect_page_tiff(sheet, block_.resolution, pages_);
      expect_same_pixels(pixels(sheet), tool(command));
      std::filesystem::remove(sheet);
    }
    EXPECT_EQ(files_in_work(), 0u);
  }
}

TEST_F(TarnelNup, SheetSizeFollowsTheOutputResolution) {
  gather(4, 40, 56);
  block_.nupKind = 2;
  block_.nupPageCount = 4;
  block_.sheetWidth = 90;
  block_.sheetHeight = 120;
  block_.outputResolution = 400;
  block_.deviceResolution = 600;
  ASSERT_EQ(run(create_nup_tiff), 1);
  const ToolRun info = ::run("tiffinfo '" + std::string(dirs_.slot260) + "'", pages_);
  EXPECT_NE(info.out.find("Image Width: 60 Image Length: 80"), std::string::npos) << info.out;
}

// The ink of the whole sheet goes onto the sheet of its plane: the black
// plane's glyphs onto the black sheet (tempName1), the red plane's onto the
// red one (tempName2), each in place under its name; a sheet that is not
// named, or a glyph beyond the ink's bits, fails the call.
TEST_F(TarnelNup, InkOfTheWholeSheetGoesOntoTheSheetOfItsPlane) {
  // A 2 x 2 glyph with ink on its diagonal, a row a byte.
  const uint8_t bits[] = {0x80, 0x40};
  using Pixels = std::vector<std::pair<uint32_t, uint32_t>>;  // black pixels (x, y)
  struct Case {
    const char* name;
    std::vector<SheetInkGlyph> glyphs;
    bool redNamed;
    int result;
    Pixels black, red;
  };
  const Case cases[] = {
      {"one glyph on each plane",
       {{1, 2, 2, 2, 0, 0, 0}, {5, 4, 2, 2, 0, 0, 1}},
       true,
       1,
       {{1, 2}, {2, 3}},
       {{5, 4}, {6, 5}}},
      {"black only, the red sheet left as it is",
       {{3, 1, 2, 2, 0, 0, 0}},
       true,
       1,
       {{3, 1}, {4, 2}},
       {}},
      {"no red sheet named", {{3, 1, 2, 2, 0, 0, 0}}, false, 0, {{3, 1}, {4, 2}}, {}},
      {"a glyph beyond its bits", {{3, 1, 2, 2, 0, 1, 1}}, true, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string black = put(white(16, 8), "sheet_black");
    const std::string red = put(white(16, 8), "sheet_red");
    set_page_slot(dirs_.slot260, black);
    set_page_slot(dirs_.slot520, c.redNamed ? red : "");
    const SheetInk ink{c.glyphs.data(), static_cast<uint32_t>(c.glyphs.size()), bits, sizeof bits};
    EXPECT_EQ(run_page_export(0, [&] { return ink_nup_tiff(&block_, &dirs_, &ink); }), c.result);
    EXPECT_EQ(std::string(dirs_.slot260), black);
    const std::pair<std::string, const Pixels*> sheets[] = {{black, &c.black}, {red, &c.red}};
    for (const auto& [path, want] : sheets) {
      const std::optional<RstTestPnm> got = pixels(path);
      ASSERT_TRUE(got);
      Pixels inked;
      for (uint32_t y = 0; y < got->height; ++y)
        for (uint32_t x = 0; x < got->width; ++x)
          if (got->sample(x, y) != 0) inked.emplace_back(x, y);
      std::sort(inked.begin(), inked.end(), [](auto a, auto b) {
        return std::pair(a.second, a.first) < std::pair(b.second, b.first);
      });
      EXPECT_EQ(inked, *want) << path;
    }
    EXPECT_EQ(files_in_work(), 0u);
  }
}

TEST_F(TarnelNup, FailuresLeaveNoSheet) {
  struct Case {
    const char* name;
    void (*spoil)(PageOutputParams&);
  };
  const Case cases[] = {
      {"a red page missing", [](PageOutputParams& b) { std::strcpy(b.nupNames[5], "/no/such"); }},
      {"a black page missing", [](PageOutputParams& b) { b.nupNames[1][0] = '\0'; }},
      {"layout 0", [](PageOutputParams& b) { b.nupKind = 0; }},
      {"no page", [](PageOutputParams& b) { b.nupPageCount = 0; }},
      {"more pages than cells", [](PageOutputParams& b) { b.nupPageCount = 3; }},
      {"empty sheet", [](PageOutputParams& b) { b.sheetWidth = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gather(2, 40, 56);
    block_.nupKind = 1;
    block_.nupPageCount = 2;
    block_.sheetWidth = 56;
    block_.sheetHeight = 80;
    c.spoil(block_);
    EXPECT_EQ(run(create_nup_tiff), 0);
    EXPECT_EQ(dirs_.slot260[0], '\0');
    EXPECT_EQ(dirs_.slot520[0], '\0');
    EXPECT_EQ(files_in_work(), 0u);
  }
}

}  // namespace
