/*
 * Records pages into the job's page store and reads them back, checking that raw bytes and records
 * return in the order they were written. StoreTest opens a channel and a store. A page then runs
 * from JobStoreBeginPage through record and raw writes to JobStoreEndPage, and only after that can
 * it be selected for reading. Reading alternates between draining raw bytes, reading a record
 * header and reading its payload until no record is left. The remaining tests pin the page order,
 * the distance chain between records, argument checks and the state kept in the job and in its
 * record.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "driver/common/RenderServices.h"
#include "driver/job/JobData.h"
#include "driver/job/testing/JobChannelTest.h"
#include "driver/settings/base/PsMem.h"
#include "platform/text/wide_string.h"

namespace {

namespace fs = std::filesystem;
using job_test::JobChannel;

// What a stored page holds, in order: raw bytes or a record.
struct Record {
  WORD kind;
  std::string payload;
  bool operator==(const Record&) const = default;
};
using Item = std::variant<std::string, Record>;

// Raw bytes between records, as something other than the record writer
// leaves them at the end of the store file.
void PutRaw(RmJobData* record, const std::string& bytes) {
  // The seek matters because header reads and patches move the same file position. A failed ASSERT
  // here leaves only this helper, so the calling test carries on with the failure recorded.
  ASSERT_GE(TmpFileSeekEnd(&record->storeFile), 0);
  ASSERT_EQ(TmpFileWrite(&record->storeFile, bytes.data(), static_cast<DWORD>(bytes.size())),
            static_cast<int>(bytes.size()));
}

// The store keeps no boundary between two raw writes, so neighbours are merged: "ab" followed by
// "cd" becomes one item "abcd". The expected lists and ReadPage both go through here, which makes
// them comparable.
void Append(std::vector<Item>* items, const Item& item) {
  if (auto* raw = std::get_if<std::string>(&item); raw != nullptr && !items->empty()) {
    if (auto* last = std::get_if<std::string>(&items->back())) {
      *last += *raw;
      return;
    }
  }
  items->push_back(item);
}

// Reads a stored page back, raw bytes in pieces of `piece` bytes.
std::vector<Item> ReadPage(RmJobData* record, WORD page, DWORD piece) {
  std::vector<Item> items;
  EXPECT_EQ(JobStoreSelectPage(record, page), 0);
  // The bound turns a chain that never ends into a test failure instead of a hang.
  for (int guard = 0; guard < 100000; ++guard) {
    std::string raw;
    // A read stops at the next record or the page end, so 0 means this raw run is used up. With
    // pieces of 7, a run of 3000 bytes takes 428 full reads, one of 4 bytes and a last one of 0.
    for (;;) {
      std::string buffer(piece, '\0');
      const int n = JobStoreReadData(record, piece, buffer.data());
      EXPECT_GE(n, 0);
      // A negative result must leave as well, since the cast to size_t below would turn it into a
      // huge length.
      if (n <= 0) break;
      raw.append(buffer.data(), static_cast<std::size_t>(n));
    }
    // Records that follow each other directly have no raw run between them. Adding an empty item
    // would break the match with the expected list.
    if (!raw.empty()) Append(&items, raw);
    JobStoreRecordHeader header{};
    const int read = JobStoreReadRecordHeader(record, &header);
    // Reaching the end also closes the reader, so the caller can select another page without
    // JobStoreEndRead.
    if (read == kJobStoreNoRecord) return items;
    EXPECT_EQ(read, 0);
    if (read != 0) return items;
    std::string payload(header.length, '\0');
    EXPECT_EQ(JobStoreReadPayload(record, header.length, payload.data()), 0);
    items.push_back(Record{header.kind, payload});
  }
  ADD_FAILURE() << "the page does not end";
  return items;
}

// A channel with its store open at page `first`.
struct StoreTest {
  JobChannel channel;
  // EXPECT is used because ASSERT returns from its function and cannot be used in a constructor. A
  // failed open therefore shows up as a recorded failure while the test body still runs.
  StoreTest(WORD first, WORD step) {
    EXPECT_EQ(channel.Open(), 0);
    EXPECT_EQ(JobStoreOpen(channel.pdev(), first, step), 0);
  }
  RmPdev* pdev() { return channel.pdev(); }
  RmJobData* record() { return channel.record(); }
  // The default 0x3E sets bits 1 to 5, the full range of kinds accepted, and 15 is the largest
  // colour capacity accepted.
  int Begin(WORD page, DWORD kinds = 0x3E) {
    return JobStoreBeginPage(pdev(), page, 0, kinds, 1, 15, 0);
  }
  int Write(WORD kind, const std::string& payload) {
    return JobStoreWriteRecord(record(), kind, static_cast<DWORD>(payload.size()), payload.data());
  }
  // The slot counts from the store's first page and is not a page number: in a store opened at
  // page 3, page 3 is slot 0.
  JobStoreIndexEntry Entry(DWORD slot) {
    JobStoreIndexEntry entry{};
    EXPECT_EQ(VarArrayGet(&record()->index, slot, &entry), 0);
    return entry;
  }
  // Takes an absolute file offset and leaves the file position just behind the header. A record
  // written afterwards must still land at the end of the store, which the chain test relies on.
  JobStoreRecordHeader HeaderAt(DWORD offset) {
    JobStoreRecordHeader header{};
    EXPECT_EQ(TmpFileSeek(&record()->storeFile, offset), offset);
    EXPECT_EQ(TmpFileRead(&record()->storeFile, &header, sizeof header), 8);
    return header;
  }
};

TEST(JobStore, RandomPagesOfRecordsAndRawBytesReadBackExactly) {
  // A fixed seed repeats the same pages on each run with the same standard library, so a failure
  // can be reproduced.
  std::mt19937 random(20261214);
  auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  auto bytes = [&](int n) {
    std::string s(static_cast<std::size_t>(n), '\0');
    for (char& c : s) c = static_cast<char>(pick(0, 255));
    return s;
  };
  constexpr WORD kFirst = 7;
  constexpr int kPages = 12;
  // With a step of 5, twelve pages take the arrays through 5, 10 and 15 slots, so they grow twice
  // while earlier pages are already stored.
  StoreTest t(kFirst, 5);
  std::vector<std::vector<Item>> pages(kPages);
  std::vector<JobStorePageRecord> records(kPages);
  std::string printed;
  for (int p = 0; p < kPages; ++p) {
    SCOPED_TRACE(p);
    const WORD index = static_cast<WORD>(kFirst + p);
    const LONG colourType = pick(0, 2);
    // Shifting 1..31 left by one gives even masks from 0x02 to 0x3E, which are exactly the
    // non-empty masks that JobStoreBeginPage accepts.
    const auto kinds = static_cast<DWORD>(pick(1, 31) << 1);
    const auto capacity = static_cast<WORD>(pick(0, 15));
    ASSERT_EQ(JobStoreBeginPage(t.pdev(), index, colourType, kinds, 1, capacity, pick(0, 1)), 0);
    EXPECT_EQ(t.pdev()->job.state.pageStore, kJobStoreRecording | static_cast<LONG>(kinds));
    EXPECT_EQ(t.record()->outputState, kJobOutputPageRecording);
    const int steps = pick(0, 8);
    for (int s = 0; s < steps; ++s) {
      switch (pick(0, 2)) {
        case 0: {
          // Kinds 0 to 3 are written under whatever mask was drawn, so the writer is expected not
          // to filter by it. A length of 0 covers a record that is only a header.
          const Record r{static_cast<WORD>(pick(0, 3)), bytes(pick(0, 300))};
          ASSERT_EQ(t.Write(r.kind, r.payload), 0);
          pages[p].push_back(r);
          break;
        }
        case 1: {
          const std::string raw = bytes(pick(1, 3000));
          PutRaw(t.record(), raw);
          Append(&pages[p], raw);
          break;
        }
        default: {
          // The job's bytes keep reaching the printer while pages record.
          const std::string out = bytes(pick(1, 2500));
          ASSERT_EQ(JobWriteOutput(t.pdev(), static_cast<DWORD>(out.size()), out.data()), 0);
          printed += out;
        }
      }
    }
    JobStorePageRecord& expected = records[p];
    expected.geometry.paperId = static_cast<SHORT>(pick(1, 300));
    expected.geometry.width = pick(1000, 5000);
    expected.layout = pick(0, 1);
    ASSERT_EQ(JobStoreSetPageRecord(t.pdev(), &expected.geometry, expected.layout, index), 0);
    // Colours are not passed to a call: JobStoreEndPage takes them from the job state. They must
    // be set after the page begins, because beginning resets the set, and before it ends.
    PageColorSet& set = t.pdev()->job.state.colourSet;
    set.count = static_cast<WORD>(pick(0, capacity));
    for (WORD i = 0; i < set.count; ++i) set.colours[i] = pick(0, 0xFFFFFF);
    t.pdev()->job.state.pageColour = pick(0, 3);
    expected.colours = set;
    expected.colourState = t.pdev()->job.state.pageColour;
    ASSERT_EQ(JobStoreEndPage(t.pdev(), index), 0);
    EXPECT_EQ(t.pdev()->job.state.pageStore, kJobStoreOpen);
    EXPECT_EQ(t.record()->outputState, kJobOutputPrinter);
    EXPECT_EQ(t.pdev()->job.state.counters.storedPageCount, p + 1);
  }
  // Every page in a scrambled order, raw bytes in pieces of several sizes.
  std::vector<int> order(kPages);
  for (int p = 0; p < kPages; ++p) order[p] = p;
  std::shuffle(order.begin(), order.end(), random);
  for (int p : order) {
    SCOPED_TRACE(p);
    const WORD index = static_cast<WORD>(kFirst + p);
    // Each pass selects the page anew, which works because the previous pass read to the end and
    // closed its reader. A page holds at most 8 runs of 3000 bytes, so the piece of 100000 is
    // larger than any run.
    for (DWORD piece : {1u, 7u, 1024u, 100000u})
      EXPECT_EQ(ReadPage(t.record(), index, piece), pages[p]);
    JobStorePageRecord stored{};
    ASSERT_EQ(JobStoreReadPageRecord(t.record(), index, &stored), 0);
    EXPECT_EQ(std::memcmp(&stored.geometry, &records[p].geometry, sizeof stored.geometry), 0);
    EXPECT_EQ(stored.layout, records[p].layout);
    EXPECT_EQ(std::memcmp(&stored.colours, &records[p].colours, sizeof stored.colours), 0);
    EXPECT_EQ(stored.colourState, records[p].colourState);
    JobPaperGeometry geometry{};
    // Layouts are 0 or 1, so a start value of -1 would show that the call never filled it in.
    INT layout = -1;
    EXPECT_EQ(JobStoreGetPageRecord(t.pdev(), &geometry, &layout, index), 0);
    EXPECT_EQ(geometry.width, records[p].geometry.width);
    EXPECT_EQ(layout, records[p].layout);
  }
  // The path is copied before the close so that the later check for the deleted file does not
  // depend on what the record holds by then.
  const std::string path = platform::utf16_to_utf8(t.record()->storeFile.path);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(JobStoreClose(t.pdev()), 0);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(t.pdev()->job.state.pageStore, 0);
  EXPECT_EQ(JobOutputClose(t.pdev(), TRUE), 0);
  t.channel.EndDoc();
  // The port must hold the job output alone. Any record or raw page byte that slipped through to
  // the printer would make the two strings differ.
  EXPECT_EQ(t.channel.Port(), printed);
}

// The store's own cases, each on a fresh store opened at page 3.
TEST(JobStore, KeepsItsPageOrderRecordChainAndState) {
  struct Case {
    const char* name;
    WORD step;
    std::function<void(StoreTest&)> run;
  };
  const Case cases[] = {
      {"the first record leaves no distance to patch", 4,
       [](StoreTest& t) {
         ASSERT_EQ(t.Begin(3), 0);
         ASSERT_EQ(t.Write(0, std::string(12, 'a')), 0);
         const DWORD first = t.record()->cursor.firstRecord;
         EXPECT_EQ(t.HeaderAt(first).distance, 0u);
         ASSERT_EQ(t.Write(3, std::string(24, 'b')), 0);
         // The distance runs from one header to the next, 8 header bytes plus 12 payload bytes, so
         // the second record starts at first + 20. Writing that record patches the first one,
         // while the newest keeps 0.
         EXPECT_EQ(t.HeaderAt(first).distance, 8u + 12u);
         EXPECT_EQ(t.HeaderAt(first + 20).distance, 0u);
         EXPECT_EQ(t.HeaderAt(first + 20).kind, 3);
         EXPECT_EQ(t.HeaderAt(first + 20).length, 24);
         ASSERT_EQ(JobStoreEndPage(t.pdev(), 3), 0);
         EXPECT_EQ(t.Entry(0).firstRecord, static_cast<LONG>(first));
       }},
      {"a page without records reads 3 at once", 4,
       [](StoreTest& t) {
         ASSERT_EQ(t.Begin(3), 0);
         ASSERT_EQ(JobStoreEndPage(t.pdev(), 3), 0);
         const JobStoreIndexEntry entry = t.Entry(0);
         // A first record of -1 tells a page without records from one whose record sits at some
         // offset, and equal start and end say it holds no bytes either.
         EXPECT_EQ(entry.firstRecord, -1);
         EXPECT_EQ(entry.start, entry.end);
         ASSERT_EQ(JobStoreSelectPage(t.record(), 3), 0);
         JobStoreRecordHeader header{};
         EXPECT_EQ(JobStoreReadRecordHeader(t.record(), &header), kJobStoreNoRecord);
         // The reader closed with the 3: closing it again fails.
         EXPECT_EQ(JobStoreEndRead(t.record()), -1);
       }},
      {"page 5 when page 4 is due", 4,
       [](StoreTest& t) {
         ASSERT_EQ(t.Begin(3), 0);
         ASSERT_EQ(JobStoreEndPage(t.pdev(), 3), 0);
         EXPECT_EQ(t.Begin(5), -1);
         // The refused page is not counted, so page 4 is still the one due and can begin below.
         EXPECT_EQ(t.record()->storedPageCount, 1);
         EXPECT_EQ(JobStoreEndPage(t.pdev(), 5), -1);  // nothing begun in the record
         EXPECT_EQ(t.pdev()->job.state.counters.storedPageCount, 1);
         EXPECT_EQ(t.Begin(4), 0);
         EXPECT_EQ(JobStoreEndPage(t.pdev(), 4), 0);
         EXPECT_EQ(t.record()->storedPageCount, 2);
       }},
      {"step 1 grows by one page", 1,
       [](StoreTest& t) {
         for (WORD page = 3; page < 8; ++page) {
           ASSERT_EQ(t.Begin(page), 0);
           // Page 3 gives 1 slot and page 7 gives 5, so both arrays hold exactly one slot for each
           // page begun so far.
           EXPECT_EQ(VarArrayCount(&t.record()->pageRecords), page - 2);
           EXPECT_EQ(VarArrayCount(&t.record()->index), page - 2);
           ASSERT_EQ(JobStoreEndPage(t.pdev(), page), 0);
         }
       }},
      {"close while recording", 4,
       [](StoreTest& t) {
         ASSERT_EQ(t.Begin(3), 0);
         // The state is kept to prove that a refused close changes nothing: the page can still
         // take a record and end, and then the close succeeds.
         const LONG state = t.pdev()->job.state.pageStore;
         EXPECT_EQ(JobStoreClose(t.pdev()), -1);
         EXPECT_EQ(t.pdev()->job.state.pageStore, state);
         EXPECT_EQ(JobStoreIsOpen(t.record()), 1);
         ASSERT_EQ(t.Write(1, ""), 0);
         ASSERT_EQ(JobStoreEndPage(t.pdev(), 3), 0);
         EXPECT_EQ(JobStoreClose(t.pdev()), 0);
         EXPECT_EQ(JobStoreIsOpen(t.record()), 0);
         EXPECT_EQ(JobStoreClose(t.pdev()), 0);  // none open
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreTest t(3, c.step);
    c.run(t);
  }
}

// A result of -1 does not by itself mean that no page began. Bad masks are refused before
// recording starts, but a bad colour type or capacity is reported with the page already recording,
// which is what `begins` tells apart.
TEST(JobStore, BeginPageChecksItsArguments) {
  struct Case {
    const char* name;
    LONG colourType;
    DWORD kinds;
    WORD capacity;
    int result;
    bool begins;
  };
  // 0x41 is bits 0 and 6, both outside 0x3E. Capacity 15 passes and 16 fails, which marks the
  // limit from both sides.
  const Case cases[] = {
      {"plain", 1, 0x02, 15, 0, true},
      {"no kinds", 1, 0, 0, -1, false},
      {"a kind outside 0x3E", 1, 0x41, 0, -1, false},
      {"an unknown colour type", 5, 0x04, 0, -1, true},
      {"a colour set too large", 2, 0x04, 16, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreTest t(0, 2);
    EXPECT_EQ(JobStoreBeginPage(t.pdev(), 0, c.colourType, c.kinds, 1, c.capacity, 0), c.result);
    EXPECT_EQ(t.record()->outputState == kJobOutputPageRecording, c.begins);
    if (c.begins) {
      EXPECT_EQ(t.pdev()->job.state.pageStore, kJobStoreRecording | static_cast<LONG>(c.kinds));
      // A second page cannot begin while one records.
      EXPECT_EQ(JobStoreBeginPage(t.pdev(), 1, 0, 0x02, 0, 0, 0), -1);
    }
  }
  // The colour set is set up with the page.
  StoreTest t(0, 2);
  // A leftover count from an earlier page, which beginning the next one has to clear.
  t.pdev()->job.state.colourSet.count = 9;
  ASSERT_EQ(JobStoreBeginPage(t.pdev(), 0, 2, 0x02, 1, 7, 1), 0);
  const PageColorSet& set = t.pdev()->job.state.colourSet;
  EXPECT_EQ(set.active, 1);
  EXPECT_EQ(set.count, 0);
  EXPECT_EQ(set.capacity, 7);
  EXPECT_EQ(set.mode, 1);
  // Slot 15 lies beyond the capacity of 7 and must be reset all the same.
  EXPECT_EQ(set.colours[15], kPageColorUnset);
  EXPECT_EQ(t.pdev()->job.state.pageColour, 2);
}

TEST(JobStore, OpensOnlyOnceAndOnlyAfterPageOutputBegan) {
  JobChannel channel;
  ASSERT_EQ(channel.Open(), 0);
  channel.pdev()->job.state.flags = kJobStarted;
  EXPECT_EQ(JobStoreOpen(channel.pdev(), 0, 4), -1);
  channel.pdev()->job.state.flags = kJobStarted | kJobPageOutputBegun;
  EXPECT_EQ(JobStoreEndPage(channel.pdev(), 0), 0);  // nothing recorded: nothing to do
  // Arrays that cannot be made: -1, the state already open.
  const LONG live = PsMemLiveCount();
  PsMemFailAfterForTest(1);
  EXPECT_EQ(JobStoreOpen(channel.pdev(), 0, 4), -1);
  PsMemFailAfterForTest(-1);
  // Whatever the open had allocated before it failed must have been freed again.
  EXPECT_EQ(PsMemLiveCount(), live);
  EXPECT_EQ(channel.pdev()->job.state.pageStore, kJobStoreOpen);
  // The failed open left the state open. Clearing it by hand makes sure the next attempt is judged
  // on its step of 0 and not on that state.
  channel.pdev()->job.state.pageStore = 0;
  EXPECT_EQ(JobStoreOpen(channel.pdev(), 0, 0), -1);  // a step of 0 grows nothing
  channel.pdev()->job.state.pageStore = 0;
  ASSERT_EQ(JobStoreOpen(channel.pdev(), 2, 4), 0);
  EXPECT_EQ(channel.pdev()->job.state.counters.firstStoredPage, 2);
  EXPECT_EQ(JobStoreOpen(channel.pdev(), 2, 4), -1);
  // A record needs a page begun.
  EXPECT_EQ(JobStoreWriteRecord(channel.record(), 0, 0, nullptr), -1);
  EXPECT_EQ(JobStoreClose(channel.pdev()), 0);
  EXPECT_EQ(JobStoreWriteRecord(channel.record(), 0, 0, nullptr), -1);  // no store file
}

TEST(JobStore, PageRecordsAreReachableOnlyInTheStoredRange) {
  StoreTest t(10, 2);
  // Beginning the first page makes a whole step of slots: with step 2 from page 10 these are pages
  // 10 and 11, so page 12 is still out of reach.
  ASSERT_EQ(t.Begin(10), 0);
  JobPaperGeometry geometry{};
  geometry.paperId = 9;
  INT layout = 0;
  EXPECT_EQ(JobStoreSetPageRecord(t.pdev(), &geometry, 1, 10), 0);
  EXPECT_EQ(JobStoreSetPageRecord(t.pdev(), &geometry, 1, 11), 0);  // inside the capacity
  EXPECT_EQ(JobStoreSetPageRecord(t.pdev(), &geometry, 1, 12), -1);
  EXPECT_EQ(JobStoreSetPageRecord(t.pdev(), &geometry, 1, 9), -1);
  EXPECT_EQ(JobStoreGetPageRecord(t.pdev(), &geometry, &layout, 9), -1);
  EXPECT_EQ(JobStoreGetPageRecord(t.pdev(), &geometry, nullptr, 10), -1);
  // Page 11 has a page record by now but was never begun, so only page 10 becomes readable here.
  ASSERT_EQ(JobStoreEndPage(t.pdev(), 10), 0);
  // Only a stored page can be read.
  EXPECT_EQ(JobStoreSelectPage(t.record(), 11), -1);
  EXPECT_EQ(JobStoreSelectPage(t.record(), 9), -1);
  ASSERT_EQ(JobStoreSelectPage(t.record(), 10), 0);
  EXPECT_EQ(JobStoreSelectPage(t.record(), 10), -1);  // a reader is open
  EXPECT_EQ(JobStoreEndRead(t.record()), 0);
}

// A damaged record chain: the reader stays within the page.
TEST(JobStore, TheReaderChecksEveryDistanceAgainstThePageEnd) {
  struct Case {
    const char* name;
    // The distance sits 4 bytes into a header, so 4 patches A and 18 + 4 = 22 patches B. A's true
    // distance is 8 + 10 = 18: values of 12 and 8 would put B inside A's payload, and 31 passes
    // the end at 30. For B, 18 + 40 = 58 is also outside.
    DWORD patchAt;  // from the page's first record
    DWORD value;    // the distance written there
    int firstHeader;
    int secondHeader;
  };
  // Page: record A (10-byte payload) at 0, record B (4 bytes) at 18, page
  // end at 30; then a second page follows in the file.
  const Case cases[] = {
      {"intact", 4, 18, 0, 0},
      {"a distance past the page end", 4, 31, -1, -1},
      {"a distance into the next page", 4, 200, -1, -1},
      {"a distance shorter than the payload", 4, 12, -1, -1},
      {"a distance of one header", 4, 8, -1, -1},
      {"the last record claims a next one outside", 22, 40, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreTest t(0, 2);
    ASSERT_EQ(t.Begin(0), 0);
    ASSERT_EQ(t.Write(1, std::string(10, 'a')), 0);
    ASSERT_EQ(t.Write(2, "bbbb"), 0);
    ASSERT_EQ(JobStoreEndPage(t.pdev(), 0), 0);
    // The second page puts real bytes behind the first. A reader that checked only for the end of
    // the file would run on into them.
    ASSERT_EQ(t.Begin(1), 0);
    ASSERT_EQ(t.Write(3, std::string(100, 'c')), 0);
    ASSERT_EQ(JobStoreEndPage(t.pdev(), 1), 0);
    const DWORD first = static_cast<DWORD>(t.Entry(0).firstRecord);
    // 8 + 10 for A and 8 + 4 for B make 30. The patch offsets in the table hold only while this
    // layout does.
    ASSERT_EQ(t.Entry(0).end - first, 30u);
    ASSERT_EQ(TmpFileSeek(&t.record()->storeFile, first + c.patchAt), first + c.patchAt);
    ASSERT_EQ(TmpFileWrite(&t.record()->storeFile, &c.value, 4), 4);
    ASSERT_EQ(JobStoreSelectPage(t.record(), 0), 0);
    JobStoreRecordHeader header{};
    ASSERT_EQ(JobStoreReadRecordHeader(t.record(), &header), c.firstHeader);
    if (c.firstHeader != 0) continue;
    std::string payload(16, '\0');
    // A payload longer than its record is refused.
    EXPECT_EQ(JobStoreReadPayload(t.record(), 11, payload.data()), -1);
    // The refused read consumed nothing, so all 10 bytes are still there.
    EXPECT_EQ(JobStoreReadPayload(t.record(), 10, payload.data()), 0);
    // B follows A directly, so there are no raw bytes to return.
    EXPECT_EQ(JobStoreReadData(t.record(), 16, payload.data()), 0);
    EXPECT_EQ(JobStoreReadRecordHeader(t.record(), &header), c.secondHeader);
    if (c.secondHeader != 0) continue;
    EXPECT_EQ(JobStoreReadPayload(t.record(), 4, payload.data()), 0);
    EXPECT_EQ(JobStoreReadPayload(t.record(), 1, payload.data()), -1);  // past the page
    EXPECT_EQ(JobStoreReadRecordHeader(t.record(), &header), kJobStoreNoRecord);
  }
}

TEST(JobStore, ReaderCallsCheckTheirArguments) {
  StoreTest t(0, 2);
  ASSERT_EQ(t.Begin(0), 0);
  PutRaw(t.record(), "raw");
  ASSERT_EQ(t.Write(1, "p"), 0);
  // Of the 8 header bytes the distance takes 4, which leaves 4 for kind and length together. A
  // payload of 70000 is above 65535 and is refused, leaving the page usable.
  EXPECT_EQ(JobStoreWriteRecord(t.record(), 1, 70000, std::string(70000, 'x').data()), -1);
  EXPECT_EQ(JobStoreWriteRecord(t.record(), 1, 4, nullptr), -1);
  ASSERT_EQ(JobStoreEndPage(t.pdev(), 0), 0);
  JobStoreRecordHeader header{};
  char buffer[8] = {};
  EXPECT_EQ(JobStoreReadData(t.record(), 4, buffer), -1);  // no reader
  ASSERT_EQ(JobStoreSelectPage(t.record(), 0), 0);
  EXPECT_EQ(JobStoreReadRecordHeader(t.record(), &header), -1);  // raw bytes come first
  EXPECT_EQ(JobStoreReadData(t.record(), 0, nullptr), 0);
  EXPECT_EQ(JobStoreReadData(t.record(), 4, nullptr), -1);
  // Eight bytes are asked for but the read stops at the record, so only the 3 raw ones come back.
  EXPECT_EQ(JobStoreReadData(t.record(), 8, buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), "raw");
  EXPECT_EQ(JobStoreReadRecordHeader(t.record(), nullptr), -1);
  // The failed calls above did not move the reader, so the header is still next.
  EXPECT_EQ(JobStoreReadRecordHeader(t.record(), &header), 0);
  EXPECT_EQ(JobStoreReadPayload(t.record(), 0, nullptr), 0);
  EXPECT_EQ(JobStoreReadPayload(t.record(), 1, nullptr), -1);
  // A reader may be closed before the page is read through: the one payload byte is still unread
  // here.
  EXPECT_EQ(JobStoreEndRead(t.record()), 0);
  EXPECT_EQ(JobStoreEndRead(t.record()), -1);
  EXPECT_EQ(JobStoreSelectPage(nullptr, 0), -1);
  EXPECT_EQ(JobStoreIsOpen(nullptr), 0);
}

}  // namespace
