/*
 * Exercises the form in its three stores, the fax block on its own, and the conversion between fax
 * job records and forms. Helpers build a recognisable block, texts and records, and make real job
 * files, whose bytes the tests read, damage and write back to see what the reader refuses. FaxJob
 * wraps a job record with a real destination list so that round trips can be compared by
 * one-letter tags. Tests that touch settings hold a TestPrinter for their scope, and the job
 * record tests compare the count of live tracked allocations before and after.
 */
#include "driver/settings/store/NonDev.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/items/SettingRecords.h"
#include "driver/settings/store/Regdat.h"
#include "driver/settings/store/UiComList.h"
#include "driver/settings/store/UsrReg.h"
#include "driver/settings/store/testing/SettingsTestPrinter.h"
#include "platform/files/files.h"

namespace {

using settings_test::TestPrinter;
using Bytes = std::vector<BYTE>;

// Multiplying by an odd number gives 256 different byte values before the pattern repeats (1, 14,
// 27, ...), so a block copied from a slightly wrong offset does not compare equal.
Bytes BlockPattern() {
  Bytes block(kNonDeviceBlockSize);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<BYTE>(i * 13 + 1);
  return block;
}

// A new job file of the driver in the temporary folder (or its work folder).
std::u16string NewJobFile(const char16_t* sub = u"") {
  WCHAR temp[MAX_PATH + 1];
  EXPECT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
  std::u16string folder = std::u16string(temp) + sub;
  // The result is ignored because the folder may be there from an earlier call.
  if (*sub) CreateDirectoryW(folder.c_str(), nullptr);
  WCHAR name[MAX_PATH + 1];
  // With a unique number of 0, GetTempFileNameW also creates the file, which the writer needs
  // because it opens only existing files.
  EXPECT_NE(GetTempFileNameW(folder.c_str(), u"ZNF", 0, name), 0u);
  return name;
}

// The standard file streams need the host's path, so the Windows-style path is resolved first.
std::string Native(const std::u16string& path) {
  std::string out;
  EXPECT_EQ(platform::resolve_path(path, &out), 0u);
  return out;
}

Bytes ReadAll(const std::u16string& path) {
  std::ifstream in(Native(path), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::u16string& path, const Bytes& bytes) {
  // Truncation matters for the cases that shorten a form; otherwise the old tail would stay in the
  // file.
  std::ofstream(Native(path), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The whole record carries its tag, so its first byte is enough to identify it and the rest shows
// whether it was copied completely.
Bytes Record(char tag) {
  Bytes r(kFaxRecordSize, static_cast<BYTE>(tag));
  r[0] = static_cast<BYTE>(tag);
  return r;
}

Bytes JobTexts() {
  Bytes texts(kFaxJobTextsSize, 0);
  // Six characters and the terminator make 14 bytes. The second text starts at byte 82, after the
  // first one's fixed place, and takes 22 bytes.
  std::memcpy(texts.data(), u"Sender", 14);
  std::memcpy(texts.data() + 82, u"Cover note", 22);
  return texts;
}

// Builds a fax block whose tags are given in list order, so {'a', 'b'} is stored with 'b' first.
Bytes FaxBlock(const std::vector<char>& tags) {
  std::vector<Bytes> records;
  std::vector<const void*> pointers;
  for (char t : tags) records.push_back(Record(t));
  for (const Bytes& r : records) pointers.push_back(r.data());
  void* block = nullptr;
  DWORD size = 0;
  const Bytes texts = JobTexts();
  EXPECT_EQ(FaxBlockBuild(texts.data(), pointers.data(), static_cast<DWORD>(tags.size()), &block,
                          &size),
            1);
  // The bytes move into a vector and the tracked block is freed at once, so callers have nothing
  // to release and the live allocation count is unchanged.
  Bytes out(static_cast<BYTE*>(block), static_cast<BYTE*>(block) + size);
  PSMEM_FREE(block);
  return out;
}

TEST(NonDevFile, FormSizesAndFaxRequests) {
  TestPrinter printer;
  const Bytes block = BlockPattern();
  const Bytes fax0 = FaxBlock({});
  const Bytes fax2 = FaxBlock({'a', 'b'});
  struct Case {
    const char* what;
    const Bytes* fax;
    // A form with an empty fax block has 2096 + 1442 = 3538 bytes; two records bring it to 5022.
    std::size_t fileSize;
  } cases[] = {
      {"no fax block", nullptr, 2096},
      {"fax block of no records", &fax0, 3538},
      {"fax block of two records", &fax2, 3538 + 2 * 742},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string file = NewJobFile();
    // A null printer and mode 0 are enough here because the file name alone selects the store.
    ASSERT_EQ(NonDevWriteBlock(nullptr, file.c_str(), 0, c.fax ? c.fax->data() : nullptr,
                               c.fax ? static_cast<DWORD>(c.fax->size()) : 0, block.data()),
              1);
    const Bytes stored = ReadAll(file);
    ASSERT_EQ(stored.size(), c.fileSize);
    EXPECT_EQ(std::memcmp(stored.data(), u"NDEV001", 16), 0);
    // The fields are little-endian: 27024 is 0x6990, stored as 0x90, 0x69, and 2072 is 0x0818,
    // stored as 0x18, 0x08.
    EXPECT_EQ(stored[16] | stored[17] << 8, 27024);
    EXPECT_EQ(stored[20] | stored[21] << 8, 2072);
    Bytes read(kNonDeviceBlockSize);
    void* faxCopy = nullptr;
    // Asking without a fax pointer must fail when the form has a fax block. The block is copied
    // before that is decided, which is why the comparison below holds in every case.
    EXPECT_EQ(NonDevReadBlock(nullptr, file.c_str(), 0, nullptr, read.data()), c.fax ? 0 : 1);
    EXPECT_EQ(read, block);
    // The opposite request: a form without a fax block fails when one is asked for, and the
    // pointer stays null.
    EXPECT_EQ(NonDevReadBlock(nullptr, file.c_str(), 0, &faxCopy, read.data()), c.fax ? 1 : 0);
    if (c.fax) {
      ASSERT_NE(faxCopy, nullptr);
      EXPECT_EQ(std::memcmp(faxCopy, c.fax->data(), c.fax->size()), 0);
      PSMEM_FREE(faxCopy);
    } else {
      EXPECT_EQ(faxCopy, nullptr);
    }
  }
}

// Writes a valid form, damages one property of it and expects the read to fail. The size cases
// turn 2072 into 2073 and into 0x100818, the first above the limit by one and the second far above
// it. The fax cases change bytes from offset 2096 on, where the fax block begins; its count is at
// 2096 + 16.
TEST(NonDevFile, DamagedFormsAreRefused) {
  const Bytes block = BlockPattern();
  struct Case {
    const char* what;
    void (*damage)(Bytes& form);
    bool withFax;
  } cases[] = {
      {"other version", [](Bytes& f) { f[16] = 0x91; }, false},
      {"other signature", [](Bytes& f) { f[0] = 'M'; }, false},
      {"size field above the block", [](Bytes& f) { f[20] = 0x19; }, false},
      {"size field far above the file", [](Bytes& f) { f[22] = 0x10; }, false},
      {"cut short", [](Bytes& f) { f.resize(2000); }, false},
      {"only part of a header", [](Bytes& f) { f.resize(10); }, false},
      {"fax count above 86", [](Bytes& f) { f[2096 + 16] = 87; }, true},
      {"fax count beyond the bytes", [](Bytes& f) { f[2096 + 16] = 3; }, true},
      {"fax signature", [](Bytes& f) { f[2096] = 'X'; }, true},
      {"a byte after the fax block", [](Bytes& f) { f.push_back(0); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestPrinter printer;
    const std::u16string file = NewJobFile();
    const Bytes fax = FaxBlock({'x'});
    // The fax size is passed even without a fax block; the writer ignores it when the pointer is
    // null.
    ASSERT_EQ(NonDevWriteBlock(nullptr, file.c_str(), 0, c.withFax ? fax.data() : nullptr,
                               static_cast<DWORD>(fax.size()), block.data()),
              1);
    Bytes form = ReadAll(file);
    c.damage(form);
    WriteAll(file, form);
    // A guard byte after the caller's block shows any write past it.
    Bytes read(kNonDeviceBlockSize + 1, 0xEE);
    void* faxCopy = nullptr;
    EXPECT_EQ(NonDevReadBlock(nullptr, file.c_str(), 0, c.withFax ? &faxCopy : nullptr,
                              read.data()),
              0);
    // The pointer is cleared at the start of the read and set only on success, so a refused form
    // leaves nothing to free.
    EXPECT_EQ(faxCopy, nullptr);
    EXPECT_EQ(read.back(), 0xEE);
  }
}

// Checks the path rule through both the predicate and a real write. The refused paths each miss
// one condition: a folder other than the two allowed, dots that lead out of the temporary folder,
// another prefix or another extension.
TEST(NonDevFile, OnlyTheDriversJobFilesAreUsed) {
  TestPrinter printer;
  const Bytes block = BlockPattern();
  WCHAR temp[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, temp);
  const std::u16string tmp(temp);
  const std::u16string inWork = NewJobFile(u"MARLET");
  struct Case {
    std::u16string path;
    bool accepted;
  } cases[] = {
      {NewJobFile(), true},
      {inWork, true},
      {tmp + u"other\\ZNF1.tmp", false},
      {tmp + u"..\\ZNF2.tmp", false},
      {tmp + u"MARLET\\..\\..\\ZNF3.tmp", false},
      {tmp + u"ABC4.tmp", false},
      {tmp + u"ZNF5.dat", false},
      {u"c:\\znfdp.tmp", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::utf16_to_utf8(c.path));
    std::string native;
    // Every path that resolves gets a real one-byte file, so a refusal cannot be due to the file
    // being absent.
    if (platform::resolve_path(c.path, &native) == 0) {
      std::filesystem::create_directories(std::filesystem::path(native).parent_path());
      std::ofstream(native).put('x');
    }
    EXPECT_EQ(NonDevIsJobFile(c.path.c_str()), c.accepted);
    EXPECT_EQ(NonDevWriteBlock(nullptr, c.path.c_str(), 0, nullptr, 0, block.data()),
              c.accepted ? 1 : 0);
    if (!native.empty() && !c.accepted) {
      // Opening for writing would have truncated the file, so a size of 1 shows that the refusal
      // came before the open.
      EXPECT_EQ(std::filesystem::file_size(native), 1u);  // left as it was
    }
  }
  // The caller creates the file; a missing one is not made.
  const std::u16string missing = tmp + u"ZNF9999.tmp";
  EXPECT_EQ(NonDevWriteBlock(nullptr, missing.c_str(), 0, nullptr, 0, block.data()), 0);
}

// Runs the same round trip through both printer stores, with a new TestPrinter for each mode. The
// form has 2096 + 1442 + 3 * 742 = 5764 bytes.
TEST(NonDevStores, PrinterDataAndPerUserRoundTrip) {
  const Bytes block = BlockPattern();
  const Bytes fax = FaxBlock({'p', 'q', 'r'});
  for (int mode : {kNonDevModePrinterData, kNonDevModePerUser}) {
    SCOPED_TRACE(mode);
    TestPrinter printer;
    // Without a file name, a mode other than 2 or 3 has no store, so the write must fail.
    EXPECT_EQ(NonDevWriteBlock(printer.handle(), nullptr, 7, nullptr, 0, block.data()), 0);
    ASSERT_EQ(NonDevWriteBlock(printer.handle(), nullptr, mode, fax.data(),
                               static_cast<DWORD>(fax.size()), block.data()),
              1);
    Bytes read(kNonDeviceBlockSize);
    void* faxCopy = nullptr;
    ASSERT_EQ(NonDevReadBlock(printer.handle(), nullptr, mode, &faxCopy, read.data()), 1);
    EXPECT_EQ(read, block);
    ASSERT_NE(faxCopy, nullptr);
    EXPECT_EQ(std::memcmp(faxCopy, fax.data(), fax.size()), 0);
    // The copy returned by a successful read belongs to the caller.
    PSMEM_FREE(faxCopy);
    // The other store holds nothing.
    const int other = mode == kNonDevModePrinterData ? kNonDevModePerUser : kNonDevModePrinterData;
    EXPECT_EQ(NonDevReadBlock(printer.handle(), nullptr, other, &faxCopy, read.data()), 0);
  }
}

// Changes only N_DevSize after a valid 2096-byte form is stored. With 2000 the value does not fit
// the buffer allocated from that size.
TEST(NonDevStores, PerUserValueLargerThanItsSizeIsRefused) {
  TestPrinter printer;
  const Bytes block = BlockPattern();
  ASSERT_EQ(NonDevWriteBlock(printer.handle(), nullptr, kNonDevModePerUser, nullptr, 0,
                             block.data()),
            1);
  const DWORD smaller = 2000;
  ASSERT_EQ(UsrRegSetValue(printer.handle(), &smaller, 4, REG_DWORD, nullptr, u"N_DevSize"), 1);
  Bytes read(kNonDeviceBlockSize);
  EXPECT_EQ(NonDevReadBlock(printer.handle(), nullptr, kNonDevModePerUser, nullptr, read.data()),
            0);
  // Far above the 67350-byte limit, so the read stops before it would allocate that much.
  const DWORD huge = 0x7FFFFFF0;
  ASSERT_EQ(UsrRegSetValue(printer.handle(), &huge, 4, REG_DWORD, nullptr, u"N_DevSize"), 1);
  EXPECT_EQ(NonDevReadBlock(printer.handle(), nullptr, kNonDevModePerUser, nullptr, read.data()),
            0);
}

TEST(FaxBlock, DestinationsComeBackInListOrder) {
  const Bytes fax = FaxBlock({'X', 'Y', 'Z'});
  ASSERT_EQ(fax.size(), 1442u + 3 * 742);
  EXPECT_EQ(FaxBlockCount(fax.data(), static_cast<DWORD>(fax.size())), 3);
  // Stored in the reverse order of the list.
  EXPECT_EQ(fax[1442], 'Z');
  EXPECT_EQ(fax[1442 + 742], 'Y');
  EXPECT_EQ(fax[1442 + 2 * 742], 'X');
  BYTE header[kFaxBlockHeaderSize];
  ASSERT_EQ(FaxBlockGetHeader(fax.data(), header), 1);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(header + 18)), u"Sender");
  // The second text is at 18 + 82 = 100.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(header + 100)), u"Cover note");
  // Each record in stored order goes to the front of the list again.
  std::deque<char> list;
  // The loop has no limit of its own: FaxBlockGetEntry ends it by answering 0 once n reaches the
  // count of 3. Pushing to the front gives Z, then YZ, then XYZ.
  for (DWORD n = 0;; ++n) {
    BYTE record[kFaxRecordSize];
    if (!FaxBlockGetEntry(fax.data(), static_cast<DWORD>(fax.size()), n, record)) break;
    list.push_front(static_cast<char>(record[0]));
  }
  EXPECT_EQ(std::string(list.begin(), list.end()), "XYZ");
  EXPECT_EQ(FaxBlockGetEntry(nullptr, 0, 0, header), 0);
  EXPECT_EQ(FaxBlockGetHeader(nullptr, header), 0);
}

TEST(FaxBlock, AtMost86Records) {
  const Bytes texts = JobTexts();
  const Bytes record = Record('r');
  // All 87 pointers refer to one record, which is enough since only the count matters here.
  std::vector<const void*> records(87, record.data());
  for (DWORD count : {86u, 87u}) {
    SCOPED_TRACE(count);
    void* block = nullptr;
    DWORD size = 0;
    // On refusal the block pointer is not written, so it stays null and the size checks are
    // skipped. A count of 86 gives 65254 bytes; one more record would give 65996 and pass 65535.
    EXPECT_EQ(FaxBlockBuild(texts.data(), records.data(), count, &block, &size), count <= 86);
    if (block != nullptr) {
      EXPECT_EQ(size, 1442u + 742 * 86);
      EXPECT_LE(size, 65535u);
      PSMEM_FREE(block);
    }
  }
  // A block claiming more records than it holds is not written.
  Bytes fax = FaxBlock({'a'});
  // The count now calls for 1442 + 2 * 742 = 2926 bytes while the block has 2184, so the mismatch
  // is found before the file is opened.
  fax[16] = 2;
  TestPrinter printer;
  const Bytes block = BlockPattern();
  const std::u16string file = NewJobFile();
  EXPECT_EQ(NonDevWriteBlock(nullptr, file.c_str(), 0, fax.data(),
                             static_cast<DWORD>(fax.size()), block.data()),
            0);
}

// A fax job record whose list, walked from its first node, gives `tags`.
struct FaxJob {
  UiFaxJobRecord record{};
  // Records are pushed to the front, so the tags are taken from last to first to make a walk read
  // them in the given order. Without a list, destinations stays null from the value
  // initialisation.
  explicit FaxJob(const std::string& tags, bool withList = true) {
    std::memcpy(record.firstText, u"Sender", 14);
    std::memcpy(record.secondText, u"Cover note", 22);
    if (!withList) return;
    record.destinations = UiComListCreate();
    for (auto t = tags.rbegin(); t != tags.rend(); ++t) {
      // The data is allocated as tracked memory because the list takes it over, and freeing the
      // list has to release it.
      void* data = PSMEM_ALLOC(kFaxRecordSize);
      std::memcpy(data, Record(*t).data(), kFaxRecordSize);
      EXPECT_EQ(UiComListPush(record.destinations, 0, 0, data), 1);
    }
  }
  ~FaxJob() { UiComListFree(record.destinations); }
  FaxJob(const FaxJob&) = delete;
  FaxJob& operator=(const FaxJob&) = delete;
  std::string Tags() const {
    std::string out;
    UiComListNode* next = nullptr;
    // Walks the list into a string of tags and checks every record in full. next is null after the
    // last node, so the loop ends there instead of asking for a further one.
    for (void* d = UiComListFirst(record.destinations, &next); d != nullptr;
         d = next ? UiComListNext(next, &next) : nullptr) {
      EXPECT_EQ(std::memcmp(d, Record(*static_cast<char*>(d)).data(), kFaxRecordSize), 0);
      out += *static_cast<char*>(d);
    }
    return out;
  }
};

// Sends a job through the file and both printer stores and expects the same order, texts and
// block. The inner scope destroys the printer and jobs before the second live count, so an
// allocation left over by either direction would show.
TEST(UiNonDevFile, FaxJobRoundTripKeepsTheListOrder) {
  const LONG live = PsMemLiveCount();
  {
    TestPrinter printer;
    const Bytes block = BlockPattern();
    struct Case {
      const char* tags;
      int mode;  // 0: the job file
    } cases[] = {{"XYZ", 0}, {"", 0}, {"XYZ", kNonDevModePrinterData}, {"XYZ", kNonDevModePerUser}};
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.tags) + " mode " + std::to_string(c.mode));
      const std::u16string file = c.mode ? u"" : NewJobFile();
      const WCHAR* name = c.mode ? nullptr : file.c_str();
      // The empty tag string gives a job with an empty list, whose form still carries a fax header
      // of 1442 bytes.
      FaxJob job(c.tags);
      ASSERT_EQ(UiNonDevWriteFile(printer.handle(), name, c.mode, &job.record, block.data()), 1);
      if (!c.mode) {
        const Bytes stored = ReadAll(file);
        ASSERT_EQ(stored.size(), 2096 + 1442 + 742 * std::string(c.tags).size());
        if (std::string(c.tags) == "XYZ") {
          EXPECT_EQ(stored[2096 + 1442], 'Z');
        }
      }
      // Starts with an empty list rather than none, because reading pushes the destinations onto a
      // list that must already exist.
      FaxJob back("");
      Bytes read(kNonDeviceBlockSize);
      ASSERT_EQ(UiNonDevReadFile(printer.handle(), name, c.mode, &back.record, read.data()), 1);
      EXPECT_EQ(read, block);
      EXPECT_EQ(back.Tags(), c.tags);
      EXPECT_EQ(std::u16string(back.record.firstText), u"Sender");
      EXPECT_EQ(std::u16string(back.record.secondText), u"Cover note");
      // Without a job record the form carrying a fax block is refused.
      EXPECT_EQ(UiNonDevReadFile(printer.handle(), name, c.mode, nullptr, read.data()), 0);
    }
  }
  EXPECT_EQ(PsMemLiveCount(), live);
}

// Covers jobs that cannot become a fax block and forms that do not match the request. Asking for
// four records of a three-node list fails during the walk, while 87 is refused before the walk
// starts.
TEST(UiNonDevFile, ListsThatDoNotFitFail) {
  const LONG live = PsMemLiveCount();
  {
    TestPrinter printer;
    const Bytes block = BlockPattern();
    FaxJob three("XYZ");
    FaxJob none("", false);
    struct Case {
      const char* what;
      const UiFaxJobRecord* job;
      DWORD count;
    } cases[] = {
        {"list ends early", &three.record, 4},
        {"no list", &none.record, 0},
        {"no record", nullptr, 0},
        {"above 86 records", &three.record, 87},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      void* fax = nullptr;
      DWORD size = 0;
      const int built = UiNonDevJobToFaxBlock(c.count, c.job, &fax, &size);
      EXPECT_EQ(built, 0);
      if (fax != nullptr) PSMEM_FREE(fax);
    }
    // A record without a list is not written, nor read back into.
    const std::u16string file = NewJobFile();
    EXPECT_EQ(UiNonDevWriteFile(nullptr, file.c_str(), 0, &none.record, block.data()), 0);
    ASSERT_EQ(UiNonDevWriteFile(nullptr, file.c_str(), 0, &three.record, block.data()), 1);
    Bytes read(kNonDeviceBlockSize);
    // The form itself is valid, so the failure comes after the fax block was copied; the live
    // count at the end shows that this copy was freed.
    EXPECT_EQ(UiNonDevReadFile(nullptr, file.c_str(), 0, &none.record, read.data()), 0);
    // Without a record the plain form is written and read.
    ASSERT_EQ(UiNonDevWriteFile(nullptr, file.c_str(), 0, nullptr, block.data()), 1);
    // The file held 5764 bytes from the three-record job, so 2096 also shows that it was truncated
    // before the new form was written.
    EXPECT_EQ(ReadAll(file).size(), 2096u);
    EXPECT_EQ(UiNonDevReadFile(nullptr, file.c_str(), 0, nullptr, read.data()), 1);
    // A plain form has no fax block for the job record, so the read fails before it reaches the
    // list, which keeps its three destinations.
    EXPECT_EQ(UiNonDevReadFile(nullptr, file.c_str(), 0, &three.record, read.data()), 0);
    EXPECT_EQ(three.Tags(), "XYZ");
    // A damaged block is not turned into destinations.
    Bytes fax = FaxBlock({'a'});
    // One byte less than the 2184 that a single record needs; the size check refuses it before any
    // record is pushed.
    EXPECT_EQ(UiNonDevFaxBlockToJob(fax.data(), static_cast<DWORD>(fax.size()) - 1, &three.record),
              0);
    EXPECT_EQ(UiComListCount(three.record.destinations), 3);
  }
  EXPECT_EQ(PsMemLiveCount(), live);
}

TEST(NonDevDefaults, TheModelsNonDeviceBlock) {
  TestPrinter printer;
  // The filler shows whether the call wrote to the block at all; the values of the defaults are
  // not checked.
  Bytes block(kNonDeviceBlockSize, 0xEE);
  ASSERT_EQ(NonDevGetDefaultBlock(printer.handle(), block.data()), 1);
  EXPECT_NE(block, Bytes(kNonDeviceBlockSize, 0xEE));
  EXPECT_EQ(NonDevGetDefaultBlock(nullptr, block.data()), 0);
}

}  // namespace
