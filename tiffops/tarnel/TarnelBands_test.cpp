// The band operations: the size rule on the written band images (read by
// tiffinfo), the names each band gets, and a page built band by band with a
// blank band skipped against the same page written whole (tifftopnm).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tiffops/common/BandImage.h"
#include "tiffops/common/testing/PageExportFixture.h"
#include "tiffops/tarnel/TarnelPages.h"

namespace {

using namespace page_test;

// The bytes of rows [top, top + height) of `page`, as a band bitmap.
std::vector<uint8_t> band_of(const RstTestPnm& page, uint32_t top, uint32_t height) {
  std::vector<uint8_t> bits;
  for (uint32_t y = top; y < top + height; ++y) {
    bits.insert(bits.end(), page.rows[y].begin(), page.rows[y].end());
  }
  return bits;
}

// Width, length and resolution of page 1 as tiffinfo tells them.
struct Told {
  uint32_t width = 0, height = 0, dpi = 0;
};

Told tiffinfo(const std::string& path, const std::string& dir) {
  const ToolRun r = run("tiffinfo '" + path + "'", dir);
  Told t;
  const size_t w = r.out.find("Image Width: ");
  const size_t l = r.out.find("Image Length: ");
  const size_t res = r.out.find("Resolution: ");
  if (w != std::string::npos) t.width = std::stoul(r.out.substr(w + 13));
  if (l != std::string::npos) t.height = std::stoul(r.out.substr(l + 14));
  if (res != std::string::npos) t.dpi = std::stoul(r.out.substr(res + 12));
  return t;
}

class TarnelBands : public PageExportFixture {
 protected:
  // Sets the band's size and bitmaps (the same bits on both planes).
  void set_band(std::vector<uint8_t>& bits, uint32_t width, uint32_t height, uint32_t number) {
    block_.bandWidth = width;
    block_.bandHeight = height;
    block_.bandNumber = number;
    block_.blackPlane = bits.data();
    block_.redPlane = bits.data();
  }
};

TEST_F(TarnelBands, ScaledSizesOfTheWrittenBands) {
  struct Case {
    const char* name;
    uint32_t band_w, band_h, page_w, page_h;
    uint16_t zoom_x, zoom_y, out_res, render_res;
    int paper_code, list_mode;
    uint16_t fit_on, fit_mode;
    double fit_factor;
    uint32_t fit_w, fit_h;
    uint16_t method;
    uint32_t want_w, want_h, want_dpi;
  };
  // clang-format off
  const Case cases[] = {
      // name                       band        page        zoom        out  render code list fit mode factor fitw fith meth  want
      {"equal resolutions",          200,   10,  200,  300, 1000, 1000, 600, 600, 0, 0, 0, 0, 0.0,  0,   0,  0,  200, 10, 600},
      {"no output resolution",       200,   10,  200,  300, 1000, 1000,   0, 600, 0, 0, 0, 0, 0.0,  0,   0,  0,  200, 10, 600},
      {"600 to 400 dpi",            4800,  100, 4800, 7000, 1000, 1000, 400, 600, 0, 0, 0, 0, 0.0,  0,   0,  0, 3200, 66, 400},
      {"zoom 500 upright",           200,   10,  200,  300,  500, 1000, 600, 600, 0, 0, 0, 0, 0.0,  0,   0,  0,  100, 10, 600},
      {"zoom 500, list mode 2",      200,   10,  200,  300,  500, 1000, 600, 600, 1, 2, 0, 0, 0.0,  0,   0,  0,  200,  5, 600},
      {"list mode 2, paper code 2",  200,   10,  200,  300,  500, 1000, 600, 600, 2, 2, 0, 0, 0.0,  0,   0,  0,  100, 10, 600},
      {"zoom 500 landscape page",    200,   10,  300,  200,  500, 1000, 600, 600, 0, 0, 0, 0, 0.0,  0,   0,  0,  200,  5, 600},
      {"fit mode 1, whole page",     200,  100,  200,  100, 1000, 1000, 600, 600, 0, 0, 1, 1, 0.75, 0,  80,  0,  144, 80, 600},
      {"fit mode 2, whole page",     200,  100,  200,  100, 1000, 1000, 600, 600, 0, 0, 1, 2, 0.75, 160, 0,  0,  160, 75, 600},
      {"fit mode 3, whole page",     200,  100,  200,  100, 1000, 1000, 600, 600, 0, 0, 1, 3, 0.75, 160, 80, 0,  160, 80, 600},
      {"fit of a band",              200,   10,  200,  100, 1000, 1000, 600, 600, 0, 0, 1, 1, 0.5,  0,   0,  0,   96,  5, 600},
      {"fit off",                    200,   10,  200,  100, 1000, 1000, 600, 600, 0, 0, 0, 1, 0.5,  0,   0,  0,  200, 10, 600},
      {"fit factor 0",               200,   10,  200,  100, 1000, 1000, 600, 600, 0, 0, 1, 1, 0.0,  0,   0,  0,  200, 10, 600},
      // The fit converts the resolution once more: 600 to 400 twice.
      {"fit after a conversion",     600,   30,  600,  100, 1000, 1000, 400, 600, 0, 0, 1, 1, 1.0,  0,   0,  0,  266, 13, 400},
      // No output resolution: no second conversion after the fit.
      {"fit, no output resolution",  200,   10,  200,  100, 1000, 1000,   0, 600, 0, 0, 1, 1, 0.5,  0,   0,  0,   96,  5, 600},
      {"resolution conversion",     4800,  100, 4800, 7000, 1000, 1000, 400, 600, 0, 0, 0, 0, 0.0,  0,   0,  1, 3200, 66, 400},
      {"lightness reduction",       4800,  100, 4800, 7000, 1000, 1000, 400, 600, 0, 0, 0, 0, 0.0,  0,   0,  2, 3200, 66, 400},
      {"edge-repair enlargement",    200,   10,  200,  300, 1500, 1500, 600, 600, 0, 0, 0, 0, 0.0,  0,   0,  2,  300, 15, 600},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(&block_, 0, sizeof block_);
    const RstTestPnm page = random_page(c.band_w, c.band_h, c.band_w + c.band_h);
    std::vector<uint8_t> bits = band_of(page, 0, c.band_h);
    set_band(bits, c.band_w, c.band_h, 1);
    block_.pageWidth = c.page_w;
    block_.pageHeight = c.page_h;
    block_.zoomX = c.zoom_x;
    block_.zoomY = c.zoom_y;
    block_.outputResolution = c.out_res;
    block_.deviceResolution = c.render_res;
    block_.resolution = c.render_res;
    block_.paperClass = c.paper_code;
    block_.paperListMode = c.list_mode;
    block_.zoomToA3 = c.fit_on;
    block_.zoomFit = c.fit_mode;
    block_.zoomFactor = c.fit_factor;
    block_.zoomWidth = c.fit_w;
    block_.zoomHeight = c.fit_h;
    block_.scalingMethod = c.method;
    ASSERT_EQ(run(create_tiff_data), 1);
    EXPECT_EQ(block_.resolution, c.want_dpi);
    for (const char* image : {block_.blackImage, block_.redImage}) {
      const Told t = tiffinfo(image, pages_);
      EXPECT_EQ(t.width, c.want_w);
      EXPECT_EQ(t.height, c.want_h);
      EXPECT_EQ(t.dpi, c.want_dpi);
      expect_page_tiff(image, c.want_dpi, pages_);
      std::filesystem::remove(image);
    }
  }
}

TEST_F(TarnelBands, NamesOfEachBand) {
  const RstTestPnm page = random_page(24, 8, 3);
  std::vector<uint8_t> bits = band_of(page, 0, 8);
  auto base = [](const char* path) { return std::filesystem::path(path).filename().string(); };

  // Band 0: nothing.
  set_band(bits, 24, 8, 0);
  EXPECT_EQ(run(create_tiff_data), 1);
  EXPECT_EQ(files_in_work(), 0u);

  // Band 1 starts both images.
  set_band(bits, 24, 8, 1);
  ASSERT_EQ(run(create_tiff_data), 1);
  EXPECT_EQ(base(block_.blackImage).substr(0, 2), "ZN");
  EXPECT_EQ(base(block_.redImage).substr(0, 3), "ZNA");
  EXPECT_EQ(dirs_.slot780[0], '\0');

  // A later band goes to the band files.
  set_band(bits, 24, 8, 2);
  ASSERT_EQ(run(create_tiff_data), 1);
  EXPECT_EQ(base(dirs_.slot780).substr(0, 3), "TM1");
  EXPECT_EQ(base(dirs_.slot1040).substr(0, 3), "TMA");
  EXPECT_EQ(files_in_work(), 4u);

  // Band 2 of a page whose first band was blank: it starts both images with
  // "ZN" and makes no band file.
  std::filesystem::remove_all(work_);
  std::filesystem::create_directories(work_);
  std::memset(&dirs_, 0, sizeof dirs_);
  set_page_slot(dirs_.workFolder, work_);
  set_page_slot(block_.blackImage, "");
  set_page_slot(block_.redImage, "");
  ASSERT_EQ(run(create_tiff_data), 1);
  EXPECT_EQ(base(block_.blackImage).substr(0, 2), "ZN");
  EXPECT_EQ(base(block_.redImage).substr(0, 2), "ZN");
  EXPECT_EQ(dirs_.slot780[0], '\0');
  EXPECT_EQ(files_in_work(), 2u);
}

TEST_F(TarnelBands, FailuresNameNoImageAndLeaveNoFile) {
  const RstTestPnm page = random_page(24, 8, 4);
  std::vector<uint8_t> bits = band_of(page, 0, 8);
  struct Case {
    const char* name;
    void (*spoil)(PageOutputParams&, WorkDirBuffer&);
  };
  const Case cases[] = {
      {"no red band", [](PageOutputParams& b, WorkDirBuffer&) { b.redPlane = nullptr; }},
      {"zoom to nothing", [](PageOutputParams& b, WorkDirBuffer&) { b.zoomX = 0; }},
      {"fit to nothing",
       [](PageOutputParams& b, WorkDirBuffer&) {
         b.zoomToA3 = 1;
         b.zoomFactor = 1e-9;
       }},
      {"no work folder", [](PageOutputParams&, WorkDirBuffer& d) { d.workFolder[0] = '\0'; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(&block_, 0, sizeof block_);
    block_.resolution = 400;
    block_.zoomX = block_.zoomY = 1000;
    set_page_slot(dirs_.workFolder, work_);
    set_band(bits, 24, 8, 1);
    c.spoil(block_, dirs_);
    EXPECT_EQ(run(create_tiff_data), 0);
    EXPECT_EQ(block_.blackImage[0], '\0');
    EXPECT_EQ(block_.redImage[0], '\0');
    EXPECT_EQ(files_in_work(), 0u);
  }
  EXPECT_EQ(run_page_export(0, [&] { return create_tiff_data(nullptr, &dirs_); }), 0);
  EXPECT_EQ(run_page_export(0, [&] { return combine_white_tiff(&block_, &dirs_, 2); }), 0);
}

TEST_F(TarnelBands, PageBuiltBandByBandEqualsThePageWrittenWhole) {
  // 40 x 64 pixels in four bands of 16 lines; the blank bands are skipped
  // as the graphics library skips them, and stand as white bands above the
  // next band drawn.
  RstTestPnm page = text_page(40, 64, 11);
  struct Case {
    const char* name;
    std::vector<bool> blank;  // per band
  };
  const Case cases[] = {
      {"no blank band", {false, false, false, false}},
      {"band 2 blank", {false, true, false, false}},
      {"bands 2 and 3 blank", {false, true, true, false}},
      {"band 1 blank", {true, false, false, false}},
      {"bands 1 and 2 blank", {true, true, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestPnm p = page;
    for (uint32_t b = 0; b < 4; ++b) {
      if (c.blank[b]) {
        for (uint32_t y = 16 * b; y < 16 * b + 16; ++y)
          std::fill(p.rows[y].begin(), p.rows[y].end(), 0);
      }
    }
    std::memset(&block_, 0, sizeof block_);
    block_.resolution = 400;
    block_.zoomX = block_.zoomY = 1000;
    block_.pageWidth = 40;
    block_.pageHeight = 64;
    std::vector<std::vector<uint8_t>> bands;
    for (uint32_t b = 0; b < 4; ++b) bands.push_back(band_of(p, 16 * b, 16));
    uint32_t skipped = 0;
    for (uint32_t b = 0; b < 4; ++b) {
      if (c.blank[b]) {
        ++skipped;
        continue;
      }
      const bool existed = block_.blackImage[0] != '\0';
      set_band(bands[b], 40, 16, b + 1);
      ASSERT_EQ(run(create_tiff_data), 1);
      // One white block of the skipped rows stands for the skipped bands.
      if (skipped > 0) {
        block_.whiteRows = 16 * skipped;
        ASSERT_EQ(run_page_export(
                      0, [&] { return combine_white_tiff(&block_, &dirs_, existed ? 0 : 1); }),
                  1);
        block_.whiteRows = 0;
        skipped = 0;
      }
      if (existed) {
        ASSERT_EQ(run(combine_draw_tiff), 1);
      }
    }
    // Trailing blank bands are not drawn: the page image ends at the last
    // band drawn.
    uint32_t drawn = 64;
    while (drawn > 0 && c.blank[drawn / 16 - 1]) drawn -= 16;
    RstTestPnm want = p;
    want.height = drawn;
    want.rows.resize(drawn);
    for (const char* image : {block_.blackImage, block_.redImage}) {
      expect_page_tiff(image, 400, pages_);
      expect_same_pixels(pixels(image), want);
    }
    // Only the two page images remain in the work folder.
    EXPECT_EQ(files_in_work(), 2u);
    std::filesystem::remove(block_.blackImage);
    std::filesystem::remove(block_.redImage);
  }
}

TEST_F(TarnelBands, WhiteRowsAreScaledLikeTheBands) {
  // A 16-row band drawn after `white_rows` skipped rows: the white block
  // above it is the skipped rows scaled by the band's rule, whatever the
  // band's own height (tiffinfo reads the joined image).
  struct Case {
    const char* name;
    uint32_t white_rows;
    uint16_t zoom, out_res;
    int target;            // 1: above the page images, 0: above the band files
    uint32_t want_height;  // of the image the white block joined
  };
  const Case cases[] = {
      {"one band of white rows", 16, 1000, 0, 1, 32},
      {"three bands of white rows", 48, 1000, 0, 1, 64},
      {"rows that are no whole band", 20, 1000, 0, 1, 36},
      {"600 to 400 dpi", 48, 1000, 400, 1, 10 + 32},
      {"zoom 500", 48, 500, 0, 1, 8 + 24},
      {"above the band files", 48, 1000, 0, 0, 64},
  };
  const RstTestPnm page = random_page(40, 16, 21);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(&block_, 0, sizeof block_);
    std::vector<uint8_t> bits = band_of(page, 0, 16);
    block_.zoomX = block_.zoomY = c.zoom;
    block_.deviceResolution = block_.resolution = 600;
    block_.outputResolution = c.out_res;
    block_.pageWidth = 40;
    block_.pageHeight = 160;
    // Band 2 goes to the band files when the page images exist already.
    set_band(bits, 40, 16, c.target == 1 ? 1 : 2);
    if (c.target == 0) {
      set_page_slot(block_.blackImage, put(page, "black"));
      set_page_slot(block_.redImage, put(page, "red"));
    }
    ASSERT_EQ(run(create_tiff_data), 1);
    block_.whiteRows = c.white_rows;
    ASSERT_EQ(run_page_export(0, [&] { return combine_white_tiff(&block_, &dirs_, c.target); }), 1);
    const char* black = c.target == 1 ? block_.blackImage : dirs_.slot780;
    const char* red = c.target == 1 ? block_.redImage : dirs_.slot1040;
    for (const char* image : {black, red}) {
      const Told t = tiffinfo(image, pages_);
      EXPECT_EQ(t.height, c.want_height);
      EXPECT_EQ(t.dpi, c.out_res != 0 ? c.out_res : 600u);
      std::filesystem::remove(image);
    }
    // The white block's own file is gone.
    EXPECT_EQ(files_in_work(), 0u);
  }
  // No rows to put: nothing is joined.
  std::memset(&block_, 0, sizeof block_);
  std::vector<uint8_t> bits = band_of(page, 0, 16);
  block_.zoomX = block_.zoomY = 1000;
  block_.resolution = 400;
  set_band(bits, 40, 16, 1);
  ASSERT_EQ(run(create_tiff_data), 1);
  EXPECT_EQ(run_page_export(0, [&] { return combine_white_tiff(&block_, &dirs_, 1); }), 0);
  EXPECT_EQ(tiffinfo(block_.blackImage, pages_).height, 16u);
}

TEST_F(TarnelBands, ScalersFollowTheScalingMethod) {
  // The band written through each method equals the method's scaler run on
  // the same band directly.
  const RstTestPnm page = text_page(64, 32, 5);
  struct Case {
    const char* name;
    uint16_t method;
    uint16_t zoom;
  };
  const Case cases[] = {{"nearest neighbour, reduce", 0, 600},
                        {"resolution conversion, reduce", 1, 600},
                        {"lightness, reduce", 2, 600},
                        {"edge repair, enlarge", 2, 1500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bits = band_of(page, 0, 32);
    std::memset(&block_, 0, sizeof block_);
    block_.resolution = 400;
    block_.zoomX = block_.zoomY = c.zoom;
    block_.pageWidth = 64;
    block_.pageHeight = 100;
    block_.scalingMethod = c.method;
    set_band(bits, 64, 32, 1);
    ASSERT_EQ(run(create_tiff_data), 1);
    const BandSize size{64 * c.zoom / 1000, 32 * c.zoom / 1000};
    const std::string direct = pages_ + "/direct.tif";
    ASSERT_TRUE(write_page_tiff(CreateBandScaler(page.source(), size, c.method, 64), 400, 400,
                                direct.c_str()));
    expect_same_pixels(pixels(block_.blackImage), pixels(direct));
    std::filesystem::remove(block_.blackImage);
    std::filesystem::remove(block_.redImage);
  }
}

}  // namespace
