/*
 * Builds small font records and glyph-set images in memory, spoils some of them, and checks what
 * the device-font module makes of them. Fonts go through DeviceFontBuild into a PDEV with its own
 * heap; the font queries then address them by a face index that starts at 1. The refusal tests
 * start from data known to be good and change one thing, so a refusal can be traced to that
 * change. The last test needs the resource library and runs between DeviceFontModuleStart and
 * DeviceFontModuleEnd.
 */
#include "driver/render/DeviceFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "driver/render/testing/PfmWriter.h"
#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "platform/gdi/eng_font.h"
#include "platform/system/heap.h"
#include "platform/text/wide_string.h"

namespace {

using pfm_test::PfmSpec;
using pfm_test::WriteFontData;

// A PDEV with its own heap and the fonts built from specs.
class FontPdev {
 public:
  // The two signatures are set by hand because no enabling call runs here. deviceFonts points at
  // the member array, so a font stored in fonts_ is visible to the queries as soon as the count
  // includes it.
  FontPdev() {
    pdev_.signature = kRmPdevSignature;
    pdev_.trailingSignature = kRmPdevSignature;
    pdev_.heap = HeapCreate(0, 8192, 0);
    pdev_.deviceFonts = fonts_;
  }
  // Destroying the heap releases every font built in it, so the tests free none of them. A font or
  // metrics pointer must not be used after its FontPdev is gone.
  ~FontPdev() { HeapDestroy(pdev_.heap); }
  // A copy would keep pointing at the first object's font array, and both destructors would
  // destroy the same heap.
  FontPdev(const FontPdev&) = delete;
  FontPdev& operator=(const FontPdev&) = delete;

  DeviceFont* add(const PfmSpec& spec) {
    const std::vector<BYTE> data = WriteFontData(spec);
    DeviceFont* font = DeviceFontBuild(&pdev_, data.data(), static_cast<DWORD>(data.size()));
    // Only a font that was built is counted, so a refused one leaves no gap: the first success is
    // face 1, the second face 2. The array has eight slots and the index is not checked, so a test
    // may add at most eight.
    if (font != nullptr) fonts_[pdev_.deviceFontCount++] = font;
    return font;
  }
  RmPdev* pdev() { return &pdev_; }
  DHPDEV handle() { return reinterpret_cast<DHPDEV>(&pdev_); }

 private:
  RmPdev pdev_{};
  DeviceFont* fonts_[8] = {};
};

// Satisfies EngFont's need for a glyph source while supplying no images, so the numbers checked in
// the tests have to come from the driver's own tables.
class NoGlyphs : public platform::gdi::GlyphSource {
 public:
  bool glyph(HGLYPH, platform::gdi::GlyphImage*) override { return false; }
};

// Writes the font data of a spec and then spoils it.
std::vector<BYTE> Spoiled(const PfmSpec& spec, const std::function<void(std::vector<BYTE>&)>& f) {
  std::vector<BYTE> data = WriteFontData(spec);
  f(data);
  return data;
}

PfmExtension ExtensionOf(const std::vector<BYTE>& data) {
  // The extension starts at byte 6 + 117 = 123 of the record, an odd address, so it is copied out
  // rather than read through a cast pointer.
  PfmExtension e{};
  std::memcpy(&e, data.data() + kDeviceFontDataHead + sizeof(PfmHeader), sizeof e);
  return e;
}
void SetExtension(std::vector<BYTE>& data, const PfmExtension& e) {
  std::memcpy(data.data() + kDeviceFontDataHead + sizeof(PfmHeader), &e, sizeof e);
}
PfmHeader HeaderOf(const std::vector<BYTE>& data) {
  PfmHeader h{};
  std::memcpy(&h, data.data() + kDeviceFontDataHead, sizeof h);
  return h;
}
void SetHeader(std::vector<BYTE>& data, const PfmHeader& h) {
  std::memcpy(data.data() + kDeviceFontDataHead, &h, sizeof h);
}

TEST(DeviceFontTest, AFontWhoseOffsetsLeaveItsRecordIsLeftOut) {
  PfmSpec kerned;
  kerned.kernPairs = {{'A', 'V', -80}};
  // Offsets in the metrics image count from the image, not from the record, so the 6-byte head is
  // taken off. pfmLength is therefore the first offset outside the image.
  const DWORD pfmLength = static_cast<DWORD>(WriteFontData(kerned).size() - kDeviceFontDataHead);
  struct Case {
    const char* name;
    std::function<void(std::vector<BYTE>&)> spoil;
  };
  // Each entry breaks one rule of the parser and leaves the rest of the record valid. The first
  // keeps 100 of the header's 117 bytes.
  const Case cases[] = {
      {"cut inside the header", [](std::vector<BYTE>& d) { d.resize(kDeviceFontDataHead + 100); }},
      {"face name beyond the end",
       [&](std::vector<BYTE>& d) {
         PfmHeader h = HeaderOf(d);
         // The smallest offset that is already outside, which catches a check that is off by one.
         h.dfFace = pfmLength;
         SetHeader(d, h);
       }},
      {"second name without its terminator",
       [&](std::vector<BYTE>& d) {
         PfmHeader h = HeaderOf(d);
         h.dfFace = pfmLength - 1;  // the driver info's NUL: no second name follows
         SetHeader(d, h);
       }},
      {"extended metrics beyond the end",
       [&](std::vector<BYTE>& d) {
         PfmExtension e = ExtensionOf(d);
         // Ten bytes remain at this offset, while the extended metrics need 52.
         e.dfExtMetricsOffset = pfmLength - 10;
         SetExtension(d, e);
       }},
      {"extent table beyond the end",
       [&](std::vector<BYTE>& d) {
         PfmExtension e = ExtensionOf(d);
         // Four bytes hold only two 16-bit widths, too few for the font's character range.
         e.dfExtentTable = pfmLength - 4;
         SetExtension(d, e);
       }},
      {"default character outside the extent table",
       [](std::vector<BYTE>& d) {
         PfmHeader h = HeaderOf(d);
         // The default character is stored relative to the first one. For characters 32 to 126 the
         // valid values are 0 to 94, and this line would write 95, one past the end.
         h.dfDefaultChar = static_cast<BYTE>(h.dfLastChar - h.dfFirstChar + 1);
         SetHeader(d, h);
       }},
      {"last character before the first",
       [](std::vector<BYTE>& d) {
         PfmHeader h = HeaderOf(d);
         // Turns the range round, so that last minus first is negative and no usable table length
         // can come from it.
         h.dfLastChar = static_cast<BYTE>(h.dfFirstChar - 1);
         SetHeader(d, h);
       }},
      {"kerning count beyond the end",
       [](std::vector<BYTE>& d) {
         const PfmExtension e = ExtensionOf(d);
         // 0x4000 pairs of 4 bytes are 65536 bytes, which a size kept in 16 bits would see as 0.
         // The count is the 16-bit word at the start of the kerning table.
         const WORD count = 0x4000;
         std::memcpy(d.data() + kDeviceFontDataHead + e.dfPairKernTable, &count, 2);
       }},
      {"driver info beyond the end",
       [&](std::vector<BYTE>& d) {
         PfmExtension e = ExtensionOf(d);
         // Adding 16 to this offset wraps to 0 in 32 bits, so a bounds check that adds without
         // widening would let it pass.
         e.dfDriverInfo = 0xFFFFFFF0u;
         SetExtension(d, e);
       }},
      {"no driver info",
       [](std::vector<BYTE>& d) {
         PfmExtension e = ExtensionOf(d);
         // Offset 0 stands for a missing text, and without it the font has no id.
         e.dfDriverInfo = 0;
         SetExtension(d, e);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FontPdev pdev;
    const std::vector<BYTE> data = Spoiled(kerned, c.spoil);
    PfmView view{};
    // The parser and the builder are both asked, since the builder must pass the refusal on as a
    // null font.
    EXPECT_FALSE(PfmParse(data.data() + kDeviceFontDataHead,
                          static_cast<DWORD>(data.size() - kDeviceFontDataHead), &view));
    EXPECT_EQ(DeviceFontBuild(pdev.pdev(), data.data(), static_cast<DWORD>(data.size())), nullptr);
  }
  // The control case: without it, a spec that could never be built would make all the refusals
  // above pass.
  FontPdev pdev;
  EXPECT_NE(pdev.add(kerned), nullptr) << "the unspoiled font builds";
}

TEST(DeviceFontTest, MetricsFollowTheFontMetrics) {
  struct Case {
    const char* name;
    PfmSpec spec;
    USHORT weight;
    BYTE panoseWeight;
    WORD width65;  // the width of 'A'
  };
  PfmSpec regular;
  PfmSpec zeroWeight;
  zeroWeight.weight = 0;
  PfmSpec bold;
  bold.weight = 700;
  PfmSpec shiftJis;
  shiftJis.charSet = 128;
  shiftJis.extents = false;
  shiftJis.maxWidth = 600;
  shiftJis.pitchAndFamily = 0x30;  // modern, fixed
  // Copied after the Shift-JIS spec is complete, so the two differ in the character set alone and
  // the width difference, 300 against 600, can only come from that.
  PfmSpec western = shiftJis;
  western.charSet = 0;
  const Case cases[] = {
      {"regular", regular, 400, 5, 550},
      {"weight 0", zeroWeight, 400, 5, 550},
      {"weight 700", bold, 700, 8, 550},
      {"no extents, Shift-JIS: half the largest width", shiftJis, 400, 5, 300},
      {"no extents, western: the largest width", western, 400, 5, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FontPdev pdev;
    DeviceFont* font = pdev.add(c.spec);
    ASSERT_NE(font, nullptr);
    const IFIMETRICS* ifi = DeviceFontMetrics(font);
    EXPECT_EQ(ifi->usWinWeight, c.weight);
    EXPECT_EQ(ifi->panose.bWeight, c.panoseWeight);
    // The family is the high four bits: 0x30 gives 3 and expects serif style 0, while a family of
    // 2 expects 11.
    EXPECT_EQ(ifi->panose.bSerifStyle, (c.spec.pitchAndFamily >> 4) == 2 ? 11 : 0);  // swiss
    EXPECT_EQ(font->widths['A'], c.width65);
    // Without an extent table character 0 gets the same width as 'A'; with one, it is expected to
    // have the spec's extentWidth.
    EXPECT_EQ(font->widths[0], c.spec.extents ? c.spec.extentWidth : c.width65);
    EXPECT_EQ(font->fontId, 0x1Au);
    EXPECT_EQ(ifi->fwdUnitsPerEm, 1000);
    EXPECT_EQ(ifi->jWinCharSet, c.spec.charSet);
    const auto* base = reinterpret_cast<const BYTE*>(ifi);
    // The name offsets are in bytes from the start of the IFIMETRICS, hence the BYTE pointer as
    // base.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(base + ifi->dpwszFaceName)),
              u"KRT Test");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(base + ifi->dpwszFamilyName)),
              u"KRT Test Regular");
    const auto* sim = reinterpret_cast<const FONTSIM*>(base + ifi->dpFontSim);
    // dpBold counts from the FONTSIM and not from the IFIMETRICS, so the base changes here.
    const auto* boldSim =
        reinterpret_cast<const FONTDIFF*>(reinterpret_cast<const BYTE*>(sim) + sim->dpBold);
    // The simulated bold is 300 heavier than the font itself: 400 becomes 700, and 700 becomes
    // 1000.
    EXPECT_EQ(boldSim->usWinWeight, c.weight + 300);
    // The simulation block comes last, with three FONTDIFF records behind its head, and the total
    // size must end exactly there.
    EXPECT_EQ(ifi->cjThis,
              static_cast<ULONG>(ifi->dpFontSim) + sizeof(FONTSIM) + 3 * sizeof(FONTDIFF));
  }
}

TEST(DeviceFontTest, FixedPitchFlagsDependOnTheCharacterSet) {
  PfmSpec fixed;
  fixed.pitchAndFamily = 0x30;
  PfmSpec dbcs = fixed;
  dbcs.charSet = 128;
  FontPdev pdev;
  const IFIMETRICS* a = DeviceFontMetrics(pdev.add(fixed));
  const IFIMETRICS* b = DeviceFontMetrics(pdev.add(dbcs));
  // Both values contain 0x400000; what the character set changes is 0x1000 for the western font
  // against 0x10000000 for the other.
  EXPECT_EQ(a->flInfo, 0x82010u | 0x401000u);
  EXPECT_EQ(b->flInfo, 0x82010u | 0x10400000u);
  EXPECT_EQ(b->wcDefaultChar, 0xFF65);
  EXPECT_EQ(a->panose.bProportion, 3);  // modern
}

TEST(DeviceFontTest, QueriesCheckTheirArguments) {
  PfmSpec spec;
  spec.kernPairs = {{'A', 'V', -80}, {'T', 'o', -40}};
  FontPdev pdev;
  ASSERT_NE(pdev.add(spec), nullptr);
  // Starts at a value other than 0, so that the check below proves a failed query clears it.
  ULONG_PTR id = 7;
  // With one font loaded, 0 and 2 are the nearest invalid faces on either side of 1.
  for (ULONG face : {0u, 2u}) {
    // Cleared in each round, so an error left by an earlier call cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(DrvQueryFontImpl(pdev.handle(), 0, face, &id), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(id, 0u);
  }
  EXPECT_NE(DrvQueryFontImpl(pdev.handle(), 0, 1, &id), nullptr);
  const auto* pairs = static_cast<const FD_KERNINGPAIR*>(
      DrvQueryFontTreeImpl(pdev.handle(), 0, 1, QFT_KERNPAIRS, &id));
  ASSERT_NE(pairs, nullptr);
  EXPECT_EQ(pairs[0].wcFirst, u'A');
  EXPECT_EQ(pairs[0].fwdKern, -80);
  EXPECT_EQ(pairs[2].wcFirst, 0);  // the zero pair ends the array
  SetLastError(0);
  EXPECT_EQ(DrvQueryFontTreeImpl(pdev.handle(), 0, 1, 9, &id), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DrvQueryFontImpl(nullptr, 0, 1, &id), nullptr);
}

TEST(DeviceFontTest, ExtentsAndAdvances) {
  PfmSpec spec;
  spec.avgWidth = 500;
  FontPdev pdev;
  ASSERT_NE(pdev.add(spec), nullptr);
  NoGlyphs source;
  // The transform scales by 1.6 without turning, so a length in font units becomes 1.6 times as
  // many pixels and the baseline stays along x.
  auto font =
      platform::gdi::EngFont::create(&source, XFORML{1.6f, 0, 0, 1.6f, 0, 0}, 1, FO_TYPE_DEVICE);
  ASSERT_NE(font, nullptr);
  // A null buffer asks for the size needed, and the same number comes back when the buffer is
  // filled.
  EXPECT_EQ(DrvQueryFontDataImpl(pdev.handle(), font.get(), QFD_MAXEXTENTS, 0, nullptr, nullptr, 0),
            124);
  FD_DEVICEMETRICS metrics{};
  EXPECT_EQ(DrvQueryFontDataImpl(pdev.handle(), font.get(), QFD_MAXEXTENTS, 0, nullptr, &metrics,
                                 sizeof metrics),
            124);
  EXPECT_FLOAT_EQ(metrics.pteBase.x, 1.0f);
  // A buffer smaller than the metrics is refused rather than overrun.
  EXPECT_EQ(DrvQueryFontDataImpl(pdev.handle(), font.get(), QFD_MAXEXTENTS, 0, nullptr, &metrics,
                                 sizeof metrics - 1),
            static_cast<LONG>(DDI_ERROR));
  EXPECT_EQ(metrics.cxMax, 960u * 16);  // 600 x 1.6, in 28.4
  // A missing font object is answered with 0, unlike the short buffer, which gives DDI_ERROR.
  EXPECT_EQ(DrvQueryFontDataImpl(pdev.handle(), nullptr, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0),
            0);
  // A glyph the width table does not know advances by the average width.
  HGLYPH unknown = 0xFFFF;
  USHORT width = 0;
  ASSERT_TRUE(
      DrvQueryAdvanceWidthsImpl(pdev.handle(), font.get(), QAW_GETWIDTHS, &unknown, &width, 1));
  EXPECT_EQ(width, 800 * 16);  // 500 x 1.6, whole pixels in 28.4
  GLYPHDATA data{};
  // The glyph data is filled in although the result is 0, because there is no bitmap to return.
  // The advance must agree with the one from the width query.
  EXPECT_EQ(DrvQueryFontDataImpl(pdev.handle(), font.get(), QFD_GLYPHANDBITMAP, unknown, &data,
                                 nullptr, 0),
            0);
  EXPECT_EQ(data.fxD, 800 * 16);
  EXPECT_EQ(data.hg, unknown);
  SetLastError(0);
  EXPECT_FALSE(DrvQueryAdvanceWidthsImpl(pdev.handle(), font.get(), 5, &unknown, &width, 1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A count of 0 is a valid request and succeeds.
  EXPECT_TRUE(
      DrvQueryAdvanceWidthsImpl(pdev.handle(), font.get(), QAW_GETWIDTHS, &unknown, &width, 0));
}

// A glyph-set image: the head, `runs` and their handle arrays.
std::vector<BYTE> GlyphSetImage(const std::vector<std::pair<WCHAR, USHORT>>& runs) {
  // awcrun is declared inside FD_GLYPHSET, so the head is measured up to that member and the runs
  // are added by their real number.
  std::vector<BYTE> image(offsetof(FD_GLYPHSET, awcrun) + runs.size() * sizeof(WCRUN));
  ULONG glyphs = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // The handle pointer stays null because an address means nothing in a stored image; the loader
    // fills it in.
    WCRUN run{runs[i].first, runs[i].second, nullptr};
    std::memcpy(image.data() + offsetof(FD_GLYPHSET, awcrun) + i * sizeof(WCRUN), &run, sizeof run);
    for (USHORT g = 0; g < runs[i].second; ++g) {
      // Handles are numbered on across the runs. With runs of 3 and 2 glyphs, the first holds
      // 0x8140 to 0x8142 and the second starts at 0x8143.
      const HGLYPH h = 0x8140 + glyphs + g;
      const auto* b = reinterpret_cast<const BYTE*>(&h);
      image.insert(image.end(), b, b + sizeof h);
    }
    glyphs += runs[i].second;
  }
  FD_GLYPHSET head{};
  // Taken only now, because the image has grown with each handle added.
  head.cjThis = static_cast<ULONG>(image.size());
  head.flAccel = GS_16BIT_HANDLES;
  head.cGlyphsSupported = glyphs;
  head.cRuns = static_cast<ULONG>(runs.size());
  // Copies just the part before awcrun; a full sizeof would overwrite the first run.
  std::memcpy(image.data(), &head, offsetof(FD_GLYPHSET, awcrun));
  return image;
}

TEST(DeviceFontTest, GlyphSetImagesAreCheckedBeforeUse) {
  const std::vector<BYTE> good = GlyphSetImage({{0x20, 3}, {0x3000, 2}});
  FD_GLYPHSET* set = DeviceFontGlyphSetFromImage(good.data(), good.size());
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->cRuns, 2u);
  // The second handle of the second run is the fifth overall, 0x8140 + 4, which shows that its
  // pointer was placed behind the three handles of the first.
  EXPECT_EQ(set->awcrun[1].phg[1], 0x8140u + 4);
  PsMemFree(set, __FILE__, __LINE__);
  struct Case {
    const char* name;
    std::function<void(std::vector<BYTE>&)> spoil;
  };
  const Case cases[] = {
      {"cut handle array", [](std::vector<BYTE>& i) { i.resize(i.size() - 4); }},
      {"too many runs",
       [](std::vector<BYTE>& i) { reinterpret_cast<FD_GLYPHSET*>(i.data())->cRuns = 1000; }},
      {"glyph count off",
       [](std::vector<BYTE>& i) {
         // The runs hold 3 + 2 = 5 glyphs, so a total of 9 contradicts them.
         reinterpret_cast<FD_GLYPHSET*>(i.data())->cGlyphsSupported = 9;
       }},
      {"run past the 16-bit characters",
       [](std::vector<BYTE>& i) {
         // This run has two glyphs, so the second would be character 0x10000.
         reinterpret_cast<FD_GLYPHSET*>(i.data())->awcrun[1].wcLow = 0xFFFF;
       }},
      {"no runs",
       [](std::vector<BYTE>& i) { reinterpret_cast<FD_GLYPHSET*>(i.data())->cRuns = 0; }},
      {"head only", [](std::vector<BYTE>& i) { i.resize(8); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> image = good;
    c.spoil(image);
    EXPECT_EQ(DeviceFontGlyphSetFromImage(image.data(), image.size()), nullptr);
  }
}

// The glyph handle of character `c` in a glyph set, or 0.
HGLYPH HandleOf(const FD_GLYPHSET* set, char16_t c) {
  for (ULONG r = 0; r < set->cRuns; ++r) {
    const WCRUN& run = set->awcrun[r];
    // The sum is computed as int, so a run that reaches 0xFFFF does not wrap. A run of 2 from
    // 0x3000 covers 0x3000 and 0x3001.
    if (run.wcLow <= c && c < run.wcLow + run.cGlyphs) return run.phg[c - run.wcLow];
  }
  return 0;
}

TEST(DeviceFontTest, ShiftJisFontsTakeTheGlyphSetOfTheResourceFile) {
  const std::string file(KRT_IVREL);
  // The library must be set before the module starts, because the Shift-JIS glyph set is read from
  // its resources.
  LibResetModule();
  LibInitModule(
      nullptr, platform::utf8_to_utf16(file.substr(0, file.rfind('/')) + "/libfenmora.so").c_str());
  ASSERT_TRUE(DeviceFontModuleStart());
  {
    FontPdev pdev;
    PfmSpec western;
    PfmSpec japanese;
    japanese.charSet = 128;
    ASSERT_NE(pdev.add(western), nullptr);
    ASSERT_NE(pdev.add(japanese), nullptr);
    const FD_GLYPHSET* standard = DeviceFontGlyphSet(pdev.pdev(), 1);
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(HandleOf(standard, u'A'), 0x41u);
    const FD_GLYPHSET* shiftJis = DeviceFontGlyphSet(pdev.pdev(), 2);
    ASSERT_NE(shiftJis, nullptr);
    EXPECT_NE(shiftJis, standard);
    EXPECT_EQ(DeviceFontGlyphSet(pdev.pdev(), 2), shiftJis) << "loaded once";
    EXPECT_EQ(HandleOf(shiftJis, u'A'), 0x41u);
    // The expected handles are the characters' Shift-JIS codes, two bytes for kana and kanji and
    // one byte for half-width katakana.
    EXPECT_EQ(HandleOf(shiftJis, u'\u3042'), 0x82A0u);  // hiragana a
    EXPECT_EQ(HandleOf(shiftJis, u'\uFF71'), 0xB1u);    // half-width katakana a
    EXPECT_EQ(HandleOf(shiftJis, u'\u4E9C'), 0x889Fu);  // the first level-1 kanji
    ULONG_PTR id = 0;
    EXPECT_EQ(DrvQueryFontTreeImpl(pdev.handle(), 0, 2, QFT_GLYPHSET, &id), shiftJis);
  }
  // The PDEV's block has closed by now, so no font outlives the module; the library is reset last.
  DeviceFontModuleEnd();
  LibResetModule();
}

}  // namespace
