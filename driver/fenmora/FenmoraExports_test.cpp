// The exports of libfenmora.so, loaded as GDI loads it: driver enabling
// with its version and size checks, the hook table, the driver-information
// query, and every export given a null or a foreign PDEV failing with its
// DDI failure value and the error code, without a crash.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "platform/gdi/ddi_types.h"
#include "platform/win/win_errors.h"

namespace {

// Opens the graphics library once for the whole suite and calls its exports through pointers that
// Find looks up by name. The first tests cover driver enabling, the driver-information query and
// the glyph mode, which need no PDEV. The last one passes null and foreign PDEVs, either directly
// or inside a surface, and checks each answer. The tests share only the library handle and the
// last-error value, which is cleared before the checks that could otherwise read an older code.
class Fenmora : public ::testing::Test {
 protected:
  // RTLD_NOW makes an unresolved symbol fail here instead of at a later call, and RTLD_LOCAL keeps
  // the library's symbols out of the test program's global scope.
  static void SetUpTestSuite() { library_ = dlopen(KRT_FENMORA, RTLD_NOW | RTLD_LOCAL); }
  template <typename F>
  static F Find(const char* name) {
    // A library that failed to open gives null for each name, so an assertion on the pointer fails
    // instead of dlsym searching with a null handle.
    return library_ == nullptr ? nullptr : reinterpret_cast<F>(dlsym(library_, name));
  }
  static void* library_;
};
void* Fenmora::library_ = nullptr;

// The expected function indices in table order. They are compared row by row, so a reordered hook
// table fails as well as an incomplete one.
constexpr ULONG kRows[26] = {0,  7,  1,  2,  3,  4,  18, 20, 19, 23, 26, 27, 28,
                             53, 32, 14, 15, 16, 12, 33, 35, 24, 34, 37, 57, 58};

TEST_F(Fenmora, EnableDriverChecksVersionAndSize) {
  auto enable = Find<PFN_DrvEnableDriver>("DrvEnableDriver");
  auto disable = Find<PFN_DrvDisableDriver>("DrvDisableDriver");
  ASSERT_NE(enable, nullptr) << dlerror();
  ASSERT_NE(disable, nullptr);
  struct Case {
    ULONG version, size;
    BOOL ok;
  };
  // The refused cases sit one below each limit: version 0x1FFFF against 0x20000, and size 15
  // against 16. The last case shows that a newer engine and a larger size are accepted.
  for (const Case& c : {Case{0x1FFFF, 16, FALSE}, Case{0x20000, 15, FALSE},
                        Case{0x20000, 16, TRUE}, Case{0x30000, 32, TRUE}}) {
    SCOPED_TRACE(std::to_string(c.version) + "/" + std::to_string(c.size));
    DRVENABLEDATA data{};
    SetLastError(0);
    ASSERT_EQ(enable(c.version, c.size, &data), c.ok);
    if (!c.ok) {
      EXPECT_EQ(GetLastError(), ERROR_BAD_DRIVER_LEVEL);
      // A refused call must leave the record's count at 0.
      EXPECT_EQ(data.c, 0u);
      continue;
    }
    // The driver reports its own version, so the answer is 0x20000 even when the engine offers
    // 0x30000.
    EXPECT_EQ(data.iDriverVersion, 0x20000u);
    // Fatal on purpose, because the loop below reads 26 rows through the table pointer.
    ASSERT_EQ(data.c, 26u);
    for (ULONG i = 0; i < 26; ++i) {
      EXPECT_EQ(data.pdrvfn[i].iFunc, kRows[i]) << "row " << i + 1;
      EXPECT_NE(data.pdrvfn[i].pfn, nullptr);
    }
    // Only a successful enable is paired with a disable; refused cases leave the loop body
    // earlier.
    disable();
  }
}

TEST_F(Fenmora, QueryDriverInfoAnswersUserMode) {
  using Query = BOOL (*)(DWORD, PVOID, DWORD, DWORD*);
  auto query = Find<Query>("DrvQueryDriverInfo");
  ASSERT_NE(query, nullptr);
  DWORD answer = 0, needed = 0;
  EXPECT_TRUE(query(DRVQUERY_USERMODE, &answer, 4, &needed));
  EXPECT_EQ(answer, 1u);
  EXPECT_EQ(needed, 4u);
  // Cleared so that the 4 checked below must have been written by the failing call.
  needed = 0;
  EXPECT_FALSE(query(DRVQUERY_USERMODE, &answer, 3, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(needed, 4u);
  // The buffer is large enough this time, so the query mode alone causes the refusal.
  EXPECT_FALSE(query(2, &answer, 4, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(Fenmora, GlyphModeIsOneForEveryFont) {
  auto mode = Find<PFN_DrvGetGlyphMode>("DrvGetGlyphMode");
  ASSERT_NE(mode, nullptr);
  FONTOBJ font{};
  EXPECT_EQ(mode(nullptr, nullptr), 1u);
  EXPECT_EQ(mode(nullptr, &font), 1u);
}

// Every export given no PDEV, and one of another driver (a record without
// the signatures), fails with its value; DrvCopyBits answers that there is
// nothing to do.
TEST_F(Fenmora, ExportsRefuseNullAndForeignPdevs) {
  // Zeroed apart from the four bytes set next, so none of the signatures is present.
  std::vector<unsigned char> foreign(16384, 0);
  std::memcpy(foreign.data(), "XXXX", 4);
  SURFOBJ foreignSurface{};
  foreignSurface.dhpdev = reinterpret_cast<DHPDEV>(foreign.data());
  SURFOBJ nullSurface{};
  const std::array<DHPDEV, 2> pdevs = {nullptr, reinterpret_cast<DHPDEV>(foreign.data())};
  // Three ways to lack a usable PDEV: no surface at all, a surface whose dhpdev is null, and one
  // whose dhpdev points to the foreign record.
  const std::array<SURFOBJ*, 3> surfaces = {nullptr, &nullSurface, &foreignSurface};
  RECTL rect{0, 0, 10, 10};
  POINTL point{0, 0};
  for (SURFOBJ* so : surfaces) {
    EXPECT_FALSE(Find<PFN_DrvStartDoc>("DrvStartDoc")(so, nullptr, 1));
    EXPECT_FALSE(Find<PFN_DrvStartPage>("DrvStartPage")(so));
    EXPECT_FALSE(Find<PFN_DrvSendPage>("DrvSendPage")(so));
    EXPECT_FALSE(Find<PFN_DrvEndDoc>("DrvEndDoc")(so, 0));
    EXPECT_FALSE(Find<PFN_DrvBitBlt>("DrvBitBlt")(so, nullptr, nullptr, nullptr, nullptr, &rect,
                                                  nullptr, nullptr, nullptr, nullptr, 0xF0F0));
    // A copy onto a surface without a PDEV of this driver has nothing to
    // do and answers done, touching nothing.
    EXPECT_TRUE(Find<PFN_DrvCopyBits>("DrvCopyBits")(so, nullptr, nullptr, nullptr, &rect,
                                                     &point));
    EXPECT_FALSE(Find<PFN_DrvStretchBlt>("DrvStretchBlt")(so, nullptr, nullptr, nullptr, nullptr,
                                                          nullptr, nullptr, &rect, &rect, nullptr,
                                                          3));
    using StretchRop = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*,
                                COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*, POINTL*, ULONG,
                                BRUSHOBJ*, ROP4);
    EXPECT_FALSE(Find<StretchRop>("DrvStretchBltROP")(so, nullptr, nullptr, nullptr, nullptr,
                                                      nullptr, nullptr, &rect, &rect, nullptr, 3,
                                                      nullptr, 0xCCCC));
    EXPECT_FALSE(Find<PFN_DrvTextOut>("DrvTextOut")(so, nullptr, nullptr, nullptr, nullptr,
                                                    nullptr, nullptr, nullptr, nullptr, 0x0D0D));
    EXPECT_FALSE(Find<PFN_DrvStrokePath>("DrvStrokePath")(so, nullptr, nullptr, nullptr, nullptr,
                                                          nullptr, nullptr, 0x0D0D));
    EXPECT_FALSE(Find<PFN_DrvFillPath>("DrvFillPath")(so, nullptr, nullptr, nullptr, nullptr,
                                                      0x0D0D, 0));
    EXPECT_FALSE(Find<PFN_DrvStrokeAndFillPath>("DrvStrokeAndFillPath")(
        so, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0x0D0D, 0));
    // The surface under test goes second here, as the target; the brush is null.
    EXPECT_FALSE(Find<PFN_DrvRealizeBrush>("DrvRealizeBrush")(nullptr, so, nullptr, nullptr,
                                                              nullptr, 0));
  }
  for (DHPDEV pdev : pdevs) {
    SetLastError(0);
    // The same handle serves as old and new PDEV, so neither side is valid.
    EXPECT_FALSE(Find<PFN_DrvResetPDEV>("DrvResetPDEV")(pdev, pdev));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    EXPECT_EQ(Find<PFN_DrvEnableSurface>("DrvEnableSurface")(pdev), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // This call and the next two return nothing, so the check is only that they come back.
    Find<PFN_DrvCompletePDEV>("DrvCompletePDEV")(pdev, nullptr);
    Find<PFN_DrvDisableSurface>("DrvDisableSurface")(pdev);
    Find<PFN_DrvDisablePDEV>("DrvDisablePDEV")(pdev);
    ULONG_PTR id = 0;
    EXPECT_EQ(Find<PFN_DrvQueryFont>("DrvQueryFont")(pdev, 0, 1, &id), nullptr);
    EXPECT_EQ(Find<PFN_DrvQueryFontTree>("DrvQueryFontTree")(pdev, 0, 1, 1, &id), nullptr);
    FONTOBJ font{};
    GLYPHDATA glyph{};
    // The one font query here that fails with -1; the neighbouring ones answer null or FALSE.
    EXPECT_EQ(Find<PFN_DrvQueryFontData>("DrvQueryFontData")(pdev, &font, 2, 0, &glyph, nullptr,
                                                             0),
              -1);
    HGLYPH glyphs[1] = {0};
    USHORT widths[1] = {0};
    EXPECT_FALSE(Find<PFN_DrvQueryAdvanceWidths>("DrvQueryAdvanceWidths")(pdev, &font, 1, glyphs,
                                                                          widths, 1));
  }
  // A devmode-less enabling fails with a null PDEV.
  ULONG gdiInfo[80] = {};
  DEVINFO devInfo{};
  // Both output buffers are real and passed with their true sizes, which leaves the missing
  // devmode as the reason under test.
  EXPECT_EQ(Find<PFN_DrvEnablePDEV>("DrvEnablePDEV")(nullptr, nullptr, 0, nullptr,
                                                     sizeof gdiInfo, gdiInfo, sizeof devInfo,
                                                     &devInfo, nullptr, nullptr, nullptr),
            nullptr);
}

}  // namespace
