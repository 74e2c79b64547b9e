// The test driver loaded by path, driven call by call as a print host would:
// two pages in each surface kind, then the job's pages read back with netpbm.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/testing/test_driver_printer.h"
#include "platform/modules/modules.h"
#include "platform/spooler/spooler.h"
#include "platform/system/system.h"
#include "platform/text/text.h"

namespace {

using platform::gdi::DdiDevice;
using platform::gdi::DdiDriver;

// Binary mode keeps the raster bytes unaltered. A file that cannot be opened gives an empty
// string, which the caller's size check then catches.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Collects the command's standard output. A non-zero exit status fails the test but the text is
// still returned, while a popen failure returns empty without a failure of its own, so callers
// must compare the result.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
  EXPECT_EQ(pclose(p), 0) << command;
  return out;
}

class TestDriver : public testing::Test {
 protected:
  void SetUp() override {
    out_ = root_.path() + "/out";
    ASSERT_TRUE(platform::make_directories(out_));
    ASSERT_TRUE(test_printer_.install(root_.path(), u"Test Driver Printer", KRT_TEST_DRIVER_PATH));
    printer_ = test_printer_.printer();
  }
  std::string take_log() { return test_printer_.take_log(); }

  // Declared before the printer because members are destroyed in reverse: the printer is closed
  // and the driver library released while the test root still exists.
  platform::ScopedTestRoot root_;
  platform::gdi::testing::TestDriverPrinter test_printer_;
  std::string out_;
  HANDLE printer_ = nullptr;
};

// The 1-bit checker's rows (bit 0 is palette index 0, black) and its ink
// where it is copied to (70, 10).
constexpr BYTE kChecker[2] = {0x55, 0xAA};
// Valid only for x from 70 to 77 and y from 10 up, as the shift and the row index are relative to
// that corner. At (70, 10) 0x55 >> 7 is 0, so ink; at (71, 10) 0x55 >> 6 ends in 1, so none; at
// (70, 11) 0xAA >> 7 is 1, so none.
bool checker_ink(LONG x, LONG y) { return ((kChecker[(y - 10) % 2] >> (7 - (x - 70))) & 1) == 0; }

// A device-surface band: the box fill, then the copy (logged by DrvCopyBits
// and its blit).
constexpr const char* kDeviceDrawing = "DrvBitBlt 61680 ...\nDrvCopyBits\nDrvBitBlt 52428 ...\n";

// Paper sizes are in tenths of a millimetre, so at 100 dpi a width of 254 is one inch, or 100
// pixels. dmFields has to name each member set here, since it tells a driver which ones hold a
// value.
DEVMODEW devmode(SHORT dpi, SHORT width, SHORT length, bool colour) {
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_PRINTQUALITY | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_COLOR;
  dm.dmPrintQuality = dpi;
  dm.dmPaperWidth = width;
  dm.dmPaperLength = length;
  dm.dmColor = colour ? 2 : 1;
  return dm;
}

// Each case runs a whole job: load, enable, draw two pages band by band, end the job, release. It
// then checks two independent records of it, the driver's call log and the pixels in the output
// file, so wrong call order and wrong drawing show up separately.
TEST_F(TestDriver, LoadedByPathItAnswersATwoPageDocumentInEitherSurfaceKind) {
  struct Case {
    const char* what;
    const char16_t* options;
    bool colour;
  };
  // None of the band heights divides the 90 rows of the page, so the last band is always a partial
  // one: 40 gives 3 bands, 64 gives 2 and 33 gives 3.
  const Case cases[] = {
      {"engine bitmap, 1 bit", u"surface=bitmap;band=40", false},
      {"engine bitmap, 24 bits", u"surface=bitmap;band=64", true},
      {"device surface", u"surface=device;band=33", false},
  };
  // A page of 100 x 90 pixels at 100 dpi (254 x 228.6 tenths of a mm).
  constexpr LONG kW = 100, kH = 90;
  int job = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops whatever was logged before, so that the comparison at the end of the case sees this
    // case's calls only.
    take_log();
    auto driver = DdiDriver::load(KRT_TEST_DRIVER_PATH);
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->version(), DDI_DRIVER_VERSION_NT4);
    EXPECT_NE(driver->function(INDEX_DrvNextBand), nullptr);
    EXPECT_NE(driver->function(INDEX_DrvTextOut), nullptr);
    DEVMODEW dm = devmode(100, 254, 229, c.colour);
    auto device = DdiDevice::enable(driver, &dm, c.options, printer_);
    ASSERT_TRUE(device);
    EXPECT_EQ(platform::gdi::find_device(device->hdev()), device);
    const GDIINFO& gi = device->gdi_info();
    // The page size follows from the devmode: 229 tenths of a millimetre at 100 dpi is 90.16
    // pixels, expected as 90.
    EXPECT_EQ(gi.ulHorzRes, ULONG(kW));
    EXPECT_EQ(gi.ulVertRes, ULONG(kH));
    EXPECT_EQ(gi.ulLogPixelsX, 100u);
    EXPECT_EQ(gi.cBitsPixel, c.colour ? 24u : 1u);
    EXPECT_EQ(gi.ulHTOutputFormat, c.colour ? HT_FORMAT_24BPP : HT_FORMAT_1BPP);
    EXPECT_EQ(device->dev_info().iDitherFormat, c.colour ? BMF_24BPP : BMF_1BPP);
    ASSERT_NE(platform::gdi::find_palette(device->dev_info().hpalDefault), nullptr);

    HSURF hs = device->enable_surface();
    ASSERT_NE(hs, nullptr);
    EXPECT_EQ(device->surface(), hs);
    bool on_device = std::u16string_view(c.options).find(u"device") != std::u16string::npos;
    // Hooks are expected only for the device surface. With the engine bitmap there are none, which
    // is why the loop below paints that bitmap itself instead of calling the driver's drawing
    // functions.
    EXPECT_EQ(device->hooks(), on_device ? (HOOK_BITBLT | HOOK_COPYBITS) : 0u);
    SURFOBJ* so = EngLockSurface(hs);
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->dhpdev, device->dhpdev());
    EXPECT_EQ(so->hdev, device->hdev());

    std::string output = out_ + "/job" + std::to_string(++job) + ".pbm";
    // Kept in a named variable because the document info below stores only a pointer into it.
    std::u16string output16 = platform::utf8_to_utf16(output);
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"Two pages"), output16.data(), const_cast<LPWSTR>(u"RAW")};
    // The job id is passed on to DrvStartDoc and turns up again in the expected log.
    DWORD id = StartDocPrinterW(printer_, 1, reinterpret_cast<BYTE*>(&doc));
    ASSERT_NE(id, 0u);
    auto call = [&](ULONG index) { return device->driver().function(index); };
    ASSERT_TRUE(reinterpret_cast<PFN_DrvStartDoc>(call(INDEX_DrvStartDoc))(
        so, const_cast<LPWSTR>(u"Two pages"), id));

    // Page n: a black box from (10 + 20 n, 5) to (60, 80), and an 8 x 8
    // checker copied from a 1-bit bitmap to (70, 10), drawn band by band.
    auto black = platform::gdi::EngBrush::create_solid(0);
    HBITMAP checker = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
    SURFOBJ* src = EngLockSurface(reinterpret_cast<HSURF>(checker));
    ASSERT_NE(src, nullptr);
    // Steps by lDelta rather than by one byte: eight 1-bit pixels fill a single byte, but bitmap
    // rows are padded to a 32-bit boundary.
    for (LONG y = 0; y < 8; ++y)
      static_cast<BYTE*>(src->pvScan0)[y * src->lDelta] = kChecker[y % 2];
    // Maps index 0 to 0 and 1 to 1, so the checker's bits reach the surface unchanged.
    auto identity = platform::gdi::EngXlate::create_table({0, 1});
    for (int page = 0; page < 2; ++page) {
      RECTL box{10 + page * 20, 5, 60, 80};
      ASSERT_TRUE(reinterpret_cast<PFN_DrvStartPage>(call(INDEX_DrvStartPage))(so));
      POINTL band{};
      ASSERT_TRUE(reinterpret_cast<PFN_DrvStartBanding>(call(INDEX_DrvStartBanding))(so, &band));
      int bands = 0;
      // The driver signals the end of the page with x = -1. The limit of 100 keeps a driver that
      // never does so from hanging the test; the band count check below then fails.
      while (band.x != -1 && bands < 100) {
        ++bands;
        // Moves the box from page to band coordinates; only y shifts, as a band spans the page
        // width. In the band starting at 40, rows 5 to 80 become -35 to 40, and the part outside
        // the surface is left to clipping.
        RECTL r{box.left, box.top - band.y, box.right, box.bottom - band.y};
        if (on_device) {
          auto band_clip = platform::gdi::EngClip::create({{0, 0, kW, so->sizlBitmap.cy}});
          band_clip->iDComplexity = DC_COMPLEX;  // enumerate, as for any region
          // 0xF0F0 is the pattern copy, so no source is passed and the black brush alone decides
          // the result. In decimal it is 61680, the figure in the expected log line.
          ASSERT_TRUE(reinterpret_cast<PFN_DrvBitBlt>(call(INDEX_DrvBitBlt))(
              so, nullptr, nullptr, band_clip.get(), nullptr, &r, nullptr, nullptr, black.get(),
              nullptr, 0xF0F0));
          RECTL to{70, 10 - band.y, 78, 18 - band.y};
          POINTL from{0, 0};
          ASSERT_TRUE(reinterpret_cast<PFN_DrvCopyBits>(call(INDEX_DrvCopyBits))(
              so, src, nullptr, identity.get(), &to, &from));
        } else {
          // The engine's part: paint the box into the banding bitmap.
          for (LONG y = std::max(r.top, LONG{0}); y < std::min(r.bottom, so->sizlBitmap.cy); ++y) {
            // Rows above or below the band were already cut off by the loop bounds, so this
            // address stays within the bitmap. The signed, pointer-sized product also holds for a
            // negative stride.
            BYTE* row = static_cast<BYTE*>(so->pvScan0) + std::ptrdiff_t(y) * so->lDelta;
            for (LONG x = r.left; x < r.right; ++x) {
              if (c.colour) {
                row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = 0;
              } else {
                // The leftmost pixel is the highest bit: x = 10 clears 0x20 in byte 1. Drawing
                // only ever clears bits, so it relies on the bitmap being white at the start of
                // each band.
                row[x / 8] &= static_cast<BYTE>(~(0x80 >> (x % 8)));  // index 0: black
              }
            }
          }
          for (LONG y = 10; y < 18; ++y) {
            LONG by = y - band.y;
            // The checker's rows are tested against every band. In the band starting at 40, row 10
            // becomes -30 and is skipped; with these band heights the whole checker falls in the
            // first band.
            if (by < 0 || by >= so->sizlBitmap.cy) continue;
            BYTE* row = static_cast<BYTE*>(so->pvScan0) + std::ptrdiff_t(by) * so->lDelta;
            for (LONG x = 70; x < 78; ++x) {
              if (checker_ink(x, y)) {
                if (c.colour) {
                  row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = 0;
                } else {
                  row[x / 8] &= static_cast<BYTE>(~(0x80 >> (x % 8)));
                }
              }
            }
          }
        }
        // Hands over the finished band and receives the origin of the next one in band, so all
        // drawing for a band must come before this call.
        ASSERT_TRUE(reinterpret_cast<PFN_DrvNextBand>(call(INDEX_DrvNextBand))(so, &band));
      }
      LONG rows = so->sizlBitmap.cy;
      // Rounds up to count the partial last band: for 40 rows, (90 + 39) / 40 is 3.
      EXPECT_EQ(bands, (kH + rows - 1) / rows);
      ASSERT_TRUE(reinterpret_cast<PFN_DrvSendPage>(call(INDEX_DrvSendPage))(so));
    }
    ASSERT_TRUE(reinterpret_cast<PFN_DrvEndDoc>(call(INDEX_DrvEndDoc))(so, 0));
    // Release order matters from here on. Each surface is unlocked before it is deleted or its
    // device goes, and the device goes before the driver, which gives the DrvDisableSurface,
    // DrvDisablePDEV, DrvDisableDriver sequence expected in the log.
    EngUnlockSurface(src);
    EngDeleteSurface(reinterpret_cast<HSURF>(checker));
    ASSERT_TRUE(EndDocPrinter(printer_));
    EngUnlockSurface(so);
    device.reset();
    driver.reset();

    // The calls, in order.
    std::string log = take_log();
    LONG rows = on_device ? 33 : c.colour ? 64 : 40;
    std::string page_calls = "DrvStartPage\nDrvStartBanding 0\n";
    // Starts at the second band because DrvStartBanding already reported 0, and each DrvNextBand
    // line names the new top: 40, then 80, then "end". The last band's drawing has no numbered
    // line after it, so it is added once more behind the loop.
    for (LONG top = rows; top < kH; top += rows) {
      if (on_device) page_calls += kDeviceDrawing;
      page_calls += "DrvNextBand " + std::to_string(top) + "\n";
    }
    if (on_device) page_calls += kDeviceDrawing;
    page_calls += "DrvNextBand end\nDrvSendPage\n";
    std::string want = "DrvEnableDriver\nDrvEnablePDEV 100x90 " +
                       std::string(c.colour ? "24" : "1") + (on_device ? " device" : " bitmap") +
                       "\nDrvCompletePDEV\nDrvEnableSurface\nDrvStartDoc Two pages " +
                       std::to_string(id) + "\n" + page_calls + page_calls +
                       "DrvEndDoc 0\nDrvDisableSurface\nDrvDisablePDEV\nDrvDisableDriver\n";
    // Blit lines carry their rectangles; compare them by their start.
    std::string cut;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
      // The first 15 characters are "DrvBitBlt" plus a space and a five-digit operation code, such
      // as "DrvBitBlt 61680".
      if (line.rfind("DrvBitBlt", 0) == 0) line = line.substr(0, 15) + " ...";
      cut += line + "\n";
    }
    EXPECT_EQ(cut, want);

    // Two PBM pages, as netpbm reads them, with exactly the boxes in them.
    std::string info = run("pamfile -allimages '" + output + "'");
    EXPECT_EQ(info, output + ":\tImage 0:\tPBM raw, 100 by 90\n" + output +
                        ":\tImage 1:\tPBM raw, 100 by 90\n");
    std::string bytes = file_bytes(output);
    std::string head = "P4\n100 90\n";
    // A row of 100 bits takes 13 bytes, so a page is a 10-byte header plus 13 * 90 = 1170 bytes,
    // and the file is 2360. This has to hold before the loop below indexes into the data.
    ASSERT_EQ(bytes.size(), 2 * (head.size() + 13 * 90));
    for (int page = 0; page < 2; ++page) {
      const char* data = bytes.data() + page * (head.size() + 13 * 90) + head.size();
      // Mismatches are counted so that a bad page gives one failure instead of up to 9000.
      int wrong = 0;
      for (LONG y = 0; y < kH; ++y) {
        for (LONG x = 0; x < kW; ++x) {
          // In a raw PBM a set bit is black, the reverse of the 1-bit surface above, where index 0
          // is black. Pixel x = 10 is bit 5 of byte 1.
          bool ink = (data[y * 13 + x / 8] >> (7 - x % 8)) & 1;
          bool want_ink = (x >= 10 + page * 20 && x < 60 && y >= 5 && y < 80) ||
                          (x >= 70 && x < 78 && y >= 10 && y < 18 && checker_ink(x, y));
          if (ink != want_ink) ++wrong;
        }
      }
      EXPECT_EQ(wrong, 0) << "page " << page;
    }
  }
}

// Covers a path that does not exist and a file that exists but cannot be loaded as a library; both
// must come back as an empty result. Looking up a device handle that was never issued must
// likewise give null.
TEST_F(TestDriver, AFileThatIsNoDriverIsRefused) {
  EXPECT_FALSE(DdiDriver::load(root_.path() + "/missing.so"));
  std::string not_driver = root_.path() + "/libplain.so";
  std::ofstream(not_driver) << "not a library";
  EXPECT_FALSE(DdiDriver::load(not_driver));
  EXPECT_EQ(platform::gdi::find_device(reinterpret_cast<HDEV>(0x40004)), nullptr);
}

// Asks for the realized form of a hatch brush, which makes the engine side call the driver's
// DrvRealizeBrush, and then reads back what the driver stored there.
TEST_F(TestDriver, TheDriverRealisesABrushThroughTheEngine) {
  auto driver = DdiDriver::load(KRT_TEST_DRIVER_PATH);
  ASSERT_TRUE(driver);
  DEVMODEW dm = devmode(100, 254, 229, false);
  auto device = DdiDevice::enable(driver, &dm, u"surface=device", printer_);
  ASSERT_TRUE(device);
  HSURF hs = device->enable_surface();
  SURFOBJ* so = EngLockSurface(hs);
  // Clears the load and enable calls, leaving the log to show the realization alone.
  take_log();
  auto hatch = platform::gdi::EngBrush::create_hatch(HS_DIAGCROSS, 0x0000FF, 0xFFFFFF);
  hatch->set_target(so, device->driver().function_as<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush));
  auto* r = static_cast<ULONG*>(BRUSHOBJ_pvGetRbrush(hatch.get()));
  ASSERT_NE(r, nullptr);
  // A second request must return the same pointer. Together with the single line in the log below,
  // this shows the driver was asked once and the result was kept.
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(hatch.get()), r);
  EXPECT_EQ(r[0], HS_DIAGCROSS);
  EXPECT_EQ(r[1], 2u);
  EXPECT_EQ(r[2], 0xFFFFFFu);  // background first
  EXPECT_EQ(r[3], 0x0000FFu);
  // The 5 is the value of HS_DIAGCROSS, the same style found in r[0].
  EXPECT_EQ(take_log(), "DrvRealizeBrush 5\n");
  EngUnlockSurface(so);
}

}  // namespace
