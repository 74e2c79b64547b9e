/*
 * Checks the folder cut from a driver library path, the values read from compiled driver data, and
 * the two joined for an installed printer. The path cases need no printer, while the last test
 * installs one and puts the compiled files in its folder. DependentFields and Model build the
 * source text that both driver data tests compile, so a change there affects both.
 */
#include "driver/job/Pd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/job/DAccess.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/testing/CdddTestModels.h"
#include "driver/settings/store/testing/SettingsTestPrinter.h"

namespace {

// Copies the text before freeing it, so the tests compare by value and keep nothing allocated.
// Null becomes a marker text, which keeps it apart from an empty result.
std::u16string Take(WCHAR* text) {
  if (text == nullptr) return u"<null>";
  std::u16string s(text);
  PsMemFree(text, "test", 0);
  return s;
}

TEST(PdDriverDirectory, FolderEndsAtTheLastSeparatorBeforeTheLibrary) {
  struct Case {
    const WCHAR* path;
    const WCHAR* folder;
  };
  const Case cases[] = {
      {u"C:\\Windows\\System32\\spool\\DRIVERS\\x64\\3\\Fenmora.dll",
       u"C:\\Windows\\System32\\spool\\DRIVERS\\x64\\3\\"},
      {u"C:\\drv\\FENMORA.DLL", u"C:\\drv\\"},
      {u"C:\\a.dll\\b\\Fenmora.dll", u"C:\\"},  // the first ".DLL" counts
      {u"/opt/krt/drivers/libfenmora.so", u"/opt/krt/drivers/"},
      {u"C:\\drv\\Fenmora", u"<null>"},  // no library extension
      {u"/opt/krt/libfenmora.so.1", u"<null>"},
      {u"Fenmora.dll", u"<null>"},  // no folder before it
      {u"", u"<null>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::utf16_to_utf8(c.path));
    EXPECT_EQ(Take(PdDriverDirectoryOf(c.path)), c.folder);
  }
  EXPECT_EQ(Take(PdDriverDirectoryOf(nullptr)), u"<null>");
}

// Field lines of the dependent-file names and the fax mode.
std::string DependentFields(int faxMode) {
  std::string s;
  // Kinds 0 to 5 become fields 17 to 22, so kind 3 gives field 20 with the text "dep3.bin".
  for (int kind = 0; kind < 6; ++kind)
    s += "field " + std::to_string(17 + kind) + " text \"dep" + std::to_string(kind) + ".bin\"\n";
  // A negative mode leaves field 23 out, so an absent field can be tested apart from one holding
  // 0.
  if (faxMode >= 0) s += "field 23 u8 " + std::to_string(faxMode) + "\n";
  return s;
}

std::string Model(const std::string& fields) {
  return "identification \"test\"\nversion \"Version:1.2.0\"\ndata-level 6000\n"
         "model-name \"Test Model\"\ncommon-file \"TESTCM.DDD\"\n" +
         fields;
}
const std::string kCommon =
    "identification \"test\"\nversion \"Version:1.2.0\"\ndata-level 6000\n"
    "model-name \"Test Model\"\n";

TEST(DAccessDriverFiles, DependentNamesAndFaxModeFromTheHeader) {
  struct Case {
    int faxMode;  // -1: no field 23
    int expected;
  };
  // An absent field and 0 both read as 1, 1 reads as 2, and the values 2 and 255 read as 0.
  for (Case c : {Case{-1, 1}, Case{0, 1}, Case{1, 2}, Case{2, 0}, Case{255, 0}}) {
    SCOPED_TRACE(c.faxMode);
    cddd_test::Folder folder;
    ASSERT_TRUE(
        folder.Compile(Model(DependentFields(c.faxMode)), "TEST.DDD", kCommon, "TESTCM.DDD"));
    cddd_test::Opened instance(folder.wide("TEST.DDD"));
    ASSERT_NE(instance.get(), nullptr);
    EXPECT_EQ(DAccessGetHeader23Mode(instance.get()->model), c.expected);
    // Runs one past both ends of the range 0 to 5, so that -1 and 6 must return code 1.
    for (int kind = -1; kind <= 6; ++kind) {
      SCOPED_TRACE(kind);
      DddWideText name{};
      const int code = DAccessGetDependentFileName(instance.get()->model, kind, &name);
      if (kind < 0 || kind > 5) {
        EXPECT_EQ(code, 1);
        continue;
      }
      ASSERT_EQ(code, 0);
      EXPECT_EQ(std::u16string(name.text), u"dep" + std::u16string(1, u'0' + kind) + u".bin");
      DddFreeText(&name);
    }
  }
}

TEST(PdDependentFilePath, DriverFolderAndTheNameOfTheKind) {
  settings_test::TestPrinter printer;
  cddd_test::Folder source;
  ASSERT_TRUE(source.Compile(Model(DependentFields(1)), "TEST.DDD", kCommon, "TESTCM.DDD"));
  // Both files are copied, because the model names TESTCM.DDD as its common file.
  for (const char* file : {"TEST.DDD", "TESTCM.DDD"})
    std::filesystem::copy_file(source.path() / file,
                               std::filesystem::path(printer.folder()) / file);
  printer.Install(u"Dependent", "TEST.DDD", PRINTER_ATTRIBUTE_LOCAL);
  HANDLE handle = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Dependent", &handle, nullptr));
  const std::u16string folder = platform::utf8_to_utf16(printer.folder()) + u"/";
  EXPECT_EQ(Take(PdGetDriverDirectory(handle)), folder);
  EXPECT_EQ(Take(PdGetDependentFilePath(handle, 0)), folder + u"dep0.bin");
  EXPECT_EQ(Take(PdGetDependentFilePath(handle, 5)), folder + u"dep5.bin");
  // There is no name for kind 6, so the path is null even though the folder was found.
  EXPECT_EQ(Take(PdGetDependentFilePath(handle, 6)), u"<null>");
  // The sample model names no dependent files.
  EXPECT_EQ(Take(PdGetDependentFilePath(printer.handle(), 0)), u"<null>");
  EXPECT_EQ(Take(PdGetDriverDirectory(nullptr)), u"<null>");
  ClosePrinter(handle);
}

}  // namespace
