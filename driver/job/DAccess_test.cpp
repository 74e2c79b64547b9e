/*
 * Checks the record accessors against records allocated by the tests and filled with recognisable
 * values. A DataLevel object compiles and opens a small model, which sets the data level the
 * accessors consult, and closes it at the end of its scope. The records do not belong to that
 * model: each test frees its own, and source records go through Release because their lists are
 * static arrays.
 */
#include "driver/job/DAccess.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/ddd/DddFormat.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/defaults/testing/CdddTestModels.h"

namespace {

// Opens a model of the data level, which the later record fields follow.
class DataLevel {
 public:
  // The level goes into the header text shared by the main file and the common file. The checks
  // are EXPECT because gtest's ASSERT macros do not work in a constructor, so construction
  // continues after a failure.
  explicit DataLevel(int level) {
    const std::string header = "identification \"test\"\nversion \"Version:1.2.0\"\ndata-level " +
                               std::to_string(level) + "\nmodel-name \"Test Model\"\n";
    EXPECT_TRUE(
        folder_.Compile(header + "common-file \"TESTCM.DDD\"\n", "TEST.DDD", header, "TESTCM.DDD"));
    instance_ = CdddOpenPath(folder_.wide("TEST.DDD").c_str());
    EXPECT_NE(instance_, nullptr);
    // The accessors take no instance, so this confirms that opening the model made its level the
    // current one.
    EXPECT_EQ(DAccessCurrentDataLevel(), static_cast<DWORD>(level));
  }
  // The body runs before the members are destroyed, so the model is closed while its folder still
  // exists.
  ~DataLevel() { CdddClose(instance_); }

 private:
  cddd_test::Folder folder_;
  DddInstance* instance_ = nullptr;
};

// T must be the layout that belongs to the kind; the cast does not check it.
template <typename T>
T* Make(unsigned kind) {
  return reinterpret_cast<T*>(DAllocRecord(kind));
}

// The lists differ in length so that entry 3 exists in the first and is past the end of the
// second.
WORD g_first[] = {11, 12, 13};
WORD g_second[] = {21, 22};

// The record only points at the static arrays, so it must be freed through Release and not by
// DFreeRecord alone.
DddSourceRecord* Source(unsigned kind) {
  auto* r = Make<DddSourceRecord>(kind);
  r->firstList = {3, g_first};
  r->secondList = {2, g_second};
  r->word = 0x3636;
  r->byte = 0x64;
  return r;
}

void Release(void* record) {
  // The lists belong to the test: detach them before the record goes.
  auto* r = static_cast<DddRecord*>(record);
  if (r->head.kind == kDddSource || r->head.kind == kDddSource2) {
    auto* s = static_cast<DddSourceRecord*>(record);
    s->firstList = {};
    s->secondList = {};
  }
  DFreeRecord(r, r->head.kind);
}

TEST(DAccessRecordFields, SourceRecordEntriesAndFields) {
  DataLevel level(6000);
  for (unsigned kind : {5u, 6u}) {
    SCOPED_TRACE(kind);
    DddSourceRecord* r = Source(kind);
    const auto* record = reinterpret_cast<DddRecord*>(r);
    struct Case {
      WORD n;
      int code;
      WORD first;
      WORD second;
    };
    // The code in a case is that of the second list. For n = 3 the first list gives 13 with code
    // 0, while the second, with two entries, gives code 2.
    for (Case c : {Case{1, 0, 11, 21}, Case{2, 0, 12, 22}, Case{3, 2, 13, 0}, Case{0, 2, 0, 0},
                   Case{4, 2, 0, 0}}) {
      SCOPED_TRACE(c.n);
      const WORD* entry = nullptr;
      const int firstCode = DAccessGetPseudoEntry(record, c.n, &entry);
      // The first list has three entries, the second two.
      EXPECT_EQ(firstCode, c.n >= 1 && c.n <= 3 ? 0 : 2);
      // On any other code the entry is still null and must not be read.
      if (firstCode == 0) {
        EXPECT_EQ(*entry, c.first);
      }
      WORD word = 0;
      EXPECT_EQ(DAccessGetPseudoEntryWord(record, c.n, &word), c.code);
      if (c.code == 0) {
        EXPECT_EQ(word, c.second);
      }
    }
    WORD word = 0;
    // Kind 6 shares the lists and the byte with kind 5, but its word is refused.
    EXPECT_EQ(DAccessGetKind5Word36(record, &word), kind == 5 ? 0 : 1);
    if (kind == 5) {
      EXPECT_EQ(word, 0x3636);
    }
    BYTE byte = 0;
    EXPECT_EQ(DAccessGetPseudoByte64(record, &byte), 0);
    EXPECT_EQ(byte, 0x64);
    Release(r);
  }
}

TEST(DAccessRecordFields, PaperFontAndKind19Fields) {
  DataLevel level(6000);
  auto* paper = Make<DddPaperRecord>(kDddPaper);
  paper->word = 82;
  paper->byte2 = 86;
  auto* font = Make<DddFontRecord>(kDddFont);
  font->attributeBytes = 56;
  auto* kind19 = Make<DddKind19Record>(kDddKind19);
  kind19->byte = 16;
  const auto* p = reinterpret_cast<DddRecord*>(paper);
  const auto* f = reinterpret_cast<DddRecord*>(font);
  const auto* k = reinterpret_cast<DddRecord*>(kind19);
  EXPECT_EQ(DAccessGetPaperWord82(p), 82);
  EXPECT_EQ(DAccessGetPaperWord82(f), 0);
  BYTE byte = 0;
  const DddPair* a = nullptr;
  const DddPair* b = nullptr;
  // The pairs come back crossed over: a is the second pair and b the first.
  ASSERT_EQ(DAccessGetPaperExtra(p, &byte, &a, &b), 0);
  EXPECT_EQ(byte, 86);
  EXPECT_EQ(a, &paper->fourth2);
  EXPECT_EQ(b, &paper->fourth1);
  // Level 6000 is above the limit of 512, so code 1 here can only come from the record's kind.
  EXPECT_EQ(DAccessGetPaperExtra(f, &byte, &a, &b), 1);
  EXPECT_EQ(DAccessGetFontDword56(f), 56u);
  EXPECT_EQ(DAccessGetFontDword56(p), 0u);
  ASSERT_EQ(DAccessGetKind19Byte16(k, &byte), 0);
  EXPECT_EQ(byte, 16);
  EXPECT_EQ(DAccessGetKind19Byte16(p, &byte), 1);
  DFreeRecord(reinterpret_cast<DddRecord*>(paper), kDddPaper);
  DFreeRecord(reinterpret_cast<DddRecord*>(font), kDddFont);
  DFreeRecord(reinterpret_cast<DddRecord*>(kind19), kDddKind19);
}

// The records are allocated before a model is opened and serve both levels, which shows that the
// answer follows the current level and not the record.
TEST(DAccessRecordFields, LaterFieldsNeedDataLevel512AndEveryAccessorChecksItsArguments) {
  DddSourceRecord* source = Source(kDddSource);
  auto* paper = Make<DddPaperRecord>(kDddPaper);
  auto* kind19 = Make<DddKind19Record>(kDddKind19);
  const auto* s = reinterpret_cast<DddRecord*>(source);
  BYTE byte = 0;
  const DddPair* a = nullptr;
  const DddPair* b = nullptr;
  struct Case {
    int level;
    int code;
  };
  // 511 and 512 lie on either side of the limit, which is itself included.
  for (Case c : {Case{511, 1}, Case{512, 0}}) {
    SCOPED_TRACE(c.level);
    // Being local to the loop body, each model is closed before the next one is opened.
    DataLevel level(c.level);
    EXPECT_EQ(DAccessGetPseudoByte64(s, &byte), c.code);
    EXPECT_EQ(DAccessGetPaperExtra(reinterpret_cast<DddRecord*>(paper), &byte, &a, &b), c.code);
    EXPECT_EQ(DAccessGetKind19Byte16(reinterpret_cast<DddRecord*>(kind19), &byte), c.code);
    // The fields of every level stay readable.
    WORD word = 0;
    EXPECT_EQ(DAccessGetKind5Word36(s, &word), 0);
  }
  WORD word = 0;
  const WORD* entry = nullptr;
  // No DataLevel is alive from here on. The accessors test pointers and kind before the level, so
  // these answers do not depend on it.
  EXPECT_EQ(DAccessGetPseudoEntry(nullptr, 1, &entry), 1);
  EXPECT_EQ(DAccessGetPseudoEntry(s, 1, nullptr), 1);
  EXPECT_EQ(DAccessGetPseudoEntryWord(nullptr, 1, &word), 1);
  EXPECT_EQ(DAccessGetKind5Word36(nullptr, &word), 1);
  EXPECT_EQ(DAccessGetPseudoByte64(nullptr, &byte), 1);
  EXPECT_EQ(DAccessGetPaperWord82(nullptr), 0);
  EXPECT_EQ(DAccessGetFontDword56(nullptr), 0u);
  EXPECT_EQ(DAccessGetKind19Byte16(nullptr, &byte), 1);
  EXPECT_EQ(DAccessGetPseudoEntry(reinterpret_cast<DddRecord*>(paper), 1, &entry), 1);
  Release(source);
  DFreeRecord(reinterpret_cast<DddRecord*>(paper), kDddPaper);
  DFreeRecord(reinterpret_cast<DddRecord*>(kind19), kDddKind19);
}

}  // namespace
