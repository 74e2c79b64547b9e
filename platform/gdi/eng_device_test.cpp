// The engine's drawing on the recording test driver's device surface: each
// drawing paints exactly the pixels it paints on an engine bitmap, and the
// driver receives only its hooked calls, with the expected ROPs and image
// formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/gdi/eng_blt.h"
#include "platform/gdi/eng_stretch.h"
#include "platform/gdi/eng_text.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/testing/test_bitmap.h"
#include "platform/gdi/testing/test_driver_printer.h"
#include "platform/gdi/testing/test_glyph_source.h"
#include "platform/modules/modules.h"
#include "platform/spooler/spooler.h"
#include "platform/system/system.h"
#include "platform/text/text.h"

namespace {

using platform::gdi::DdiDevice;
using platform::gdi::DdiDriver;
using platform::gdi::EngBrush;
using platform::gdi::EngClip;
using platform::gdi::EngXlate;

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A page's ink, one flag a pixel.
struct Page {
  LONG width = 0, height = 0;
  std::vector<bool> ink;
  int count() const { return int(std::count(ink.begin(), ink.end(), true)); }
};

using Drawing = std::function<void(SURFOBJ*)>;

class EngineOnDevice : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(printer_.install(root_.path(), u"Engine Drawing Printer", KRT_TEST_DRIVER_PATH));
  }
  std::string take_log() { return printer_.take_log(); }

  // One page of 600 dpi, one band, on the device surface; the drawing's
  // calls (the driver's own SRCCOPY after each DrvCopyBits folded into it,
  // and the rectangles left out) and the page.
  void draw_on_device(const Drawing& draw, std::vector<std::string>* calls, Page* page,
                      const std::u16string& hooks) {
    auto driver = DdiDriver::load(KRT_TEST_DRIVER_PATH);
    ASSERT_TRUE(driver);
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmFields = DM_PRINTQUALITY | DM_PAPERWIDTH | DM_PAPERLENGTH;
    dm.dmPrintQuality = 600;
    dm.dmPaperWidth = 127;  // 300 pixels
    dm.dmPaperLength = 85;  // 201 pixels
    auto device = DdiDevice::enable(driver, &dm, u"surface=device;band=400;htpattern=7" + hooks,
                                    printer_.printer());
    ASSERT_TRUE(device);
    HSURF hs = device->enable_surface();
    ASSERT_NE(hs, nullptr);
    SURFOBJ* so = EngLockSurface(hs);
    ASSERT_NE(so, nullptr);
    page->width = so->sizlBitmap.cx;
    page->height = LONG(device->gdi_info().ulVertRes);
    std::string output = root_.path() + "/page" + std::to_string(++job_) + ".pbm";
    std::u16string output16 = platform::utf8_to_utf16(output);
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"Drawing"), output16.data(), const_cast<LPWSTR>(u"RAW")};
    DWORD id = StartDocPrinterW(printer_.printer(), 1, reinterpret_cast<BYTE*>(&doc));
    ASSERT_NE(id, 0u);
    auto call = [&](ULONG index) { return device->driver().function(index); };
    ASSERT_TRUE(reinterpret_cast<PFN_DrvStartDoc>(call(INDEX_DrvStartDoc))(
        so, const_cast<LPWSTR>(u"Drawing"), id));
    ASSERT_TRUE(reinterpret_cast<PFN_DrvStartPage>(call(INDEX_DrvStartPage))(so));
    POINTL band{};
    ASSERT_TRUE(reinterpret_cast<PFN_DrvStartBanding>(call(INDEX_DrvStartBanding))(so, &band));
    take_log();
    draw(so);
    std::string log = take_log();
    ASSERT_TRUE(reinterpret_cast<PFN_DrvNextBand>(call(INDEX_DrvNextBand))(so, &band));
    EXPECT_EQ(band.x, -1);
    ASSERT_TRUE(reinterpret_cast<PFN_DrvSendPage>(call(INDEX_DrvSendPage))(so));
    ASSERT_TRUE(reinterpret_cast<PFN_DrvEndDoc>(call(INDEX_DrvEndDoc))(so, 0));
    ASSERT_TRUE(EndDocPrinter(printer_.printer()));
    EngUnlockSurface(so);
    device.reset();
    driver.reset();

    std::istringstream lines(log);
    calls->clear();
    for (std::string line; std::getline(lines, line);) {
      std::string name = line.substr(0, line.find(' ', 10));
      if (name == "DrvBitBlt 52428" && !calls->empty() && calls->back() == "DrvCopyBits") continue;
      calls->push_back(name);
    }
    std::string bytes = file_bytes(output);
    std::string head =
        "P4\n" + std::to_string(page->width) + " " + std::to_string(page->height) + "\n";
    ASSERT_EQ(bytes.substr(0, head.size()), head);
    LONG rb = (page->width + 7) / 8;
    ASSERT_EQ(bytes.size(), head.size() + std::size_t(rb) * page->height);
    page->ink.assign(std::size_t(page->width) * page->height, false);
    for (LONG y = 0; y < page->height; ++y)
      for (LONG x = 0; x < page->width; ++x)
        page->ink[std::size_t(y) * page->width + x] =
            ((bytes[head.size() + std::size_t(y) * rb + x / 8] >> (7 - x % 8)) & 1) != 0;
  }

  // The same drawing on a white 1-bit engine bitmap of the page's size.
  Page draw_on_bitmap(const Drawing& draw, LONG width, LONG height) {
    platform::gdi::testing::TestBitmap white(width, height, BMF_1BPP);
    std::memset(white.so()->pvBits, 0xFF, white.so()->cjBits);
    draw(white.so());
    Page page;
    page.width = width;
    page.height = height;
    page.ink.assign(std::size_t(width) * height, false);
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < width; ++x) page.ink[std::size_t(y) * width + x] = white.ink(x, y);
    return page;
  }

  // `hooks`: extra options of the device naming its hooks.
  void check(const Drawing& draw, const std::vector<std::string>& want_calls, int min_ink,
             const std::u16string& hooks = u"") {
    std::vector<std::string> calls;
    Page device;
    draw_on_device(draw, &calls, &device, hooks);
    if (HasFatalFailure()) return;
    EXPECT_EQ(calls, want_calls);
    Page bitmap = draw_on_bitmap(draw, device.width, device.height);
    EXPECT_GE(bitmap.count(), min_ink);
    int differ = 0;
    for (std::size_t i = 0; i < bitmap.ink.size(); ++i) differ += bitmap.ink[i] != device.ink[i];
    EXPECT_EQ(differ, 0);
  }

  platform::ScopedTestRoot root_;
  platform::gdi::testing::TestDriverPrinter printer_;
  int job_ = 0;
};

// A grey picture: a diagonal ramp.
struct GreyPicture : platform::gdi::testing::TestBitmap {
  GreyPicture(LONG w, LONG h) : TestBitmap(w, h, BMF_8BPP) {
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) set(x, y, ULONG((x * 255 / w + y * 97 / h) % 256));
  }
};

TEST_F(EngineOnDevice, HalftonedImagesGoToDrvCopyBitsInDeviceFormat) {
  GreyPicture grey(60, 40);
  // A mask letting through a band of columns and a disc-like patch.
  platform::gdi::testing::TestBitmap mask_bits(60, 40, BMF_1BPP);
  SURFOBJ* mask = mask_bits.so();
  for (LONG y = 0; y < 40; ++y)
    for (LONG x = 0; x < 60; ++x)
      if ((x / 7) % 2 == 0 || (x - 30) * (x - 30) + (y - 20) * (y - 20) < 150)
        mask_bits.set(x, y, 1);
  auto clip = EngClip::create({RECTL{5, 5, 280, 100}, RECTL{40, 100, 200, 190}});
  Drawing plain = [&](SURFOBJ* so) {
    RECTL to{10, 10, 250, 170}, from{0, 0, 60, 40};
    POINTL org{0, 0};
    ASSERT_TRUE(EngStretchBlt(so, grey.so(), nullptr, nullptr, nullptr, nullptr, &org, &to, &from,
                              nullptr, HALFTONE));
  };
  check(plain, {"DrvCopyBits"}, 1000);
  Drawing masked = [&](SURFOBJ* so) {
    RECTL to{0, 0, 300, 200}, from{0, 0, 60, 40};
    POINTL org{1, 2}, mp{0, 0};
    ASSERT_TRUE(EngStretchBlt(so, grey.so(), mask, clip.get(), nullptr, nullptr, &org, &to, &from,
                              &mp, HALFTONE));
  };
  check(masked, {"DrvCopyBits"}, 1000);
}

// On a device of 24-bit bands that prints in black (the 1-bit halftone
// format), the engine's halftone reaches DrvCopyBits as 1-bit strips with
// their black and white table, not made into the band's 24-bit pixels that
// the driver would hand back to be halftoned again.
TEST_F(EngineOnDevice, HalftonesReachA24BitDeviceIn1Bit) {
  GreyPicture grey(60, 40);
  Drawing stretched = [&](SURFOBJ* so) {
    RECTL to{10, 10, 250, 170}, from{0, 0, 60, 40};
    POINTL org{0, 0};
    ASSERT_TRUE(EngStretchBlt(so, grey.so(), nullptr, nullptr, nullptr, nullptr, &org, &to, &from,
                              nullptr, HALFTONE));
  };
  check(stretched, {"DrvCopyBits"}, 1000, u";surface=device24");
  // A 24-bit picture copied to the device goes to DrvCopyBits in the band's
  // own format; the driver has the engine halftone it, and the halftone
  // comes back once.
  platform::gdi::testing::TestBitmap colour(120, 80, BMF_24BPP);
  for (LONG y = 0; y < 80; ++y)
    for (LONG x = 0; x < 120; ++x) colour.set(x, y, ULONG(x * 2) | ULONG(y * 3) << 8 | 0x400000);
  std::vector<std::string> calls;
  Page device;
  draw_on_device(
      [&](SURFOBJ* so) {
        RECTL to{30, 40, 150, 120};
        POINTL from{0, 0};
        ASSERT_TRUE(EngBitBlt(so, colour.so(), nullptr, nullptr, nullptr, &to, &from, nullptr,
                              nullptr, nullptr, 0xCCCC));
      },
      &calls, &device, u";surface=device24");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(calls, (std::vector<std::string>{"DrvCopyBits", "DrvCopyBits"}));
  Page halftoned = draw_on_bitmap(
      [&](SURFOBJ* so) {
        RECTL to{30, 40, 150, 120}, from{0, 0, 120, 80};
        POINTL org{0, 0};
        ASSERT_TRUE(EngStretchBlt(so, colour.so(), nullptr, nullptr, nullptr, nullptr, &org, &to,
                                  &from, nullptr, HALFTONE));
      },
      device.width, device.height);
  EXPECT_GE(halftoned.count(), 1000);
  EXPECT_EQ(halftoned.ink, device.ink);
}

TEST_F(EngineOnDevice, TextBecomesStencilBlitsAndFills) {
  platform::gdi::testing::TestGlyphSource source;
  XFORML identity{1, 0, 0, 1, 0, 0};
  auto font = platform::gdi::EngFont::create(&source, identity, 1, FO_TYPE_DEVICE);
  ASSERT_TRUE(font);
  std::vector<HGLYPH> glyphs;
  std::u16string text = u"Engine text 42!";
  for (char16_t c : text) glyphs.push_back(HGLYPH(c));
  auto black = EngBrush::create_solid(0);
  auto white = EngBrush::create_solid(1);
  Drawing draw = [&](SURFOBJ* so) {
    auto string = platform::gdi::EngString::create(font.get(), glyphs, text, POINTL{20, 40}, 4);
    ASSERT_TRUE(string);
    RECTL opaque{15, 25, 150, 50};
    RECTL extra[] = {{20, 42, 120, 44}, {0, 0, 0, 0}};
    POINTL org{0, 0};
    ASSERT_TRUE(EngTextOut(so, string.get(), font.get(), nullptr, extra, &opaque, black.get(),
                           white.get(), &org, R2_COPYPEN));
  };
  // The opaque fill, the glyph stencil (its ROP handed back to the engine,
  // which ends in DrvCopyBits), the underline.
  check(draw, {"DrvBitBlt 61680", "DrvBitBlt 47288", "DrvCopyBits", "DrvBitBlt 61680"}, 200);
}

// DrvBitBlt handing a call back to EngBitBlt ends in DrvCopyBits, never in
// DrvBitBlt again: an 8-bit image copied to the 1-bit device, and a hatch
// brush fill.
TEST_F(EngineOnDevice, BlitsHandedBackEndInDrvCopyBits) {
  auto hatch = EngBrush::create_hatch(HS_DIAGCROSS, 0, 1);
  GreyPicture grey(40, 30);
  std::vector<ULONG> table(256);
  for (ULONG i = 0; i < 256; ++i) table[i] = i < 128 ? 0 : 1;
  auto xlate = EngXlate::create_table(table);
  Drawing draw = [&](SURFOBJ* so) {
    // As a host calls the device's hook; on the engine bitmap the engine.
    PFN_DrvBitBlt bitblt = &EngBitBlt;
    if (auto device = platform::gdi::find_device(so->hdev))
      bitblt = device->driver().function_as<PFN_DrvBitBlt>(INDEX_DrvBitBlt);
    RECTL r2{150, 100, 190, 130};
    POINTL sp{0, 0};
    ASSERT_TRUE(bitblt(so, grey.so(), nullptr, nullptr, xlate.get(), &r2, &sp, nullptr, nullptr,
                       nullptr, 0xCCCC));
    RECTL r1{30, 20, 200, 120};
    POINTL org{0, 0};
    ASSERT_TRUE(bitblt(so, nullptr, nullptr, nullptr, nullptr, &r1, nullptr, nullptr, hatch.get(),
                       &org, 0xF0F0));
  };
  check(draw, {"DrvBitBlt 52428", "DrvCopyBits", "DrvBitBlt 61680", "DrvCopyBits"}, 1000);
}

TEST_F(EngineOnDevice, ErasingIsASolidFill) {
  Drawing draw = [&](SURFOBJ* so) {
    RECTL r{0, 0, 300, 201};
    ASSERT_TRUE(EngEraseSurface(so, &r, 0));
    RECTL w{50, 50, 100, 80};
    ASSERT_TRUE(EngEraseSurface(so, &w, 1));
  };
  check(draw, {"DrvBitBlt 61680", "DrvBitBlt 61680"}, 50000);
}

// A surface that hooks only DrvCopyBits gets every drawing as images.
TEST_F(EngineOnDevice, WithoutDrvBitBltEverythingIsCopied) {
  platform::gdi::testing::TestGlyphSource source;
  auto font = platform::gdi::EngFont::create(&source, XFORML{1, 0, 0, 1, 0, 0}, 1, FO_TYPE_DEVICE);
  ASSERT_TRUE(font);
  std::u16string text = u"copied";
  std::vector<HGLYPH> glyphs(text.begin(), text.end());
  auto black = EngBrush::create_solid(0);
  auto white = EngBrush::create_solid(1);
  Drawing draw = [&](SURFOBJ* so) {
    RECTL r{20, 20, 120, 90};
    ASSERT_TRUE(EngEraseSurface(so, &r, 0));
    auto string = platform::gdi::EngString::create(font.get(), glyphs, text, POINTL{30, 60}, 0);
    ASSERT_TRUE(string);
    RECTL opaque{25, 45, 100, 70};
    ASSERT_TRUE(EngTextOut(so, string.get(), font.get(), nullptr, nullptr, &opaque, black.get(),
                           white.get(), nullptr, R2_COPYPEN));
  };
  check(draw, {"DrvCopyBits", "DrvCopyBits", "DrvCopyBits"}, 5000, u";hooks=0x400");
}

}  // namespace
