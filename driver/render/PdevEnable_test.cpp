/*
 * Exercises the life of a PDEV against a printer installed in a test root. The fixture builds the
 * model's default devmode, installs the printer with it and opens a handle; Enable and Disable
 * wrap the DDI calls and keep a list of live PDEVs, which TearDown empties. Tests set items either
 * in the caller's devmode before enabling or in the PDEV afterwards, depending on which step reads
 * them. Those that need a real surface go through DdiDriver and DdiDevice instead, and these PDEVs
 * are not on the list.
 */
#include "driver/render/PdevEnable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/common/JobServices.h"
#include "driver/common/JobRecords.h"
#include "driver/job/JobData.h"
#include "driver/render/DdiDocument.h"
#include "driver/render/Band.h"
#include "driver/render/DeviceFont.h"
#include "driver/render/Escape.h"
#include "driver/render/PageGeometry.h"
#include "driver/render/Pdev.h"
#include "driver/render/SettingValues.h"
#include "driver/render/testing/PfmWriter.h"
#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/defaults/DdmDefaults.h"
#include "driver/settings/defaults/testing/CdddTestModels.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/store/testing/SettingsTestPrinter.h"
#include "platform/gdi/ddi_device.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/eng_surface.h"
#include "platform/text/wide_string.h"
#include "tools/dddc/DddCompiler.h"

namespace {

constexpr DWORD kPrivateSize = sizeof(DriverDevmode) - sizeof(DEVMODEW);

// Writes a numeric item with the width it presents.
WORD SetItem(void* settings, void* device, WORD id, ULONGLONG value) {
  // Makes the same type choice as PdevSetItemInt, but takes the settings and device block
  // separately. With a null device block it can therefore change the caller's plain devmode before
  // any PDEV exists.
  const SettingItemDef* row = ItemFindRow(id);
  if (row == nullptr) return kItemNoRange;
  const WORD type = row->presentedType != 0 ? row->presentedType : row->type;
  return ItemSetValue(id, settings, device, type, ItemTypeValueSize(type), &value);
}
WORD SetItem(RmPdev* pdev, WORD id, ULONGLONG value) {
  return SetItem(&pdev->settings, pdev->deviceBlock, id, value);
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The enabling of a printer of the monochrome sample model in a test root,
// with the graphics library placed beside the fax library.
class EnableTest : public ::testing::Test {
 protected:
  // The order matters: MakeDevmode reads the model from the root's folder, and Reinstall installs
  // the printer with the stored devmode that MakeDevmode leaves behind.
  void SetUp() override {
    LibResetModule();
    LibInitModule(nullptr,
                  platform::utf8_to_utf16(std::string(KRT_HESKET_DIR) + "/libfenmora.so").c_str());
    root_ = std::make_unique<settings_test::TestPrinter>();
    BandOutputFlagsReset();
    MakeDevmode();
    Reinstall();
  }
  void TearDown() override {
    // PDEVs go first, because each holds the printer handle that is closed next; the root with the
    // driver data goes after both.
    for (DHPDEV p : enabled_) DrvDisablePDEVImpl(p);
    if (handle_ != nullptr) ClosePrinter(handle_);
    root_.reset();
    LibResetModule();
  }

  // The printer with the model's defaults as its stored devmode, as an
  // installed printer always has one.
  void Reinstall() {
    // Closes the handle of an earlier installation, so that the fixture holds one at a time.
    if (handle_ != nullptr) ClosePrinter(handle_);
    handle_ = nullptr;
    // The devmode travels as raw bytes. The string is built with an explicit length because the
    // record contains zero bytes, at which a plain C string would end.
    ASSERT_TRUE(cddd_test::InstallPrinter(
        kPrinter, root_->folder(), u"KRTM35.DDD",
        std::string(reinterpret_cast<const char*>(stored_.get()), sizeof(DriverDevmode))));
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(kPrinter, &handle_, &access));
  }
  HANDLE printer() const { return handle_; }

  // The caller's devmode: the model's defaults, A4 at 600 dpi, with room
  // for a paper margin tail.
  void MakeDevmode() {
    // Zeroes everything left from an earlier case. The extra bytes are only room: a test that
    // wants a tail read sets dmDriverExtra itself.
    devmode_.assign(sizeof(DriverDevmode) + sizeof(PaperMarginTail), 0);
    const std::u16string path = platform::utf8_to_utf16(root_->folder() + "/KRTM35.DDD");
    DddInstance* instance = CdddOpenPath(path.c_str());
    ASSERT_NE(instance, nullptr);
    auto settings = std::make_unique<SettingsBuffer>();
    auto device = std::make_unique<DeviceSettingsBlock>();
    ASSERT_EQ(DdmBuildDefaults(instance, settings.get(), device.get(), u"Office KRT-M35"), 1);
    CdddClose(instance);
    settings->devmode.dmPublic.dmScale = 100;
    settings->devmode.dmPublic.dmPrintQuality = 600;
    // Taken before the paper fields below are changed, so the printer's stored devmode keeps the
    // model's defaults while the caller's asks for A4.
    stored_ = std::make_unique<DriverDevmode>(settings->devmode);
    std::memcpy(devmode_.data(), &settings->devmode, sizeof(DriverDevmode));
    DEVMODEW* dm = devmode();
    dm->dmFields |= DM_PAPERSIZE | DM_ORIENTATION;
    // With the form name and the free sizes unmarked, dmPaperSize alone names the paper.
    dm->dmFields &= ~(DM_FORMNAME | DM_PAPERLENGTH | DM_PAPERWIDTH);
    dm->dmPaperSize = 9;
    dm->dmOrientation = DMORIENT_PORTRAIT;
    dm->dmPrintQuality = 600;
    dm->dmYResolution = 600;
    dm->dmScale = 100;
  }
  DEVMODEW* devmode() { return reinterpret_cast<DEVMODEW*>(devmode_.data()); }

  RmPdev* Enable(GDIINFO* gdi = nullptr, DEVINFO* dev = nullptr) {
    // Receive the results when the test passes no records of its own, since enabling refuses null
    // ones.
    GDIINFO g{};
    DEVINFO d{};
    HSURF patterns[6] = {};
    DHPDEV p = DrvEnablePDEVImpl(devmode(), nullptr, 6, patterns, sizeof g,
                                 reinterpret_cast<ULONG*>(gdi ? gdi : &g), sizeof d, dev ? dev : &d,
                                 reinterpret_cast<HDEV>(0x1234), nullptr, printer());
    if (p != nullptr) enabled_.push_back(p);
    return reinterpret_cast<RmPdev*>(p);
  }
  void Disable(RmPdev* pdev) {
    // Taken off the list before disabling; otherwise TearDown would disable it again and read
    // signatures in a destroyed heap.
    std::erase(enabled_, reinterpret_cast<DHPDEV>(pdev));
    DrvDisablePDEVImpl(reinterpret_cast<DHPDEV>(pdev));
  }

  // Replaces the printer's driver data by the sample sources with the given
  // font lines in place of the common file's fonts.
  void CompileModelWithFonts(const std::string& fontLines) {
    const std::string dir = std::string(KRT_SOURCE_DIR) + "/data/models/";
    std::string common = ReadText(dir + "krt_common.src");
    std::string kept;
    // Copies the common source line by line, leaving out lines that start with "font ", so that
    // the given font lines added at the end are the only ones.
    std::istringstream lines(common);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("font ", 0) != 0) kept += line + "\n";
    kept += fontLines;
    const DddCompileResult r = DddCompile(ReadText(dir + "krt_m35.src"), "model", kept, "common");
    ASSERT_TRUE(r.ok) << r.error;
    // Model and common file are compiled together and replaced together, because enabling opens
    // them as a pair. The printer needs no reinstalling: the next enabling reads the new contents.
    for (auto [name, bytes] : {std::pair{"/KRTM35.DDD", &r.model}, {"/KRTM35CM.DDD", &r.common}}) {
      std::ofstream out(root_->folder() + name, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes->data()),
                static_cast<std::streamsize>(bytes->size()));
    }
  }

  static constexpr const char16_t* kPrinter = u"Office KRT";
  std::unique_ptr<settings_test::TestPrinter> root_;
  // The devmode the printer is installed with; the settings step of enabling starts from it.
  std::unique_ptr<DriverDevmode> stored_;
  HANDLE handle_ = nullptr;
  // A byte buffer and not a struct, because a margin tail may follow the DriverDevmode.
  std::vector<BYTE> devmode_;
  // PDEVs the test has not disabled itself.
  std::vector<DHPDEV> enabled_;
};

// Leaves out, one at a time, the five arguments that enabling insists on. The refusal comes before
// a heap is made, so the count must not move. The pattern surfaces and the two name strings may be
// null, and are null here throughout.
TEST_F(EnableTest, MissingArgumentsGiveNoPdev) {
  GDIINFO g{};
  DEVINFO d{};
  HANDLE printer = this->printer();
  auto hdev = reinterpret_cast<HDEV>(0x1234);
  const int before = PdevGetCount();
  EXPECT_EQ(DrvEnablePDEVImpl(nullptr, nullptr, 0, nullptr, sizeof g, reinterpret_cast<ULONG*>(&g),
                              sizeof d, &d, hdev, nullptr, printer),
            nullptr);
  EXPECT_EQ(DrvEnablePDEVImpl(devmode(), nullptr, 0, nullptr, sizeof g, nullptr, sizeof d, &d, hdev,
                              nullptr, printer),
            nullptr);
  EXPECT_EQ(
      DrvEnablePDEVImpl(devmode(), nullptr, 0, nullptr, sizeof g, reinterpret_cast<ULONG*>(&g),
                        sizeof d, nullptr, hdev, nullptr, printer),
      nullptr);
  EXPECT_EQ(
      DrvEnablePDEVImpl(devmode(), nullptr, 0, nullptr, sizeof g, reinterpret_cast<ULONG*>(&g),
                        sizeof d, &d, nullptr, nullptr, printer),
      nullptr);
  EXPECT_EQ(DrvEnablePDEVImpl(devmode(), nullptr, 0, nullptr, sizeof g,
                              reinterpret_cast<ULONG*>(&g), sizeof d, &d, hdev, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(PdevGetCount(), before);
}

TEST_F(EnableTest, EnablesAndDisables) {
  const int before = PdevGetCount();
  GDIINFO gdi{};
  DEVINFO dev{};
  RmPdev* pdev = Enable(&gdi, &dev);
  ASSERT_NE(pdev, nullptr);
  EXPECT_TRUE(PdevIsValid(pdev));
  EXPECT_EQ(PdevGetCount(), before + 1);
  // 600 dpi at scale 100: 600 * 100 / 100.
  EXPECT_EQ(pdev->logicalResolution, 600);
  // Enabling writes this item itself, after the settings have been merged.
  EXPECT_EQ(PdevGetItemWord(pdev, 477), 1);
  EXPECT_NE(pdev->palette, nullptr);
  EXPECT_EQ(dev.hpalDefault, pdev->palette);
  EXPECT_EQ(dev.iDitherFormat, BMF_24BPP);
  EXPECT_EQ(dev.cFonts, 0u);
  // Only the masked bits are compared, so other capability bits may be set as well.
  EXPECT_EQ(dev.flGraphicsCaps & 0x40002410u, 0x40002410u);
  EXPECT_NE(pdev->documentGeometry.paperRecord, nullptr);
  EXPECT_NE(pdev->outputGeometry.paperRecord, nullptr);
  // The sample model's font records carry no metrics: every one is left out,
  // and with no device fonts DEVINFO does not ask for item 384's font.
  EXPECT_EQ(pdev->fontNameCount, 0u);
  EXPECT_EQ(pdev->deviceFontCount, 0u);
  EXPECT_EQ(dev.lfDefaultFont.lfHeight, 0);
  DrvCompletePDEVImpl(reinterpret_cast<DHPDEV>(pdev), reinterpret_cast<HDEV>(0x5678));
  EXPECT_EQ(pdev->engineDevice, reinterpret_cast<HANDLE>(0x5678));
  // Cleared so that the code read afterwards can only come from the call with the null handle.
  SetLastError(0);
  DrvCompletePDEVImpl(nullptr, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  Disable(pdev);
  EXPECT_EQ(PdevGetCount(), before);
  DrvDisablePDEVImpl(nullptr);  // ignored
}

// The tail counts in two steps. Enabling strips it when the length fits and item 387 is 1,
// whichever paper it names; the offset changes only when its paper id is also that of the
// document. The second case shows the difference: paper 1 is stripped but has no effect on an A4
// page.
TEST_F(EnableTest, AMarginTailIsTakenOnlyWithItem387) {
  struct Case {
    const char* name;
    ULONGLONG item387;
    WORD paperId;
    WORD extraAfter;
    // 10 mm are 10 / 25.4 * 600 = 236.2 pixels, so 236; 4.2 mm are 99.2, so 99.
    LONG offsetX;  // pixels at 600 dpi
  };
  // Without a tail the offset is the paper's left margin, 4.2 mm.
  const Case cases[] = {
      {"tail for the document paper", 1, 9, kPrivateSize, 236},  // 10 mm
      {"tail for another paper", 1, 1, kPrivateSize, 99},
      {"item 387 not 1", 0, 9, kPrivateSize + 10, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilt for each case, because enabling writes dmDriverExtra back into this very buffer.
    MakeDevmode();
    devmode()->dmDriverExtra = kPrivateSize + 10;
    ASSERT_EQ(SetItem(devmode(), nullptr, 387, c.item387), 0);
    // The margins are in tenths of a millimetre: the first, 100, is the 10 mm expected as the
    // offset.
    const PaperMarginTail tail{c.paperId, {100, 120, 50, 60}};
    std::memcpy(devmode_.data() + sizeof(DriverDevmode), &tail, sizeof tail);
    GDIINFO gdi{};
    RmPdev* pdev = Enable(&gdi);
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(devmode()->dmDriverExtra, c.extraAfter);
    EXPECT_EQ(gdi.ptlPhysOffset.x, c.offsetX);
    Disable(pdev);
  }
}

TEST_F(EnableTest, UnreadableDriverDataLeavesNothingBehind) {
  // The driver data file named here does not exist in the root, so enabling fails in
  // OpenDriverData, when the heap and the fax library have already been taken.
  root_->Install(u"Broken KRT", "MISSING.DDD", PRINTER_ATTRIBUTE_LOCAL);
  HANDLE broken = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Broken KRT", &broken, nullptr));
  // Read after the printer is opened, so that the comparison covers only what the failed enabling
  // might leave.
  const LONG live = PsMemLiveCount();
  const int count = PdevGetCount();
  GDIINFO g{};
  DEVINFO d{};
  EXPECT_EQ(
      DrvEnablePDEVImpl(devmode(), nullptr, 0, nullptr, sizeof g, reinterpret_cast<ULONG*>(&g),
                        sizeof d, &d, reinterpret_cast<HDEV>(0x1234), nullptr, broken),
      nullptr);
  EXPECT_EQ(PsMemLiveCount(), live);
  EXPECT_EQ(PdevGetCount(), count);
  ClosePrinter(broken);
}

TEST_F(EnableTest, GdiInfoFromTheDocumentPaper) {
  struct Case {
    const char* name;
    SHORT orientation;
    ULONGLONG pageFile;
    GDIINFO expected;
  };
  GDIINFO a4{};
  a4.ulHorzSize = 210;
  a4.ulVertSize = 297;
  // 210 mm at 600 dpi are 210 / 25.4 * 600 = 4960.6 pixels, rounded to 4961; 297 mm give 7015.7,
  // so 7016.
  a4.ulHorzRes = 4961;
  a4.ulVertRes = 7016;
  // The diagonal of 600 by 600: the square root of 720000 is 848.5, cut to 848.
  a4.ulAspectXY = 848;
  a4.denStyleStep = 24;
  a4.ulHTPatternSize = 7;
  a4.cBitsPixel = 1;
  a4.szlPhysSize = {4961, 7016};
  GDIINFO landscape = a4;
  // Turning the page swaps the millimetre and pixel sizes; the other expected values stay as for
  // portrait.
  std::swap(landscape.ulHorzSize, landscape.ulVertSize);
  std::swap(landscape.ulHorzRes, landscape.ulVertRes);
  landscape.szlPhysSize = {7016, 4961};
  // Page-file mode differs from the A4 case only in colour depth: 24 bits per pixel here, and with
  // them 16 colours instead of 2 in the check below.
  GDIINFO pageFile = a4;
  pageFile.cBitsPixel = 24;
  const Case cases[] = {
      {"A4 portrait", DMORIENT_PORTRAIT, 0, a4},
      {"A4 landscape", DMORIENT_LANDSCAPE, 0, landscape},
      {"page-file mode", DMORIENT_PORTRAIT, 1, pageFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeDevmode();
    devmode()->dmOrientation = c.orientation;
    // Set in the caller's devmode before enabling, because GDIINFO is filled during that call.
    ASSERT_EQ(SetItem(devmode(), nullptr, 1326, c.pageFile), 0);
    GDIINFO gdi{};
    RmPdev* pdev = Enable(&gdi);
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(gdi.ulVersion, 0x400u);
    EXPECT_EQ(gdi.ulTechnology, DT_RASPRINTER);
    EXPECT_EQ(gdi.ulHorzSize, c.expected.ulHorzSize);
    EXPECT_EQ(gdi.ulVertSize, c.expected.ulVertSize);
    EXPECT_EQ(gdi.ulHorzRes, c.expected.ulHorzRes);
    EXPECT_EQ(gdi.ulVertRes, c.expected.ulVertRes);
    EXPECT_EQ(gdi.ulAspectXY, c.expected.ulAspectXY);
    EXPECT_EQ(gdi.denStyleStep, c.expected.denStyleStep);
    EXPECT_EQ(gdi.ulHTPatternSize, c.expected.ulHTPatternSize);
    EXPECT_EQ(gdi.cBitsPixel, c.expected.cBitsPixel);
    EXPECT_EQ(gdi.ulNumColors, c.expected.cBitsPixel == 24 ? 16u : 2u);
    EXPECT_EQ(gdi.szlPhysSize.cx, c.expected.szlPhysSize.cx);
    EXPECT_EQ(gdi.szlPhysSize.cy, c.expected.szlPhysSize.cy);
    EXPECT_EQ(gdi.ulLogPixelsX, 600u);
    EXPECT_EQ(gdi.flHTFlags, HT_FLAG_HAS_BLACK_DYE);
    const PageGeometry& g = pdev->documentGeometry;
    const bool turned = c.orientation == DMORIENT_LANDSCAPE;
    EXPECT_EQ(g.landscape, turned ? 1 : 0);
    // In landscape the document's width is the long side, 2970 tenths of a millimetre, while the
    // output paper checked next stays at 2100.
    EXPECT_EQ(g.paperWidth, TenthMmToUnits(turned ? 2970 : 2100));
    // The output paper is never turned.
    EXPECT_EQ(pdev->outputGeometry.paperWidth, TenthMmToUnits(2100));
    Disable(pdev);
  }
}

TEST_F(EnableTest, GeometryRules) {
  RmPdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  // A form the driver data does not know: a centred custom size. The custom
  // paper's largest width is 2159 with 5 mm margins, so a 250 mm form has
  // 341 tenths to share, the odd one going left.
  FORM_INFO_1W form{
      FORM_USER, const_cast<LPWSTR>(u"Wide Sheet"), {250000, 300000}, {0, 0, 250000, 300000}};
  // Form sizes are in thousandths of a millimetre, so 250000 is the 250 mm, or 2500 tenths, used
  // below.
  ASSERT_TRUE(AddFormW(printer(), 1, reinterpret_cast<BYTE*>(&form)));
  // Marks the form name as the only field set, so that item 19 decides the paper.
  ASSERT_EQ(SetItem(pdev, 6, DM_FORMNAME), 0);
  const char16_t* name = u"Wide Sheet";
  // A text item is passed as the address of the string pointer, while the size is that of the
  // text: 10 characters and the terminator make 11 * 2 = 22 bytes.
  ASSERT_EQ(ItemSetValue(19, &pdev->settings, pdev->deviceBlock, kItemTypeText, 22, &name), 0);
  PageGeometry g{};
  // With a null devmode the paper is taken from the PDEV's own settings, which is why the two
  // items were written there.
  ASSERT_EQ(PageGeometryFromDevmode(pdev, nullptr, &g), 1);
  // No paper record matches the form, so this geometry owns nothing that would have to be freed.
  EXPECT_EQ(g.paperRecord, nullptr);
  EXPECT_EQ(g.paperWidth, TenthMmToUnits(2500));
  // 2500 - 2159 = 341 splits into 171 on the left and 170 on the right, which leaves 2159 tenths
  // between the two edges.
  EXPECT_EQ(g.imageableLeft, TenthMmToUnits(171));
  EXPECT_EQ(g.imageableRight, TenthMmToUnits(2500 - 170));
  EXPECT_EQ(g.imageableTop, TenthMmToUnits(50));
  // The variable length.
  struct Case {
    const char* name;
    int paperId;
    SHORT callerSize;
    SHORT callerLength;
    LONG expected;
  };
  const Case cases[] = {
      {"no fixed length", 9, 9, 0, kPaperVariableLengthDefault},
      {"custom paper keeps it", 262, 9, 0, kPaperVariableLength},
      {"paper 317 keeps it", 317, 9, 0, kPaperVariableLength},
      {"the caller's length", 9, kPaperSizeUser, 3000, 30000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DEVMODEW caller{};
    caller.dmPaperSize = c.callerSize;
    caller.dmPaperLength = c.callerLength;
    // The length passed in is the variable-length mark itself; the paper id and the caller's
    // devmode decide what replaces it. In the last case the caller's 3000 comes back as 30000.
    EXPECT_EQ(PageGeometryVariableLength(pdev, &caller, kPaperVariableLength, c.paperId),
              c.expected);
  }
  // An ordinary length comes back unchanged, even without a caller's devmode.
  EXPECT_EQ(PageGeometryVariableLength(pdev, nullptr, 2970, 9), 2970);
}

TEST_F(EnableTest, PaperFinders) {
  RmPdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  struct Case {
    const char* name;
    // Wraps searches by size, id and name in one signature, so that a single loop checks the
    // shared contract: 0 with a record, or 2 with the record left null.
    std::function<int(DddRecord**)> find;
    int code;
    WORD key;
  };
  // The finder by size takes geometry units. In the cases 2109 and 2961 are 9 tenths away from A4
  // and still match, while 2112 is 12 tenths away and does not. Names must match in case too:
  // "legal" does not find "Legal".
  const auto units = [](LONG tenths) { return TenthMmToUnits(tenths); };
  const Case cases[] = {
      {"A4 by size",
       [&](DddRecord** r) { return DddFindPaperBySize(pdev, units(2100), units(2970), r); }, 0, 9},
      {"within a millimetre",
       [&](DddRecord** r) { return DddFindPaperBySize(pdev, units(2109), units(2961), r); }, 0, 9},
      {"beyond a millimetre",
       [&](DddRecord** r) { return DddFindPaperBySize(pdev, units(2112), units(2970), r); }, 2, 0},
      {"by id", [&](DddRecord** r) { return DddFindPaperById(pdev, 262, r); }, 0, 262},
      {"unknown id", [&](DddRecord** r) { return DddFindPaperById(pdev, 999, r); }, 2, 0},
      {"by name", [&](DddRecord** r) { return DddFindPaperByName(pdev, u"Legal", r); }, 0, 5},
      {"unknown name", [&](DddRecord** r) { return DddFindPaperByName(pdev, u"legal", r); }, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DddRecord* record = nullptr;
    EXPECT_EQ(c.find(&record), c.code);
    if (c.code != 0) {
      EXPECT_EQ(record, nullptr);
      continue;
    }
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->head.key, c.key);
    // A record that was found belongs to the caller and is freed by its kind.
    DAccessFreeRecord(reinterpret_cast<void**>(&record), kDddPaper);
  }
  DddRecord* fallback = nullptr;
  ASSERT_EQ(DddGetDefaultPaper(pdev, &fallback), 0);
  EXPECT_EQ(fallback->head.kind, kDddPaper);
  // The default must be a paper of one fixed size, not a record that describes a range of sizes.
  EXPECT_FALSE(DddPaperIsSizeRange(fallback));
  DAccessFreeRecord(reinterpret_cast<void**>(&fallback), kDddPaper);
}

// The DDI driver of the tests: the enabling calls of this library.
BOOL EnableTestDriver(ULONG, ULONG, DRVENABLEDATA* ded) {
  // Static because the caller gets only a pointer to the table and uses it after this function has
  // returned.
  static DRVFN table[] = {
      {INDEX_DrvEnablePDEV, reinterpret_cast<PFN>(&DrvEnablePDEVImpl)},
      {INDEX_DrvCompletePDEV, reinterpret_cast<PFN>(&DrvCompletePDEVImpl)},
      {INDEX_DrvDisablePDEV, reinterpret_cast<PFN>(&DrvDisablePDEVImpl)},
      {INDEX_DrvEnableSurface, reinterpret_cast<PFN>(&DrvEnableSurfaceImpl)},
      {INDEX_DrvDisableSurface, reinterpret_cast<PFN>(&DrvDisableSurfaceImpl)},
  };
  ded->iDriverVersion = DDI_DRIVER_VERSION_NT4;
  ded->c = sizeof table / sizeof table[0];
  ded->pdrvfn = table;
  return TRUE;
}

// The document back ends on a printer's surface: a document that failed
// does not blank the next one on the same PDEV, and a page started twice is
// one page.
TEST_F(EnableTest, AFailedDocumentDoesNotBlankTheNext) {
  auto driver = platform::gdi::DdiDriver::from_entry(&EnableTestDriver);
  ASSERT_NE(driver, nullptr);
  auto device = platform::gdi::DdiDevice::enable(driver, devmode(), u"Office KRT-M35", printer());
  ASSERT_NE(device, nullptr);
  auto* pdev = reinterpret_cast<RmPdev*>(device->dhpdev());
  HSURF surface = device->enable_surface();
  ASSERT_NE(surface, nullptr);
  auto s = platform::gdi::find_surface(surface);
  ASSERT_NE(s, nullptr);
  SURFOBJ* so = &s->so;
  WCHAR name[] = u"Quarterly";
  // Opens a spooler document and returns its job id, which DrvStartDocImpl needs. DrvEndDocImpl
  // does not close that document, so each one is followed by its own EndDocPrinter.
  auto spoolerJob = [&](const char* file) {
    const std::u16string out = platform::utf8_to_utf16(root_->folder() + "/" + file);
    DOC_INFO_1W doc{name, const_cast<LPWSTR>(out.c_str()), const_cast<LPWSTR>(u"RAW")};
    return StartDocPrinterW(printer(), 1, reinterpret_cast<BYTE*>(&doc));
  };
  // Page-file mode binds the colour-to-monochrome library beside the
  // module, and there is none beside this one: the document fails.
  ASSERT_EQ(SetItem(pdev, 1326, 1), 0);
  DWORD id = spoolerJob("first.out");
  ASSERT_NE(id, 0u);
  EXPECT_FALSE(DrvStartDocImpl(so, name, id));
  EXPECT_NE(pdev->ddiState & kDdiJobFailed, 0u);
  // While the job-failed flag is set a page start is refused, yet ending the document still
  // succeeds, which lets the caller finish in the normal way.
  EXPECT_FALSE(DrvStartPageImpl(so));
  EXPECT_TRUE(DrvEndDocImpl(so, ED_ABORTDOC));
  EXPECT_TRUE(EndDocPrinter(printer()));
  // TIFF mode on the same PDEV: the next document prints, also after an
  // earlier job on this thread latched its output error (a chosen file it
  // could not write): that would send this one nowhere.
  ASSERT_EQ(SetItem(pdev, 1326, 0), 0);
  OutSetError(-1);
  id = spoolerJob("second.out");
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(DrvStartDocImpl(so, name, id));
  EXPECT_EQ(pdev->ddiState & kDdiJobFailed, 0u);
  EXPECT_NE(OutGetError(), -1);
  EXPECT_TRUE(DrvStartPageImpl(so));
  // Started again before it is sent, the open page stays the one page: a
  // second physical page start inside it would fail the job.
  EXPECT_TRUE(DrvStartPageImpl(so));
  EXPECT_NE(pdev->ddiState & kDdiPageOpen, 0u);
  EXPECT_EQ(pdev->job.state.flags & kJobFailed, 0u);
  // Sending closes the page: the page-open flag goes, and the job must still be free of failure
  // after the doubled start.
  EXPECT_TRUE(DrvSendPageImpl(so));
  EXPECT_EQ(pdev->ddiState & kDdiPageOpen, 0u);
  EXPECT_EQ(pdev->job.state.flags & kJobFailed, 0u);
  EXPECT_TRUE(DrvEndDocImpl(so, ED_ABORTDOC));
  EXPECT_TRUE(EndDocPrinter(printer()));
  // With the document flag cleared, the disable below finds no running job to end.
  EXPECT_EQ(pdev->ddiState & (kDdiDocumentStarted | kDdiPagesStarted), 0u);
  device->disable();
}

TEST_F(EnableTest, SurfaceWidthAndBandWidth) {
  struct Case {
    const char* name;
    LONG dpi;
    // The expected surface width follows from this and the resolution: 8 inches at 600 dpi give
    // 4800 pixels. For 2401 pixels at 300 dpi the exact width is 147517.44 units; the division
    // cuts it to 147517, a little under 2401 pixels, so 1 is added to get past it.
    LONG imageableWidth;  // 1/18432 inch
    LONG surfaceWidth;
    DWORD bandWidth;  // whole bytes of the planes
    bool vectorPaths;
    LONG hooks;
  };
  // 8.5 inches less 0.25-inch margins, and 2401 pixels at 300 dpi.
  const Case cases[] = {
      {"8 inches at 600 dpi", 600, 8 * kUnitsPerInch, 4800, 4800, false, 0x42B},
      {"2401 pixels at 300 dpi", 300, 2401 * kUnitsPerInch / 300 + 1, 2401, 2400, false, 0x42B},
      {"paths drawn by the driver", 600, 8 * kUnitsPerInch, 4800, 4800, true, 0x4EB},
  };
  auto driver = platform::gdi::DdiDriver::from_entry(&EnableTestDriver);
  ASSERT_NE(driver, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeDevmode();
    auto device = platform::gdi::DdiDevice::enable(driver, devmode(), u"Office KRT-M35", printer());
    ASSERT_NE(device, nullptr);
    auto* pdev = reinterpret_cast<RmPdev*>(device->dhpdev());
    // The items are changed after enabling because DrvEnableSurfaceImpl reads them from the PDEV
    // at the moment it makes the surface.
    ASSERT_EQ(SetItem(pdev, 20, static_cast<ULONGLONG>(c.dpi)), 0);
    ASSERT_EQ(SetItem(pdev, 1311, c.vectorPaths ? 1 : 0), 0);
    ASSERT_EQ(SetItem(pdev, 1345, c.vectorPaths ? 1 : 0), 0);
    // A reference, so the edges set below change the PDEV's own geometry, from which the surface
    // size is computed.
    PageGeometry& g = pdev->documentGeometry;
    g.imageableLeft = kUnitsPerInch / 4;
    g.imageableRight = g.imageableLeft + c.imageableWidth;
    HSURF surface = device->enable_surface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(pdev->surface, surface);
    auto s = platform::gdi::find_surface(surface);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->so.sizlBitmap.cx, c.surfaceWidth);
    EXPECT_EQ(s->so.iBitmapFormat, BMF_24BPP);
    EXPECT_EQ(static_cast<LONG>(device->hooks()), c.hooks);
    // The bands take the width down to whole bytes.
    const LONG height = UnitsToPixels(g.imageableBottom - g.imageableTop, c.dpi);
    // 2401 & ~7 is 2400, a whole number of bytes in a plane of one bit per pixel; 4800 is already
    // a multiple of 8.
    EXPECT_EQ(static_cast<DWORD>(s->so.sizlBitmap.cx) & ~7u, c.bandWidth);
    EXPECT_EQ(static_cast<DWORD>(s->so.sizlBitmap.cy),
              BandGetHeight(pdev, c.bandWidth, static_cast<DWORD>(height)));
    device->disable();
    // Disabling the device must delete the surface too, not only the PDEV.
    EXPECT_EQ(platform::gdi::find_surface(surface), nullptr);
  }
  SetLastError(0);
  EXPECT_EQ(DrvEnableSurfaceImpl(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  DrvDisableSurfaceImpl(nullptr);  // ignored
}

TEST_F(EnableTest, ResetInsideAPageKeepsTheOldSettingsButThePaper) {
  RmPdev* oldPdev = Enable();
  ASSERT_NE(oldPdev, nullptr);
  ASSERT_EQ(SetItem(oldPdev, 12, 7), 0);  // copies of the running job
  // The flags put the PDEV inside a running document without printing anything. The page-open flag
  // stays clear, so the reset does not try to end a page; the job's own flags are what make it
  // count as inside one.
  oldPdev->ddiState |= kDdiDocumentStarted | kDdiPagesStarted;
  oldPdev->job.state.flags |= kJobStarted | kJobPageOutputBegun;
  ASSERT_EQ(JobDataAttach(oldPdev), 0);
  MakeDevmode();
  devmode()->dmPaperSize = 1;  // letter
  devmode()->dmOrientation = DMORIENT_LANDSCAPE;
  devmode()->dmCopies = 2;
  RmPdev* newPdev = Enable();
  ASSERT_NE(newPdev, nullptr);
  // Copied before the reset, which moves the output geometry and clears the record pointer in the
  // old PDEV.
  const PageGeometry oldOutput = oldPdev->outputGeometry;
  const PageGeometry newOutput = newPdev->outputGeometry;
  // A4 and letter must differ here, or the width checks after the reset would prove nothing.
  ASSERT_NE(newOutput.paperWidth, oldOutput.paperWidth);
  EXPECT_EQ(newPdev->sheetPaperWidth, newOutput.paperWidth);
  EXPECT_EQ(newPdev->sheetPaperLength, newOutput.paperLength);
  ASSERT_TRUE(
      DrvResetPDEVImpl(reinterpret_cast<DHPDEV>(oldPdev), reinterpret_cast<DHPDEV>(newPdev)));
  // The output paper stays that of the running job, its record moving along.
  EXPECT_EQ(newPdev->outputGeometry.paperWidth, oldOutput.paperWidth);
  EXPECT_EQ(newPdev->outputGeometry.paperRecord, oldOutput.paperRecord);
  EXPECT_EQ(oldPdev->outputGeometry.paperRecord, nullptr);
  // Its pages print on the new paper: the sheet they are stamped by.
  EXPECT_EQ(newPdev->sheetPaperWidth, newOutput.paperWidth);
  EXPECT_EQ(newPdev->sheetPaperLength, newOutput.paperLength);
  // The running job's 7 copies win over the 2 in the new devmode, whereas letter and landscape are
  // taken from the new one.
  EXPECT_EQ(PdevGetItemWord(newPdev, 12), 7);  // kept from the old settings
  EXPECT_EQ(PdevGetItemWord(newPdev, 8), 1);   // the paper comes from the new devmode
  EXPECT_EQ(PdevGetItemWord(newPdev, 7), DMORIENT_LANDSCAPE);
  // Both point at the same record after the reset; what keeps it from being released twice is the
  // handed-over flag on the old PDEV.
  EXPECT_EQ(newPdev->jobData, oldPdev->jobData);
  EXPECT_NE(newPdev->ddiState & kDdiCarriedOver, 0u);
  EXPECT_NE(newPdev->ddiState & kDdiDocumentStarted, 0u);
  EXPECT_NE(oldPdev->ddiState & kDdiHandedOver, 0u);
  // The handed-over PDEV goes without ending the job: the job record stays
  // alive for the new one (a freed record would be caught here by ASan).
  Disable(oldPdev);
  ASSERT_NE(newPdev->jobData, nullptr);
  static_cast<void>(JobOutputSetState(newPdev->jobData, 0));  // reads the record
  EXPECT_NE(newPdev->job.state.flags & kJobStarted, 0u);
  // The new PDEV ends it: the record goes (LeakSanitizer would report it).
  Disable(newPdev);
}

// The job information of the private escape goes with the PDEV that holds
// it: freed at its disable, moved by a reset inside a document.
TEST_F(EnableTest, StoredJobInformationGoesWithItsPdev) {
  JobInfoRecord info{};
  // The lengths include the terminating zero: 4 + 1 characters here and 5 + 1 for the time.
  std::char_traits<char16_t>::copy(info.userName, u"erin", 5);
  std::char_traits<char16_t>::copy(info.time, u"12:34", 6);
  auto store = [&](RmPdev* pdev) {
    // The escape finds its PDEV through the surface, so a bare SURFOBJ with only dhpdev set is
    // enough.
    SURFOBJ surface{};
    surface.dhpdev = reinterpret_cast<DHPDEV>(pdev);
    return DrvEscapeImpl(&surface, DRVESC_SET_JOB_INFO, sizeof info, &info, 0, nullptr);
  };
  const LONG live = PsMemLiveCount();
  RmPdev* alone = Enable();
  ASSERT_NE(alone, nullptr);
  // A second baseline, since enabling makes PsMem allocations of its own: growth is measured from
  // here, and the return to nothing from the count taken before enabling.
  const LONG enabled = PsMemLiveCount();
  EXPECT_EQ(store(alone), 1u);
  EXPECT_GT(PsMemLiveCount(), enabled);
  Disable(alone);  // outside a document
  EXPECT_EQ(PsMemLiveCount(), live);

  RmPdev* oldPdev = Enable();
  ASSERT_NE(oldPdev, nullptr);
  // A started document is what makes the reset move the job, and with it the stored information.
  oldPdev->ddiState |= kDdiDocumentStarted | kDdiPagesStarted;
  oldPdev->job.state.flags |= kJobStarted;
  EXPECT_EQ(store(oldPdev), 1u);
  JobInfoStore* kept = oldPdev->job.storedJobInfo;
  RmPdev* newPdev = Enable();
  ASSERT_NE(newPdev, nullptr);
  // Gives the new PDEV a record that the reset has to free before it takes over the old pointer.
  // If it were only overwritten, the live count at the end would stay too high.
  EXPECT_EQ(store(newPdev), 1u);  // replaced by the job's own information
  ASSERT_TRUE(
      DrvResetPDEVImpl(reinterpret_cast<DHPDEV>(oldPdev), reinterpret_cast<DHPDEV>(newPdev)));
  EXPECT_EQ(newPdev->job.storedJobInfo, kept);
  EXPECT_EQ(oldPdev->job.storedJobInfo, nullptr);
  Disable(oldPdev);
  Disable(newPdev);
  EXPECT_EQ(PsMemLiveCount(), live);
}

TEST_F(EnableTest, ResetRefusesInvalidPdevs) {
  RmPdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  SetLastError(0);
  // The old PDEV is valid, so the refusal is due to the missing new one.
  EXPECT_FALSE(DrvResetPDEVImpl(reinterpret_cast<DHPDEV>(pdev), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  RmPdev* other = Enable();
  ASSERT_NE(other, nullptr);
  // Two valid PDEVs without a started document are accepted: the reset returns TRUE before
  // anything is moved.
  EXPECT_TRUE(DrvResetPDEVImpl(reinterpret_cast<DHPDEV>(pdev), reinterpret_cast<DHPDEV>(other)));
  EXPECT_EQ(other->ddiState & kDdiCarriedOver, 0u) << "no document: nothing moves";
}

TEST_F(EnableTest, DeviceFontsFromTheDriverData) {
  using pfm_test::FontLine;
  using pfm_test::PfmSpec;
  using pfm_test::WriteFontData;
  PfmSpec sans;
  sans.face = "KRT Sans";
  sans.second = "KRT Sans";
  // Read as a hexadecimal number: "11" turns up below as font id 0x11.
  sans.driverInfo = "11";
  PfmSpec sansBold = sans;  // same second name: hidden, named
  sansBold.driverInfo = "12";
  sansBold.weight = 700;
  PfmSpec mono;
  mono.face = "KRT Mono";
  mono.second = "KRT Mono";
  mono.driverInfo = "13";
  mono.charSet = 128;
  mono.pitchAndFamily = 0x31;
  PfmSpec tt = mono;  // its record is named like an installed TrueType face
  tt.face = "KRT TT";
  tt.second = "KRT TT";
  tt.driverInfo = "14";
  std::vector<BYTE> broken = WriteFontData(sans);
  broken.resize(60);  // does not fit: left out
  CompileModelWithFonts(FontLine(1, "KRT Sans", WriteFontData(sans)) +
                        FontLine(2, "KRT Sans Bold", WriteFontData(sansBold)) +
                        FontLine(3, "KRT Broken", broken) +
                        FontLine(4, "KRT Mono", WriteFontData(mono)) +
                        FontLine(5, "Face TT Full", WriteFontData(tt)));
  platform::InstalledFont installed;
  installed.family = u"Face TT";
  installed.full_name = u"Face TT Full";
  // The installed fonts are shared state outside the fixture, so the list is emptied again at the
  // end of the test. The full name equals the name on the fifth font line, not that record's face.
  platform::set_installed_fonts({installed});
  struct Case {
    const char* name;
    ULONGLONG item384;
    bool enabled;
    BYTE charSet;
  };
  const Case cases[] = {
      {"default font 0x13", 0x13, true, 128},
      {"default font 0x12 (hidden, still named)", 0x12, true, 0},
      {"an id no font has", 0x99, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeDevmode();
    // Names the default font by its id. It has to be in the devmode before enabling, which fills
    // DEVINFO.
    ASSERT_EQ(SetItem(devmode(), nullptr, 384, c.item384), 0);
    DEVINFO dev{};
    RmPdev* pdev = Enable(nullptr, &dev);
    // With device fonts present, an id that none of them has makes the whole enabling fail, so
    // there is nothing more to check in that case.
    ASSERT_EQ(pdev != nullptr, c.enabled);
    if (pdev == nullptr) continue;
    // Of the five font lines the broken one is dropped, which leaves four names. Of those, the
    // bold font with its repeated second name and the one named like an installed face are hidden,
    // so two device fonts remain: 0x11 and 0x13.
    EXPECT_EQ(pdev->deviceFontCount, 2u);
    EXPECT_EQ(pdev->fontNameCount, 4u);
    EXPECT_EQ(pdev->fontIds[0], 0x11u);
    EXPECT_EQ(pdev->fontIds[1], 0x12u);
    EXPECT_EQ(pdev->fontIds[2], 0x13u);
    EXPECT_EQ(pdev->fontIds[3], 0x14u);
    // The entry behind the last id is 0.
    EXPECT_EQ(pdev->fontIds[4], 0u);
    EXPECT_EQ(pdev->deviceFonts[1]->fontId, 0x13u);
    // Shows which font was picked: 128 is the character set given to the mono font, while the
    // hidden bold one has 0.
    EXPECT_EQ(dev.lfDefaultFont.lfCharSet, c.charSet);
    EXPECT_EQ(dev.lfDefaultFont.lfHeight, -83);
    EXPECT_EQ(std::u16string(dev.lfAnsiVarFont.lfFaceName), u"Helvetica");
    EXPECT_EQ(dev.lfAnsiFixFont.lfPitchAndFamily, 0x31);
    Disable(pdev);
  }
  platform::set_installed_fonts({});
}

}  // namespace
