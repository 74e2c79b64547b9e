#include "driver/job/JobControl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/common/RenderServices.h"
#include "driver/common/RmPdev.h"
#include "driver/job/FaxRecords.h"
#include "driver/job/JobData.h"
#include "driver/job/testing/ControlTestJob.h"
#include "driver/job/testing/JobObjectDoubles.h"
#include "driver/job/testing/VpRecorder.h"
#include "driver/render/Output.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/store/NonDev.h"
#include "platform/files/file_api.h"
#include "platform/files/path_map.h"
#include "platform/text/wide_string.h"
#include "tiffops/common/PageOutputParams.h"

namespace {

using job_test::ControlJob;
using job_test::VpCall;

constexpr WORD kItemDuplex = 16;
constexpr WORD kItemPaperTray = 265;
constexpr WORD kItemPagesPerSide = 295;
constexpr WORD kFlagReverseOrder = 1312;
constexpr WORD kItemFaxSendOnly = 381;
constexpr WORD kDeviceItemPjl = 4616;

const std::string kStart = "StartPage";
const std::string kLogical = "EndPage of Logical";
const std::string kPhysical = "EndPage of Physical";
const std::string kSkip = "skip backface of duplex";
const std::string kLeftNup = "EndJob with left Nup";

// Runs one step of a script: P the DDI page start, E the page end, D the
// job end, p page output only (JobStartLogicalPage), H the header overlay
// switched on with a drawing guard, h the overlay off, T the paper tray
// changed to tray 2. The step's answer.
int Step(ControlJob& job, char step) {
  RmPdev* pdev = job.pdev();
  switch (step) {
    case 'P':
      return job.StartPage();
    case 'p':
      return JobStartLogicalPage(pdev);
    case 'E':
      return JobEndPage(pdev);
    case 'D':
      return JobEndDoc(pdev);
    case 'H': {
      pdev->job.settings.overlayPerPage = 1;
      const int set = JobSetDrawingState(pdev, 1, 0);
      return set | JobEnsurePage(pdev);
    }
    case 'h':
      return JobSetDrawingState(pdev, 0, 0);
    case 'T':
      job.test().set(kItemPaperTray, 2);
      return 0;
    default:
      ADD_FAILURE() << "no step " << step;
      return -1;
  }
}

TEST(JobController, CasesEndWithTheirStatesCountersAndTrace) {
  struct Case {
    const char* what;
    std::vector<std::pair<WORD, ULONGLONG>> items;
    bool fax;
    const char* script;
    std::vector<LONG> flags;  // the state word after each step
    // Counters before the job ends: sheets, physical page index, logical
    // pages, side.
    WORD sheets, physical, logical, side;
    int blankSides;  // page starts of colour class 3
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {"no pages", {}, false, "", {}, 0, 0, 0, 0, 0, {}},
      {"a page without drawing",
       {},
       false,
       "pED",
       {0x3, 0x3, 0x0},
       1,
       1,
       1,
       0,
       0,
       {kStart, kLogical, kPhysical}},
      {"3 pages 2-up",
       {{kItemPagesPerSide, 2}},
       false,
       "PEPEPED",
       {0xF, 0x7, 0xF, 0x3, 0xF, 0x7, 0x0},
       2,
       2,
       3,
       0,
       0,
       {kStart, kLogical, kStart, kLogical, kPhysical, kStart, kLogical, kPhysical, kLeftNup}},
      {"duplex, 3 pages in reverse order",
       {{kItemDuplex, 2}, {kFlagReverseOrder, 1}},
       false,
       "PEPEPED",
       {0xF, 0x3, 0xF, 0x3, 0xF, 0x3, 0x0},
       2,
       4,
       3,
       0,
       1,
       {kStart, kLogical, kPhysical, kStart, kLogical, kPhysical, kStart, kLogical, kPhysical,
        kSkip}},
      {"duplex, the paper changes at page 2",
       {{kItemDuplex, 2}, {kItemPaperTray, 1}},
       false,
       "PETPEPED",
       {0xF, 0x3, 0x3, 0xF, 0x3, 0xF, 0x3, 0x0},
       2,
       4,
       3,
       0,
       0,
       {kStart, kLogical, kPhysical, kSkip, kStart, kLogical, kPhysical, kStart, kLogical,
        kPhysical}},
      {"send-only fax",
       {{kItemFaxSendOnly, 1}},
       true,
       "PEPED",
       {0x3, 0x3, 0x3, 0x3, 0x0},
       0,
       0,
       0,
       0,
       0,
       {}},
      {"drawing guard during the header overlay",
       {{kItemPagesPerSide, 2}},
       false,
       "PEHhD",
       {0xF, 0x7, 0x7, 0x7, 0x0},
       1,
       1,
       1,
       0,
       0,
       {kStart, kLogical, kPhysical, kLeftNup}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ControlJob job;
    for (const auto& [id, value] : c.items) ASSERT_EQ(job.test().set(id, value), 0) << id;
    job.pdev()->job.fax.faxMode = c.fax ? 1 : 0;
    ASSERT_EQ(job.Start(), 0);
    EXPECT_EQ(job.pdev()->job.state.flags, kJobStarted);
    std::vector<LONG> flags;
    for (const char* s = c.script; *s != 0; ++s) {
      SCOPED_TRACE(std::string("step ") + *s);
      EXPECT_EQ(Step(job, *s), 0);
      flags.push_back(job.pdev()->job.state.flags);
    }
    EXPECT_EQ(flags, c.flags);
    const JobPageCounters& n = job.pdev()->job.state.counters;
    EXPECT_EQ(n.sheets, c.sheets);
    EXPECT_EQ(n.physicalPageIndex, c.physical);
    EXPECT_EQ(n.logicalPages, c.logical);
    EXPECT_EQ(n.side, c.side);
    int blank = 0;
    for (const VpCall& call : job.calls().of(VpCall::kPageStart)) blank += call.colourClass == 3;
    EXPECT_EQ(blank, c.blankSides);
    EXPECT_EQ(job.Labels(), c.labels);
    EXPECT_EQ(JobEnd(job.pdev()), 0);
    EXPECT_EQ(job.pdev()->job.state.flags, 0);
    EXPECT_EQ(job.pdev()->jobData, nullptr);
    EXPECT_EQ(job.pdev()->objects.virtualPrinter, nullptr);
    EXPECT_EQ(job_test::JobObjects().created, job_test::JobObjects().destroyed);
  }
}

TEST(JobController, AWholeJobReachesThePortInOrder) {
  ControlJob job;
  ASSERT_EQ(job.test().set(kDeviceItemPjl, 1), 0);
  ASSERT_EQ(job.Start(), 0);
  const std::string pages[] = {"first page bytes", "second page bytes"};
  for (const std::string& bytes : pages) {
    ASSERT_EQ(job.StartPage(), 0);
    ASSERT_EQ(JobEnsurePage(job.pdev()), 0);
    // The band output of the page with PJL framing.
    PageOutputParams* block = JobGetPageBlock(job.pdev()->jobData);
    ASSERT_NE(block, nullptr);
    ++block->pageNumber;
    const int start = PjlWritePageStart(job.pdev(), block->pageNumber);
    ASSERT_EQ(JobWriteOutput(job.pdev(), static_cast<DWORD>(bytes.size()), bytes.data()), 0);
    PjlWritePageEnd(job.pdev(), block->pageNumber, start);
    ASSERT_EQ(JobEndPage(job.pdev()), 0);
    // The name a registered monitor job gives the header's job-name line,
    // which the end-of-job line repeats (the registration itself is the
    // monitor tests' matter).
    std::char_traits<char16_t>::copy(job.pdev()->job.names.pjlJobName, u"client7.job42", 14);
  }
  OutputEndJob(job.pdev(), JobGetPageBlock(job.pdev()->jobData));
  ASSERT_EQ(JobEndDoc(job.pdev()), 0);
  const std::string port = job.Port();
  const std::string uel = "\x1B%-12345X";
  ASSERT_EQ(port.rfind(uel, 0), 0u) << port;
  const std::size_t header = port.find("@PJL");
  const std::size_t first = port.find(pages[0]);
  const std::size_t second = port.find(pages[1]);
  const std::size_t eoj = port.find("@PJL EOJ");
  ASSERT_NE(header, std::string::npos);
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  ASSERT_NE(eoj, std::string::npos) << port;
  EXPECT_LT(header, first);
  EXPECT_LT(first, second);
  EXPECT_LT(second, eoj);
  // Each page is framed: a UEL ends it before the next begins.
  EXPECT_NE(port.find(uel, first), std::string::npos);
  EXPECT_LT(port.find(uel, first), second);
  // Nothing follows the end-of-job line but its line feed and a UEL.
  const std::size_t lineEnd = port.find('\n', eoj);
  ASSERT_NE(lineEnd, std::string::npos);
  const std::string tail = port.substr(lineEnd + 1);
  EXPECT_TRUE(tail.empty() || tail == uel) << tail;
}

// A fax block of `count` destinations, each with its own fax number.
void* FaxBlockOf(int count) {
  std::vector<std::vector<BYTE>> entries;
  std::vector<const void*> records;
  for (int i = 0; i < count; ++i) {
    std::vector<BYTE> e(kFaxRecordSize, 0);
    const WORD kind = 2;
    std::memcpy(&e[kFaxEntryKind], &kind, 2);
    const std::u16string number = u"0123-45" + platform::utf8_to_utf16(std::to_string(i));
    std::memcpy(&e[kFaxEntryNumber], number.data(), number.size() * 2);
    const WORD lineType = 1;
    std::memcpy(&e[kFaxEntryLineType], &lineType, 2);
    entries.push_back(std::move(e));
  }
  for (const auto& e : entries) records.push_back(e.data());
  std::vector<BYTE> texts(kFaxJobTextsSize, 0);
  void* block = nullptr;
  DWORD size = 0;
  EXPECT_EQ(FaxBlockBuild(texts.data(), records.data(), static_cast<DWORD>(count), &block, &size),
            1);
  return block;
}

std::vector<std::string> SpooledDocuments(const std::string& root) {
  std::vector<std::string> documents;
  for (const auto& entry : std::filesystem::directory_iterator(root + "/spool"))
    documents.push_back(job_test::JobChannel::ReadFile(entry.path().string()));
  return documents;
}

TEST(JobController, AFaxBroadcastSendsEveryDestination) {
  ControlJob job("KRTF30.DDD", u"KRT1:");
  RmPdev* pdev = job.pdev();
  const std::pair<WORD, ULONGLONG> fax[] = {
      {kDeviceItemPjl, 1}, {376, 1}, {377, 1}, {379, 0}, {380, 3}, {381, 0}};
  for (const auto& [id, value] : fax) ASSERT_EQ(job.test().set(id, value), 0) << id;
  ASSERT_EQ(job.test().setText(378, u"Memo"), 0);
  // The cover's text, in a face the device font measures, at 300 dpi.
  ASSERT_EQ(job.test().setText(1820, u"Head office"), 0);
  ASSERT_EQ(job.test().set(20, 300), 0);
  ASSERT_EQ(job.test().set(21, 300), 0);
  pdev->job.fax.faxMode = 1;
  // The destinations come with the job's settings file, which the job end
  // deletes.
  WCHAR temp[MAX_PATH + 1] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
  const std::u16string file = std::u16string(temp) + u"ZNF0042.tmp";
  std::string resolved;
  ASSERT_EQ(platform::resolve_path(file.c_str(), &resolved), ERROR_SUCCESS);
  std::ofstream(resolved, std::ios::binary).put('\0');
  void* block = FaxBlockOf(3);
  const DWORD blockSize = kFaxBlockHeaderSize + 3 * kFaxRecordSize;
  ASSERT_EQ(NonDevWriteBlock(nullptr, file.c_str(), 3, block, blockSize, &pdev->settings.nonDevice),
            1);
  PSMEM_FREE(block);
  ASSERT_EQ(job.test().setText(375, file.c_str()), 0);
  ASSERT_EQ(job.Start(), 0);
  EXPECT_EQ(pdev->job.fax.broadcast, 1);
  EXPECT_EQ(pdev->job.fax.coverFormMode, 2);
  ASSERT_NE(pdev->job.fax.faxBlock, nullptr);
  for (int page = 0; page < 2; ++page) {
    ASSERT_EQ(job.StartPage(), 0);
    ASSERT_EQ(JobEndPage(pdev), 0);
  }
  EXPECT_EQ(pdev->job.state.counters.storedPageCount, 2);
  // Nothing is sent before the job end.
  EXPECT_EQ(job.Labels(),
            (std::vector<std::string>{kStart, kLogical, kPhysical, kStart, kLogical, kPhysical}));
  job.calls().calls.clear();
  ASSERT_EQ(JobEndDoc(pdev), 0);
  EXPECT_FALSE(std::filesystem::exists(resolved));
  EXPECT_EQ(pdev->job.fax.faxBlock, nullptr);
  // Each destination: its cover page's steps...
  std::vector<std::string> labels = job.Labels();
  labels.erase(labels.begin(), labels.begin() + 6);
  std::vector<std::string> covers;
  for (int d = 0; d < 3; ++d) covers.insert(covers.end(), {kStart, kLogical, kPhysical});
  EXPECT_EQ(labels, covers);
  // The held pages have no page-start records of their own: every page
  // start of the job end is a cover's, monochrome on source code 0.
  const std::vector<VpCall> starts = job.calls().of(VpCall::kPageStart);
  ASSERT_EQ(starts.size(), 3u);
  for (const VpCall& call : starts) {
    EXPECT_EQ(call.colourClass, 1);
    EXPECT_EQ(call.sourceCode, 0);
  }
  // ...and every stored page replayed with the drawing switched off: the
  // broadcast, each destination's pass and each page switch it off and on.
  EXPECT_EQ(job.calls().of(VpCall::kDrawing).size(), 2u + 3u * (2u + 2u * 2u));
  EXPECT_EQ(job.calls().drawing, 1);
  // The job's own spool document and two raw documents, each with its
  // header.
  job.channel().EndDoc();
  const std::vector<std::string> documents = SpooledDocuments(job.channel().root());
  ASSERT_EQ(documents.size(), 3u);
  for (const std::string& d : documents) {
    SCOPED_TRACE(d);
    EXPECT_EQ(d.rfind("\x1B%-12345X@PJL", 0), 0u);
    EXPECT_NE(d.find("@PJL DEFAULT COPIES"), std::string::npos);
  }
}

TEST(JobController, ASettingsFileOutsideTheJobFilesIsNeverDeleted) {
  ControlJob job;
  ASSERT_EQ(job.test().set(376, 0), 0);  // no cover
  ASSERT_EQ(job.test().setText(375, u"C:\\keep.ini"), 0);
  const std::string kept = job.channel().root() + "/c/keep.ini";
  std::ofstream(kept) << "[Settings]\n";
  job.pdev()->job.fax.faxMode = 1;
  ASSERT_EQ(job.Start(), 0);
  EXPECT_EQ(job.pdev()->job.fax.faxBlock, nullptr);  // not a settings file: nothing read
  ASSERT_EQ(job.StartPage(), 0);
  ASSERT_EQ(JobEndPage(job.pdev()), 0);
  // The refused delete only keeps the document monitor from running.
  EXPECT_EQ(JobEndDoc(job.pdev()), 0);
  EXPECT_TRUE(std::filesystem::exists(kept));
}

TEST(JobController, LostPagesFailTheJobEnd) {
  // A booklet whose replay fails: the pages are lost, so the job end fails.
  ControlJob job;
  ASSERT_EQ(job.test().set(321, 2), 0);  // booklet
  ASSERT_EQ(job.Start(), 0);
  for (int page = 0; page < 3; ++page) {
    ASSERT_EQ(job.StartPage(), 0);
    ASSERT_EQ(JobEndPage(job.pdev()), 0);
  }
  job_test::JobObjects().vpEndPageResult = -1;
  EXPECT_EQ(JobEndDoc(job.pdev()), -1);
  job_test::JobObjects().vpEndPageResult = 0;
  EXPECT_EQ(job.pdev()->job.state.flags & (kJobStarted | kJobPageOutputBegun), 0);
  // The same booklet replayed whole ends well.
  ControlJob again;
  ASSERT_EQ(again.test().set(321, 2), 0);
  ASSERT_EQ(again.Start(), 0);
  for (int page = 0; page < 3; ++page) {
    ASSERT_EQ(again.StartPage(), 0);
    ASSERT_EQ(JobEndPage(again.pdev()), 0);
  }
  EXPECT_EQ(JobEndDoc(again.pdev()), 0);
}

TEST(JobController, VersionWordsStayWithinTheAcceptedRange) {
  struct Case {
    ULONGLONG item;
    DWORD version;
  };
  const Case cases[] = {{0, 0x1010501},         {0x1010500, 0x1010501}, {0x1010501, 0x1010501},
                        {0x1010903, 0x1010903}, {0x1020001, 0x1020001}, {0x1020002, 0x1020001},
                        {0xFFFFFFFF, 0x1020001}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    auto t = pdev_test::MakeSamplePdev("KRTM35.DDD");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->set(5404, c.item), 0);
    EXPECT_EQ(JobGetDeviceVersion(&t->pdev), c.version);
    ASSERT_EQ(t->set(4612, 0), 0);
    EXPECT_EQ(JobSettingsVersionCheck(&t->pdev, c.version), 0x1010501u);
    ASSERT_EQ(t->set(4612, 1), 0);
    EXPECT_EQ(JobSettingsVersionCheck(&t->pdev, c.version), c.version);
  }
  EXPECT_EQ(JobGetDeviceVersion(nullptr), 0x1010501u);
}

TEST(JobController, TheTraceLineHasItsFourParts) {
  ControlJob job;
  ASSERT_EQ(job.Start(), 0);
  char line[512];
  const int n = JobComposeTraceLine(job.pdev(), "StartPage", 0, 0, line, sizeof line);
  ASSERT_GT(n, 0);
  const std::string plain(line, static_cast<std::size_t>(n));
  EXPECT_EQ(plain.front(), '"');
  EXPECT_EQ(plain.back(), '"');
  EXPECT_EQ(plain.rfind("\"[", 0), 0u);
  EXPECT_NE(plain.find("ms]StartPage\""), std::string::npos) << plain;
  const int m = JobComposeTraceLine(job.pdev(), "EndPage of Logical", 1, 1, line, sizeof line);
  ASSERT_GT(m, 0);
  const std::string full(line, static_cast<std::size_t>(m));
  // "[yyyy,mm/dd,hh:mm:ss][scenario][port]" before the elapsed time.
  ASSERT_GT(full.size(), 22u);
  EXPECT_EQ(full[6], ',');
  EXPECT_EQ(full[9], '/');
  EXPECT_NE(full.find("][scenario][C:\\port.prn]["), std::string::npos) << full;
  // A line that does not fit is refused, and the buffer left empty.
  EXPECT_EQ(JobComposeTraceLine(job.pdev(), "StartPage", 1, 1, line, 20), -1);
  EXPECT_EQ(line[0], 0);
  EXPECT_EQ(JobComposeTraceLine(nullptr, "x", 0, 0, line, sizeof line), -1);
}

TEST(JobController, AFailedJobRefusesEveryLaterStep) {
  ControlJob job;
  ASSERT_EQ(job.Start(), 0);
  ASSERT_EQ(job.StartPage(), 0);
  EXPECT_EQ(JobFail(job.pdev()), 0);
  EXPECT_EQ(job.pdev()->job.state.flags & (kJobFailed | kJobStarted | kJobPageOutputBegun),
            kJobFailed);
  EXPECT_EQ(job.pdev()->objects.virtualPrinter, nullptr);
  EXPECT_EQ(JobFail(job.pdev()), -1);
  EXPECT_EQ(JobEndPage(job.pdev()), -1);
  EXPECT_EQ(JobStartPhysicalPage(job.pdev()), -1);
  EXPECT_EQ(JobEnsurePage(job.pdev()), -1);
  EXPECT_EQ(JobEndDoc(job.pdev()), -1);
  EXPECT_EQ(JobStart(job.pdev(), u"again", nullptr, 0), -1);
}

TEST(JobController, AMissingVirtualPrinterFailsTheStart) {
  ControlJob job;
  job_test::JobObjects().vpCreateFails = 1;
  EXPECT_EQ(job.Start(), -1);
  job_test::JobObjects().vpCreateFails = 0;
  // Nothing was opened: the job still ends cleanly.
  EXPECT_EQ(JobEnd(job.pdev()), 0);
  EXPECT_EQ(job_test::JobObjects().created, job_test::JobObjects().destroyed);
}

}  // namespace
