/*
 * Checks how pages are recorded, stored and replayed, against a job channel and a doubled virtual
 * printer that logs the calls it gets. The usual path is to open the store, begin a page, send its
 * events, end it and replay it, then compare the logged calls with an expected sequence. Recording
 * a transform logs a call as well, so tests clear or filter the log before they judge a replay.
 * The job state in the PDEV is shared by these steps and is often set by hand to reach a
 * condition. The last tests cover small job helpers: state predicates, reset, a six-value copy and
 * the band flush.
 */
#include "driver/job/JobPageRecord.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "driver/common/RenderServices.h"
#include "driver/common/RmPdev.h"
#include "driver/job/ColorSet.h"
#include "driver/job/JobData.h"
#include "driver/job/testing/JobChannelTest.h"
#include "driver/job/testing/VpRecorder.h"
#include "driver/job/testing/XformTestSupport.h"
#include "driver/render/ImgLnk.h"
#include "platform/system/global_memory.h"

namespace {

using job_test::ExpectTransform;
using job_test::VpCall;

constexpr LONG kPageOpen = kJobStarted | kJobPageOutputBegun | kJobPhysicalPageOpen;
// Kind k is asked for by bit 2 + k, so kinds 0 to 3 give 0x04, 0x08, 0x10 and 0x20; with the held
// bit 0x02 the sum is 0x3E.
constexpr DWORD kAllKinds = 0x3E;  // held, and every record kind

constexpr LayoutTransform kShift{{1, 0, 0, 1, 10, 20}};
constexpr LayoutTransform kTurn{{0, 1, -1, 0, 0, 0}};
constexpr LayoutTransform kPlacement{{0.5f, 0, 0, 0.5f, 100, 200}};
// kShift then kPlacement, kTurn then kPlacement.
constexpr LayoutTransform kShiftPlaced{{0.5f, 0, 0, 0.5f, 105, 210}};
// The order of combining shows in the offsets: kShift first gives 10 * 0.5 + 100 = 105 and 20 *
// 0.5 + 200 = 210, while the placement first would give 110 and 220.
constexpr LayoutTransform kTurnPlaced{{0, 0.5f, -0.5f, 0, 100, 200}};

// A job whose page output has begun and whose physical page is open, with
// its channel on a printer of a test root and the virtual printer doubled.
class PageJob {
 public:
  PageJob() {
    // A constructor cannot use the ASSERT macros, which return from the function, so a failed open
    // is reported here and the test goes on.
    EXPECT_EQ(channel_.Open(), 0);
    pdev()->objects.virtualPrinter = vp();
    // The drawing-open bit is left out; tests that need it add it themselves.
    pdev()->job.state.flags = kPageOpen;
  }
  RmPdev* pdev() { return channel_.pdev(); }
  RmJobData* record() { return channel_.record(); }
  // The address of an int serves as the printer's identity. It may be compared but must not be
  // read through, since no VirtualPrinter lives there; this works because the doubled operations
  // take the calls.
  VirtualPrinter* vp() { return reinterpret_cast<VirtualPrinter*>(&vpToken_); }
  job_test::VpRecorder& calls() { return recorder_; }

  int OpenStore(WORD first = 0) { return JobStoreOpen(pdev(), first, 4); }
  int Begin(WORD page, DWORD kinds = kAllKinds, INT collect = 1) {
    return JobStoreBeginPage(pdev(), page, 0, kinds, collect, 15, 0);
  }
  // Ends the page with a colour state and the colours it saw.
  int End(WORD page, LONG colourState = 1, const std::vector<LONG>& colours = {}) {
    // The colours and the colour state must be in the job state before the page ends, because the
    // stored page keeps what they are at its end.
    for (LONG c : colours) ColorSetAdd(&pdev()->job.state.colourSet, c);
    pdev()->job.state.pageColour = colourState;
    return JobStoreEndPage(pdev(), page);
  }
  // Raw bytes at the end of the store file, between records.
  void PutRaw(std::size_t n) {
    const std::string bytes(n, 'r');
    // Seeking to the end puts the bytes behind the last record written, so the place of this call
    // among the events decides which records the bytes lie between.
    ASSERT_GE(TmpFileSeekEnd(&record()->storeFile), 0);
    ASSERT_EQ(TmpFileWrite(&record()->storeFile, bytes.data(), static_cast<DWORD>(n)),
              static_cast<int>(n));
  }
  // Goes past the event functions and their fixed layouts, so a test can store a kind or a payload
  // length that they would not produce.
  int Write(WORD kind, const std::string& payload) {
    return JobStoreWriteRecord(record(), kind, static_cast<DWORD>(payload.size()), payload.data());
  }
  // A page with every record kind: a start, two transforms with raw bytes
  // between them, and both ends.
  void RecordFullPage(WORD page, LONG colourState, const std::vector<LONG>& colours) {
    // The ASSERT macros leave only this helper, not the calling test, so after a failure here the
    // test still runs on with an incomplete page.
    ASSERT_EQ(Begin(page), 0);
    ASSERT_EQ(JobPageStart(pdev(), 1, 7, 'A', 210, 297), 0);
    ASSERT_EQ(JobSetPageTransform(pdev(), &kShift), 0);
    // The 40 bytes make a replay cross raw page data between two transform records.
    PutRaw(40);
    ASSERT_EQ(JobSetPageTransform(pdev(), &kTurn), 0);
    ASSERT_EQ(JobPageEndLogical(pdev()), 0);
    ASSERT_EQ(JobPageEndPhysical(pdev()), 0);
    ASSERT_EQ(End(page, colourState, colours), 0);
  }
  // The kinds of a stored page's records, in order.
  std::vector<WORD> StoredKinds(WORD page) {
    // The function returns a value, so its checks must be EXPECT; an ASSERT would not compile
    // here.
    std::vector<WORD> kinds;
    EXPECT_EQ(JobStoreSelectPage(record(), page), 0);
    for (;;) {
      char skip[4096];
      // The raw bytes before a record have to be drained before its header can be read; a page
      // without raw bytes leaves this loop at once.
      while (JobStoreReadData(record(), sizeof skip, skip) > 0) {
      }
      JobStoreRecordHeader header{};
      const int read = JobStoreReadRecordHeader(record(), &header);
      if (read != 0) {
        // The end of the page is the one expected way out. Another read error is reported, and the
        // kinds found so far are returned.
        EXPECT_EQ(read, kJobStoreNoRecord);
        return kinds;
      }
      kinds.push_back(header.kind);
      std::string payload(header.length, '\0');
      // The payload is read though its content is not needed, so that the next round starts behind
      // this record.
      EXPECT_EQ(JobStoreReadPayload(record(), header.length, payload.data()), 0);
    }
  }

 private:
  // Declared before the channel, so it exists when the channel is built and is destroyed after it.
  job_test::VpRecorder recorder_;
  job_test::JobChannel channel_;
  int vpToken_ = 0;
};

std::vector<VpCall::Kind> Kinds(const std::vector<VpCall>& calls) {
  std::vector<VpCall::Kind> kinds;
  for (const VpCall& c : calls) kinds.push_back(c.kind);
  return kinds;
}

// ------------------------------------------------------------------ events

TEST(JobPageEvents, GoStraightToTheVirtualPrinterWhenNothingIsRecorded) {
  // No store is opened, so no recording bit is set and each event reaches the printer. Both page
  // ends arrive as the same empty call, so the log tells them apart by position alone.
  PageJob job;
  ASSERT_EQ(JobPageStart(job.pdev(), 2, 9, 'L', 215.9f, 279.4f), 0);
  ASSERT_EQ(JobSetPageTransform(job.pdev(), &kShift), 0);
  ASSERT_EQ(JobPageEndLogical(job.pdev()), 0);
  ASSERT_EQ(JobPageEndPhysical(job.pdev()), 0);
  const std::vector<VpCall>& calls = job.calls().calls;
  ASSERT_EQ(Kinds(calls), (std::vector<VpCall::Kind>{VpCall::kPageStart, VpCall::kSetTransform,
                                                     VpCall::kNop, VpCall::kNop}));
  EXPECT_EQ(calls[0].vp, job.vp());
  EXPECT_EQ(calls[0].colourClass, 2);
  EXPECT_EQ(calls[0].sourceCode, 9);
  EXPECT_EQ(calls[0].kindLetter, 'L');
  EXPECT_FLOAT_EQ(calls[0].width, 215.9f);
  EXPECT_FLOAT_EQ(calls[0].length, 279.4f);
  EXPECT_EQ(calls[1].vp, job.vp());
  ExpectTransform(calls[1].transform, kShift);
}

TEST(JobPageEvents, RecordTheKindsTheStoreAsksFor) {
  struct Case {
    const char* name;
    DWORD kinds;
    // Expected kinds in the order of the events, not of their numbers: start, transform, logical
    // end, physical end give 0, 3, 1, 2.
    std::vector<WORD> stored;
    // Calls the printer gets during the events. A recorded transform still shows up, as a store
    // instead of a set, while the other recorded events leave no call.
    std::vector<VpCall::Kind> direct;
  } cases[] = {
      {"every kind", kAllKinds, {0, 3, 1, 2}, {VpCall::kStoreTransform}},
      {"held only",
       0x02,
       {},
       {VpCall::kPageStart, VpCall::kSetTransform, VpCall::kNop, VpCall::kNop}},
      {"page starts", 0x04, {0}, {VpCall::kSetTransform, VpCall::kNop, VpCall::kNop}},
      {"logical ends", 0x08, {1}, {VpCall::kPageStart, VpCall::kSetTransform, VpCall::kNop}},
      {"physical ends", 0x10, {2}, {VpCall::kPageStart, VpCall::kSetTransform, VpCall::kNop}},
      {"transforms",
       0x20,
       {3},
       {VpCall::kPageStart, VpCall::kStoreTransform, VpCall::kNop, VpCall::kNop}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new job for each case keeps the calls and the stored pages of one case out of the next.
    PageJob job;
    ASSERT_EQ(job.OpenStore(), 0);
    ASSERT_EQ(job.Begin(0, c.kinds), 0);
    ASSERT_EQ(JobPageStart(job.pdev(), 1, 7, 'A', 210, 297), 0);
    ASSERT_EQ(JobSetPageTransform(job.pdev(), &kShift), 0);
    ASSERT_EQ(JobPageEndLogical(job.pdev()), 0);
    ASSERT_EQ(JobPageEndPhysical(job.pdev()), 0);
    ASSERT_EQ(job.End(0), 0);
    EXPECT_EQ(Kinds(job.calls().calls), c.direct);
    EXPECT_EQ(job.StoredKinds(0), c.stored);
  }
}

TEST(JobPageEvents, FailWithoutPageOutputOrAWrittenRecord) {
  PageJob job;
  // Without page output the start and both ends fail, whereas the transform succeeds and does
  // nothing.
  job.pdev()->job.state.flags = kJobStarted;
  EXPECT_EQ(JobPageStart(job.pdev(), 1, 7, 'A', 210, 297), -1);
  EXPECT_EQ(JobPageEndLogical(job.pdev()), -1);
  EXPECT_EQ(JobPageEndPhysical(job.pdev()), -1);
  // The transform waits for an open physical page, and does nothing before.
  EXPECT_EQ(JobSetPageTransform(job.pdev(), &kShift), 0);
  job.pdev()->job.state.flags = kJobStarted | kJobPageOutputBegun;
  EXPECT_EQ(JobSetPageTransform(job.pdev(), &kShift), 0);
  EXPECT_TRUE(job.calls().calls.empty());

  // Recording asked for, but the store holds no page: the records are lost,
  // which the events report.
  job.pdev()->job.state.flags = kPageOpen;
  // The recording bits are set by hand with no store opened and no page begun, so the events take
  // the recording path and their writes fail.
  job.pdev()->job.state.pageStore = kJobStoreRecording | kAllKinds;
  EXPECT_EQ(JobPageStart(job.pdev(), 1, 7, 'A', 210, 297), -1);
  EXPECT_EQ(JobPageEndLogical(job.pdev()), -1);
  EXPECT_EQ(JobPageEndPhysical(job.pdev()), -1);
  EXPECT_EQ(JobSetPageTransform(job.pdev(), &kShift), -1);
  // Recording is turned off again, so that the null transform below is refused for itself and not
  // for a record that cannot be written.
  job.pdev()->job.state.pageStore = 0;

  EXPECT_EQ(JobPageStart(nullptr, 1, 7, 'A', 210, 297), -1);
  EXPECT_EQ(JobApplyPageStart(nullptr, 1, 7, 'A', 210, 297), -1);
  EXPECT_EQ(JobPageEndLogical(nullptr), -1);
  EXPECT_EQ(JobPageEndPhysical(nullptr), -1);
  EXPECT_EQ(JobSetPageTransform(nullptr, &kShift), -1);
  EXPECT_EQ(JobSetPageTransform(job.pdev(), nullptr), -1);
}

// ------------------------------------------------------------------ replay

TEST(JobReplaySide, PassesWhatTheFlagsAsk) {
  // 0x0105 shows that only the low byte of an override counts: the page start must carry 5, not
  // the recorded 7.
  const WORD overrides[] = {kJobNoOverride, 0x0105};
  // Each flag alone, then 9 (start and transforms), 14 (all but the start) and 15 (all).
  for (int flags : {1, 2, 4, 8, 9, 14, 15}) {
    PageJob job;
    ASSERT_EQ(job.OpenStore(), 0);
    job.RecordFullPage(0, 2, {0x112233, 0x445566, 0x778899});
    // Recording stored the transforms with the virtual printer, no more.
    ASSERT_EQ(Kinds(job.calls().calls),
              (std::vector<VpCall::Kind>{VpCall::kStoreTransform, VpCall::kStoreTransform}));
    // Both overrides replay the same stored page, so a replay must leave the page in the store.
    for (WORD override : overrides) {
      SCOPED_TRACE(::testing::Message() << "flags " << flags << " override " << override);
      job.calls().calls.clear();

      // The 0xFFFF here is the second page: its 0x8000 bit is set, so the side has one page. It is
      // unrelated to the equal value of kJobNoOverride.
      ASSERT_EQ(JobReplaySide(job.pdev(), 0, flags, &kPlacement, 0xFFFF, 0, override), 0);

      std::vector<VpCall::Kind> expected = {VpCall::kDrawing};
      if (flags & 1) expected.push_back(VpCall::kPageStart);
      // The transforms come before the ends although their flag is the highest bit, because a
      // replay follows the order of the records and not that of the flags.
      if (flags & 8)
        expected.insert(expected.end(), {VpCall::kSetTransform, VpCall::kSetTransform});
      if (flags & 2) expected.push_back(VpCall::kNop);
      if (flags & 4) expected.push_back(VpCall::kNop);
      expected.push_back(VpCall::kDrawing);
      const std::vector<VpCall>& calls = job.calls().calls;
      ASSERT_EQ(Kinds(calls), expected);
      EXPECT_EQ(calls.front().value, 0);  // drawing off while replaying
      EXPECT_EQ(calls.back().value, 1);   // and back as it was
      EXPECT_EQ(job.calls().drawing, 1);
      // Index 0 is the call that turns drawing off, so the replayed calls begin at 1.
      std::size_t i = 1;
      if (flags & 1) {
        const VpCall& start = calls[i++];
        // The count of the three recorded colours goes into the high nibble: 3 * 16 + 2 = 0x32.
        EXPECT_EQ(start.colourClass, 3 * 16 + 2);  // colour, three colours
        EXPECT_EQ(start.sourceCode, override == kJobNoOverride ? 7 : 5);
        EXPECT_EQ(start.kindLetter, 'A');
        EXPECT_FLOAT_EQ(start.width, 210);
        EXPECT_FLOAT_EQ(start.length, 297);
      }
      if (flags & 8) {
        ExpectTransform(calls[i++].transform, kShiftPlaced);
        ExpectTransform(calls[i++].transform, kTurnPlaced);
      }
    }
  }
}

TEST(JobReplayPage, AppliesRecordedTransformsAloneWithoutAPlacement) {
  PageJob job;
  ASSERT_EQ(job.OpenStore(), 0);
  job.RecordFullPage(0, 1, {});
  job.calls().calls.clear();
  ASSERT_EQ(JobReplayPage(job.pdev(), 0, kJobReplayTransform, 1, nullptr, kJobNoOverride), 0);
  const std::vector<VpCall> set = job.calls().of(VpCall::kSetTransform);
  ASSERT_EQ(set.size(), 2u);
  ExpectTransform(set[0].transform, kShift);
  // The second transform is expected as recorded, not combined with the first: each one replaces
  // its predecessor.
  ExpectTransform(set[1].transform, kTurn);
}

TEST(JobReplayPage, ReadsRawBytesInPiecesAroundRecords) {
  // The sizes lie around the 1024-byte piece: nothing, less than a piece, exactly one, one byte
  // more, exactly two, and 2500 as 1024 + 1024 + 452.
  for (std::size_t n : {0, 1, 1023, 1024, 1025, 2048, 2500}) {
    SCOPED_TRACE(n);
    PageJob job;
    ASSERT_EQ(job.OpenStore(), 0);
    ASSERT_EQ(job.Begin(0), 0);
    job.PutRaw(n);  // before the first header
    ASSERT_EQ(JobPageStart(job.pdev(), 1, 7, 'A', 210, 297), 0);
    job.PutRaw(n);  // between two headers
    ASSERT_EQ(JobPageEndLogical(job.pdev()), 0);
    job.PutRaw(n);  // after the last one
    ASSERT_EQ(job.End(0), 0);
    // The log needs no clearing, since recorded starts and ends make no calls. Whatever n is, the
    // replay must log the same four calls, so raw bytes are never taken for a record.
    ASSERT_EQ(JobReplayPage(job.pdev(), 0, 15, 1, nullptr, kJobNoOverride), 0);
    EXPECT_EQ(Kinds(job.calls().calls),
              (std::vector<VpCall::Kind>{VpCall::kDrawing, VpCall::kPageStart, VpCall::kNop,
                                         VpCall::kDrawing}));
  }
}

TEST(JobReplayPage, FailsOnABadRecordAndGivesTheDrawingSwitchBack) {
  struct Case {
    const char* name;
    WORD kind;
    // The lengths miss the valid ones narrowly: a page start has 12 bytes, an end none and a
    // transform 24, so 20 and 28 are one float too few and too many.
    std::size_t length;
  } cases[] = {
      {"kind 4", 4, 0},
      {"kind 0xFFFF", 0xFFFF, 3},
      {"page start of 11 bytes", 0, 11},
      {"page start of 13 bytes", 0, 13},
      {"logical end with a byte", 1, 1},
      {"physical end with 4 bytes", 2, 4},
      {"transform of 20 bytes", 3, 20},
      {"transform of 28 bytes", 3, 28},
  };
  int drawing = 1;
  for (const Case& c : cases) {
    // The first case runs with drawing 0, the next with 1 and so on; a replay that always switched
    // drawing on at its end would fail in every other case.
    drawing = 1 - drawing;  // the switch comes back whichever way it was
    {
      SCOPED_TRACE(::testing::Message() << c.name << ", drawing " << drawing);
      PageJob job;
      ASSERT_EQ(job.OpenStore(), 0);
      ASSERT_EQ(job.Begin(0), 0);
      ASSERT_EQ(JobPageStart(job.pdev(), 1, 7, 'A', 210, 297), 0);
      // The bad record stands between a good start and a good logical end, so the log shows where
      // the replay stopped.
      ASSERT_EQ(job.Write(c.kind, std::string(c.length, '\x01')), 0);
      ASSERT_EQ(JobPageEndLogical(job.pdev()), 0);
      ASSERT_EQ(job.End(0), 0);
      // A second, intact page in the same store, to be replayed after the failure.
      job.RecordFullPage(1, 1, {});
      job.calls().calls.clear();
      job.calls().drawing = drawing;

      EXPECT_EQ(JobReplayPage(job.pdev(), 0, 15, 1, &kPlacement, kJobNoOverride), -1);
      // The start before the bad record was applied, nothing after it.
      EXPECT_EQ(
          Kinds(job.calls().calls),
          (std::vector<VpCall::Kind>{VpCall::kDrawing, VpCall::kPageStart, VpCall::kDrawing}));
      EXPECT_EQ(job.calls().calls.back().value, drawing);
      EXPECT_EQ(job.calls().drawing, drawing);
      // The failed page leaves the store ready for the next replay.
      EXPECT_EQ(JobReplayPage(job.pdev(), 1, 15, 1, &kPlacement, kJobNoOverride), 0);
    }
  }
}

TEST(JobReplayPage, FailsWhenARecordLeavesThePage) {
  PageJob job;
  ASSERT_EQ(job.OpenStore(), 0);
  job.RecordFullPage(0, 1, {});
  JobStoreIndexEntry entry{};
  ASSERT_EQ(VarArrayGet(&job.record()->index, 0, &entry), 0);
  // The first header's distance to the next reaches beyond the page.
  const DWORD distance = 0x10000;
  // The distance field lies 4 bytes into the record header. It is overwritten in the store file
  // after the page has ended, so writing the page succeeds and only the replay meets the bad
  // value.
  ASSERT_EQ(TmpFileSeek(&job.record()->storeFile, entry.firstRecord + 4), entry.firstRecord + 4);
  ASSERT_EQ(TmpFileWrite(&job.record()->storeFile, &distance, sizeof distance), 4);
  job.calls().calls.clear();
  EXPECT_EQ(JobReplayPage(job.pdev(), 0, 15, 1, nullptr, kJobNoOverride), -1);
  // The start record itself is intact, yet no page start is logged: the distance is checked before
  // the record is applied.
  EXPECT_EQ(Kinds(job.calls().calls),
            (std::vector<VpCall::Kind>{VpCall::kDrawing, VpCall::kDrawing}));
  EXPECT_EQ(job.calls().drawing, 1);
}

TEST(JobReplayPage, GivesTheDrawingSwitchBackWhenAnExceptionLeavesIt) {
  PageJob job;
  ASSERT_EQ(job.OpenStore(), 0);
  job.RecordFullPage(0, 1, {});
  // The exception comes in the middle of the page, after its start was applied, while drawing is
  // off.
  job.calls().onSetTransform = [] { throw std::runtime_error("virtual printer"); };
  EXPECT_THROW(JobReplayPage(job.pdev(), 0, 15, 1, nullptr, kJobNoOverride), std::runtime_error);
  EXPECT_EQ(job.calls().drawing, 1);
  job.calls().onSetTransform = nullptr;
  job.calls().calls.clear();
  // Without the hook the same page replays in full, so the exception left neither the stored page
  // nor the store unusable.
  EXPECT_EQ(JobReplayPage(job.pdev(), 0, 15, 1, nullptr, kJobNoOverride), 0);
  EXPECT_EQ(job.calls().of(VpCall::kSetTransform).size(), 2u);
}

TEST(JobReplayPage, NeedsAnOpenStoreAndAStoredPage) {
  PageJob job;
  EXPECT_EQ(JobReplayPage(job.pdev(), 0, 15, 1, nullptr, kJobNoOverride), -1);
  ASSERT_EQ(job.OpenStore(), 0);
  job.RecordFullPage(0, 1, {});
  EXPECT_EQ(JobReplayPage(job.pdev(), 1, 15, 1, nullptr, kJobNoOverride), -1);
  EXPECT_EQ(JobReplayPage(job.pdev(), 0x8000, 15, 1, nullptr, kJobNoOverride), -1);
  // These failures come before the drawing switch is touched. Only drawing calls are looked for,
  // because recording the page has already logged its transform stores.
  EXPECT_TRUE(job.calls().of(VpCall::kDrawing).empty());
  job.calls().setTransformResult = -1;
  EXPECT_EQ(JobReplayPage(job.pdev(), 0, 8, 1, nullptr, kJobNoOverride), -1);
  EXPECT_EQ(JobReplayPage(nullptr, 0, 15, 1, nullptr, kJobNoOverride), -1);
  EXPECT_EQ(JobReplayTransform(job.pdev(), nullptr, 8, nullptr), -1);
}

TEST(JobReplaySide, ChecksTheJobAndThePages) {
  PageJob job;
  EXPECT_EQ(JobReplaySide(job.pdev(), 0, 15, nullptr, 0xFFFF, 0, kJobNoOverride), 0);  // no store
  ASSERT_EQ(job.OpenStore(), 0);
  job.RecordFullPage(0, 1, {});
  job.RecordFullPage(1, 1, {});
  job.calls().calls.clear();
  // The same page on both places of a side is refused.
  EXPECT_EQ(JobReplaySide(job.pdev(), 1, 15, nullptr, 1, 0, kJobNoOverride), -1);
  job.pdev()->job.state.flags = kJobStarted;
  EXPECT_EQ(JobReplaySide(job.pdev(), 0, 15, nullptr, 0xFFFF, 0, kJobNoOverride), -1);
  EXPECT_TRUE(job.calls().calls.empty());
  job.pdev()->job.state.flags = kPageOpen;
  // Two pages on a side: the first is replayed with the side's class.
  ASSERT_EQ(JobReplaySide(job.pdev(), 0, 1, nullptr, 1, 1, kJobNoOverride), 0);
  const std::vector<VpCall> starts = job.calls().of(VpCall::kPageStart);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].colourClass, 3);
  EXPECT_EQ(JobReplaySide(nullptr, 0, 1, nullptr, 1, 0, kJobNoOverride), -1);
}

// ------------------------------------------------------------------ colour

TEST(JobSideColorClass, ComesFromThePagesOfTheSide) {
  PageJob job;
  ASSERT_EQ(job.OpenStore(), 0);
  const std::vector<LONG> sixteen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // Each page adds one kind of colour state to the store; the cases below name the pages by these
  // indexes.
  job.RecordFullPage(0, 1, {0x808080});                      // monochrome
  job.RecordFullPage(1, 2, {0x112233, 0x445566, 0x778899});  // colour
  job.RecordFullPage(2, 2, sixteen);                         // colour, too many to count
  job.RecordFullPage(3, 3, {});                              // set by the escapes
  job.RecordFullPage(4, 0, {});                              // not judged
  struct Case {
    // Any value with the 0x8000 bit stands for no page, so 0xFF9C serves as well as 0xFFFF. Page 9
    // is a real index that was not stored, which is an error.
    WORD first, second;
    INT force;
    int result;
    // Merging pages 0 and 1 gives one grey and three colours, 4 in all, so 4 * 16 + 2 in either
    // order. The failing cases still write a class: 3 is the low byte of page 3's state, and 1 is
    // left for a page that is not stored.
    BYTE expected;
  } cases[] = {
      {0, 0xFFFF, 0, 0, 1},
      {1, 0xFFFF, 0, 0, 3 * 16 + 2},
      {0xFFFF, 1, 0, 0, 3 * 16 + 2},
      {0, 1, 0, 0, 4 * 16 + 2},  // either page colour: the side is
      {1, 0, 0, 0, 4 * 16 + 2},
      {2, 0xFFFF, 0, 0, 2},  // the set turned inactive: no count
      {0, 2, 0, 0, 2},
      {0, 1, 1, 0, 3},
      {2, 0xFF9C, 2, 0, 3},
      {0xFFFF, 0xFFFF, 0, 0, 1},
      {0xFFFF, 0xFF9C, 1, 0, 3},
      {4, 0xFFFF, 0, 0, 1},
      {0, 4, 0, 0, 1},
      {3, 0xFFFF, 0, -1, 3},
      {9, 0xFFFF, 0, -1, 1},
      {0, 9, 0, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "pages " << c.first << ", " << c.second << " force " << c.force);
    // 0xEE is no expected class, so a call that leaves the byte unwritten is noticed, also when it
    // fails.
    BYTE out = 0xEE;
    EXPECT_EQ(JobSideColorClass(job.pdev(), &out, c.first, c.second, c.force), c.result);
    EXPECT_EQ(out, c.expected);
  }
  BYTE out = 0;
  EXPECT_EQ(JobSideColorClass(nullptr, &out, 0, 1, 0), -1);
  EXPECT_EQ(JobSideColorClass(job.pdev(), nullptr, 0, 1, 0), -1);

  LONG kind = 0;
  PageColorSet set{};
  ASSERT_EQ(JobStoreGetPageColor(job.pdev(), &kind, &set, 2), 0);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(set.active, 0);
  ASSERT_EQ(JobStoreGetPageColor(job.pdev(), &kind, &set, 1), 0);
  // Three and not four: the colour of page 0, recorded just before, is not carried into the set of
  // page 1.
  EXPECT_EQ(set.count, 3);
  EXPECT_EQ(JobStoreGetPageColor(job.pdev(), &kind, &set, 5), -1);
  EXPECT_EQ(JobStoreGetPageColor(job.pdev(), nullptr, &set, 1), -1);
}

// ------------------------------------------------- the early end of a page

// A page recorded for its colour alone (page starts only, no collection),
// at stored index 3, its drawing open.
void RecordForColour(PageJob& job) {
  // The store starts at index 3, so the first stored page is not page 0 and a replay that assumed
  // 0 would fail.
  ASSERT_EQ(job.OpenStore(3), 0);
  ASSERT_EQ(job.Begin(3, 0x04, 0), 0);
  ASSERT_EQ(JobPageStart(job.pdev(), 1, 7, 'A', 210, 297), 0);
  // The drawing bit is added to the three open bits, which completes the state that the early end
  // asks for.
  job.pdev()->job.state.flags |= kJobPageDrawingOpen;
}

TEST(JobFinishRecordedPage, ReplaysThePageOnceItsColourIsKnown) {
  PageJob job;
  RecordForColour(job);
  // The test does not end the page itself: with the colour decided, the call below ends, replays
  // and closes in one step.
  job.pdev()->job.state.pageColour = 2;
  ASSERT_EQ(JobFinishRecordedPage(job.pdev()), 0);
  const std::vector<VpCall>& calls = job.calls().calls;
  ASSERT_EQ(Kinds(calls),
            (std::vector<VpCall::Kind>{VpCall::kDrawing, VpCall::kPageStart, VpCall::kDrawing}));
  // Plain 2 without a count, because the page was begun without collecting colours.
  EXPECT_EQ(calls[1].colourClass, 2);
  EXPECT_EQ(calls[1].sourceCode, 7);
  EXPECT_EQ(job.pdev()->job.state.pageStore, 0);  // the store is closed
  // The rest of the page goes straight on.
  ASSERT_EQ(JobPageEndLogical(job.pdev()), 0);
  // The reference still names the live log, so it shows the call made after the replay.
  EXPECT_EQ(calls.back().kind, VpCall::kNop);
}

TEST(JobFinishRecordedPage, ReportsAPageItCouldNotReplay) {
  PageJob job;
  RecordForColour(job);
  // The record is written while the page is open and is met only at the replay, behind the good
  // page start.
  ASSERT_EQ(job.Write(9, ""), 0);  // a record no replay knows
  job.pdev()->job.state.pageColour = 1;
  // The page is lost: the drawing guard hears of it.
  EXPECT_EQ(JobFinishRecordedPage(job.pdev()), -1);
  EXPECT_EQ(job.calls().drawing, 1);
  EXPECT_EQ(job.pdev()->job.state.pageStore, 0);  // closed all the same
}

TEST(JobFinishRecordedPage, WaitsWhileThePageIsNotReady) {
  struct Case {
    const char* name;
    // Each change breaks one condition of a page that is otherwise ready. The result 0 means that
    // the page has to wait, -1 that it is not open.
    void (*change)(RmPdev*);
    int result;
  } cases[] = {
      {"colour not judged", [](RmPdev* p) { p->job.state.pageColour = 0; }, 0},
      {"colours still collected", [](RmPdev* p) { p->job.state.colourSet.active = 1; }, 0},
      {"page held for a replay", [](RmPdev* p) { p->job.state.pageStore |= 0x2; }, 0},
      {"a page stored before", [](RmPdev* p) { p->job.state.counters.storedPageCount = 1; }, 0},
      {"no page drawing open", [](RmPdev* p) { p->job.state.flags &= ~kJobPageDrawingOpen; }, -1},
      {"no physical page open", [](RmPdev* p) { p->job.state.flags &= ~kJobPhysicalPageOpen; }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageJob job;
    RecordForColour(job);
    job.pdev()->job.state.pageColour = 1;
    const LONG store = job.pdev()->job.state.pageStore;
    c.change(job.pdev());
    EXPECT_EQ(JobFinishRecordedPage(job.pdev()), c.result);
    EXPECT_TRUE(job.calls().calls.empty());
    // The held case sets bit 0x2 itself, so that bit is masked out; the rest of the store state
    // must be untouched.
    EXPECT_EQ(job.pdev()->job.state.pageStore & ~0x2, store);
  }
  EXPECT_EQ(JobFinishRecordedPage(nullptr), -1);
}

TEST(JobReplayFirstStored, NeedsNoPageStoredBefore) {
  PageJob job;
  ASSERT_EQ(job.OpenStore(), 0);
  job.RecordFullPage(0, 1, {});
  // Ending page 0 made it a page stored before, so the call is refused at once and the store stays
  // open, unlike a failed replay, which closes it.
  EXPECT_EQ(JobReplayFirstStored(job.pdev()), -1);
  EXPECT_EQ(job.pdev()->job.state.pageStore, kJobStoreOpen);
  EXPECT_EQ(JobReplayFirstStored(nullptr), -1);
}

// -------------------------------------------------------------- predicates

TEST(JobPredicates, AnswerFromTheJobState) {
  // Both the started and the output bit are needed; further bits, even the failed one, do not
  // change the answer.
  struct Case {
    LONG flags;
    int inPage;
  } cases[] = {{0, 0},
               {kJobStarted, 0},
               {kJobPageOutputBegun, 0},
               {kJobStarted | kJobPageOutputBegun, 1},
               {0xF, 1},
               {kJobFailed | 0x3, 1}};
  for (const Case& c : cases) {
    auto t = pdev_test::MakeEmptyPdev();
    t->pdev.job.state.flags = c.flags;
    EXPECT_EQ(JobIsInPage(&t->pdev), c.inPage) << c.flags;
  }
  EXPECT_EQ(JobIsInPage(nullptr), 0);
}

TEST(JobMarkReset, CarriesTheJobOverUnlessRefused) {
  // Success adds 0x40 to the new flags, as 0x3 becomes 0x43, and a refusal leaves them as they
  // were. A failed job on either side refuses, but an open drawing does so only on the new side,
  // and the old flags stay the same in every case.
  struct Case {
    LONG newFlags, oldFlags;
    int result;
    LONG after;
  } cases[] = {
      {0x3, 0x3, 0, 0x43},        {0x7, 0x0, 0, 0x47},
      {0xF, 0x3, -1, 0xF},  // a page drawing open in the PDEV that carries on
      {0x3, 0xF, 0, 0x43},        {kJobFailed | 0x3, 0x3, -1, kJobFailed | 0x3},
      {0x3, kJobFailed, -1, 0x3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.newFlags << " " << c.oldFlags);
    auto a = pdev_test::MakeEmptyPdev();
    auto b = pdev_test::MakeEmptyPdev();
    a->pdev.job.state.flags = c.newFlags;
    b->pdev.job.state.flags = c.oldFlags;
    EXPECT_EQ(JobMarkReset(&a->pdev, &b->pdev), c.result);
    EXPECT_EQ(a->pdev.job.state.flags, c.after);
    EXPECT_EQ(b->pdev.job.state.flags, c.oldFlags);
  }
  auto a = pdev_test::MakeEmptyPdev();
  EXPECT_EQ(JobMarkReset(nullptr, &a->pdev), -1);
  EXPECT_EQ(JobMarkReset(&a->pdev, nullptr), -1);
}

TEST(CopySixInts, CopiesSixValues) {
  const LONG source[7] = {1, -2, 3, -4, 5, -6, 7};
  // The seventh element is a guard: it must keep 99, though the source has a seventh value to
  // offer.
  LONG destination[7] = {0, 0, 0, 0, 0, 0, 99};
  ASSERT_EQ(CopySixInts(source, destination), 0);
  EXPECT_EQ(std::vector<LONG>(destination, destination + 7),
            (std::vector<LONG>{1, -2, 3, -4, 5, -6, 99}));
  EXPECT_EQ(CopySixInts(nullptr, destination), -1);
  EXPECT_EQ(CopySixInts(source, nullptr), -1);
}

TEST(JobFlushBand, FlushesTheBandThroughTheRenderingSide) {
  PageJob job;
  // Nothing queued: the flush succeeds without drawing.
  EXPECT_EQ(JobFlushBand(job.pdev(), nullptr), 1);
  EXPECT_TRUE(job.calls().calls.empty());
  // An image the flush cannot write (there is no virtual printer to take
  // its raster operation) fails it, and no image outlives the flush.
  ImageLinkState* links = nullptr;
  ASSERT_EQ(ImgLnkCreate(&links), 0);
  ImageNodeHeader header{};
  ImageRecord record{};
  record.imageBytes = 12;
  // The handle goes over to the list and is not freed here; its 12 bytes match the size given in
  // the record.
  ASSERT_EQ(ImgLnkAppend(links, &header, &record, GlobalAlloc(GMEM_MOVEABLE, 12)), 0);
  job.pdev()->objects.imageLinks = links;
  job.pdev()->objects.virtualPrinter = nullptr;
  EXPECT_EQ(JobFlushBand(job.pdev(), nullptr), -1);
  // The flush empties the list even though it fails, but the list itself remains. The count has to
  // be read before the destroy call below, after which this local pointer is no longer valid.
  EXPECT_EQ(links->count, 0u);
  ImgLnkDestroy(&job.pdev()->objects.imageLinks);
  EXPECT_EQ(JobFlushBand(nullptr, nullptr), -1);
}

}  // namespace
