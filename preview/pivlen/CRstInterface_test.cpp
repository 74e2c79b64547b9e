// The raster bridge: its settings, the display sizes and pixels of a render
// against libtiff's and netpbm's tools, page splitting, orientation of
// ImageMagick TIFFs, the DIB bound, and the page-file conversion from planes
// the page library writes to a multi-page TIFF that libtiff reads.
#include "preview/pivlen/CRstInterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/profile.h"
#include "platform/gdi/gdi_api.h"
#include "preview/pivlen/CZNMMRFile.h"
#include "preview/pivlen/testing/PageFileFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace page_test;

// The DIB as a PPM, top row first, red-green-blue.
RstTestPnm dib_image(const CRstInterface& bridge) {
  // The DIB is stored bottom row first, so picture row y is read at row h - 1 - y. The step is the
  // stride and not 3 * w, because rows are padded: a 333-pixel row takes 999 bytes of a 1000-byte
  // stride.
  const uint32_t w = bridge.GetDisplayWidth(), h = bridge.GetDisplayHeight();
  std::vector<RstTestPnm::Row> rows(h, RstTestPnm::Row(3 * w));
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* row = bridge.GetDIB() + uint64_t{h - 1 - y} * bridge.GetStride();
    for (uint32_t x = 0; x < w; ++x) {
      rows[y][3 * x] = row[3 * x + 2];
      rows[y][3 * x + 1] = row[3 * x + 1];
      rows[y][3 * x + 2] = row[3 * x];
    }
  }
  return RstTestPnm::ppm(w, rows);
}

// A PPM of black and white pixels as a PBM; nothing when another colour
// appears.
std::optional<RstTestPnm> as_pbm(const RstTestPnm& ppm) {
  // The page starts white, so the loop has just the black pixels to mark.
  RstTestPnm p = white(ppm.width, ppm.height);
  for (uint32_t y = 0; y < ppm.height; ++y) {
    for (uint32_t x = 0; x < ppm.width; ++x) {
      const uint8_t* px = &ppm.rows[y][3 * x];
      // The three channels must agree and be 0 or 255. A grey of 128 or a red pixel ends the
      // conversion with nullopt, which lets a caller use this function as a test for "black and
      // white only" as well.
      if (px[0] != px[1] || px[1] != px[2] || (px[0] != 0 && px[0] != 255)) return std::nullopt;
      // Pixels are packed eight to a byte with the leftmost in the high bit: x = 10 sets 0x20 in
      // byte 1.
      if (px[0] == 0) p.rows[y][x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return p;
}

// Tools for driving one bridge through a test: write settings, open and render, or convert a whole
// job file. Settings, the DIB and the display size stay in bridge_ from one call to the next, so
// the order of renders within a test matters where a later check relies on an earlier result.
// GoogleTest builds a new fixture for each test, so nothing carries over between tests.
class RasterBridge : public page_file_test::PageFileFixture {
 protected:
  std::string ini() const { return work_ + "/Marlet.ini"; }

  // The bridge with "SCALEINFO" set as given (null: key absent).
  void settings(const char* resolution, const char* scale, const char* display) {
    // Starting from no file makes a null argument mean a missing key; otherwise the value written
    // for the preceding case would still be there.
    fs::remove(ini());
    if (resolution)
      WritePrivateProfileStringA("SCALEINFO", "RESOLUTION", resolution, ini().c_str());
    if (scale) WritePrivateProfileStringA("SCALEINFO", "SCALE", scale, ini().c_str());
    if (display) WritePrivateProfileStringA("SCALEINFO", "SCALE_BLK", display, ini().c_str());
    // A failed ASSERT leaves just this helper. The test is marked as failed, but its body goes on
    // after the call.
    ASSERT_TRUE(bridge_.ReadSettings(ini().c_str()));
  }

  std::string stored(const char* key) {
    char value[260] = {};
    // The default text "(none)" is what a missing key gives, so a key that was not written back
    // cannot pass for one of the expected values.
    GetPrivateProfileStringA("SCALEINFO", key, "(none)", value, sizeof value, ini().c_str());
    return value;
  }

  bool render(const std::string& path, unsigned zoom, int mode, int angle = 0) {
    // The open comes first and cuts the chain short, so a page that cannot be opened is not
    // rendered. A false answer can come from either step.
    return bridge_.OpenImage(path.c_str(), 1) &&
           bridge_.RenderPage(path.c_str(), zoom, mode, angle, 1);
  }

  // The pages' records as the page library writes them, saved as a job file.
  std::string page_file(const std::vector<std::pair<RstTestPnm, RstTestPnm>>& pages,
                        const std::string& name = "job.znm") {
    return save(job(pages), name);
  }

  // The page-file conversion as the document runs it: each record's planes
  // to page TIFFs, combined, appended to `target`. False at the first
  // failure.
  bool convert(const std::string& job, const std::string& target) {
    CZNMMRFile file;
    if (!file.OpenFile(job.c_str())) return false;
    // The job is opened before the target, so a job that cannot be opened returns without starting
    // an output. From here on there is no early return: the loop is left by its condition or by
    // break, and EndMultiTIFF is reached both ways.
    if (!bridge_.BeginMultiTIFF(target.c_str())) return false;
    bool ok = true;
    int page = 0;
    // 1 means a record was read. Another value ends the loop whether the file is finished or
    // reading failed; the error text, looked at after the loop, tells the two apart.
    for (int got = file.ReadFirstPage(); ok && got == 1; got = file.ReadNextPage(), ++page) {
      const int kind = file.GetPageKind();
      // The buffers are sized from the record just read and must exist before GetPlaneData fills
      // them. They are made anew for each record because the planes differ in length.
      std::vector<uint8_t> black(file.GetBlackInfo().dataBytes), red(file.GetRedInfo().dataBytes);
      file.GetPlaneData(black.data(), red.data());
      const std::string n = std::to_string(page);
      // A plane the record does not have keeps an empty name. CombinePlanes cannot open that, and
      // answers with the name of the other plane.
      std::string black_name, red_name;
      // CombinePlanes may write a name back here, so it must be the 260-character buffer that call
      // asks for. For a page of one plane it goes in empty and comes back holding the plane's own
      // file name.
      char combined[260] = {};
      if (kind == kZNMMRBlackAndRed || kind == kZNMMRBlackOnly) {
        black_name = work_ + "/BLK" + n + ".tmp";
        bridge_.DecodeBlackPlane(black.data(), file.GetBlackInfo().width,
                                 file.GetBlackInfo().height, file.GetBlackInfo().dataBytes,
                                 black_name.c_str());
      }
      if (kind == kZNMMRBlackAndRed || kind == kZNMMRRedOnly) {
        red_name = work_ + "/RED" + n + ".tmp";
        bridge_.DecodeRedPlane(red.data(), file.GetRedInfo().width, file.GetRedInfo().height,
                               file.GetRedInfo().dataBytes, red_name.c_str());
      }
      if (kind == kZNMMRBlackAndRed) {
        std::snprintf(combined, sizeof combined, "%s/COM%s.tmp", work_.c_str(), n.c_str());
      }
      // After the combine, `combined` names the file to append in either case: the joined page, or
      // the single plane. The append is skipped when the combine fails.
      ok = bridge_.CombinePlanes(black_name.c_str(), red_name.c_str(), combined) &&
           bridge_.AppendMultiTIFF(combined);
      // On a one-plane page `combined` repeats the plane's name, so the same path is removed
      // twice; fs::remove just returns false for a file already gone. The cleanup stands before
      // the break so that a failed page leaves no temporary files either.
      for (const std::string& f : {black_name, red_name, std::string(combined)}) {
        if (!f.empty()) fs::remove(f);
      }
      if (!ok) break;
    }
    // A reading error ends the loop with ok still true, so without this check a job that breaks
    // off halfway would count as converted.
    ok = ok && file.GetErrorText().empty();
    // The target has to be closed before a caller reads it, and also after a failure.
    bridge_.EndMultiTIFF();
    return ok;
  }

  ToolRun tool(const std::string& command) { return ::run(command, pages_); }

  CRstInterface bridge_;
};

TEST_F(RasterBridge, SettingsAsReadAndAsWrittenBack) {
  struct Case {
    const char *resolution, *scale, *display;
    int plane_resolution, method, display_method;
    std::string stored_resolution, stored_scale, stored_display;
  };
  // 0, -5 and 401 lie outside 1 to 400 and fall back to 96, while 1 and 400 are the accepted ends.
  // The scale text is not kept: "RLEAND", "nn" and an empty name all select method 10 and are
  // written back as "0".
  const Case cases[] = {
      {"200", "1", "2", 200, 12, 2, "200", "1", "2"},
      {"400", "RLEAND", "3", 400, 10, 3, "400", "0", "3"},
      {"300", "nn", "1", 300, 10, 1, "300", "0", "1"},
      {"0", "", "4", 96, 10, 0, "96", "0", "0"},
      {"401", "Lightness", "-1", 96, 10, 0, "96", "0", "0"},
      {nullptr, nullptr, nullptr, 96, 10, 0, "96", "0", "0"},
      {"1", "0", "0", 1, 10, 0, "1", "0", "0"},
      {"-5", "unknown", "x", 96, 10, 0, "96", "0", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.resolution ? c.resolution : "-") + " " + (c.scale ? c.scale : "-"));
    settings(c.resolution, c.scale, c.display);
    EXPECT_EQ(bridge_.GetPlaneResolution(), c.plane_resolution);
    // The factor follows from the resolution in force, not from the text in the file: 200 gives 2,
    // and the refused 401 gives 400 / 96, about 4.17.
    EXPECT_DOUBLE_EQ(bridge_.GetReductionFactor(), 400.0 / c.plane_resolution);
    EXPECT_EQ(bridge_.GetScaleMethod(), c.method);
    EXPECT_EQ(bridge_.GetDisplayScaleMethod(), c.display_method);
    // This writes over the file just read. In the case of three nulls no file was there, so the
    // keys found below can only come from this call.
    ASSERT_TRUE(bridge_.WriteSettings(ini().c_str()));
    EXPECT_EQ(stored("RESOLUTION"), c.stored_resolution);
    EXPECT_EQ(stored("SCALE"), c.stored_scale);
    EXPECT_EQ(stored("SCALE_BLK"), c.stored_display);
  }
}

TEST_F(RasterBridge, OpenImageTakesSizesResolutionsAndPageCount) {
  const std::string tif = put(text_page(300, 200, 1), "page");
  ASSERT_TRUE(bridge_.OpenImage(tif.c_str(), 1));
  EXPECT_EQ(bridge_.GetImageWidth(), 300u);
  EXPECT_EQ(bridge_.GetImageHeight(), 200u);
  EXPECT_EQ(bridge_.GetXResolution(), 400u);
  EXPECT_EQ(bridge_.GetYResolution(), 400u);
  EXPECT_EQ(bridge_.GetPageCount(), 1u);
  EXPECT_EQ(bridge_.GetOrientation(), 1u);
  ASSERT_NE(bridge_.GetImageInfo(), nullptr);
  EXPECT_EQ(bridge_.GetImageInfo()->format_name(), "TIFF");
  EXPECT_TRUE(bridge_.IsImageFile(tif.c_str()));
  // Two ways to be no image: a readable file of another format, and a path where no file exists.
  EXPECT_FALSE(bridge_.IsImageFile(page_file({{text_page(64, 32, 2), white(64, 32)}}).c_str()));
  EXPECT_FALSE(bridge_.IsImageFile((pages_ + "/missing.tif").c_str()));
  EXPECT_FALSE(bridge_.OpenImage((pages_ + "/missing.tif").c_str(), 1));
}

TEST_F(RasterBridge, DisplaySizes) {
  // A mostly white A4 page at 300 dpi, a small page without resolution.
  {
    // The size is A4 at 300 dpi, so modes 1 and 2 have a real reduction to make.
    RstTestPnm a4 = with_ink(white(2480, 3508), 100, 100, 400, 300);
    write_tiff(a4, pages_ + "/a4.tif", 300);
  }
  ASSERT_EQ(tool("pnmtotiff -g4 " + pbm(text_page(200, 100, 3), "small") + " > '" + pages_ +
                 "/nores.tif'")
                .exit_code,
            0);
  struct Case {
    std::string file;
    unsigned zoom;
    int mode;
    unsigned width, height;
  };
  // At 300 dpi, 2480 * 72 / 300 = 595.2 gives 595 and 3508 * 72 / 300 = 841.92 gives 842, so sizes
  // are rounded to the nearest pixel. The file without a resolution counts as 72 dpi, so modes 1
  // and 2 leave its 200 x 100 pixels as they are at 100 percent.
  const Case cases[] = {
      {"a4.tif", 100, 1, 595, 842},    {"a4.tif", 100, 2, 595, 842},
      {"a4.tif", 50, 0, 1240, 1754},   {"a4.tif", 25, 0, 620, 877},
      {"nores.tif", 100, 1, 200, 100}, {"nores.tif", 150, 2, 300, 150},
      {"nores.tif", 100, 0, 200, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + std::to_string(c.zoom) + " " + std::to_string(c.mode));
    ASSERT_TRUE(render(pages_ + "/" + c.file, c.zoom, c.mode));
    EXPECT_EQ(bridge_.GetDisplayWidth(), c.width);
    EXPECT_EQ(bridge_.GetDisplayHeight(), c.height);
    // Rows are padded to a multiple of four bytes: 595 pixels take 1785 bytes, and the stride is
    // 1788.
    EXPECT_EQ(bridge_.GetStride(), (c.width * 3 + 3) / 4 * 4);
    const auto info = bridge_.MakeBitmapInfo();
    EXPECT_EQ(info->biSize, 40u);
    EXPECT_EQ(info->biWidth, static_cast<LONG>(c.width));
    // A positive height is what marks a DIB as stored bottom row first; a negative one would turn
    // the picture over.
    EXPECT_EQ(info->biHeight, static_cast<LONG>(c.height));
    EXPECT_EQ(info->biBitCount, 24);
    // The value is the same for the 300-dpi page and the page without a resolution, so it does not
    // follow the file.
    EXPECT_EQ(info->biXPelsPerMeter, 3780);
  }
  // Another mode keeps the last size.
  ASSERT_TRUE(render(pages_ + "/nores.tif", 100, 7));
  // The size comes from the last row of the table, nores.tif at 100 percent in mode 0. A row added
  // after it with another size would change what is expected here.
  EXPECT_EQ(bridge_.GetDisplayWidth(), 200u);
  EXPECT_EQ(bridge_.GetDisplayHeight(), 100u);
}

TEST_F(RasterBridge, OversizedRendersFailWithoutAllocating) {
  const std::string tif = put(text_page(200, 100, 4), "page");
  ASSERT_TRUE(render(tif, 100, 0));
  // The pointer is kept for comparison and is not read through. The first failing zoom would need
  // 120000 * 3 * 60000 bytes, about 21.6 GB against a bound of 1 GiB; in the second, 72 * 200 *
  // 300000000 is about 4.3e12, where 32 bits end near 4.3e9.
  const uint8_t* dib = bridge_.GetDIB();
  // 120000 x 60000 pixels: far over the DIB bound.
  EXPECT_FALSE(render(tif, 60000, 0));
  // 72 x width x zoom beyond 32 bits.
  EXPECT_FALSE(render(tif, 300000000, 1));
  // Both renders failed before a new DIB was allocated, so the old one and its size must still
  // belong together; a new size over the old buffer would make readers run past its end.
  EXPECT_EQ(bridge_.GetDIB(), dib);
  EXPECT_EQ(bridge_.GetDisplayWidth(), 200u);
  EXPECT_EQ(bridge_.GetDisplayHeight(), 100u);
  // A zoom that leaves nothing.
  EXPECT_FALSE(render(tif, 0, 0));
}

TEST_F(RasterBridge, OneBitPageAtFullSizeEqualsLibtiffAndTurnedEqualsPamflip) {
  // A width of 333 is no multiple of 8 and gives 999 bytes a row, so the partly filled last byte
  // and the row padding are both put to the test.
  const RstTestPnm page = text_page(333, 121, 5);
  const std::string tif = put(page, "page");
  const auto reference = tiff_pixels(tif, pages_);
  ASSERT_TRUE(reference);
  ASSERT_TRUE(render(tif, 100, 0));
  expect_same_pixels(as_pbm(dib_image(bridge_)), reference);

  // pamflip turns the pixels libtiff read, so the turned pages are measured against the same
  // source as the upright one.
  const std::string saved = pbm(*reference, "reference");
  // Positive angles turn clockwise, and -270 must give the same picture as 90. A quarter turn
  // swaps the sides: the page is shown 121 wide and 333 high, with a new stride of 364.
  const struct {
    int angle;
    const char* flip;
  } turns[] = {{90, "-cw"}, {-90, "-ccw"}, {180, "-r180"}, {-270, "-cw"}};
  for (const auto& t : turns) {
    SCOPED_TRACE(t.angle);
    ASSERT_TRUE(render(tif, 100, 0, t.angle));
    expect_same_pixels(as_pbm(dib_image(bridge_)),
                       netpbm(std::string("pamflip ") + t.flip + " " + saved, pages_));
  }
}

// 2-bit and 4-bit pages as tifftopnm shows them: grey levels at their
// lightness (a 4-bit grey ramp is not drawn at 0 .. 15), palette indexes
// through their colour map.
TEST_F(RasterBridge, FewBitPagesShowTheirGreyAndTheirPalette) {
  const struct {
    const char* name;
    const char* make;
  } cases[] = {
      {"grey4", "gradient:black-white -depth 4 -type Grayscale"},
      {"grey2", "gradient:black-white -depth 2 -type Grayscale"},
      {"palette4", "gradient:red-blue -colors 16 -type Palette -depth 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tif = pages_ + "/" + c.name + ".tif";
    ASSERT_EQ(tool(std::string("convert-im6.q16 -size 64x8 ") + c.make + " -compress none '" + tif +
                   "'")
                  .exit_code,
              0);
    ASSERT_TRUE(render(tif, 100, 0));
    const RstTestPnm shown = dib_image(bridge_);
    // tifftopnm writes a grey map for grey files and its own sample depth. pamdepth brings the
    // samples to 0 .. 255 and ppmtoppm makes three channels of them, the form dib_image gives.
    expect_same_pixels(shown, netpbm("tifftopnm '" + tif + "' | pamdepth 255 | ppmtoppm", pages_));
    // A grey ramp's light end (its foot) is light.
    if (c.name[0] == 'g') {
      // The gradient runs down the 8 rows, so row 7 is its white end and the first pixel can speak
      // for the row. Raw 4-bit values would add up to 45 at most, far below 450.
      EXPECT_GT(int{shown.rows[7][0]} + shown.rows[7][1] + shown.rows[7][2], 3 * 150);
    }
  }
}

// A page longer or wider than the largest bitmap is drawn in pieces: a
// window's worth at each end of it shows the ink there, on white.
TEST_F(RasterBridge, PagesBeyondTheLargestBitmapAreDrawnAtBothEnds) {
  const struct {
    const char* name;
    int width, height;
  } cases[] = {{"long", 600, 40000}, {"wide", 40000, 600}};
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  constexpr int kSide = 64;
  HBITMAP bitmap = CreateCompatibleBitmap(dc, kSide, kSide);
  ASSERT_NE(bitmap, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Ink 16 pixels deep along both short sides.
    const bool long_page = c.height > c.width;
    const uint32_t w = static_cast<uint32_t>(c.width), h = static_cast<uint32_t>(c.height);
    // The rectangles run from the first corner up to, but not including, the second. On the long
    // page the ink covers rows 0 to 15 and rows 39984 to 39999.
    const RstTestPnm page =
        long_page ? with_ink(with_ink(white(w, h), 0, 0, w, 16), 0, h - 16, w, h)
                  : with_ink(with_ink(white(w, h), 0, 0, 16, h), w - 16, 0, w, h);
    const std::string tif = put(page, c.name);
    ASSERT_TRUE(render(tif, 100, 0));
    // Both pages need 72,000,000 bytes, well inside the DIB bound, so their length is a matter for
    // drawing and not for rendering.
    ASSERT_EQ(bridge_.GetDisplayHeight(), static_cast<uint32_t>(c.height));
    const RECT window{0, 0, kSide, kSide};
    for (const bool foot : {false, true}) {
      SCOPED_TRACE(foot ? "far end" : "near end");
      // The window is cleared for each pass, so ink left by the preceding one cannot be taken for
      // ink drawn now.
      PatBlt(dc, 0, 0, kSide, kSide, WHITENESS);
      // The window's corner on the page.
      const int x = long_page || !foot ? 0 : c.width - kSide;
      // For the far end of the long page y is 40000 - 64 = 39936. Drawing at -39936 then puts that
      // page row on the window's row 0.
      const int y = !long_page || !foot ? 0 : c.height - kSide;
      ASSERT_TRUE(bridge_.DrawPage(dc, -x, -y, &window));
      // Ink at the page's edge, white 20 pixels in from it.
      const int edge = foot ? kSide - 1 : 0, inside = foot ? kSide - 21 : 20;
      EXPECT_EQ(long_page ? GetPixel(dc, 30, edge) : GetPixel(dc, edge, 30), RGB(0, 0, 0));
      EXPECT_EQ(long_page ? GetPixel(dc, 30, inside) : GetPixel(dc, inside, 30),
                RGB(255, 255, 255));
    }
  }
  // The bitmap has to leave the device context before it can be deleted, so the old object is put
  // back first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST_F(RasterBridge, OrientationOfImageMagickTIFFs) {
  const RstTestPnm page = text_page(160, 90, 6);
  const std::string saved = pbm(page, "page");
  // Each row pairs a stored Orientation value with the turn that brings its pixels upright.
  // RightTop (6) needs a quarter turn clockwise, so the 160 x 90 page is shown 90 x 160.
  const struct {
    const char* orient;
    unsigned orientation;
    const char* flip;
  } cases[] = {{"TopRight", 2, "-lr"},
               {"RightTop", 6, "-cw"},
               {"BottomRight", 3, "-r180"},
               {"BottomLeft", 4, "-tb"},
               {"LeftBottom", 8, "-ccw"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orient);
    const std::string tif = pages_ + "/" + c.orient + ".tif";
    // -orient sets the tag and leaves the pixels alone, so the file holds the unturned page and
    // the render has to do the turning.
    ASSERT_EQ(tool("convert-im6.q16 " + saved + " -orient " + c.orient + " -compress Group4 '" +
                   tif + "'")
                  .exit_code,
              0);
    ASSERT_TRUE(render(tif, 100, 0));
    EXPECT_EQ(bridge_.GetOrientation(), c.orientation);
    expect_same_pixels(as_pbm(dib_image(bridge_)),
                       netpbm(std::string("pamflip ") + c.flip + " " + saved, pages_));
  }
  // Each page of a file by its own Orientation and Software text.
  const std::string both = pages_ + "/both.tif";
  // tiffset counts directories from 0, so -d 1 is the second page, which the bridge calls page 2.
  // Tag 305 is Software, the source of GetInfoText.
  ASSERT_EQ(tool("tiffcp '" + pages_ + "/TopRight.tif' '" + pages_ + "/RightTop.tif' '" + both +
                 "' && tiffset -d 1 -s 305 'second page' '" + both + "'")
                .exit_code,
            0);
  ASSERT_TRUE(bridge_.OpenImage(both.c_str(), 2));
  EXPECT_EQ(bridge_.GetPageCount(), 2u);
  EXPECT_EQ(bridge_.GetOrientation(), 6u);
  EXPECT_EQ(bridge_.GetInfoText(), "second page");
  ASSERT_TRUE(bridge_.RenderPage(both.c_str(), 100, 0, 0, 2));
  expect_same_pixels(as_pbm(dib_image(bridge_)), netpbm("pamflip -cw " + saved, pages_));
  // Going back to page 1 must replace the 6 taken from page 2; a value kept from the earlier open
  // would turn this page the wrong way.
  ASSERT_TRUE(bridge_.OpenImage(both.c_str(), 1));
  EXPECT_EQ(bridge_.GetOrientation(), 2u);
}

TEST_F(RasterBridge, LongPagesAreScaledInHalves) {
  // At 2 dpi, 1181 pixels are 14999 mm and 1182 pixels 15011 mm. Display
  // method 1 at full size keeps every pixel, split or not.
  settings("400", "0", "1");
  struct Case {
    uint32_t width, height;
    int split;
  };
  // The limit of 15000 mm falls between 1181 and 1182 pixels on either side. When both sides are
  // too long, the division is left and right; 1183 is odd, so the two halves cannot be equally
  // wide.
  const Case cases[] = {
      {40, 1181, 0}, {40, 1182, 1}, {1181, 24, 0}, {1182, 24, 2}, {1183, 1183, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    // Random pixels make a lost, doubled or shifted row or column at the seam show up, which a
    // mostly white page could hide.
    const RstTestPnm page = random_page(c.width, c.height, c.width + c.height);
    // The name is used again with new contents on each pass, so page directories read from the
    // former file no longer hold. The bridge keeps the file's identity with them to notice this.
    const std::string tif = pages_ + "/long.tif";
    write_tiff(page, tif, 2);
    ASSERT_TRUE(render(tif, 100, 0));
    EXPECT_EQ(bridge_.GetLastSplit(), c.split);
    expect_same_pixels(as_pbm(dib_image(bridge_)), page);
  }
}

TEST_F(RasterBridge, EveryDisplayMethodReducesWholeAndSplitPages) {
  struct Case {
    uint32_t width, height;
    int split;
  };
  const Case pages[] = {{300, 240, 0}, {64, 1182, 1}, {1182, 40, 2}};
  for (const Case& p : pages) {
    const std::string tif = pages_ + "/page.tif";
    // The resolution decides the split: at 2 dpi 1182 pixels are over the limit, while at 300 dpi
    // 300 pixels are about 25 mm.
    write_tiff(random_page(p.width, p.height, p.width), tif, p.split == 0 ? 300 : 2);
    for (const char* method : {"0", "1", "2", "3"}) {
      // The two zooms lie on either side of one half, where method 0 changes its way of scaling.
      for (const unsigned zoom : {30u, 70u}) {
        SCOPED_TRACE(std::to_string(p.width) + " x " + std::to_string(p.height) + " method " +
                     method + " zoom " + std::to_string(zoom));
        settings("400", "0", method);
        ASSERT_TRUE(render(tif, zoom, 0));
        // Adding 50 before the division rounds to the nearest pixel: 1182 at 30 percent is 354.6
        // and gives 355, and 64 at 30 percent is 19.2 and gives 19.
        EXPECT_EQ(bridge_.GetDisplayWidth(), (p.width * zoom + 50) / 100);
        EXPECT_EQ(bridge_.GetDisplayHeight(), (p.height * zoom + 50) / 100);
        // Method 0 at 70 % scales the whole page in one step.
        EXPECT_EQ(bridge_.GetLastSplit(), method[0] == '0' && zoom == 70 ? 0 : p.split);
      }
    }
  }
}

TEST_F(RasterBridge, MethodZeroReducesInTwoStepsBelowHalfSize) {
  const RstTestPnm page = random_page(400, 300, 7);
  const std::string tif = put(page, "page");
  // At half size or more: nearest neighbour, black and white only.
  ASSERT_TRUE(render(tif, 50, 0));
  // Exactly 50 percent still belongs to the one-step side; 49 percent, 196 pixels wide, is the
  // first whole percentage below it.
  EXPECT_EQ(bridge_.GetDisplayWidth(), 200u);
  EXPECT_TRUE(as_pbm(dib_image(bridge_)));
  // Below half: a dark-keeping reduction then linear scaling gives greys.
  ASSERT_TRUE(render(tif, 49, 0));
  EXPECT_EQ(bridge_.GetDisplayWidth(), 196u);
  // An empty result means that at least one pixel is neither black nor white, which nearest
  // neighbour could not produce from a 1-bit page.
  EXPECT_FALSE(as_pbm(dib_image(bridge_)));
}

// The plane conversion of one black plane at a resolution: size and
// compression as libtiff reads them.
TEST_F(RasterBridge, PlanesComeToThePlaneResolution) {
  const RstTestPnm big = with_ink(white(4960, 7016), 400, 400, 2000, 600);
  const std::string job = page_file({{big, white(4960, 7016)}});
  // Plane sizes are cut down, not rounded as display sizes are. At the default 96, 7016 * 96 / 400
  // = 1683.84 gives 1683, and 4960 gives 1190.
  const struct {
    const char* resolution;
    unsigned width, height;
  } cases[] = {{"200", 2480, 3508}, {nullptr, 1190, 1683}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resolution ? c.resolution : "default");
    settings(c.resolution, nullptr, nullptr);
    CZNMMRFile file;
    ASSERT_TRUE(file.OpenFile(job.c_str()));
    ASSERT_EQ(file.ReadFirstPage(), 1);
    std::vector<uint8_t> black(file.GetBlackInfo().dataBytes);
    file.GetPlaneData(black.data(), nullptr);
    const std::string out = work_ + "/BLK.tmp";
    ASSERT_TRUE(bridge_.DecodeBlackPlane(black.data(), 4960, 7016, file.GetBlackInfo().dataBytes,
                                         out.c_str()));
    // -D makes tiffinfo decompress the image data as well as list the tags.
    const ToolRun info = tool("tiffinfo -D '" + out + "'");
    EXPECT_EQ(info.exit_code, 0) << info.err;
    EXPECT_NE(info.out.find("Image Width: " + std::to_string(c.width) +
                            " Image Length: " + std::to_string(c.height)),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("Compression Scheme: PackBits"), std::string::npos) << info.out;
    fs::remove(out);
  }
}

TEST_F(RasterBridge, PlanesAtFullResolutionKeepTheirPixelsAndCombine) {
  // At 400 the reduction factor is 1, so pixels can be compared one for one.
  settings("400", "0", "0");
  const RstTestPnm black = with_ink(white(120, 80), 10, 10, 60, 40);
  const RstTestPnm red = with_ink(white(120, 80), 40, 30, 100, 70);
  const std::string job = page_file({{black, red}});
  const std::string target = work_ + "/MLT.tmp";
  ASSERT_TRUE(convert(job, target));
  const auto pixels = tiff_pixels(target, pages_);
  ASSERT_TRUE(pixels);
  ASSERT_EQ(pixels->width, 120u);
  ASSERT_EQ(pixels->height, 80u);
  // Black where the black plane has ink, red where only the red plane has,
  // white elsewhere.
  for (uint32_t y = 0; y < 80; ++y) {
    for (uint32_t x = 0; x < 120; ++x) {
      // The inked blocks overlap in columns 40 to 59 and rows 30 to 39, so the four combinations
      // of k and r all occur.
      const bool k = black.sample(x, y) != 0, r = red.sample(x, y) != 0;
      // Joining is an AND of the channels. At (50, 35) black 0,0,0 with red 255,0,0 gives black;
      // at (80, 50) white with red gives red.
      const uint32_t want[3] = {k ? 0u : 255u, k || r ? 0u : 255u, k || r ? 0u : 255u};
      for (uint32_t s = 0; s < 3; ++s) {
        // The samples of a pixel lie side by side in the row, hence 3 * x + s. ASSERT stops at the
        // first difference instead of reporting up to 28800 of them.
        ASSERT_EQ(pixels->sample(3 * x + s, y), want[s]) << x << "," << y << " " << s;
      }
    }
  }
  // A black-only page keeps its bits in a 1-bit page.
  const std::string single = page_file({{black, white(120, 80)}}, "single.znm");
  // The target name is used again, so this conversion has to replace the three-channel page
  // written above.
  ASSERT_TRUE(convert(single, target));
  expect_same_pixels(tiff_pixels(target, pages_), black);
}

TEST_F(RasterBridge, ThreeRecordsGiveAThreePageTIFF) {
  // The records are black only, red only and both, in three sizes, so each way through the
  // conversion adds a page to the same file.
  const std::string job = page_file({{text_page(200, 150, 8), white(200, 150)},
                                     {white(160, 100), text_page(160, 100, 9)},
                                     {text_page(180, 120, 10), random_page(180, 120, 11)}});
  const std::string target = work_ + "/MLT.tmp";
  ASSERT_TRUE(convert(job, target));
  EXPECT_EQ(tiff_directories(target), 3u);
  ASSERT_EQ(tool("tiffsplit '" + target + "' '" + pages_ + "/part_'").exit_code, 0);
  for (const char* part : {"part_aaa.tif", "part_aab.tif", "part_aac.tif"}) {
    EXPECT_TRUE(fs::exists(pages_ + "/" + part)) << part;
  }
  EXPECT_FALSE(fs::exists(pages_ + "/part_aad.tif"));
  // Nothing of the conversion stays behind but the job and the target.
  EXPECT_EQ(files_in_work(), 2u);
  // The preview then shows the file page by page.
  ASSERT_TRUE(bridge_.OpenImage(target.c_str(), 2));
  EXPECT_EQ(bridge_.GetPageCount(), 3u);
  // Unsigned arithmetic cuts 38.4 down to 38, as the plane conversion does. The 96 is the
  // resolution in force when no settings are read.
  EXPECT_EQ(bridge_.GetImageWidth(), 160u * 96 / 400);
  EXPECT_EQ(bridge_.GetXResolution(), 96u);
  EXPECT_TRUE(bridge_.RenderPage(target.c_str(), 100, 0, 0, 2));
  EXPECT_EQ(bridge_.GetDisplayWidth(), 160u * 96 / 400);
}

TEST_F(RasterBridge, ResolutionConversionGivesGreyAndRedRamp) {
  settings("200", "1", "0");
  // Solid blocks, so that the reduced page is solid inside them.
  const RstTestPnm black = with_ink(white(400, 200), 20, 20, 180, 180);
  // At half size this block covers columns 110 to 189 and the black one columns 10 to 89, both in
  // rows 10 to 89. The points checked below lie in the middle of each block and, for white, in the
  // gap under both.
  const RstTestPnm red = with_ink(white(400, 200), 220, 20, 380, 180);
  const std::string target = work_ + "/MLT.tmp";
  ASSERT_TRUE(convert(page_file({{black, red}}), target));
  const auto pixels = tiff_pixels(target, pages_);
  ASSERT_TRUE(pixels);
  ASSERT_EQ(pixels->width, 200u);
  ASSERT_EQ(pixels->height, 100u);
  ASSERT_EQ(pixels->depth, 3u);
  auto rgb = [&](uint32_t x, uint32_t y) {
    return std::vector<uint32_t>{pixels->sample(3 * x, y), pixels->sample(3 * x + 1, y),
                                 pixels->sample(3 * x + 2, y)};
  };
  EXPECT_EQ(rgb(50, 50), (std::vector<uint32_t>{0, 0, 0}));
  EXPECT_EQ(rgb(150, 50), (std::vector<uint32_t>{255, 0, 0}));
  EXPECT_EQ(rgb(100, 95), (std::vector<uint32_t>{255, 255, 255}));
}

TEST_F(RasterBridge, DamagedPageFileFailsTheConversion) {
  const std::string job = page_file({{text_page(200, 150, 12), white(200, 150)}});
  auto bytes = RstTestTempDir::read_file(job);
  // The cut is at the end, so the file still begins as a good one and the damage has to be noticed
  // while it is being read.
  bytes.resize(bytes.size() - 3);
  EXPECT_FALSE(convert(save(bytes), work_ + "/MLT.tmp"));
}

TEST_F(RasterBridge, CombineWithOnePlaneHandsBackItsName) {
  const std::string black = put(text_page(64, 32, 13), "black");
  char out[260] = {};
  // An empty name stands for a plane the page does not have. The conversion calls it this way for
  // black-only pages, and with the first name empty for red-only ones.
  ASSERT_TRUE(bridge_.CombinePlanes(black.c_str(), "", out));
  EXPECT_EQ(std::string(out), black);
  ASSERT_TRUE(bridge_.CombinePlanes(black.c_str(), (pages_ + "/missing.tif").c_str(), out));
  EXPECT_EQ(std::string(out), black);
  ASSERT_TRUE(bridge_.CombinePlanes("", black.c_str(), out));
  EXPECT_EQ(std::string(out), black);
}

TEST_F(RasterBridge, PlaneThatScalesToNothingIsRefused) {
  settings("96", "0", "0");
  const std::vector<uint8_t> mmr(16, 0);
  const std::string out = work_ + "/BLK.tmp";
  // 3 / (400 / 96) is below one pixel.
  EXPECT_FALSE(bridge_.DecodeBlackPlane(mmr.data(), 3, 100, 16, out.c_str()));
  // This time it is the height that vanishes: 4 * 96 / 400 = 0.96 is cut to 0, while 5 would still
  // give one row. Either side alone is enough for a refusal.
  EXPECT_FALSE(bridge_.DecodeRedPlane(mmr.data(), 100, 4, 16, out.c_str()));
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(RasterBridge, ProfileMExport) {
  const std::string tif = put(text_page(200, 100, 14), "page");
  ASSERT_TRUE(bridge_.OpenImage(tif.c_str(), 1));
  // The refused calls below differ in one value from a set of choices that is otherwise accepted,
  // so the refusal can be put down to that value.
  const std::string target = pages_ + "/fx.tif";
  // "1/3" and the T.43 coding are refused before anything is written.
  EXPECT_FALSE(
      bridge_.WriteTIFFFXProfileM(tif.c_str(), target.c_str(), 2, 3, 1, 1, 2, 0, 0, 0, 75, 75, 1));
  EXPECT_FALSE(
      bridge_.WriteTIFFFXProfileM(tif.c_str(), target.c_str(), 2, 3, 2, 1, 0, 0, 0, 0, 75, 75, 1));
  EXPECT_FALSE(
      bridge_.WriteTIFFFXProfileM(tif.c_str(), target.c_str(), 2, 3, 1, 1, 0, 0, 0, 0, 0, 75, 1));
  EXPECT_FALSE(fs::exists(target));
  // Three layers: an MMR mask in the page IFD, JPEG background and foreground
  // at half resolution in the IFDs its SubIFDs point to. The bridge keeps
  // the information of the open image.
  ASSERT_TRUE(
      bridge_.WriteTIFFFXProfileM(tif.c_str(), target.c_str(), 2, 3, 1, 1, 1, 1, 0, 0, 75, 75, 1));
  // The export reads the same file and writes layers 100 pixels wide at 200 dpi; neither may show
  // up in what the bridge says of the open image.
  EXPECT_EQ(bridge_.GetImageWidth(), 200u);
  EXPECT_EQ(bridge_.GetXResolution(), 400u);
  const ToolRun page = tool("tiffdump '" + target + "'");
  ASSERT_EQ(page.exit_code, 0) << page.err;
  // tiffdump's line of a tag: "<name> (<tag>) <type> (<n>) <count><<values>>".
  auto field = [](const std::string& dump, const std::string& tag) {
    // The search takes the first place the tag appears and the next bracketed values after it. A
    // missing tag or a missing '<' gives an empty string, which fails the comparison instead of
    // reading out of range.
    const size_t at = dump.find(tag);
    if (at == std::string::npos) return std::string();
    const size_t open = dump.find('<', at), close = dump.find('>', at);
    return open < close ? dump.substr(open + 1, close - open - 1) : std::string();
  };
  EXPECT_EQ(field(page.out, "(254)"), "18");
  // Compression 4 is CCITT Group 4, the MMR coding asked for the mask.
  EXPECT_EQ(field(page.out, "(259)"), "4");
  EXPECT_EQ(field(page.out, "34732"), "2 1");
  const std::string sub = field(page.out, "(330)");
  std::istringstream offsets(sub);
  std::vector<std::string> layers;
  // The offsets are separated by blanks, and the first failed extraction ends the loop. They stay
  // text because they go straight into the next tiffdump command.
  for (std::string offset; offsets >> offset;) layers.push_back(offset);
  // This has to be an ASSERT: the loop below uses the same index for kLayers, which has two
  // entries.
  ASSERT_EQ(layers.size(), 2u) << page.out;
  const char* const kLayers[] = {"1 1", "3 1"};
  for (size_t i = 0; i < layers.size(); ++i) {
    // The layers hang off the page by SubIFDs and are not in the chain of pages, so each is dumped
    // by its own offset.
    const ToolRun layer = tool("tiffdump -o " + layers[i] + " '" + target + "'");
    ASSERT_EQ(layer.exit_code, 0) << layer.err;
    EXPECT_EQ(field(layer.out, "34732"), kLayers[i]);
    EXPECT_EQ(field(layer.out, "(259)"), "7");
    EXPECT_EQ(field(layer.out, "(256)"), "100");
    // Width and resolution are halved together, so the layer covers the same half inch as the
    // page: 100 / 200 and 200 / 400.
    EXPECT_EQ(field(layer.out, "(282)"), "200");
  }
}

TEST_F(RasterBridge, ProfileMExportOfARedOnlyPage) {
  // A red-only page converts to an 8-bit page with a white-to-red colour
  // map; the export writes it in its colours.
  const std::string target = work_ + "/MLT.tmp";
  // The blank black plane makes this a red-only record. With no settings read, the page comes to
  // 48 x 24 pixels at 96 dpi.
  ASSERT_TRUE(convert(page_file({{white(200, 100), text_page(200, 100, 15)}}), target));
  ASSERT_TRUE(bridge_.OpenImage(target.c_str(), 1));
  const std::string fx = pages_ + "/fx.tif";
  ASSERT_TRUE(
      bridge_.WriteTIFFFXProfileM(target.c_str(), fx.c_str(), 2, 3, 1, 1, 0, 0, 0, 0, 75, 75, 1));
  const ToolRun info = tool("tiffinfo '" + fx + "'");
  ASSERT_EQ(info.exit_code, 0) << info.err;
  EXPECT_NE(info.out.find("Compression Scheme: CCITT Group 4"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Compression Scheme: JPEG"), std::string::npos) << info.out;
}

TEST_F(RasterBridge, DamagedPlaneStreamIsDecodedLeniently) {
  settings("400", "0", "0");
  std::vector<uint8_t> noise(64);
  // The bytes follow a fixed rule (13, 110, 207, 48 and so on), so the damaged stream is the same
  // on each run.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 97 + 13);
  const std::string out = work_ + "/BLK.tmp";
  EXPECT_TRUE(bridge_.DecodeBlackPlane(noise.data(), 400, 300, 64, out.c_str()));
  const ToolRun info = tool("tiffinfo -D '" + out + "'");
  EXPECT_EQ(info.exit_code, 0) << info.err;
  // The size comes from the arguments and not from the stream: a plane that cannot be decoded
  // properly still gives a whole page of 400 x 300.
  EXPECT_NE(info.out.find("Image Width: 400 Image Length: 300"), std::string::npos) << info.out;
}

}  // namespace
