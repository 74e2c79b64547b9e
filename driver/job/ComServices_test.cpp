/*
 * Checks the services against PDEVs filled item by item, with a simulated printer, temp root or
 * resource file where a service needs one. Most tests walk a table of inputs and expected answers,
 * and SCOPED_TRACE names the row that failed. The expected papers, families and levels are entries
 * of the driver's constant tables, so a change there has to be matched here. The ANSI code page
 * and the loaded resource module are state of the whole process; tests that depend on them set
 * them first.
 */
#include "driver/common/ComServices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "driver/common/ComSettings.h"
#include "driver/common/testing/PdevTestSupport.h"
#include "driver/job/RmJobData.h"
#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/base/Res.h"
#include "driver/settings/defaults/LibForm.h"
#include "driver/settings/store/testing/SettingsTestPrinter.h"
#include "platform/files/profile.h"
#include "platform/spooler/spooler.h"
#include "platform/system/system_root.h"
#include "platform/text/code_page.h"
#include "platform/text/wide_string.h"

namespace {

using pdev_test::MakeEmptyPdev;

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as empty, which
// fails a comparison with expected content.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// ------------------------------------------------------------- port check

TEST(ComServicesTest, FilePortCheckCombinesHeldPrintingAndUserDetails) {
  settings_test::TestPrinter base;
  const std::string outFile = base.root() + "/out.prn";
  // The three printers differ only in their port: the exact FILE: name, the same in lower case,
  // and a path to a file. Only the first may count as the file port.
  const struct {
    const char16_t* name;
    std::u16string port;
    bool file;
  } printers[] = {{u"Upper", u"FILE:", true},
                  {u"Lower", u"file:", false},
                  {u"Path", platform::utf8_to_utf16(outFile), false}};
  for (const auto& p : printers) {
    platform::PrinterSetup s;
    s.name = p.name;
    s.driver_name = u"ZN KRT Driver";
    s.driver_folder = platform::utf8_to_utf16(base.folder());
    s.driver_path = u"libfenmora.so";
    s.data_file = u"KRTM35.DDD";
    s.config_file = u"libemberlu.so";
    s.port = p.port;
    ASSERT_EQ(platform::install_printer(s), ERROR_SUCCESS);
  }
  for (const auto& p : printers) {
    SCOPED_TRACE(platform::to_multibyte(p.name));
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(p.name, &printer, nullptr));
    const struct {
      ULONGLONG pjl, hold, details;
      int onFilePort;
    } cases[] = {{1, 1, 0, 1}, {1, 2, 1, 2}, {1, 1, 1, 3}, {1, 0, 0, 0}, {0, 1, 1, 0}};
    // The rows are details alone, held alone and both, in mixed order, then neither, and last PJL
    // mode off, which silences the other two. A hold value of 2 is not held printing, since the
    // check wants exactly 1.
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.pjl << c.hold << c.details);
      // A fresh PDEV for each row keeps items of the row before from leaking in.
      auto t = MakeEmptyPdev();
      t->pdev.printer = printer;
      ASSERT_EQ(t->set(4616, c.pjl), kItemOk);
      ASSERT_EQ(t->set(334, c.hold), kItemOk);
      ASSERT_EQ(t->set(4644, c.details), kItemOk);
      EXPECT_EQ(ComCheckFilePort(&t->pdev), p.file ? c.onFilePort : 0);
    }
    ClosePrinter(printer);
  }
  auto t = MakeEmptyPdev();  // no printer to ask
  // PJL mode has to be on here; without it the answer would be 0 before the missing printer
  // mattered.
  ASSERT_EQ(t->set(4616, 1), kItemOk);
  EXPECT_EQ(ComCheckFilePort(&t->pdev), -1);
  EXPECT_EQ(ComCheckFilePort(nullptr), -1);
}

// ---------------------------------------------------- work folder and files

class WorkFolderTest : public testing::Test {
 protected:
  std::string Marlet() const { return root_.path() + "/tmp/MARLET"; }
  // The services find their temp folder below this root. The fixture is built anew for each test,
  // so no test sees another's files.
  platform::ScopedTestRoot root_;
};

TEST_F(WorkFolderTest, TempDirIsMadeOnceAndMustBeAFolder) {
  char dir[MAX_PATH];
  ASSERT_EQ(ComGetTempDir(dir), 1);
  EXPECT_EQ(std::string(dir), root_.path() + "/tmp/MARLET");
  EXPECT_TRUE(std::filesystem::is_directory(Marlet()));
  EXPECT_EQ(ComGetTempDir(dir), 1);  // already there
  // The folder is still empty, so a plain remove is enough to make way for a file of the same
  // name.
  std::filesystem::remove(Marlet());
  std::ofstream(Marlet()) << "not a folder";
  // The name exists, so no folder is created, and the missing directory attribute turns the answer
  // into 0. The path from the earlier call must be gone from dir as well.
  EXPECT_EQ(ComGetTempDir(dir), 0);
  EXPECT_EQ(dir[0], 0);
  EXPECT_EQ(ComGetTempDir(nullptr), 0);
}

TEST_F(WorkFolderTest, TempFilesAreNewFilesInsideTheWorkFolder) {
  char first[MAX_PATH];
  ASSERT_EQ(ComMakeTempFile(u"ZNP", first), 1);
  ASSERT_EQ(std::filesystem::path(first).parent_path(), Marlet());
  EXPECT_EQ(std::filesystem::path(first).filename().string().rfind("ZNP", 0), 0u);
  // Content in the first file shows at the end whether any later call reused or emptied it.
  std::ofstream(first) << "kept";
  std::set<std::string> names{first};
  for (int i = 0; i < 40; ++i) {
    char name[MAX_PATH];
    ASSERT_EQ(ComMakeTempFile(u"ZNP", name), 1);
    // insert reports false for a name already in the set, which would mean that two callers share
    // a file.
    EXPECT_TRUE(names.insert(name).second) << name;  // never a name in use
    EXPECT_TRUE(std::filesystem::exists(name));
  }
  EXPECT_EQ(ReadFile(first), "kept");
  // Prefixes that could reach outside the folder, or are not names at all.
  const char16_t* bad[] = {u"../", u"..", u"a/b", u"a\\b", u"", u"ABCD", u"a.b", u"C:"};
  // Counts every entry below the root, so a refused prefix that still left a file anywhere in it
  // would change the number.
  const auto before = std::distance(std::filesystem::recursive_directory_iterator(root_.path()),
                                    std::filesystem::recursive_directory_iterator());
  for (const char16_t* prefix : bad) {
    SCOPED_TRACE(platform::to_multibyte(prefix));
    // Starts non-empty to show that a refusal clears the caller's buffer.
    char name[MAX_PATH] = "x";
    EXPECT_EQ(ComMakeTempFile(prefix, name), 0);
    EXPECT_EQ(name[0], 0);
  }
  char name[MAX_PATH];
  EXPECT_EQ(ComMakeTempFile(nullptr, name), 0);
  const auto after = std::distance(std::filesystem::recursive_directory_iterator(root_.path()),
                                   std::filesystem::recursive_directory_iterator());
  EXPECT_EQ(before, after);
}

TEST_F(WorkFolderTest, TuningDefaultsAreWrittenOnlyWhenMissing) {
  WCHAR path[MAX_PATH];
  ASSERT_EQ(ComGetTuningIniPath(path), 1);
  const std::u16string p(path);
  // The part below the temp folder is joined with backslashes even though the root uses slashes,
  // so the expected text mixes both.
  EXPECT_EQ(p, platform::utf8_to_utf16(root_.path() + "/tmp") + u"\\MARLET\\Marlet.ini");
  char dir[MAX_PATH];
  // The path call creates nothing, so the folder has to be made before the INI file can be written
  // into it.
  ASSERT_EQ(ComGetTempDir(dir), 1);
  EXPECT_EQ(
      ComIniSetDefault(kComTuningSection, kComTuningBandHeight, kComTuningBandHeightDefault, path),
      1);
  EXPECT_EQ(GetPrivateProfileIntW(kComTuningSection, kComTuningBandHeight, 0, path), 1000u);
  // 0 means that the key was already there. The 77 must not replace the 1000 written before.
  EXPECT_EQ(ComIniSetDefault(kComTuningSection, kComTuningBandHeight, 77, path), 0);
  EXPECT_EQ(GetPrivateProfileIntW(kComTuningSection, kComTuningBandHeight, 0, path), 1000u);
  EXPECT_EQ(ComIniSetDefault(nullptr, kComTuningBandHeight, 1, path), -1);
}

// ---------------------------------------------------------- text services

TEST(ComServicesTest, DbcsSafeLengthNeverEndsInsideACharacter) {
  // In code page 932, 0x82 and 0x88 are lead bytes. Under a single-byte code page these rows would
  // give other lengths.
  platform::set_ansi_code_page(932);
  struct Case {
    const char* text;
    int n;
    int expected;
  };
  // In the row starting with 0x88, the walk pairs 0x88 with 0x82 and reaches index 2. The next
  // pair would end at 4, past n = 3, so the answer is 2. A look at the last bytes alone could take
  // the first 0x82 for a lead byte.
  const Case cases[] = {
      {"abcd\x82\xa0xy", 5, 4},  // the fifth byte leads a character
      {"abcd\x82\xa0xy", 6, 6},
      {"abcde\x82\xa0", 5, 5},
      {"abc", 5, 3},
      {"abc", 3, 3},
      {"\x82\xa0\x82\xa0", 3, 2},
      {"\x88\x82\x82\xa0", 3, 2},  // 0x82 trails the first character
      {"", 0, 0},
      {"abc", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " " << c.n);
    EXPECT_EQ(ComDbcsSafeLength(c.text, c.n), c.expected);
  }
  EXPECT_EQ(ComDbcsSafeLength(nullptr, 4), 0);
  EXPECT_EQ(ComDbcsSafeLength("abc", -1), 0);
}

TEST(ComServicesTest, LengthsConvertAtTheVerticalResolution) {
  EXPECT_EQ(ComTenthMmToPixels(254, 600), 600);
  // 2970 * 600 / 254 is 7015.7, and the fraction is dropped.
  EXPECT_EQ(ComTenthMmToPixels(2970, 600), 7015);
  EXPECT_EQ(ComTenthMmToPixels(-254, 300), -300);
  // The true result is about 2.5 thousand million, beyond a LONG, so it stops at the largest
  // value.
  EXPECT_EQ(ComTenthMmToPixels(1 << 30, 600), INT32_MAX);  // no wrap
  auto t = MakeEmptyPdev();
  ASSERT_EQ(t->set(21, 600), kItemOk);  // dmYResolution
  // Half the vertical resolution, so a service that used this item by mistake would return half
  // the expected pixels.
  ASSERT_EQ(t->set(20, 300), kItemOk);  // dmPrintQuality is not used
  ASSERT_EQ(t->set(351, 254), kItemOk);
  ASSERT_EQ(t->set(352, 127), kItemOk);
  ASSERT_EQ(t->set(353, 508), kItemOk);
  ASSERT_EQ(t->set(354, 10), kItemOk);
  EXPECT_EQ(ComGetTopMarginPixels(&t->pdev), 600);
  EXPECT_EQ(ComGetUnderMarginPixels(&t->pdev), 300);
  EXPECT_EQ(ComGetOffsetXPixels(&t->pdev), 1200);
  // 10 * 600 / 254 is 23.6, cut to 23.
  EXPECT_EQ(ComGetOffsetYPixels(&t->pdev), 23);
}

TEST(ComServicesTest, ClipModeVectorPathsAndLevels) {
  struct Case {
    ULONGLONG f1302, f1285, length;
    LONG clip;
  };
  // One row for each way to an answer: 1302 alone, 1285 alone, a zero in item 373, and none of
  // them. The non-zero 100 keeps item 373 from deciding the other rows.
  const Case clips[] = {{1, 0, 100, 2}, {0, 1, 100, 1}, {0, 0, 0, 1}, {0, 0, 100, 0}};
  for (const Case& c : clips) {
    auto t = MakeEmptyPdev();
    t->set(1302, c.f1302);
    t->set(1285, c.f1285);
    t->set(373, c.length);
    EXPECT_EQ(ComGetClipMode(&t->pdev), c.clip);
  }
  auto t = MakeEmptyPdev();
  t->set(1311, 1);
  // Item 1311 alone is not enough; flag 1345 has to be set too.
  EXPECT_EQ(ComIsVectorPaths(&t->pdev), 0);
  t->set(1345, 1);
  EXPECT_EQ(ComIsVectorPaths(&t->pdev), 1);

  struct Level {
    ULONGLONG model, index;
    LONG value;
  };
  // Index 7 is the last entry of the table and really holds 0 for model 2817. Indexes 8 and 255
  // are past the end, and there the 0 comes from the range check.
  const Level levels[] = {{2817, 0, 22}, {2826, 6, 52}, {2817, 7, 0}, {2820, 0, 33},
                          {2820, 2, 50}, {2820, 6, 78}, {2820, 8, 0}, {2817, 255, 0}};
  for (const Level& l : levels) {
    SCOPED_TRACE(testing::Message() << l.model << " " << l.index);
    ASSERT_EQ(t->set(4625, l.model), kItemOk);
    ASSERT_EQ(t->set(404, l.index), kItemOk);
    EXPECT_EQ(ComGetLevelValue(&t->pdev), l.value);
  }
}

// ------------------------------------------------------- papers and zooms

TEST(ComServicesTest, CustomPapersMapToTheRollOfTheirShortSide) {
  settings_test::TestPrinter printer;
  // Form sizes are in thousandths of a millimetre, so 250000 is 2500 in the tenths that the roll
  // table uses.
  FORM_INFO_1W form{};
  form.pName = const_cast<LPWSTR>(u"Custom Size1");  // slot 0, paper 262
  form.Size = {250000, 400000};
  form.ImageableArea = {0, 0, 250000, 400000};
  ASSERT_TRUE(AddFormW(printer.handle(), 1, reinterpret_cast<const BYTE*>(&form)));
  form.pName = const_cast<LPWSTR>(u"Custom Size2");  // slot 1, paper 263
  // This form is wider than it is tall, so its short side is the height. At 2499 it lies just
  // below the range that starts at 2500.
  form.Size = {500000, 249900};
  form.ImageableArea = {0, 0, 500000, 249900};
  ASSERT_TRUE(AddFormW(printer.handle(), 1, reinterpret_cast<const BYTE*>(&form)));

  auto t = MakeEmptyPdev();
  t->pdev.printer = printer.handle();
  struct Case {
    ULONGLONG series;
    int paper;
    int expected;
  };
  // Paper 9 and the unknown form 264 both take the default short side of 2970. Paper 277 is also
  // the fallback, so it appears both for a matching row and for no match at all.
  const Case cases[] = {
      {7, 262, 342},                 // short side 2500
      {7, 263, 277},                 // 2499: no row
      {7, 9, 342},                   // not custom: 2970
      {0, 9, 277},                   // 2970 in 2500-3020
      {0, 264, 277},                 // no such form: 2970
      {3, 262, 300}, {8, 262, 277},  // no such series
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.series << " " << c.paper);
    ASSERT_EQ(t->set(390, c.series), kItemOk);
    EXPECT_EQ(ComCustomToSeriesPaper(&t->pdev, c.paper), c.expected);
  }
  ASSERT_EQ(t->set(390, 7), kItemOk);
  // 262 is a custom paper here, while t->set(262, ...) in other tests sets the item of that
  // number, the output paper.
  EXPECT_EQ(ComGetPaperFamily(&t->pdev, 262), 16);  // through 342
  // Paper 263 falls back to 277, which is a roll, and output 9 is not, so the kind is 1.
  EXPECT_EQ(ComGetRollPairKind(&t->pdev, 263, 9), 1);
}

TEST(ComServicesTest, PaperFamiliesOfTheTwoTables) {
  auto t = MakeEmptyPdev();
  struct Case {
    int paper, coarse, fine;
  };
  // The two answers differ for 339, 268, 341 and 301 only, which come from the split table. 345
  // and 999 are in neither table and give 0.
  const Case cases[] = {{257, 1, 1},   {9, 1, 1},     {12, 2, 2},    {42, 3, 3},    {258, 4, 4},
                        {339, 4, 5},   {268, 4, 5},   {344, 6, 6},   {294, 7, 7},   {1, 8, 8},
                        {330, 11, 11}, {281, 12, 12}, {323, 13, 13}, {300, 14, 14}, {341, 14, 15},
                        {301, 14, 15}, {342, 16, 16}, {292, 17, 17}, {314, 18, 18}, {345, 0, 0},
                        {999, 0, 0},   {262, 11, 11}};  // custom: 2970 in series 0 is 277
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paper);
    EXPECT_EQ(ComGetPaperFamily(&t->pdev, c.paper), c.coarse);
    EXPECT_EQ(ComGetPaperFamilyFine(&t->pdev, c.paper), c.fine);
  }
  // As an output paper, 345 belongs to family 1, although the row above gives 0 for the same
  // number asked for as a plain paper.
  ASSERT_EQ(t->set(262, 345), kItemOk);
  EXPECT_EQ(ComGetOutputPaperFamily(&t->pdev), 1);
  EXPECT_EQ(ComGetOutputPaperFamilyFine(&t->pdev), 1);
  // A split paper shows that the output versions pass the fine choice on.
  ASSERT_EQ(t->set(262, 286), kItemOk);
  EXPECT_EQ(ComGetOutputPaperFamily(&t->pdev), 14);
  EXPECT_EQ(ComGetOutputPaperFamilyFine(&t->pdev), 15);
}

TEST(ComServicesTest, RollPairKinds) {
  auto t = MakeEmptyPdev();
  struct Case {
    int paper, output, kind;
  };
  // 267 and 305 make kind 3 only beside a roll; next to paper 9, output 267 counts as no roll. The
  // last row pairs two different rolls.
  const Case cases[] = {{274, 274, 3}, {274, 267, 3}, {274, 305, 3}, {274, 9, 1},
                        {9, 274, 2},   {9, 9, 0},     {9, 267, 0},   {292, 342, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.paper << " " << c.output);
    EXPECT_EQ(ComGetRollPairKind(&t->pdev, c.paper, c.output), c.kind);
  }
  ASSERT_EQ(t->set(9, 275), kItemOk);  // no printer: the paper size is kept
  ASSERT_EQ(t->set(262, 9), kItemOk);
  // Paper 275 is a roll and output 9 is not, read from the items this time instead of passed in.
  EXPECT_EQ(ComGetPaperSizeCode(&t->pdev), 1);
}

TEST(ComServicesTest, JobPaperModeAndPaper) {
  auto t = MakeEmptyPdev();
  // The three items hold different papers, so the paper returned tells which item was read: 66
  // from 478, 8 from 479 and 12 from the devmode paper size.
  ASSERT_EQ(t->set(9, 12), kItemOk);
  ASSERT_EQ(t->set(478, 66), kItemOk);
  ASSERT_EQ(t->set(479, 8), kItemOk);
  struct Case {
    DWORD word;
    int mode, paper;
  };
  // Word 1 lacks bit 4 and therefore stays in mode 0. Words 5 and 7 both carry bit 1 and share
  // mode 2, while 6 does not and gives mode 3.
  const Case cases[] = {{0, 0, 66}, {1, 0, 66}, {4, 1, 8}, {5, 2, 12}, {7, 2, 12}, {6, 3, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    t->pdev.job.state.jobPaperWord = c.word;
    EXPECT_EQ(ComGetJobPaperMode(&t->pdev), c.mode);
    EXPECT_EQ(ComGetJobPaperId(&t->pdev), c.paper);
  }
  t->pdev.job.state.jobPaperWord = 4;
  EXPECT_EQ(ComGetJobPaperFamily(&t->pdev), 1);  // paper 8
  ASSERT_EQ(t->set(262, 274), kItemOk);
  // Mode 1 still applies, so the paper is 8, no roll, and the output 274 is one.
  EXPECT_EQ(ComGetJobRollPairKind(&t->pdev), 2);
}

TEST(ComServicesTest, FixedZoomsUnlessTheSettingKeepsItsOwn) {
  auto t = MakeEmptyPdev();
  ASSERT_EQ(t->set(263, 1234), kItemOk);
  ASSERT_EQ(t->set(480, 987), kItemOk);
  ASSERT_EQ(t->set(9, 257), kItemOk);  // no printer: the paper size is the paper id
  ASSERT_EQ(t->set(262, 9), kItemOk);
  // The pair 257 and 9 has a fixed zoom of 250 that replaces both own values, although these
  // differ from each other.
  EXPECT_EQ(ComGetZoomY(&t->pdev), 250);
  EXPECT_EQ(ComGetZoomX(&t->pdev), 250);
  // The papers are unchanged, so only flag 1281 can bring the own values back.
  ASSERT_EQ(t->set(1281, 1), kItemOk);
  EXPECT_EQ(ComGetZoomY(&t->pdev), 1234);
  EXPECT_EQ(ComGetZoomX(&t->pdev), 987);
  ASSERT_EQ(t->set(1281, 0), kItemOk);
  ASSERT_EQ(t->set(262, 10), kItemOk);  // a pair not in the table
  EXPECT_EQ(ComGetZoomY(&t->pdev), 1234);
}

// While a job runs, a form looked up once on a page is not read from the
// printer's form list again until the next page; the answers are those of
// FormToPaperId itself, failures included (the caller's id left as it was).
TEST(ComServicesTest, FormLookUpsAreKeptForThePage) {
  settings_test::TestPrinter printer;
  FORM_INFO_1W form{};
  form.pName = const_cast<LPWSTR>(u"Custom Size1");
  form.Size = {250000, 400000};
  form.ImageableArea = {0, 0, 250000, 400000};
  ASSERT_TRUE(AddFormW(printer.handle(), 1, reinterpret_cast<const BYTE*>(&form)));
  FORM_INFO_1W* forms = nullptr;
  DWORD needed = 0, count = 0;
  // Form numbers count from 1, so the size of the list is also the number of its last form. The
  // list itself is not needed and is freed.
  ASSERT_EQ(FormEnum(printer.handle(), &forms, &needed, &count), kFormDone);
  PSMEM_FREE(forms);
  const DWORD own = count;  // the form just added comes last

  auto t = MakeEmptyPdev();
  t->pdev.printer = printer.handle();
  auto job = std::make_unique<RmJobData>();
  struct Answer {
    int code;
    WORD id;
  };
  // direct asks the printer each time and serves as the reference for kept, which goes through the
  // page list. Both start the id at 77, so a failed look-up that wrote to it would show.
  auto direct = [&](DWORD n) {
    Answer a{0, 77};
    a.code = FormToPaperId(printer.handle(), n, &a.id);
    return a;
  };
  auto kept = [&](DWORD n) {
    Answer a{0, 77};
    a.code = ComFormToPaperId(&t->pdev, n, &a.id);
    return a;
  };
  // Every form comes up twice, so with job data present the second round is answered from the
  // list. The numbers cover a built-in form, the added one, and one past the end of the list.
  const DWORD looked[] = {9, own, own + 5, 9, own, own + 5};
  const Answer builtIn = direct(9), ownForm = direct(own), missing = direct(own + 5);
  EXPECT_EQ(builtIn.code, 1);
  EXPECT_EQ(builtIn.id, 9);
  // The two failures need different codes, since the deletion below is noticed only by the change
  // from one to the other.
  EXPECT_NE(ownForm.code, missing.code);  // listed, though no paper of the model
  EXPECT_NE(missing.code, 1);
  EXPECT_EQ(missing.id, 77);
  // The first round has no job data and keeps nothing; the second keeps answers. Both must agree
  // with the direct ones.
  for (RmJobData* data : {static_cast<RmJobData*>(nullptr), job.get()}) {
    t->pdev.jobData = data;
    for (DWORD n : looked) {
      SCOPED_TRACE(testing::Message() << (data != nullptr) << " " << n);
      const Answer expected = n == 9 ? builtIn : n == own ? ownForm : missing;
      EXPECT_EQ(kept(n).code, expected.code);
      EXPECT_EQ(kept(n).id, expected.id);
    }
  }
  // The form goes: this page keeps its answer, the next page reads anew.
  ASSERT_TRUE(DeleteFormW(printer.handle(), u"Custom Size1"));
  EXPECT_EQ(direct(own).code, missing.code);
  // The printer no longer has the form, so this code can only come from the page list.
  EXPECT_EQ(kept(own).code, ownForm.code);
  ComForgetPageForms(&t->pdev);
  EXPECT_EQ(kept(own).code, direct(own).code);
  EXPECT_EQ(kept(9).id, 9);
  // job is declared after t and destroyed before it, so the PDEV must not keep the pointer.
  t->pdev.jobData = nullptr;
}

// ------------------------------------------------------- hexadecimal lists

TEST(ComServicesTest, HexListsParseIntoTheCallersArrayOnly) {
  struct Case {
    const char16_t* text;
    std::vector<BYTE> bytes;
  };
  // Separators may repeat, lead or trail without adding values. 1FF keeps its low byte, and text
  // that is no number ends the list, so the 2 after x is not read.
  const Case cases[] = {
      {u"20,7E", {0x20, 0x7E}},
      {u" 1 ,\t2,3,", {1, 2, 3}},
      {u"1FF,a", {0xFF, 0x0A}},
      {u"", {}},
      {u",,,", {}},
      {u"1,x,2", {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::to_multibyte(c.text));
    // The counting pass has to agree with the filling pass, because ComLoadHexList sizes its block
    // by it.
    EXPECT_EQ(ComParseHexList(c.text, nullptr, 0), static_cast<int>(c.bytes.size()));
    BYTE out[8] = {};
    const int n = ComParseHexList(c.text, out, sizeof out);
    EXPECT_EQ(std::vector<BYTE>(out, out + n), c.bytes);
  }
  // The 0xEE bytes lie past the capacity of 2 given below and would show a write beyond it.
  BYTE guarded[4] = {0, 0, 0xEE, 0xEE};
  EXPECT_EQ(ComParseHexList(u"1,2,3,4", guarded, 2), 2);
  EXPECT_EQ(guarded[0], 1);
  EXPECT_EQ(guarded[1], 2);
  EXPECT_EQ(guarded[2], 0xEE);
  EXPECT_EQ(ComParseHexList(nullptr, guarded, 2), 0);
}

// The resource file of the build, loaded as the module's.
class ResourceTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::set_ansi_code_page(932);
    // The process id in the name keeps test runs at the same time from sharing or deleting each
    // other's folder.
    folder_ = std::filesystem::temp_directory_path() /
              ("com_services_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    std::filesystem::copy_file(KRT_IVREL, folder_ / "Ivrel.krs",
                               std::filesystem::copy_options::overwrite_existing);
    LibResetModule();
    // The resource file is copied next to this module path. The library file itself is not put
    // there; the path only tells where to look.
    LibInitModule(nullptr, (folder_ / "libfenmora.so").u16string().c_str());
  }
  void TearDown() override {
    // The module is reset before its folder is deleted, so the next test does not start with one
    // that points to a removed place.
    LibResetModule();
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
};

TEST_F(ResourceTest, HexListsLoadFromTheResourceStrings) {
  const UINT ids[] = {kComStringJobTextSingle, 0};
  std::size_t count = 0;
  BYTE* list = ComLoadHexList(ids, &count);
  ASSERT_NE(list, nullptr);
  // The string gives the pair 20 and 7E, and the four zeros are the end that the loader appends.
  EXPECT_EQ(std::vector<BYTE>(list, list + count), (std::vector<BYTE>{0x20, 0x7E, 0, 0, 0, 0}));
  PsMemFree(list, "test", __LINE__);
  const UINT two[] = {kComStringJobTextSingle, kComStringJobTextExcluded, 0};
  list = ComLoadHexList(two, &count);
  ASSERT_NE(list, nullptr);
  // The strings follow each other in the order of the ids, and the zeros come once, after the
  // last, not after each string.
  EXPECT_EQ(std::vector<BYTE>(list, list + count),
            (std::vector<BYTE>{0x20, 0x7E, 0x22, 0, 0, 0, 0}));
  PsMemFree(list, "test", __LINE__);
  EXPECT_EQ(ComLoadHexList(nullptr, &count), nullptr);
}

TEST_F(ResourceTest, JobTextsKeepToTheirCharacterSet) {
  struct Case {
    const char16_t* text;
    int accepted;
  };
  // The double-byte rows are judged by their code page 932 codes. Half-width katakana is a single
  // byte there, above the 7E that ends the single range, and a tab lies below its 20.
  const Case cases[] = {
      {u"Quarterly report 3", 1},
      {u"\u65e5\u672c\u8a9e", 1},  // JIS X 0208 kanji
      {u"\u3042\u30a2", 1},        // hiragana and katakana
      {u"\u2460", 0},              // circled one: a double-byte code outside the ranges
      {u"say \"hi\"", 0},          // an excluded byte
      {u"\uff71", 0},              // half-width katakana: outside the single-byte ranges
      {u"tab\there", 0},
      {u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::to_multibyte(c.text));
    auto t = MakeEmptyPdev();
    // The added 1 copies the terminator, which ends the name inside its field.
    std::char_traits<char16_t>::copy(t->pdev.job.names.spoolName, c.text,
                                     std::char_traits<char16_t>::length(c.text) + 1);
    WCHAR out[kJobSpoolNameChars + 1] = {u'x'};
    EXPECT_EQ(ComCopyCheckedJobText(&t->pdev, out), c.accepted);
    // The text arrives in full even when it is refused; only the return value differs.
    EXPECT_EQ(std::u16string(out), c.text);
  }
  // Lists not given check nothing; an excluded pair is refused.
  EXPECT_EQ(ComTextInCharset(u"\u2460", nullptr, nullptr, nullptr, nullptr), 1);
  const UINT excluded[] = {kComStringJobTextSingle, 0};  // the pair 0x20 0x7E
  // Excluded pairs are compared with double-byte characters only, and this text has none, so it
  // passes.
  EXPECT_EQ(ComTextInCharset(u"abc", nullptr, nullptr, nullptr, excluded), 1);
  EXPECT_EQ(ComTextInCharset(nullptr, nullptr, nullptr, nullptr, nullptr), -1);
}

TEST_F(ResourceTest, FilePortMessagesAreInTheResourceFile) {
  // A length above 0 shows that each of the three messages is present and not empty.
  for (UINT id : {kComStringFilePortHold, kComStringFilePortDetails, kComStringFilePortBoth}) {
    WCHAR text[256];
    EXPECT_GT(ResLoadString(LibGetResourceModule(), id, text, 256), 0) << id;
  }
}

}  // namespace
