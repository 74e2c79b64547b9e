// The TIFF-mode library's operations on one page TIFF: the cases of its
// size, kind and margin rules as one table, its edits against netpbm
// (pamcut, pamcat with pbmmake strips, pamflip), every TIFF written through
// tiffinfo -D.
#include "tiffops/cobrin/CobrinPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tiffops/common/PageOperations.h"
#include "tiffops/common/testing/PageExportFixture.h"

namespace {

using namespace page_test;

std::string n(int64_t v) { return std::to_string(v); }

class CobrinPages : public PageExportFixture {
 protected:
  // Names a page TIFF of `page` in both blackImage and pageFile.
  void set_page(const RstTestPnm& page) {
    // Some operations take the page from blackImage (clip) and others from pageFile (offset,
    // margins, kind), so both slots name the same file and one helper serves either. The path is
    // kept in black_ because the checks read the page there, whatever an operation does to the
    // slots.
    black_ = put(page, "page");
    set_page_slot(block_.blackImage, black_);
    set_page_slot(block_.pageFile, black_);
  }

  // Width and height of page 1 of `path` by tiffinfo.
  std::pair<uint32_t, uint32_t> size_of(const std::string& path) {
    // The :: is needed: inside the fixture a plain run finds the member that calls a page
    // operation, not the function that runs a shell command.
    const ToolRun r = ::run("tiffinfo '" + path + "'", pages_);
    const size_t w = r.out.find("Image Width: "), l = r.out.find("Image Length: ");
    // A file tiffinfo cannot describe gives {0, 0}, which fails the caller's size comparison
    // instead of letting substr or stoul throw here.
    if (w == std::string::npos || l == std::string::npos) return {0, 0};
    // 13 and 14 are the lengths of the two labels with their trailing space; stoul then stops at
    // the first character that is not a digit.
    return {static_cast<uint32_t>(std::stoul(r.out.substr(w + 13))),
            static_cast<uint32_t>(std::stoul(r.out.substr(l + 14)))};
  }

  // Checks the file at black_, so an edit must leave its result under the page's own name. The
  // resolution is read from the block at this moment; set it before the edit. The command gives
  // the expected pixels.
  void expect_page(const std::string& command) {
    expect_page_tiff(black_, block_.resolution, pages_);
    expect_same_pixels(pixels(black_), tool(command));
  }
};

TEST_F(CobrinPages, KindsOfPaperAndTheirOrientation) {
  struct Case {
    const char* name;
    uint32_t width, height;
    uint16_t dpi;
    int orientation, kind;
  };
  // The shorter side in tenths of a millimetre is pixels x 254 / dpi: 4960 at 600 dpi gives 2099,
  // next to A4's 2100. 5989 gives 2535, which is 435 from both A4 (2100) and A3 (2970), so the tie
  // rule decides. 2000 at 50 dpi gives 10160, beyond A0's 8410, and still ends at kind 1.
  const Case cases[] = {
      {"A4 upright at 600 dpi (shorter side 2099)", 4960, 7016, 600, 0, 5},
      {"A4 landscape at 600 dpi", 7016, 4960, 600, 1, 5},
      {"halfway between A3 and A4 goes to A4 (2535)", 5989, 8000, 600, 0, 5},
      {"A3 at 300 dpi", 3508, 4961, 300, 0, 4},
      {"larger than A0", 2000, 3000, 50, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    block_.resolution = c.dpi;
    black_ = pages_ + "/kind.tif";
    ASSERT_TRUE(MakeBlankTIFF(c.width, c.height, c.dpi, c.dpi, black_.c_str()));
    set_page_slot(block_.pageFile, black_);
    // Neither -1 is a valid answer, so a value the call fails to set cannot pass by chance.
    int orientation = -1, kind = -1;
    EXPECT_EQ(n_rst_get_tiff_file_kind(&block_, &orientation, &kind), 1);
    EXPECT_EQ(orientation, c.orientation);
    EXPECT_EQ(kind, c.kind);
  }
  // The tie and its neighbours on both sides: one tenth below stays A4, one tenth above becomes
  // A3.
  EXPECT_EQ(NearestPaperKind(2535), 5);
  EXPECT_EQ(NearestPaperKind(2534), 5);
  EXPECT_EQ(NearestPaperKind(2536), 4);
  // A missing page: 0, the kind 0, the orientation as it was.
  set_page_slot(block_.pageFile, pages_ + "/none.tif");
  // Starting values that differ from each other and from 0 show that the kind is cleared while the
  // orientation is not touched.
  int orientation = 7, kind = 3;
  EXPECT_EQ(n_rst_get_tiff_file_kind(&block_, &orientation, &kind), 0);
  EXPECT_EQ(orientation, 7);
  EXPECT_EQ(kind, 0);
}

TEST_F(CobrinPages, LabelMarginStrips) {
  const RstTestPnm page = text_page(40, 30, 3);
  struct Case {
    const char* name;
    int mode, kind, orientation;
    std::string want;  // over P, with strips of the sizes given
  };
  // At 600 dpi the strips are 50 x 600 / 25.4 = 1181 and 12 x 600 / 25.4 = 283 pixels, both
  // truncated.
  block_.resolution = 600;
  // The file name carries the size, so cases that need the same strip can share a name without one
  // replacing another's content.
  auto strip = [&](int w, int h) {
    return made("pbmmake -white " + n(w) + " " + n(h), "s" + n(w) + "x" + n(h));
  };
  const std::string p = pbm(page, "p");
  // A strip above or below has the page's width of 40, one at the right its height of 30. Only the
  // mode 2 rows for A4 get 1181 pixels; mode 2 on A2 and A1 keeps 283.
  const Case cases[] = {
      {"mode 2, A4 upright: 50 mm above", 2, 5, 0,
       "pamcat -topbottom " + strip(40, 1181) + " " + p},
      {"mode 1, A4 upright: 12 mm right", 1, 5, 0, "pamcat -leftright " + p + " " + strip(283, 30)},
      {"mode 1, A4 landscape: below", 1, 5, 1, "pamcat -topbottom " + p + " " + strip(40, 283)},
      {"mode 1, A3 upright: below", 1, 4, 0, "pamcat -topbottom " + p + " " + strip(40, 283)},
      {"mode 2, A2 landscape: right", 2, 3, 1, "pamcat -leftright " + p + " " + strip(283, 30)},
      {"mode 2, A1 upright: right", 2, 2, 0, "pamcat -leftright " + p + " " + strip(283, 30)},
      {"mode 2, A4 landscape: 50 mm right", 2, 5, 1,
       "pamcat -leftright " + p + " " + strip(1181, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Writes the page anew for each case, since the one before left it with a strip joined on.
    set_page(page);
    block_.labelMarginMode = c.mode;
    block_.paperKind = c.kind;
    // Kind and orientation come from the block, not from the page: the 40 x 30 page is wider than
    // tall, yet the upright rows expect the side for orientation 0.
    block_.paperOrientation = c.orientation;
    ASSERT_EQ(run(n_rst_create_margin), 1);
    expect_page(c.want);
    EXPECT_EQ(files_in_work(), 0u);
  }
  // Off, or no kind: 0 and the page as it was.
  set_page(page);
  // Each pair breaks one condition alone: mode 0 with a known kind, then mode 1 with kind 0. The
  // page is not rewritten between them, so the check after the loop covers both calls.
  for (auto [mode, kind] : {std::pair{0, 5}, {1, 0}}) {
    block_.labelMarginMode = mode;
    block_.paperKind = kind;
    EXPECT_EQ(run(n_rst_create_margin), 0);
  }
  expect_page("cat " + p);
}

TEST_F(CobrinPages, PageEditsAgainstNetpbm) {
  const RstTestPnm page = text_page(64, 48, 4);
  const std::string p = pbm(page, "p");
  auto strip = [&](int w, int h) {
    return made("pbmmake -white " + n(w) + " " + n(h), "s" + n(w) + "x" + n(h));
  };
  // The byte-aligned box of the page's ink, as the clip of rows and columns
  // finds it.
  int top = -1, bottom = 0, left = 64, right = 0;
  // Works on whole bytes across and single rows down. Ink at x = 13 lies in byte 1 and widens the
  // box to 8..16. bottom and right are exclusive, so the differences below are sizes without
  // adding 1.
  for (uint32_t y = 0; y < page.height; ++y) {
    for (uint32_t b = 0; b < page.row_bytes(); ++b) {
      if (page.rows[y][b] == 0) continue;
      if (top < 0) top = static_cast<int>(y);
      bottom = static_cast<int>(y) + 1;
      left = std::min(left, static_cast<int>(8 * b));
      right = std::max(right, static_cast<int>(8 * b + 8));
    }
  }
  // With no ink top would stay -1 and the pamcut box would mean nothing.
  ASSERT_GE(top, 0);
  // edit and want are functions because the block is cleared before each case: fields set while
  // the table is built would be lost. done differs too, 1 for the page edits but 0 for the
  // rotation, which is a band operation.
  struct Case {
    const char* name;
    std::function<int()> edit;
    int done;
    std::function<std::string()> want;
  };
  const Case cases[] = {
      {"clip rows and columns",
       [&] {
         block_.clipMode = 2;
         return run(n_rst_clip_tiff);
       },
       1,
       [&] {
         return "pamcut -left " + n(left) + " -top " + n(top) + " -width " +
                n(std::min(right, 64) - left) + " -height " + n(bottom - top) + " " + p;
       }},
      {"offset 16 right",
       [&] {
         block_.offsetX = 16;
         block_.offsetSideX = 0;
         return run(n_rst_offset_tiff);
       },
       1,
       [&] {
         // The page keeps its width: 16 white columns plus the first 48 of its own make 64, and
         // the last 16 columns drop off. The 48 given to strip is the page's height, the one given
         // to pamcut a width.
         return "pamcat -leftright " + strip(16, 48) + " " +
                made("pamcut -left 0 -width 48 " + p, "cut");
       }},
      {"margins top 5 and under 3",
       [&] {
         block_.topMargin = 5;
         block_.underMargin = 3;
         return run(n_rst_top_under_margin_tiff);
       },
       1, [&] { return "pamcat -topbottom " + strip(64, 5) + " " + p + " " + strip(64, 3); }},
      {"rotate 90",
       [&] { return run_page_export(-1, [&] { return rotate_tiff_file(&block_, &dirs_, 90); }); },
       0, [&] { return "pamflip -cw " + p; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the case before set, such as clipMode or offsetX. It empties the path slots as
    // well, so the resolution and set_page must follow it.
    std::memset(&block_, 0, sizeof block_);
    block_.resolution = 400;
    set_page(page);
    ASSERT_EQ(c.edit(), c.done);
    expect_page(c.want());
    EXPECT_EQ(files_in_work(), 0u);
  }
}

TEST_F(CobrinPages, ClipOfAWhiteOrMissingPage) {
  set_page(white(40, 30));
  const auto before = RstTestTempDir::read_file(black_);
  block_.clipMode = 2;
  EXPECT_EQ(run(n_rst_clip_tiff), 1);
  // Compares the bytes of the file, not only its pixels: a white page must not even be rewritten.
  EXPECT_EQ(RstTestTempDir::read_file(black_), before);
  set_page_slot(block_.blackImage, pages_ + "/none.tif");
  EXPECT_EQ(run(n_rst_clip_tiff), 0);
  // Margins of a page that cannot be opened: nothing to do, nothing written.
  set_page_slot(block_.pageFile, pages_ + "/none.tif");
  block_.topMargin = 5;
  EXPECT_EQ(run(n_rst_top_under_margin_tiff), 1);
  EXPECT_EQ(files_in_work(), 0u);
}

TEST_F(CobrinPages, BandSizesAndJoins) {
  // A whole-page band with fit mode 3 at 600 dpi to 400: the fit size
  // converted once.
  std::vector<uint8_t> bits(8 * 60, 0);
  block_.blackPlane = bits.data();
  block_.bandWidth = 64;
  block_.bandHeight = 60;
  block_.bandNumber = 1;
  block_.pageWidth = 64;
  block_.pageHeight = 60;
  block_.deviceResolution = block_.resolution = 600;
  block_.outputResolution = 400;
  block_.zoomToA3 = 1;
  block_.zoomFit = 3;
  // The size does not depend on this value, since mode 3 takes 48 x 30 as given, but FitBandSize
  // does nothing when the factor is 0.
  block_.zoomFactor = 0.5;
  block_.zoomWidth = 48;
  block_.zoomHeight = 30;
  ASSERT_EQ(run(create_tiff_file_from_memory), 0);
  EXPECT_EQ(block_.resolution, 400);
  // 48 x 400 / 600 = 32 and 30 x 400 / 600 = 20. A second conversion would give 21 x 13.
  EXPECT_EQ(size_of(block_.blackImage), (std::pair<uint32_t, uint32_t>{32, 20}));
  expect_page_tiff(block_.blackImage, 400, pages_);

  // Band 2: a band file of 100 lines, a white band of 100 above it.
  std::filesystem::remove(block_.blackImage);
  std::memset(&block_, 0, sizeof block_);
  // 32 pixels are 4 bytes a row, for 100 rows.
  std::vector<uint8_t> band(4 * 100, 0xA5);
  block_.blackPlane = band.data();
  block_.bandWidth = 32;
  block_.bandHeight = 100;
  block_.pageWidth = 32;
  block_.pageHeight = 400;
  // Zoom is in thousandths, so 1000 keeps the band at 32 x 100.
  block_.zoomX = block_.zoomY = 1000;
  block_.resolution = 400;
  // Comes after the memset, which empties the slots. The page must exist before the call: without
  // one, band 2 would be written as the page instead of as a band file.
  set_page(white(32, 50));
  block_.bandNumber = 2;
  block_.whiteRows = 100;
  ASSERT_EQ(run(create_tiff_file_from_memory), 0);
  ASSERT_NE(dirs_.slot520[0], '\0');
  ASSERT_EQ(run(create_white_tiff_file), 0);
  ASSERT_NE(dirs_.slot1040[0], '\0');
  ASSERT_EQ(run_page_export(-1, [&] { return comb_white_tiff_file(&block_, &dirs_, 0); }), 0);
  // 100 white rows above the band's 100.
  EXPECT_EQ(size_of(dirs_.slot520), (std::pair<uint32_t, uint32_t>{32, 200}));
  EXPECT_EQ(dirs_.slot1040[0], '\0');
  EXPECT_EQ(files_in_work(), 1u);  // the band file only
  ASSERT_EQ(run(comb_tiff_file), 0);
  // The page's own 50 rows and the joined band file's 200.
  EXPECT_EQ(size_of(black_), (std::pair<uint32_t, uint32_t>{32, 250}));
  EXPECT_EQ(files_in_work(), 0u);
  expect_page_tiff(black_, 400, pages_);
}

TEST_F(CobrinPages, NupSheetsLeaveTheBlockSheetSize) {
  for (int k = 0; k < 4; ++k) {
    set_page_slot(block_.nupNames[k], put(text_page(40, 56, 30 + k), "n" + n(k)));
  }
  block_.nupKind = 2;
  block_.nupPageCount = 4;
  block_.sheetWidth = 90;
  block_.sheetHeight = 120;
  block_.outputResolution = 400;
  block_.deviceResolution = 600;
  // The second call shows that the converted size is not stored: 90 x 120 at 400/600 gives 60 x 80
  // each time, while starting from a stored 60 x 80 would give 40 x 53.
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call);
    ASSERT_EQ(run_page_export(-1, [&] { return create_nup_tiff_file(&block_, &dirs_); }), 0);
    EXPECT_EQ(std::filesystem::path(dirs_.slot260).filename().string().substr(0, 3), "PRI");
    EXPECT_EQ(size_of(dirs_.slot260), (std::pair<uint32_t, uint32_t>{60, 80}));
    EXPECT_EQ(block_.sheetWidth, 90u);
    EXPECT_EQ(block_.sheetHeight, 120u);
    // Removes the sheet by hand so that the count of work files at the end sees only what the
    // failing call leaves.
    std::filesystem::remove(dirs_.slot260);
  }
  // One unreadable page of the four fails the whole sheet, and the slot, which still held the
  // second call's name, must come back empty.
  set_page_slot(block_.nupNames[2], pages_ + "/none.tif");
  EXPECT_EQ(run_page_export(-1, [&] { return create_nup_tiff_file(&block_, &dirs_); }), -1);
  EXPECT_EQ(dirs_.slot260[0], '\0');
  EXPECT_EQ(files_in_work(), 0u);
}

// The ink of the whole sheet (the job stamp's glyphs) put onto a composed
// sheet: inked or made white where it falls, cut at the sheet's edges,
// scaled with a sheet converted to the output resolution; a glyph beyond
// the ink's bits, or one of the red plane, leaves the sheet as it was.
TEST_F(CobrinPages, InkOfTheWholeSheet) {
  // A 2 x 2 glyph with ink on its diagonal, a row a byte.
  const uint8_t bits[] = {0x80, 0x40};
  using Pixels = std::vector<std::pair<int, int>>;  // black pixels (x, y)
  const Pixels sheet = {{4, 4}, {5, 5}};
  struct Case {
    const char* name;
    // As the cases use it: x, y, width, height, 1 to make white, where its bits start, and 1 for
    // the red plane.
    SheetInkGlyph glyph;
    uint16_t output;  // resolution; the rendering one is 600
    int result;
    Pixels black;
  };
  // The sheet is 16 x 8. At (1, 2) the diagonal inks (1, 2) and (2, 3); at (15, 7) its second
  // pixel would be (16, 8) and is cut; at (-1, -1) only the second lands, on (0, 0). From 600 to
  // 300 dpi the box 2..4 halves to 1..2, one pixel at (1, 1). The red glyph is skipped with 0,
  // while bits out of range give -1.
  const Case cases[] = {
      {"inked", {1, 2, 2, 2, 0, 0, 0}, 0, 0, {{1, 2}, {2, 3}, {4, 4}, {5, 5}}},
      {"made white", {4, 4, 2, 2, 1, 0, 0}, 0, 0, {}},
      {"cut at the edges", {15, 7, 2, 2, 0, 0, 0}, 0, 0, {{4, 4}, {5, 5}, {15, 7}}},
      {"cut before the sheet", {-1, -1, 2, 2, 0, 0, 0}, 0, 0, {{0, 0}, {4, 4}, {5, 5}}},
      {"scaled to 300 dpi", {2, 2, 2, 2, 0, 0, 0}, 300, 0, {{1, 1}, {4, 4}, {5, 5}}},
      {"beyond its bits", {1, 2, 2, 2, 0, 1, 0}, 0, -1, {{4, 4}, {5, 5}}},
      {"of the red plane, which a TIFF sheet has not",
       {1, 2, 2, 2, 0, 0, 1},
       0,
       0,
       {{4, 4}, {5, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RstTestPnm::Row> rows(8, RstTestPnm::Row(2, 0));
    // The leftmost pixel is the highest bit: x = 4 sets 0x08 and x = 5 sets 0x04 in byte 0.
    for (auto [x, y] : sheet) rows[y][x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    const std::string path = put(RstTestPnm::pbm(16, rows), "sheet");
    set_page_slot(dirs_.slot260, path);
    block_.outputResolution = c.output;
    block_.deviceResolution = 600;
    block_.resolution = 400;
    const SheetInk ink{&c.glyph, 1, bits, sizeof bits};
    EXPECT_EQ(run_page_export(-1, [&] { return ink_nup_tiff_file(&block_, &dirs_, &ink); }),
              c.result);
    // The name stays the same on success as well as on failure, so the pixels below are read from
    // the original path.
    EXPECT_EQ(std::string(dirs_.slot260), path);
    const std::optional<RstTestPnm> got = tiff_pixels(path, pages_);
    ASSERT_TRUE(got);
    Pixels black;
    for (uint32_t y = 0; y < got->height; ++y)
      for (uint32_t x = 0; x < got->width; ++x)
        if (got->sample(x, y) != 0) black.emplace_back(x, y);
    // Orders by row and then column, as a pair's own order would go by x first; both lists need
    // the same order to compare equal.
    std::sort(black.begin(), black.end(), [](auto a, auto b) {
      return std::pair(a.second, a.first) < std::pair(b.second, b.first);
    });
    Pixels want = c.black;
    std::sort(want.begin(), want.end(), [](auto a, auto b) {
      return std::pair(a.second, a.first) < std::pair(b.second, b.first);
    });
    EXPECT_EQ(black, want);
    EXPECT_EQ(files_in_work(), 0u);
  }
}

TEST_F(CobrinPages, CreateTIFFFileFromAnyImage) {
  const RstTestPnm page = text_page(50, 20, 8);
  // A PNG made by netpbm, read through the reader factory.
  const std::string pbm_in = pages_ + "/in.pbm", in = pages_ + "/in.png", out = pages_ + "/out.tif";
  ASSERT_TRUE(page.save(pbm_in));
  ASSERT_EQ(::run("pnmtopng '" + pbm_in + "' >'" + in + "'", pages_).exit_code, 0);
  ASSERT_EQ(run_page_export(-1, [&] { return create_tiff_file(in.c_str(), out.c_str()); }), 0);
  expect_page_tiff(out, 300, pages_);
  expect_same_pixels(pixels(out), page);
  // Without this the checks that no output exists would find the file of the successful call.
  std::filesystem::remove(out);
  // Unreadable input: -1 and no output.
  {
    // Replaces the PNG with a PBM signature that has no size after it, so the file opens but holds
    // no image.
    std::FILE* f = std::fopen(in.c_str(), "wb");
    std::fputs("P4\n", f);
    std::fclose(f);
  }
  EXPECT_EQ(run_page_export(-1, [&] { return create_tiff_file(in.c_str(), out.c_str()); }), -1);
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(run_page_export(
                -1, [&] { return create_tiff_file((pages_ + "/none").c_str(), out.c_str()); }),
            -1);
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
