/*
 * Checks the font list, the face lookup and the choice of font for a setting against fonts and
 * driver data that the tests set up. The fixture installs sample model data and a small set of
 * screen fonts. The tests of font items run the whole chain: they build a list, copy its faces
 * into a test sheet's entries, write a face name into the working settings and ask for the font
 * that shows it. Entries filled by UiComSetFontEntries are cleared at the end of the test that
 * filled them.
 */
#include "driver/ui/UiComFont.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/ddd/testing/DddTestFiles.h"
#include "driver/settings/defaults/testing/PrinterTestSupport.h"
#include "driver/settings/items/DdmItemIo.h"
#include "driver/settings/items/Item.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/testing/UiTestSheet.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_api.h"

namespace {

// The default pitch 0x22 is GDI's variable pitch (2) with the Swiss family (0x20); the 0x31 used
// below is fixed pitch (1) with the modern family (0x30).
platform::InstalledFont Face(const char16_t* family, bool truetype = true, BYTE charset = 0,
                             BYTE pitch = 0x22) {
  platform::InstalledFont f;
  f.family = family;
  f.full_name = family;
  f.truetype = truetype;
  f.charset = charset;
  f.pitch_and_family = pitch;
  return f;
}

// The configured faces of a screen, and one that is no TrueType face.
class UiComFontTest : public printer_test::PrinterFixture {
 protected:
  // The three TrueType faces differ in pitch and family, so a value read back tells which entry it
  // came from.
  void SetUp() override {
    InstallSample("KRTM35.DDD", "KRTM35CM.DDD");
    platform::set_installed_fonts({Face(u"Arial"), Face(u"Times New Roman", true, 0, 0x12),
                                   Face(u"Fixedsys", false), Face(u"Courier New", true, 0, 0x31)});
  }
  // Empties the installed fonts, which would otherwise stay set for the tests that follow.
  void TearDown() override {
    platform::set_installed_fonts({});
    PrinterFixture::TearDown();
  }
  printer_test::ResourceFile resources_;
};

// Copies the names, so the result stays valid after the list is freed.
std::vector<std::u16string> DeviceNames(const UiComFontList* list) {
  std::vector<std::u16string> out;
  for (LONG i = 0; i < list->deviceCount; ++i) out.emplace_back(list->deviceNames[i]);
  return out;
}

TEST_F(UiComFontTest, ListHoldsTrueTypeFacesAndDeviceFonts) {
  UiComFontList* list = UiComBuildFontList(instance_);
  ASSERT_NE(list, nullptr);
  std::vector<std::u16string> faces;
  for (const UiComFontFace* f = list->faces; f != nullptr; f = f->next) {
    faces.emplace_back(f->face);
    EXPECT_EQ(std::u16string(f->font.lfFaceName), f->face);
    EXPECT_EQ(f->font.lfWidth, 0);
  }
  // The enumeration order is kept, and Fixedsys is left out because it is not TrueType.
  EXPECT_EQ(faces, (std::vector<std::u16string>{u"Arial", u"Times New Roman", u"Courier New"}));
  EXPECT_EQ(list->faceCount, 3);
  EXPECT_EQ(DeviceNames(list),
            (std::vector<std::u16string>{u"KRT Sans", u"KRT Serif", u"KRT Mono", u"KRT Gothic"}));
  // 3 faces and 4 device names.
  EXPECT_EQ(list->count, 7);
  UiFontList entries{};
  ASSERT_EQ(UiComSetFontEntries(&entries, list), 1);
  EXPECT_EQ(entries.count, 3);
  // Entry 2 is Courier New; its 0x31 shows that the attributes were copied along with the name.
  EXPECT_EQ(entries.entries[2].lfPitchAndFamily, 0x31);
  UiComClearFontEntries(&entries);
  EXPECT_EQ(entries.entries, nullptr);
  UiComFreeFontList(list);
  // Without driver data there is no list at all, not even one of the screen faces.
  EXPECT_EQ(UiComBuildFontList(nullptr), nullptr);
}

// A record that repeats the previous record's name is listed once.
TEST(UiComFontList, RepeatedDeviceNamesAreListedOnce) {
  // Fonts 1 and 2 share a name and stand side by side, so the second is dropped. Font 4 has that
  // name too but follows "Line B", so it is listed again.
  DddTestPair pair;
  ASSERT_TRUE(pair.Compile(std::string(kDddTestHeader) +
                           "font 1 \"Line A\" \"Line A Regular\" attributes=00\n"
                           "font 2 \"Line A\" \"Line A Bold\" attributes=00\n"
                           "font 3 \"Line B\" \"Line B\" attributes=00\n"
                           "font 4 \"Line A\" \"Line A\" attributes=00\n"));
  // The instance only points to the pair's data, so `pair` must outlive it.
  DddInstance instance{&pair.model, &pair.common};
  // With no screen fonts the build must still succeed and list the device names alone.
  platform::set_installed_fonts({});
  UiComFontList* list = UiComBuildFontList(&instance);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->faceCount, 0);
  EXPECT_EQ(DeviceNames(list), (std::vector<std::u16string>{u"Line A", u"Line B", u"Line A"}));
  EXPECT_EQ(list->count, 3);
  UiComFreeFontList(list);
}

TEST(UiComFontList, FindEntryStatuses) {
  LOGFONTW fonts[2] = {};
  // copy() writes no terminator; the zeroed array supplies it.
  std::u16string(u"Arial").copy(fonts[0].lfFaceName, 5);
  std::u16string(u"Courier New").copy(fonts[1].lfFaceName, 11);
  const UiFontList entries{2, fonts};
  const UiFontList empty{0, nullptr};
  struct Case {
    const UiFontList* list;
    const char16_t* face;
    int status;
    const LOGFONTW* entry;
  };
  // The lookup is exact: "arial" differs in case and "Courier" is only the start of an entry, so
  // neither is found. A list without entries has a status of its own, apart from that of null
  // arguments.
  const Case cases[] = {{&entries, u"Courier New", kUiFontFound, &fonts[1]},
                        {&entries, u"Arial", kUiFontFound, &fonts[0]},
                        {&entries, u"arial", kUiFontNotFound, nullptr},
                        {&entries, u"Courier", kUiFontNotFound, nullptr},
                        {&empty, u"Arial", kUiFontNoEntries, nullptr},
                        {nullptr, u"Arial", kUiFontBadArguments, nullptr},
                        {&entries, nullptr, kUiFontBadArguments, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face != nullptr ? testing::PrintToString(std::u16string(c.face)) : "none");
    // -1 is none of the statuses, so a call that does not write its status fails the test.
    int status = -1;
    EXPECT_EQ(UiComFindFontEntry(c.list, c.face, &status), c.entry);
    EXPECT_EQ(status, c.status);
  }
}

TEST_F(UiComFontTest, ScreenFaceOfADeviceFont) {
  HINSTANCE module = UiGetResourceModule();
  struct Case {
    const char16_t* device;
    const char16_t* substitute;
    const char16_t* face;
  };
  // The substitute wins even though "MS Gothic" is not among the fixture's fonts: this function
  // does not look at what is on screen. An empty substitute counts as none.
  const Case cases[] = {{u"KRT Gothic", u"MS Gothic", u"MS Gothic"},
                        {u"KRT Sans", nullptr, u"Arial"},        // string 732: face 436
                        {u"KRT Mono", nullptr, u"Courier New"},  // string 733: face 731
                        {u"KRT Serif", u"", u"Arial"},
                        {nullptr, nullptr, u"Arial"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.face)));
    // Starts with other text to show that it is replaced.
    WCHAR face[LF_FACESIZE] = {u'x'};
    ASSERT_EQ(UiComScreenFaceForDeviceFont(module, face, c.device, c.substitute), 1);
    EXPECT_EQ(std::u16string(face), c.face);
  }
  WCHAR face[LF_FACESIZE];
  // Without the module neither string 733 nor the default face loads, so the call has nothing to
  // fall back on.
  EXPECT_EQ(UiComScreenFaceForDeviceFont(nullptr, face, u"KRT Mono", nullptr), 0);
}

// The header/footer face (a text item) and the job-stamp font (a LOGFONTW
// item) over the sample model's device fonts and the configured faces.
TEST_F(UiComFontTest, FontForItemKinds) {
  // Replaces the fixture's faces with the platform's configured set; this must come before the
  // list is built from them.
  platform::install_configured_fonts();
  ui_test::TestSheetPage sheet;
  sheet.SetWorking(s(), d());
  UiDocument& document = sheet.document();
  // The item lookup reads the device fonts through the document's instance, not through the list.
  document.instance = instance_;
  UiComFontList* list = UiComBuildFontList(instance_);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(UiComSetFontEntries(&document.fonts, list), 1);
  // The entries own a copy of the faces, so the list is not needed during the lookups.
  UiComFreeFontList(list);
  struct Case {
    const char16_t* face;
    int kind;
    const char16_t* shown;
  };
  const Case cases[] = {
      {u"Times New Roman", kUiFontScreenFace, u"Times New Roman"},
      {u"KRT Sans", kUiFontDeviceFace, u"Arial"},  // its substitute face
      {u"KRT Mono", kUiFontDeviceFace, u"Courier New"},
      {u"KRT Gothic", kUiFontFallbackFace, u"Arial"},  // "MS Gothic" is not on screen
      {u"Nowhere Sans", kUiFontDefaultFace, u"Arial"},
  };
  // Both ways of storing a face run through the same cases and must lead to the same fonts.
  for (WORD item : {WORD{305}, WORD{358}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << item << " " << testing::PrintToString(std::u16string(c.face)));
      ASSERT_TRUE(DdmWriteText(item, s(), d(), c.face));
      // Start values that no case expects, so an output left unwritten is noticed.
      int kind = -1;
      BYTE charset = 99;
      BYTE pitch = 99;
      const LOGFONTW* font =
          UiComFindFontForItem(sheet.page(), &document, item, &kind, &charset, &pitch);
      ASSERT_NE(font, nullptr);
      EXPECT_EQ(kind, c.kind);
      EXPECT_EQ(std::u16string(font->lfFaceName), c.shown);
      // For the device fonts this is the missing byte 25: it is read as 200, which is reported as
      // 0.
      EXPECT_EQ(charset, 0);
      // A device font has its own pitch (here the default, the sample
      // records carry no attribute bytes); screen faces their entry's.
      EXPECT_EQ(pitch, c.kind == kUiFontDeviceFace ? 1 : font->lfPitchAndFamily);
    }
  }
  // Without the default face on screen an unknown face finds nothing.
  int status = 0;
  LOGFONTW onlyTimes = *UiComFindFontEntry(&document.fonts, u"Times New Roman", &status);
  UiFontList fewer{1, &onlyTimes};
  // Shares everything but the fonts with `document`. Its single entry lies on the stack and must
  // not go to UiComClearFontEntries, which would free it.
  UiDocument other = document;
  other.fonts = fewer;
  ASSERT_TRUE(DdmWriteText(305, s(), d(), u"Nowhere Sans"));
  int kind = -1;
  // The unknown face leads to "Arial", which this list lacks, and the last attempt looks for that
  // same face again.
  EXPECT_EQ(UiComFindFontForItem(sheet.page(), &other, 305, &kind, nullptr, nullptr), nullptr);
  EXPECT_EQ(kind, kUiFontNone);
  // No document, or no page to get the working settings from, gives null as well.
  EXPECT_EQ(UiComFindFontForItem(sheet.page(), nullptr, 305, &kind, nullptr, nullptr), nullptr);
  EXPECT_EQ(UiComFindFontForItem(nullptr, &document, 305, &kind, nullptr, nullptr), nullptr);
  UiComClearFontEntries(&document.fonts);
}

// A device font's attribute block gives the character set (byte 25; 200
// means the default, 0) and the pitch and family (byte 30).
TEST_F(UiComFontTest, DeviceFontAttributes) {
  // Two hex digits make one byte, so 50 zeros fill 25 bytes.
  const std::string zeros25(50, '0');  // bytes 0-24
  DddTestPair pair;
  // After the zeros, 80 and C8 are byte 25, the next eight digits are bytes 26 to 29, and 31 and
  // 06 are byte 30. The block then has 31 bytes, just enough for the pitch byte to be read.
  ASSERT_TRUE(pair.Compile(
      std::string(kDddTestHeader) +
      "font 1 \"Dev Kana\" \"Dev Kana\" subst=\"Courier New\" attributes=" + zeros25 + "80" +
      "00000000" + "31\n" + "font 2 \"Dev Plain\" \"Dev Plain\" subst=\"Arial\" attributes=" +
      zeros25 + "C8" + "00000000" + "06\n"));
  DddInstance data{&pair.model, &pair.common};
  ui_test::TestSheetPage sheet;
  sheet.SetWorking(s(), d());
  UiDocument& document = sheet.document();
  // The lookup must find the two fonts compiled here, not those of the fixture's sample model.
  document.instance = &data;
  UiComFontList* list = UiComBuildFontList(&data);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(UiComSetFontEntries(&document.fonts, list), 1);
  UiComFreeFontList(list);
  struct Case {
    const char16_t* face;
    BYTE charset, pitch;
  };
  // 0x80 is 128 and is kept, while 0xC8 is 200 and becomes 0. For the pitch, 0x31 gives 0x30 + 1 +
  // 1 = 0x32; 0x06 has no family and bit 0 clear, which leaves 0 + 1.
  const Case cases[] = {{u"Dev Kana", 128, 0x32}, {u"Dev Plain", 0, 0x01}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.face)));
    ASSERT_TRUE(DdmWriteText(305, s(), d(), c.face));
    int kind = -1;
    BYTE charset = 99;
    BYTE pitch = 99;
    ASSERT_NE(UiComFindFontForItem(sheet.page(), &document, 305, &kind, &charset, &pitch), nullptr);
    EXPECT_EQ(kind, kUiFontDeviceFace);
    EXPECT_EQ(charset, c.charset);
    // The fixture's Courier New entry has 0x31, so the 0x32 expected for "Dev Kana" can only come
    // from the device font's record.
    EXPECT_EQ(pitch, c.pitch);
  }
  UiComClearFontEntries(&document.fonts);
}

}  // namespace
