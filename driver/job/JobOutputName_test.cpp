/*
 * Runs the output naming code against a sample job whose drive C: is a folder "c" under a root
 * directory, and compares what the user and the disk would see. The table tests set the numbered
 * items, put files in place, script the answers of the message boxes, make one call and then check
 * the error state, the chosen name, the boxes shown and the files left. The user agent is shared
 * by the whole process and the output state by a whole thread, so both are reset before a call
 * whose outcome is read from them. The tests after these call the name helpers without a job, at
 * their length limits, and check that threads keep separate output states.
 */
#include "driver/job/JobOutputName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/common/JobServices.h"
#include "driver/job/JobData.h"
#include "driver/job/testing/JobChannelTest.h"
#include "driver/settings/base/Res.h"
#include "platform/files/path_map.h"
#include "platform/ui/message_box.h"
#include "platform/ui/user_agent.h"

namespace {

namespace fs = std::filesystem;
using job_test::JobChannel;

// A job on a sample model, its messages from the resource file and boxes
// answered by script.
class JobOutputNameTest : public ::testing::Test {
 protected:
  // The resource module loaded here serves twice: MakeJob gives it to the job, and Text reads the
  // expected strings from it, so no test needs a copy of the message texts.
  void SetUp() override {
    platform::UserAgent::instance().reset();
    platform::UserAgent::instance().set_echo(false);
    resources_ = ResLoadModule(platform::utf8_to_utf16(KRT_IVREL).c_str());
    ASSERT_NE(resources_, nullptr);
  }
  // The jobs are locals of the test bodies and are gone by now, so no job record still points at
  // the module when it is freed.
  void TearDown() override {
    platform::UserAgent::instance().reset();
    ResFreeModule(resources_);
  }

  // The caller owns the job; the job's record only borrows the fixture's module, which must
  // outlive it.
  std::unique_ptr<JobChannel> MakeJob() {
    auto job =
        std::make_unique<JobChannel>(u"C:\\port.prn", pdev_test::MakeSamplePdev("KRTM35.DDD"));
    job->record()->owner = resources_;
    return job;
  }
  // 300 characters leave room for the longest message string, which is 263 characters.
  std::u16string Text(UINT id) const {
    WCHAR text[300] = {};
    ResLoadString(resources_, id, text, 300);
    return text;
  }
  // The POSIX path of a drive path under the root.
  static std::string Local(const JobChannel& job, const std::string& drivePath) {
    // Cuts the two characters of "C:" without looking at the letter, so only paths on drive C:
    // give the right file: "C:\out\doc.tif" becomes "/out/doc.tif" and then
    // "<root>/c/out/doc.tif".
    std::string p = drivePath.substr(2);
    for (char& c : p)
      if (c == '\\') c = '/';
    return job.root() + "/c" + p;
  }
  // The parent folders come first because an output stream does not create them and would fail
  // silently. The unnamed stream closes at the end of its statement, so the file is complete on
  // return.
  static void Touch(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "old";
  }

  ResModule* resources_ = nullptr;
};

TEST_F(JobOutputNameTest, ChoosesThePrintToFileName) {
  // With ownFlag (item 4621) at 1 the rows expect ownName instead of the document's name. In
  // overwrite, 0 asks, 1 replaces and 2 looks for a number. A saveType of 0 gives .tif, 1 gives
  // .pjl and 2 gives .ras, and pageFile turns the .tif of type 0 into .ras.
  struct Case {
    const char* name;
    const char16_t* folder;
    const char16_t* document;
    int ownFlag;
    const char16_t* ownName;
    int overwrite;
    int saveType;
    int preview;
    int pageFile;
    std::vector<std::string> existing;  // drive paths made before the choice
    std::vector<int> answers;
    std::string chosen;  // "" when the choice fails
    LONG error;
    UINT message;  // shown under caption 5139; 0 none
    // Paths that must still exist after the call, and below them paths that must have been deleted
    // by it. The chosen file itself is not created by the choice, so a replaced file is simply
    // gone.
    std::vector<std::string> kept;
    std::vector<std::string> gone;
  };
  // The document's name loses just its last extension: "report.final.doc" gives
  // "report.final.tif". Numbering starts only when the plain name is taken, so doc-003.tif alone
  // still gives doc.tif. Gaps are not filled: with doc.tif, doc-002.tif and doc-005.tif present
  // the answer is doc-006.tif, and doc-999.tif ends the numbering even though lower numbers are
  // free.
  const Case cases[] = {
      {"dots stay in the base name",
       u"C:\\out",
       u"report.final.doc",
       0,
       u"",
       1,
       0,
       0,
       0,
       {},
       {},
       "C:\\out\\report.final.tif",
       1,
       0,
       {},
       {}},
      {"the drive's root",
       u"C:\\",
       u"doc.txt",
       0,
       u"",
       1,
       0,
       0,
       0,
       {},
       {},
       "C:\\doc.tif",
       1,
       0,
       {},
       {}},
      {"a colon in the document name",
       u"C:\\out",
       u"re:port.doc",
       0,
       u"",
       1,
       0,
       0,
       0,
       {},
       {},
       "",
       -1,
       kJobStringBadName,
       {},
       {}},
      {"a colon in the own name",
       u"C:\\out",
       u"doc.doc",
       1,
       u"a:b",
       1,
       0,
       0,
       0,
       {},
       {},
       "",
       -1,
       kJobStringBadName,
       {},
       {}},
      {"a backslash in the own name",
       u"C:\\out",
       u"doc.doc",
       1,
       u"..\\up",
       1,
       0,
       0,
       0,
       {},
       {},
       "",
       -1,
       kJobStringBadName,
       {},
       {}},
      {"the own name",
       u"C:\\out",
       u"doc.doc",
       1,
       u"mine",
       1,
       0,
       0,
       0,
       {},
       {},
       "C:\\out\\mine.tif",
       1,
       0,
       {},
       {}},
      {"a folder outside the root",
       u"/etc",
       u"doc.doc",
       0,
       u"",
       1,
       0,
       0,
       0,
       {},
       {},
       "",
       -1,
       kJobStringBadName,
       {},
       {}},
      {"a folder climbing out of its drive",
       u"C:\\..\\..\\etc",
       u"doc.doc",
       0,
       u"",
       1,
       0,
       0,
       0,
       {},
       {},
       "",
       -1,
       kJobStringBadName,
       {},
       {}},
      {"the first numbered name",
       u"C:\\out",
       u"doc.doc",
       0,
       u"",
       2,
       0,
       0,
       0,
       {"C:\\out\\doc.tif"},
       {},
       "C:\\out\\doc-001.tif",
       1,
       0,
       {"C:\\out\\doc.tif"},
       {}},
      {"one above the highest number",
       u"C:\\out",
       u"doc.doc",
       0,
       u"",
       2,
       0,
       0,
       0,
       {"C:\\out\\doc.tif", "C:\\out\\doc-002.tif", "C:\\out\\doc-005.tif"},
       {},
       "C:\\out\\doc-006.tif",
       1,
       0,
       {"C:\\out\\doc-005.tif"},
       {}},
      {"999 is taken",
       u"C:\\out",
       u"doc.doc",
       0,
       u"",
       2,
       0,
       0,
       0,
       {"C:\\out\\doc.tif", "C:\\out\\doc-999.tif"},
       {},
       "",
       -1,
       kJobStringNoNumberedName,
       {"C:\\out\\doc.tif"},
       {}},
      {"no number needed",
       u"C:\\out",
       u"doc.doc",
       0,
       u"",
       2,
       0,
       0,
       0,
       {"C:\\out\\doc-003.tif"},
       {},
       "C:\\out\\doc.tif",
       1,
       0,
       {},
       {}},
      {"overwrite without preview deletes",
       u"C:\\out",
       u"doc.doc",
       0,
       u"",
       1,
       0,
       0,
       0,
       {"C:\\out\\doc.tif"},
       {},
       "C:\\out\\doc.tif",
       1,
       0,
       {},
       {"C:\\out\\doc.tif"}},
      {"overwrite with preview keeps",
       u"C:\\out",
       u"doc.doc",
       0,
       u"",
       1,
       0,
       1,
       0,
       {"C:\\out\\doc.tif"},
       {},
       "C:\\out\\doc.tif",
       1,
       0,
       {"C:\\out\\doc.tif"},
       {}},
      {"asked and replaced",
       u"C:\\out",
       u"doc.doc",
       0,
       u"",
       0,
       0,
       0,
       0,
       {"C:\\out\\doc.tif"},
       {IDOK},
       "C:\\out\\doc.tif",
       1,
       kJobStringFileExists,
       {},
       {"C:\\out\\doc.tif"}},
      {"asked and cancelled",
       u"C:\\out",
       u"doc.doc",
       0,
       u"",
       0,
       0,
       0,
       0,
       {"C:\\out\\doc.tif"},
       {IDCANCEL},
       "",
       -1,
       kJobStringFileExists,
       {"C:\\out\\doc.tif"},
       {}},
      {"a PJL file",
       u"C:\\out",
       u"doc.doc",
       0,
       u"",
       1,
       1,
       0,
       0,
       {},
       {},
       "C:\\out\\doc.pjl",
       1,
       0,
       {},
       {}},
      {"another save-file type",
       u"C:\\out",
       u"doc.doc",
       0,
       u"",
       1,
       2,
       0,
       0,
       {},
       {},
       "C:\\out\\doc.ras",
       1,
       0,
       {},
       {}},
      {"page-file mode",
       u"C:\\out",
       u"doc.doc",
       0,
       u"",
       1,
       0,
       0,
       1,
       {},
       {},
       "C:\\out\\doc.ras",
       1,
       0,
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A job of its own for each row keeps the items set by one row out of the next.
    auto job = MakeJob();
    pdev_test::TestPdev& t = job->test();
    ASSERT_EQ(t.setText(4635, c.folder), 0);
    ASSERT_EQ(t.set(4621, c.ownFlag), 0);
    ASSERT_EQ(t.setText(5396, c.ownName), 0);
    ASSERT_EQ(t.set(4623, c.overwrite), 0);
    ASSERT_EQ(t.set(4624, c.saveType), 0);
    ASSERT_EQ(t.set(1307, c.preview), 0);
    ASSERT_EQ(t.set(1326, c.pageFile), 0);
    t.setDocumentName(c.document);
    for (const std::string& file : c.existing) Touch(Local(*job, file));
    // Rows without existing files still need the output folder; for the others this call finds it
    // present and does nothing.
    fs::create_directories(job->root() + "/c/out");
    // Drops the boxes of the row before, so that the count of shown boxes below belongs to this
    // row alone; the script must be set after the reset.
    platform::UserAgent::instance().reset();
    platform::UserAgent::instance().script_answers(c.answers);
    // The error state belongs to the thread and outlives the job, so without this a result left by
    // the row before could pass for this row's.
    OutSetError(0);
    // The return value is 1 in failing rows too; success and failure differ only in the error
    // state and the name read next.
    EXPECT_EQ(JobChooseOutputFile(job->pdev()), 1);
    EXPECT_EQ(OutGetError(), c.error);
    WCHAR chosen[MAX_PATH];
    ASSERT_EQ(OutGetFileName(chosen), 0);
    EXPECT_EQ(platform::utf16_to_utf8(chosen), c.chosen);
    const auto shown = platform::UserAgent::instance().shown();
    // A row with message 0 must finish without any box, which also proves that the user was not
    // asked when the mode gives the answer.
    if (c.message == 0) {
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text, Text(c.message));
      EXPECT_EQ(shown[0].caption, Text(kJobStringPrintToFile));
      // Masks the style because its other bits, such as the buttons, are not fixed here. The
      // comparison is with the whole mask since the icon value 0x30 shares its bits with the stop
      // icon 0x10 and the question icon 0x20; a test for non-zero would accept those as well.
      EXPECT_EQ(shown[0].type & MB_ICONWARNING, MB_ICONWARNING);
    }
    for (const std::string& file : c.kept) EXPECT_TRUE(fs::exists(Local(*job, file))) << file;
    for (const std::string& file : c.gone) EXPECT_FALSE(fs::exists(Local(*job, file))) << file;
  }
}

TEST_F(JobOutputNameTest, OutputToAFolderOpensTheFolderFile) {
  struct Case {
    const char* name;
    const char16_t* folder;
    const char16_t* base;
    bool folderExists;
    bool blockFolder;  // a file stands where the folder's parent should be
    std::vector<int> answers;
    // A result of 0 does not mean that a file is open: after the folder could not be made and the
    // user answered OK, the job goes on with result 0 and no file.
    int result;
    bool box;
    bool fileOpen;
  };
  // The box belongs to the folder that cannot be made. A refused base name or a folder outside the
  // root gives -1 without a box, so the scripts of those rows are empty.
  const Case cases[] = {
      {"an existing folder", u"C:\\kfd", u"job1", true, false, {}, 0, false, true},
      {"a folder ending in a backslash", u"C:\\kfd\\", u"job1", true, false, {}, 0, false, true},
      {"a new folder", u"C:\\kfd", u"job1", false, false, {}, 0, false, true},
      {"no folder, the user goes on",
       u"C:\\blocked\\kfd",
       u"job1",
       false,
       true,
       {IDOK},
       0,
       true,
       false},
      {"no folder, the user cancels",
       u"C:\\blocked\\kfd",
       u"job1",
       false,
       true,
       {IDCANCEL},
       -1,
       true,
       false},
      {"a bad base name", u"C:\\kfd", u"a*b", true, false, {}, -1, false, false},
      {"a folder outside the root", u"/tmp", u"job1", true, false, {}, -1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto job = MakeJob();
    ASSERT_EQ(job->test().setText(337, c.folder), 0);
    ASSERT_EQ(job->test().setText(338, c.base), 0);
    if (c.folderExists) fs::create_directories(job->root() + "/c/kfd");
    // With a plain file named "blocked" in the way, C:\blocked\kfd cannot be created, whatever
    // rights the test runs with.
    if (c.blockFolder) std::ofstream(job->root() + "/c/blocked") << "x";
    platform::UserAgent::instance().reset();
    platform::UserAgent::instance().script_answers(c.answers);
    ASSERT_EQ(job->Open(), 0);
    // Written before the folder file is opened, so this text must not turn up in it; the read at
    // the end of the loop expects "after" alone.
    ASSERT_EQ(JobWriteOutputString(job->pdev(), "before"), 0);
    EXPECT_EQ(JobOpenFolderOutput(job->pdev()), c.result);
    const auto shown = platform::UserAgent::instance().shown();
    ASSERT_EQ(shown.size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(shown[0].text, Text(kJobStringFolderFailed));
      // The caption is the Japanese word for "warning", compared as a literal and not through the
      // resource module.
      EXPECT_EQ(shown[0].caption, u"\u8B66\u544A");
      // Here the whole style is fixed, buttons and foreground flag included, because the OK and
      // Cancel answers decide whether the job goes on.
      EXPECT_EQ(shown[0].type, MB_ICONWARNING | MB_OKCANCEL | MB_SETFOREGROUND);
    }
    const std::string file = job->root() + "/c/kfd/job1.kfd";
    EXPECT_EQ(fs::exists(file), c.fileOpen);
    // The channel's state and the disk must agree: the state for printer and file is set exactly
    // in the rows where the file was made.
    EXPECT_EQ(job->record()->outputState == kJobOutputPrinterAndFile, c.fileOpen);
    if (!c.fileOpen) continue;
    ASSERT_EQ(JobWriteOutputString(job->pdev(), "after"), 0);
    EXPECT_EQ(JobOutputFileClose(job->pdev()), 0);
    EXPECT_EQ(JobChannel::ReadFile(file), "after");
  }
}

// The folder can be used but the file cannot be created, as its name is taken by a directory.
// Unlike a folder that cannot be made, this gives -1 at once and leaves the user unasked. A null
// device is refused with the same value.
TEST_F(JobOutputNameTest, AFolderFileThatCannotBeMadeFailsTheFolderOutput) {
  auto job = MakeJob();
  ASSERT_EQ(job->test().setText(337, u"C:\\kfd"), 0);
  ASSERT_EQ(job->test().setText(338, u"job1"), 0);
  fs::create_directories(job->root() + "/c/kfd/job1.kfd");  // a folder of the file's name
  ASSERT_EQ(job->Open(), 0);
  EXPECT_EQ(JobOpenFolderOutput(job->pdev()), -1);
  EXPECT_TRUE(platform::UserAgent::instance().shown().empty());
  EXPECT_EQ(JobOpenFolderOutput(nullptr), -1);
}

// Output folders stay within the system root: "..", POSIX paths and paths
// of other processes' file-system drive are refused, also in a process
// that maps the whole file system for its user's own files (as the preview
// does); a refused print-to-file folder fails the choice with message 5147
// and writes nothing.
TEST_F(JobOutputNameTest, OutputFoldersStayInTheRootWhereverTheFileSystemIsMapped) {
  auto job = MakeJob();
  const std::u16string root = platform::utf8_to_utf16(job->root());
  fs::create_directories(job->root() + "/c/out");
  // The two numbers are the expected answers of JobCheckFolder with the file-system drive unmapped
  // and mapped; only Z:\etc differs between them. The rows built from root name the same kind of
  // place by its POSIX path, and the last one drops root's leading slash because "Z:\" already
  // stands for it.
  const struct {
    std::u16string folder;
    int unmapped, mapped;
  } cases[] = {
      {u"C:\\out", 1, 1},
      {u"C:\\out\\..\\..", 0, 0},
      {u"C:\\out\\..\\..\\..\\etc", 0, 0},
      {u"..\\..\\..\\..\\..\\..\\..\\..\\etc", 0, 0},
      {u"/etc", 0, 0},
      {u"/tmp", 0, 0},
      {root + u"/../outside", 0, 0},
      {root + u"/c/out", 1, 1},
      {u"\\\\server\\share", 0, 0},
      // Unmapped, Z: is one more drive under the root; mapped, it is the
      // file system's top, outside the root.
      {u"Z:\\etc", 1, 0},
      {u"Z:\\" + root.substr(1) + u"\\c\\out", 1, 1},
  };
  // Unmapped again on every way out of the test.
  struct Unmap {
    ~Unmap() { platform::map_file_system_drive(false); }
  } unmap;
  for (const bool mapped : {false, true}) {
    platform::map_file_system_drive(mapped);
    for (const auto& c : cases) {
      SCOPED_TRACE(platform::utf16_to_utf8(c.folder) + (mapped ? " (mapped)" : ""));
      EXPECT_EQ(JobCheckFolder(c.folder.c_str()), mapped ? c.mapped : c.unmapped);
    }
    for (const char16_t* folder : {u"Z:\\tmp", u"C:\\..\\..\\tmp", u"/tmp"}) {
      SCOPED_TRACE(platform::utf16_to_utf8(folder));
      // Unmapped, Z:\tmp is a folder under the root and would be accepted, so the refusal expected
      // below would not come.
      if (!mapped && folder[0] == u'Z') continue;
      ASSERT_EQ(job->test().setText(4635, folder), 0);
      // Gives the output a name that can be recognised: had one of these folders been accepted as
      // the real /tmp, the file to look for would be /tmp/leak.tif.
      job->test().setDocumentName(u"leak.doc");
      platform::UserAgent::instance().reset();
      OutSetError(0);
      EXPECT_EQ(JobChooseOutputFile(job->pdev()), 1);
      EXPECT_EQ(OutGetError(), -1);
      WCHAR chosen[MAX_PATH];
      ASSERT_EQ(OutGetFileName(chosen), 0);
      // A failed choice leaves an empty name, so a name chosen earlier on this thread cannot be
      // taken for the new one.
      EXPECT_EQ(chosen[0], 0);
      const auto shown = platform::UserAgent::instance().shown();
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text, Text(kJobStringBadName));
      EXPECT_FALSE(fs::exists("/tmp/leak.tif"));
    }
  }
}

TEST(JobOutputNames, BaseNameCheck) {
  // An empty name is accepted by this check. A character without a place in the code page is
  // refused indirectly, because the conversion turns it into a question mark, one of the forbidden
  // characters.
  struct Case {
    const char16_t* text;
    int accepted;
  };
  // In the default ANSI page (932) U+8868 and U+30BD end in the byte of a
  // backslash; as trail bytes they are not tested.
  const Case cases[] = {
      {u"doc", 1},          {u"report.final", 1}, {u"", 1},       {u"a\\b", 0},
      {u"a/b", 0},          {u"a:b", 0},          {u"a*b", 0},    {u"a?b", 0},
      {u"a\"b", 0},         {u"a<b", 0},          {u"a>b", 0},    {u"a|b", 0},
      {u"\u8868\u30BD", 1}, {u"\u8868:", 0},      {u"\u0100", 0},  // no mapping: "?"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::utf16_to_utf8(c.text));
    EXPECT_EQ(JobCheckBaseName(c.text), c.accepted);
  }
  // The limit of 260 bytes includes the terminator: 259 letters and the zero just fit, while 260
  // letters would need 261 bytes.
  EXPECT_EQ(JobCheckBaseName(std::u16string(259, u'a').c_str()), 1);
  EXPECT_EQ(JobCheckBaseName(std::u16string(260, u'a').c_str()), 0);  // no room in 260 bytes
  EXPECT_EQ(JobCheckBaseName(nullptr), 0);
}

TEST(JobOutputNames, ComposeJoinsAtTheFoldersLastBackslash) {
  struct Case {
    std::u16string folder;
    std::u16string base;
    int result;
    std::u16string path;
  };
  // The part after the last backslash is dropped: "C:\out" with "doc" gives "C:\doc", so a caller
  // must end the folder with a backslash to keep its last part. A folder without any backslash is
  // kept whole. At the limit, 3 + 251 + 1 characters of folder and 3 of name make 258 and pass;
  // one more "f" makes 259 and is refused.
  const Case cases[] = {
      {u"C:\\out\\", u"doc", 1, u"C:\\out\\doc"},
      {u"C:\\", u"doc", 1, u"C:\\doc"},
      {u"C:\\out", u"doc", 1, u"C:\\doc"},
      {u"out", u"doc", 1, u"out\\doc"},
      {u"C:\\out\\", u"\\doc", 1, u"C:\\out\\doc"},
      {u"C:\\" + std::u16string(251, u'f') + u"\\", u"doc", 1,
       u"C:\\" + std::u16string(251, u'f') + u"\\doc"},  // 258 together
      {u"C:\\" + std::u16string(252, u'f') + u"\\", u"doc", 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::utf16_to_utf8(c.folder));
    WCHAR out[MAX_PATH] = {};
    EXPECT_EQ(JobComposeOutputPath(c.folder.c_str(), c.base.c_str(), out), c.result);
    // On a refusal the contents of the buffer are left unchecked, so callers should rely on the
    // result alone.
    if (c.result == 1) {
      EXPECT_EQ(std::u16string(out), c.path);
    }
  }
}

TEST(JobOutputNames, NumberedNamesNeverPassTheirBuffer) {
  // A root of its own for the test, so that no doc-NNN.tif of another test raises the number
  // expected below.
  platform::ScopedTestRoot root;
  WCHAR out[MAX_PATH] = {};
  // The folder has 3 + 246 + 1 = 250 characters and "doc" brings the stem to 253. "-001.tif" adds
  // 8, and 261 characters do not fit a buffer of 260 that must hold the terminator too.
  const std::u16string folder = u"C:\\" + std::u16string(246, u'f') + u"\\";
  // A stem of 253 characters leaves no room for the number and the extension.
  EXPECT_EQ(JobFindNumberedName(folder.c_str(), u"doc", u".tif", out), 0);
  EXPECT_EQ(JobFindNumberedName(u"C:\\", u"doc", u".tif", out), 1);
  EXPECT_EQ(std::u16string(out), u"C:\\doc-001.tif");
  // A null extension is refused with 0 and not treated as an empty one.
  EXPECT_EQ(JobFindNumberedName(u"C:\\", u"doc", nullptr, out), 0);
}

TEST(JobOutputNames, EachThreadKeepsItsOwnOutputState) {
  OutSetError(-1);
  OutSetPreviewCancelled(1);
  // Starts from 7, a value neither state is given here, so the zeros checked later must have been
  // read by the other thread.
  LONG otherError = 7, otherCancelled = 7;
  std::thread other([&] {
    otherError = OutGetError();
    otherCancelled = OutGetPreviewCancelled();
    // Must stay invisible to the first thread, which still expects its own -1 after the join.
    OutSetError(1);
  });
  // The captured variables may be read only after the join; before it both threads could touch
  // them at once.
  other.join();
  EXPECT_EQ(otherError, 0);
  EXPECT_EQ(otherCancelled, 0);
  EXPECT_EQ(OutGetError(), -1);
  EXPECT_EQ(OutGetPreviewCancelled(), 1);
  EXPECT_EQ(OutGetFileName(nullptr), -1);
  // This thread's state outlives the test, so it is put back to zero for tests that run later on
  // the same thread.
  OutSetError(0);
  OutSetPreviewCancelled(0);
}

}  // namespace
