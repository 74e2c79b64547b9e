/*
 * Runs the output routing of a print job against real files and checks where the bytes end up,
 * what each call answers and which files remain. An OutputJob builds a complete job from a Mode,
 * and the tests then write to the main or second output, run the preview or end the job. Results
 * are read from the temporary files, the chosen file and, through Port(), the port file, which is
 * complete only after the channel is closed. The output error, the preview-cancelled flag, the
 * loaded module and the recorded messages are shared by the whole process, so each OutputJob
 * resets them and jobs that overlap share them.
 */
#include "driver/render/Output.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "driver/common/ComServices.h"
#include "driver/common/JobServices.h"
#include "driver/common/testing/PdevTestSupport.h"
#include "driver/job/JobData.h"
#include "driver/job/JobOutputName.h"
#include "driver/job/testing/JobChannelTest.h"
#include "driver/render/Band.h"
#include "driver/render/testing/MonJobStartStandIn.h"
#include "driver/settings/base/Lib.h"
#include "driver/settings/base/Res.h"
#include "platform/text/code_page.h"
#include "platform/text/wide_string.h"
#include "platform/ui/message_box.h"
#include "platform/ui/user_agent.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) { return job_test::JobChannel::ReadFile(path); }

void WriteAll(const std::string& path, const std::string& bytes) {
  // The unnamed stream is destroyed at the end of the statement, so the bytes are flushed and the
  // file is closed before the caller goes on.
  std::ofstream(path, std::ios::binary) << bytes;
}

// The same seed gives the same bytes on each run, because the standard fixes the mt19937 sequence;
// a failing size can therefore be reproduced.
std::string Bytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string s(n, '\0');
  // Only the low 8 bits of each 32-bit number are kept, so zero bytes, line ends and values above
  // 127 can occur and text handling on the way would show up.
  for (char& c : s) c = static_cast<char>(random());
  return s;
}

// Compares two files with cmp: true when they are byte for byte the same.
bool SameFiles(const std::string& a, const std::string& b) {
  // The quotes let paths contain spaces; a path must not itself contain a single quote.
  const std::string command = "cmp -s '" + a + "' '" + b + "'";
  const int status = std::system(command.c_str());
  // system() answers -1 when no child could be started, and cmp exits with 1 for a difference and
  // 2 for a file it cannot read. A missing file therefore counts as not the same.
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Where a job's output goes.
struct Mode {
  // Nonzero also makes the OutputJob constructor choose an output file, which leaves the output
  // error at 1 instead of 0.
  int printToFile;
  // Takes precedence over printToFile while the outputs are written; the print-to-file choice
  // matters again once the preview lets the job go on.
  int preview;
  // With print to file, 1 streams the main output into the chosen file as it is written, and 0
  // fills the chosen file from the job file at the end.
  int saveType;
  // In preview mode, 0 means that writes to either output are accepted but stored nowhere; 1
  // collects them in the two temporary files.
  int pjl;
  // Decides where page files go and whether the end of the job appends the second output. It does
  // not gate direct writes: the routing table below has 0 here and still finds "second" in the
  // temporary file.
  int second;
};

// A job on the first sample model whose channel goes to a port file, with
// the driver's folder holding the resource file and, when asked, the
// stand-in preview program; two temporary files and a job file in the work
// folder, a print-to-file name chosen in C:\out.
class OutputJob {
 public:
  // The order matters: settings come first, then the chosen file name that depends on them, then
  // the temporary files and the open channel, and OutModeInit last, when the job record is filled.
  explicit OutputJob(const Mode& mode, bool withPreview = true)
      : channel_(u"C:\\port.prn", pdev_test::MakeSamplePdev("KRTM35.DDD")) {
    // Pins the code page for the whole process, so the ANSI names in the job record do not depend
    // on what an earlier test or the machine had set.
    platform::set_ansi_code_page(932);
    // Messages of an earlier job must not remain, because the tests count the entries in shown().
    platform::UserAgent::instance().reset();
    platform::UserAgent::instance().set_echo(false);
    const std::string folder = channel_.base().folder();
    fs::copy_file(KRT_IVREL, folder + "/Ivrel.krs", fs::copy_options::overwrite_existing);
    if (withPreview)
      fs::copy_file(KRT_PREVIEW_STAND_IN, folder + "/pivlen", fs::copy_options::overwrite_existing);
    // The module state is process-wide, so it is dropped before being set up again with a path in
    // this job's own folder.
    LibResetModule();
    LibInitModule(nullptr, platform::utf8_to_utf16(folder + "/libfenmora.so").c_str());
    pdev_test::TestPdev& t = channel_.test();
    // Settings are addressed by number and 0 means the value was accepted. A rejected setting
    // would leave the job in another mode than the test names, hence the check on each one.
    EXPECT_EQ(t.set(1303, mode.printToFile), 0);
    EXPECT_EQ(t.set(1307, mode.preview), 0);
    EXPECT_EQ(t.set(4624, mode.saveType), 0);
    EXPECT_EQ(t.set(4616, mode.pjl), 0);
    EXPECT_EQ(t.set(477, mode.second), 0);
    EXPECT_EQ(t.setText(4635, u"C:\\out"), 0);
    EXPECT_EQ(t.set(4621, 1), 0);
    EXPECT_EQ(t.setText(5396, u"doc"), 0);
    EXPECT_EQ(t.set(4623, 1), 0);
    // The real directory behind C:\out, following the same mapping as Local(); without it the
    // chosen file could not be created.
    fs::create_directories(channel_.root() + "/c/out");
    OutSetError(0);
    OutSetPreviewCancelled(0);
    if (mode.printToFile != 0) {
      EXPECT_EQ(JobChooseOutputFile(pdev()), 1);
      // A chosen output file puts the output error at 1. This is the normal state of a
      // print-to-file job, not a failure; failures are -1.
      EXPECT_EQ(OutGetError(), 1);
    }
    RmJobData* record = channel_.record();
    // Entry 0 receives the main output and entry 1 the second output when they are collected in
    // files; pageFile names the job file. Tests that remove or replace these files rely on them
    // existing from here on.
    EXPECT_EQ(ComMakeTempFile(u"PV1", record->tempNames[0]), 1);
    EXPECT_EQ(ComMakeTempFile(u"PV2", record->tempNames[1]), 1);
    EXPECT_EQ(ComMakeTempFile(u"JOB", record->page.pageFile), 1);
    EXPECT_EQ(channel_.Open(), 0);
    EXPECT_EQ(OutModeInit(pdev()), 1);
  }
  // Runs before channel_ is destroyed, so the process-wide module state stops referring to the
  // job's folder while that folder's owner is still alive.
  ~OutputJob() {
    LibResetModule();
    platform::UserAgent::instance().reset();
    OutSetError(0);
  }

  RmPdev* pdev() { return channel_.pdev(); }
  RmJobData* record() { return channel_.record(); }
  PageOutputParams* block() { return &channel_.record()->page; }
  pdev_test::TestPdev& test() { return channel_.test(); }
  // The real file behind an ANSI name of the job.
  std::string Local(const char* name) const {
    std::string path = name;
    // "C:\out\doc" becomes the test root plus "/c/out/doc": the three characters of the drive
    // prefix are cut and the backslashes turned. A name without that prefix is already a real path
    // and is returned as it stands.
    if (path.rfind("C:\\", 0) == 0) {
      path = channel_.root() + "/c/" + path.substr(3);
      for (char& c : path)
        if (c == '\\') c = '/';
    }
    return path;
  }
  std::string First() { return Local(channel_.record()->tempNames[0]); }
  std::string Second() { return Local(channel_.record()->tempNames[1]); }
  std::string JobFile() { return Local(channel_.record()->page.pageFile); }
  std::string Chosen() { return Local(channel_.record()->outputMode.chosenFile); }
  // Closes the channel and ends the spooler document; what the printer got.
  std::string Port() {
    // Closing comes before reading, since bytes may still wait in the channel. Call this after the
    // last write: a write on a closed channel fails with -1.
    JobOutputClose(pdev(), TRUE);
    channel_.EndDoc();
    return channel_.Port();
  }
  std::string folder() const { return channel_.base().folder(); }
  std::string PortFile() const { return channel_.root() + "/c/port.prn"; }

 private:
  job_test::JobChannel channel_;
};

// Which destination receives the main and the second output in each
// situation, and what the writes answer.
TEST(OutputRouting, EachSituationSendsBothOutputsToItsDestination) {
  struct Case {
    const char* name;
    Mode mode;
    // Put into the output error after the job is built and expected unchanged after the four
    // writes.
    LONG error;
    // 0 means the bytes went to the printer channel; 1 means they were taken elsewhere or dropped,
    // so 1 alone does not prove that anything was stored.
    int mainResult;
    int secondResult;
    // What each destination holds afterwards.
    const char* port;
    const char* first;
    const char* second;
    const char* chosen;  // null: no chosen file
  };
  const Case cases[] = {
      {"output error latched", {0, 0, 0, 1, 0}, -1, 1, 1, "", "", "", nullptr},
      {"preview without PJL framing", {0, 1, 0, 0, 0}, 0, 1, 1, "", "", "", nullptr},
      {"preview with PJL framing", {0, 1, 0, 1, 0}, 0, 1, 1, "", "main", "second", nullptr},
      {"preview wins over print to file", {1, 1, 1, 1, 0}, 1, 1, 1, "", "main", "second", ""},
      {"print to file, job file result", {1, 0, 0, 1, 0}, 1, 1, 1, "", "", "", ""},
      {"print to file, stream result", {1, 0, 1, 1, 0}, 1, 1, 1, "", "", "second", "main"},
      {"printing", {0, 0, 0, 1, 0}, 0, 0, 1, "main", "", "second", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutputJob job(c.mode);
    OutSetError(c.error);
    // Each output is written through both its string and its counted form. The pieces "ma" and
    // "in" must join to "main", which shows that writes append in order.
    EXPECT_EQ(OutWriteString(job.pdev(), "ma"), c.mainResult);
    EXPECT_EQ(OutWriteData(job.pdev(), 2, "in"), c.mainResult);
    EXPECT_EQ(OutWriteStringSecond(job.pdev(), "sec"), c.secondResult);
    EXPECT_EQ(OutWriteDataSecond(job.pdev(), 3, "ond"), c.secondResult);
    EXPECT_EQ(OutGetError(), c.error);
    EXPECT_EQ(ReadAll(job.First()), c.first);
    EXPECT_EQ(ReadAll(job.Second()), c.second);
    if (c.chosen != nullptr) {
      EXPECT_EQ(ReadAll(job.Chosen()), c.chosen);
    }
    // Read last, because Port() closes the channel.
    EXPECT_EQ(job.Port(), c.port);
    EXPECT_TRUE(platform::UserAgent::instance().shown().empty());
  }
}

TEST(OutputRouting, FailuresLatchTheOutputError) {
  {
    SCOPED_TRACE("a channel that fails");
    OutputJob job({0, 0, 0, 1, 0});
    // Closing the channel early is the way to make the next main write fail.
    JobOutputClose(job.pdev(), TRUE);
    // A failed channel write answers -1, while a failed file write answers 0; both latch -1 in the
    // output error. From then on writes to either output answer 1 and store nothing.
    EXPECT_EQ(OutWriteString(job.pdev(), "x"), -1);
    EXPECT_EQ(OutGetError(), -1);
    EXPECT_EQ(OutWriteStringSecond(job.pdev(), "x"), 1);  // nothing reaches the second output
    EXPECT_EQ(ReadAll(job.Second()), "");
  }
  {
    SCOPED_TRACE("a temporary file that cannot be written");
    OutputJob job({0, 0, 0, 1, 0});
    fs::remove(job.Second());
    // A directory under the file's name makes opening it for writing fail, whatever rights the
    // test runs with.
    fs::create_directory(job.Second());
    EXPECT_EQ(OutWriteStringSecond(job.pdev(), "x"), 0);
    EXPECT_EQ(OutGetError(), -1);
    EXPECT_EQ(OutWriteString(job.pdev(), "x"), 1);
    EXPECT_EQ(job.Port(), "");
  }
  {
    SCOPED_TRACE("no job record");
    auto t = pdev_test::MakeEmptyPdev();
    // Without a job record, or without a device at all, the answer is 0, the same value as a
    // successful write to the printer.
    EXPECT_EQ(OutWriteString(&t->pdev, "x"), 0);
    EXPECT_EQ(OutWriteDataSecond(&t->pdev, 1, "x"), 0);
    EXPECT_EQ(OutModeInit(&t->pdev), 0);
    EXPECT_EQ(OutWriteString(nullptr, "x"), 0);
  }
}

// A failed append to the chosen file shows message 5148 under caption 5139
// once, and nothing is written after it.
TEST(OutputRouting, AFailedAppendToTheChosenFileIsReportedOnce) {
  OutputJob job({1, 0, 1, 1, 0});
  // The chosen name is taken by a directory, so the first append fails.
  fs::create_directory(job.Chosen());
  EXPECT_EQ(OutWriteString(job.pdev(), "one"), 0);
  EXPECT_EQ(OutGetError(), -1);
  // The latched error now swallows the writes with answer 1, which is why no second message
  // appears.
  EXPECT_EQ(OutWriteString(job.pdev(), "two"), 1);
  EXPECT_EQ(OutWriteStringSecond(job.pdev(), "three"), 1);
  const auto shown = platform::UserAgent::instance().shown();
  ASSERT_EQ(shown.size(), 1u);
  ResModule* resources = LibGetResourceModule();
  ASSERT_NE(resources, nullptr);
  WCHAR text[300] = {};
  WCHAR caption[300] = {};
  // The expected texts are loaded from the resource file instead of being spelled out here, so the
  // test checks which strings are used and not their wording.
  ASSERT_GT(ResLoadString(resources, kOutStringWriteFailed, text, 300), 0);
  ASSERT_GT(ResLoadString(resources, kOutStringCaption, caption, 300), 0);
  EXPECT_EQ(shown[0].text, std::u16string(text));
  EXPECT_EQ(shown[0].caption, std::u16string(caption));
  EXPECT_EQ(shown[0].type & MB_ICONWARNING, static_cast<UINT>(MB_ICONWARNING));
  EXPECT_EQ(ReadAll(job.Second()), "");
}

// Print to file with save type 1 appends the stream to the chosen file as
// it comes: a job that is aborted, or that ends with its output error
// latched, leaves no such file behind; save type 0 and preview never wrote
// it. A job that ends well keeps it.
TEST(OutputRouting, AJobThatDoesNotEndWellLeavesNoChosenFile) {
  struct Case {
    const char* what;
    Mode mode;
    bool aborted;
    bool failed;
    bool kept;
  };
  const Case cases[] = {
      {"aborted, save type 1", {1, 0, 1, 0, 0}, true, false, false},
      {"failed, save type 1", {1, 0, 1, 0, 0}, false, true, false},
      {"ended well, save type 1", {1, 0, 1, 0, 0}, false, false, true},
      {"aborted, save type 0", {1, 0, 0, 0, 0}, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OutputJob job(c.mode);
    EXPECT_EQ(OutWriteString(job.pdev(), "half a page"), 1);
    // Taken before the job ends, so the later check looks at the same path whatever happens to the
    // record.
    const std::string chosen = job.Chosen();
    // With save type 1 the file exists after the first write, so its absence later proves a
    // deletion; with save type 0 it has not been created.
    EXPECT_EQ(fs::exists(chosen), c.mode.saveType != 0);
    if (c.aborted) {
      BandOutputAbort(job.pdev());
    } else {
      // Latches the failure after a good write, so there is a partial file to remove.
      if (c.failed) OutSetError(-1);
      OutputEndJob(job.pdev(), job.block());
    }
    EXPECT_EQ(fs::exists(chosen), c.kept);
    if (c.kept) {
      EXPECT_EQ(ReadAll(chosen), "half a page");
    }
  }
}

TEST(OutputRouting, TwoJobsKeepTheirOwnDestinations) {
  // Both jobs are alive at once. The destination has to come from each job's own record; the
  // output error is shared, which works here because both modes run with 0.
  OutputJob printing({0, 0, 0, 1, 0});
  OutputJob previewing({0, 1, 0, 1, 0});
  // The second job's mode was set last; the first job still prints.
  EXPECT_EQ(OutWriteString(printing.pdev(), "to the printer"), 0);
  EXPECT_EQ(OutWriteString(previewing.pdev(), "to the preview"), 1);
  EXPECT_EQ(printing.Port(), "to the printer");
  EXPECT_EQ(ReadAll(previewing.First()), "to the preview");
  EXPECT_EQ(previewing.Port(), "");
}

// Page files are sent in pieces of 65532 bytes, byte for byte, to the main
// output, or to the second output when it is on.
class OutputPageFileSizes : public testing::TestWithParam<int> {};

TEST_P(OutputPageFileSizes, PageFilesAreSentByteForByte) {
  const int second = GetParam();
  // 65532 bytes fill one piece exactly, 65533 need a second piece of one byte, and 200000 make
  // three full pieces (196596) and a rest of 3404. Size 0 must still answer 1.
  const std::size_t sizes[] = {0, 1, 65532, 65533, 200000};
  for (std::size_t size : sizes) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    OutputJob job({0, 0, 0, 1, second});
    const std::string page = job.folder() + "/page.bin";
    WriteAll(page, Bytes(size, static_cast<unsigned>(size)));
    // A real path replaces the job file's name; Local() leaves such a path alone.
    std::snprintf(job.block()->pageFile, sizeof job.block()->pageFile, "%s", page.c_str());
    // Without this flag OutSendPageFile answers 0 and sends nothing.
    job.block()->pageReady = 1;
    EXPECT_EQ(OutSendPageFile(job.pdev(), job.block()), 1);
    EXPECT_EQ(OutGetError(), 0);
    job.Port();
    // The comparison needs the page file after it was sent, so it also shows that sending does not
    // delete it.
    EXPECT_TRUE(SameFiles(page, second ? job.Second() : job.PortFile()));
  }
}

INSTANTIATE_TEST_SUITE_P(MainAndSecond, OutputPageFileSizes, testing::Values(0, 1));

// A work file streamed to the job arrives byte for byte, across the edges of
// the channel's buffer and of the blocks it is read in.
TEST(OutputStream, FilesReachTheJobByteForByte) {
  const std::size_t sizes[] = {0, 1, 2047, 2048, 2049, 65536, 65537, 200000};
  for (std::size_t size : sizes) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    OutputJob job({0, 0, 0, 1, 0});
    const std::string file = job.folder() + "/work.bin";
    WriteAll(file, Bytes(size, static_cast<unsigned>(size) + 7));
    EXPECT_EQ(OutStreamFileToJob(job.pdev(), file.c_str()), 1);
    EXPECT_EQ(OutGetError(), 0);
    job.Port();
    EXPECT_TRUE(SameFiles(file, job.PortFile()));
  }
  OutputJob job({0, 0, 0, 1, 0});
  // A file that cannot be opened answers 0 and leaves the output error set, unlike the empty file
  // above, which counts as sent.
  EXPECT_EQ(OutStreamFileToJob(job.pdev(), (job.folder() + "/missing").c_str()), 0);
  EXPECT_NE(OutGetError(), 0);
}

TEST(OutputPageFile, NoPageOrAnUnreadableOneIsNotSent) {
  OutputJob job({0, 0, 0, 1, 0});
  job.block()->pageReady = 0;
  // The three answers differ: 0 for nothing to send, 1 for sent, and -1 for a page that is marked
  // ready but cannot be read.
  EXPECT_EQ(OutSendPageFile(job.pdev(), job.block()), 0);
  job.block()->pageReady = 1;
  fs::remove(job.JobFile());
  EXPECT_EQ(OutSendPageFile(job.pdev(), job.block()), -1);
  EXPECT_EQ(OutSendPageFile(nullptr, job.block()), 0);
  EXPECT_EQ(job.Port(), "");
}

// The stand-in preview program: its exit code and a log of its arguments.
class PreviewStandIn {
 public:
  // The child process inherits the environment, so this object must exist before the preview is
  // started and live until it has ended. Declared after the job, it is also destroyed before it.
  explicit PreviewStandIn(const char* exitCode, const std::string& folder)
      : log_(folder + "/preview.log") {
    ::setenv("KRT_PREVIEW_EXIT", exitCode, 1);
    ::setenv("KRT_PREVIEW_LOG", log_.c_str(), 1);
  }
  ~PreviewStandIn() {
    ::unsetenv("KRT_PREVIEW_EXIT");
    ::unsetenv("KRT_PREVIEW_LOG");
  }
  // The arguments of each run, one a line, runs ended by "--".
  std::string Log() const { return ReadAll(log_); }

 private:
  std::string log_;
};

// After the preview: exit code 0 sends nothing and cancels; exit code 1 and a
// program that does not start send the job, in each of the four send cases.
// Every temporary file and the job file are gone afterwards.
struct PreviewRunCase {
  const char* name;
  const char* exitCode;
  // False leaves the program out of the driver's folder, so starting it fails.
  bool installed;
  bool sent;
};

class OutputPreviewRuns : public testing::TestWithParam<PreviewRunCase> {};

TEST_P(OutputPreviewRuns, TheExitCodeDecidesWhetherTheJobIsSent) {
  const PreviewRunCase& r = GetParam();
  struct SendCase {
    const char* name;
    Mode mode;
    const char* port;    // what the printer gets when the job is sent
    const char* chosen;  // what the chosen file holds then; null: not a print-to-file case
  };
  // The three contents tell the sources apart: the job file is used for save type 0 and for
  // printing without PJL framing, the two temporary files, main first, for the other two cases.
  const SendCase sends[] = {
      {"print to file, job file result", {1, 1, 0, 1, 0}, "", "JOBFILE"},
      {"print to file, stream result", {1, 1, 1, 1, 1}, "", "FIRSTSECOND"},
      {"printing with PJL framing", {0, 1, 0, 1, 1}, "FIRSTSECOND", nullptr},
      {"printing without PJL framing", {0, 1, 0, 0, 0}, "JOBFILE", nullptr},
  };
  for (const SendCase& s : sends) {
    SCOPED_TRACE(s.name);
    OutputJob job(s.mode, r.installed);
    PreviewStandIn preview(r.exitCode, job.folder());
    // The files are filled directly instead of through the output calls, so each case has the same
    // sources whatever its mode would have routed there.
    WriteAll(job.First(), "FIRST");
    WriteAll(job.Second(), "SECOND");
    WriteAll(job.JobFile(), "JOBFILE");
    const std::string jobFile = job.block()->pageFile;
    // Answers 1 for a cancelled job as well; only the preview-cancelled flag tells the two
    // outcomes apart.
    EXPECT_EQ(PreviewRun(job.pdev(), jobFile.c_str()), 1);
    EXPECT_EQ(OutGetPreviewCancelled(), r.sent ? 0 : 1);
    EXPECT_FALSE(fs::exists(job.JobFile()));
    // A temporary file is expected to be gone only in the modes that use it: the main one with PJL
    // framing, the second one when the second output is on.
    if (s.mode.pjl != 0) {
      EXPECT_FALSE(fs::exists(job.First()));
    }
    if (s.mode.second != 0) {
      EXPECT_FALSE(fs::exists(job.Second()));
    }
    if (s.chosen != nullptr) {
      EXPECT_EQ(fs::exists(job.Chosen()), r.sent);
      if (r.sent) {
        EXPECT_EQ(ReadAll(job.Chosen()), s.chosen);
      }
    }
    EXPECT_EQ(job.Port(), r.sent ? s.port : "");
    // Shows that the program really ran in the exit code cases, since "exit 1" and "program
    // absent" otherwise end alike.
    EXPECT_EQ(preview.Log().empty(), !r.installed);
    EXPECT_TRUE(platform::UserAgent::instance().shown().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(ExitCodes, OutputPreviewRuns,
                         testing::Values(PreviewRunCase{"exit 0", "0", true, false},
                                         PreviewRunCase{"exit 1", "1", true, true},
                                         PreviewRunCase{"program absent", "1", false, true}),
                         [](const testing::TestParamInfo<PreviewRunCase>& info) {
                           // Test names may hold only letters and digits here, so the case's own
                           // name with its space cannot serve. The results are Exit0, Exit1 and
                           // Absent1.
                           return std::string(info.param.installed ? "Exit" : "Absent") +
                                  info.param.exitCode;
                         });

TEST(OutputPreview, TheSizeLimitFlagDropsTheWholeViewSwitch) {
  for (int limit = 0; limit < 2; ++limit) {
    SCOPED_TRACE(limit ? "limited" : "unlimited");
    OutputJob job({0, 1, 0, 0, 0});
    ASSERT_EQ(job.test().set(1342, limit), 0);
    PreviewStandIn preview("0", job.folder());
    const std::string jobFile = job.block()->pageFile;
    EXPECT_EQ(PreviewRun(job.pdev(), jobFile.c_str()), 1);
    const std::string program = job.folder() + "/" + kOutPreviewProgram;
    // The log starts with the program's own path, then the job file. With limit 1 it is these two
    // lines and "--"; with limit 0 "/M" stands before the "--".
    std::string expected = program + "\n" + jobFile + "\n";
    if (limit == 0) expected += "/M\n";
    EXPECT_EQ(preview.Log(), expected + "--\n");
  }
}

// The end of the job in each output mode.
TEST(OutputEndJob, EachModeEndsTheJobItsWay) {
  {
    SCOPED_TRACE("output error: the job file is deleted, nothing sent");
    OutputJob job({1, 0, 0, 0, 0});
    WriteAll(job.JobFile(), "JOBFILE");
    OutSetError(-1);
    EXPECT_EQ(OutputEndJob(job.pdev(), job.block()), 0);
    // The end of the job takes the error from -1 back to 1, the value a print-to-file job starts
    // with.
    EXPECT_EQ(OutGetError(), 1);
    EXPECT_FALSE(fs::exists(job.JobFile()));
    EXPECT_FALSE(fs::exists(job.Chosen()));
  }
  {
    SCOPED_TRACE("print to file, job file result: copied over the chosen file");
    OutputJob job({1, 0, 0, 0, 0});
    WriteAll(job.JobFile(), "JOBFILE");
    EXPECT_EQ(OutputEndJob(job.pdev(), job.block()), 1);
    EXPECT_EQ(ReadAll(job.Chosen()), "JOBFILE");
    EXPECT_FALSE(fs::exists(job.JobFile()));
    EXPECT_EQ(OutGetError(), 1);
  }
  {
    SCOPED_TRACE("print to file, copy fails: one message, error latched");
    OutputJob job({1, 0, 0, 0, 0});
    WriteAll(job.JobFile(), "JOBFILE");
    // Blocks the chosen name with a directory, so copying the job file over it fails.
    fs::create_directory(job.Chosen());
    EXPECT_EQ(OutputEndJob(job.pdev(), job.block()), 0);
    EXPECT_EQ(platform::UserAgent::instance().shown().size(), 1u);
    EXPECT_EQ(OutGetError(), -1);
  }
  {
    SCOPED_TRACE("print to file, the second output lost: the streamed part is deleted");
    OutputJob job({1, 0, 1, 1, 1});
    EXPECT_EQ(OutWriteString(job.pdev(), "main"), 1);
    // Confirms that the main output is already in the chosen file; otherwise its absence below
    // would prove nothing.
    ASSERT_TRUE(fs::exists(job.Chosen()));
    // Appending the second output now has no source. The chosen file would hold only "main", so it
    // is deleted as incomplete.
    fs::remove(job.Second());
    EXPECT_EQ(OutputEndJob(job.pdev(), job.block()), 0);
    EXPECT_EQ(platform::UserAgent::instance().shown().size(), 1u);
    EXPECT_FALSE(fs::exists(job.Chosen()));
    EXPECT_EQ(OutGetError(), -1);
  }
  {
    SCOPED_TRACE("print to file, stream result: second output appended");
    OutputJob job({1, 0, 1, 1, 1});
    EXPECT_EQ(OutWriteString(job.pdev(), "main"), 1);
    EXPECT_EQ(OutWriteStringSecond(job.pdev(), "second"), 1);
    EXPECT_EQ(OutputEndJob(job.pdev(), job.block()), 1);
    EXPECT_EQ(ReadAll(job.Chosen()), "mainsecond");
    EXPECT_FALSE(fs::exists(job.Second()));
    EXPECT_TRUE(platform::UserAgent::instance().shown().empty());
  }
  {
    SCOPED_TRACE("printing: the second output is streamed to the printer");
    OutputJob job({0, 0, 0, 0, 1});
    EXPECT_EQ(OutWriteString(job.pdev(), "main"), 0);
    EXPECT_EQ(OutWriteStringSecond(job.pdev(), "second"), 1);
    // The second output is sent while the channel is still open, so it follows "main" at the port;
    // Port() must come afterwards.
    EXPECT_EQ(OutputEndJob(job.pdev(), job.block()), 1);
    EXPECT_EQ(job.Port(), "mainsecond");
    EXPECT_FALSE(fs::exists(job.Second()));
  }
  {
    SCOPED_TRACE("preview: the preview runs and decides");
    OutputJob job({0, 1, 0, 0, 0});
    PreviewStandIn preview("0", job.folder());
    WriteAll(job.JobFile(), "JOBFILE");
    // A cancelled preview is still a job that ended well: the answer is 1 and the cancellation is
    // in the flag.
    EXPECT_EQ(OutputEndJob(job.pdev(), job.block()), 1);
    EXPECT_EQ(OutGetPreviewCancelled(), 1);
    EXPECT_FALSE(fs::exists(job.JobFile()));
    EXPECT_EQ(job.Port(), "");
  }
}

TEST(OutputFiles, AppendingFilesChecksEveryStep) {
  platform::ScopedTestRoot root;
  const std::string source = root.path() + "/source.bin";
  const std::string target = root.path() + "/target.bin";
  const std::string content = Bytes(70000, 3);
  WriteAll(source, content);
  WriteAll(target, "head");
  EXPECT_EQ(OutAppendFileToFile(source.c_str(), target.c_str()), 1);
  EXPECT_EQ(ReadAll(target), "head" + content);
  // A source that cannot be opened answers -1, a target that cannot be written answers 0.
  EXPECT_EQ(OutAppendFileToFile((root.path() + "/missing").c_str(), target.c_str()), -1);
  fs::create_directory(root.path() + "/folder");
  EXPECT_EQ(OutAppendFileToFile(source.c_str(), (root.path() + "/folder").c_str()), 0);
  // The target is created when it is missing, and the second call adds to it instead of replacing
  // it.
  EXPECT_EQ(OutAppendToFile(3, "abc", (root.path() + "/new.bin").c_str()), 1);
  EXPECT_EQ(OutAppendToFile(3, "def", (root.path() + "/new.bin").c_str()), 1);
  EXPECT_EQ(ReadAll(root.path() + "/new.bin"), "abcdef");
  EXPECT_EQ(OutAppendToFile(3, "abc", (root.path() + "/folder").c_str()), 0);
  EXPECT_EQ(OutAppendToFile(3, "abc", ""), 0);
  EXPECT_EQ(OutCopyFile(source.c_str(), (root.path() + "/copy.bin").c_str()), 1);
  EXPECT_TRUE(SameFiles(source, root.path() + "/copy.bin"));
  EXPECT_EQ(OutCopyFile((root.path() + "/missing").c_str(), target.c_str()), 0);
}

// The job header before the second output's end: written with the document
// monitor's job id when the registration succeeds, without one otherwise,
// and not at all without PJL framing or with neither a second output nor a
// page ready.
TEST(OutputHeader, TheJobHeaderCarriesTheMonitorsJobId) {
  struct Case {
    const char* name;
    int pjl;
    int second;
    int pageReady;
    // 0 registers the job and supplies its id; with -1 the header is still written, but without
    // the id.
    int registration;  // what MonJobStart answers
    bool written;
    bool named;
  };
  const Case cases[] = {
      {"second output, registered", 1, 1, 0, 0, true, true},
      {"page ready, not registered", 1, 0, 1, -1, true, false},
      {"neither second output nor page", 1, 0, 0, 0, false, false},
      {"no PJL framing", 0, 1, 1, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutputJob job({0, 0, 0, c.pjl, c.second});
    job.block()->pageReady = static_cast<uint16_t>(c.pageReady);
    // Must be in place before the header call, and counts how often the registration is asked for.
    mon_test::MonJobStartStandIn monitor(c.registration, u"client.job42");
    // The answer is 0 whether or not a header was written, so the port's content has to show the
    // difference.
    EXPECT_EQ(OutSecondOutputHeader(job.pdev(), job.block()), 0);
    // The monitor is asked once for a written header and not at all otherwise, so a job without a
    // header is not registered.
    EXPECT_EQ(monitor.calls(), c.written ? 1 : 0);
    const std::string port = job.Port();
    EXPECT_EQ(port.find("@PJL") != std::string::npos, c.written);
    EXPECT_EQ(port.find("client.job42") != std::string::npos, c.named);
  }
}

}  // namespace
