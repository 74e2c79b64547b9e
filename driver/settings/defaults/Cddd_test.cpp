/*
 * Exercises the driver-data calls against two sources: sample model files, and small models
 * compiled from text into a test folder. The compiled files are opened through Opened or
 * DAccessOpenFiles, and the answers are compared with the figures written in that text. Several
 * tests take PsMemLiveCount before the work and again after it, so that a block left unreleased
 * shows as a difference. The Cddd item calls answer 1 for success beside a separate error word,
 * while the DAccess reads return a kDdd code, and the checks follow that split.
 */
#include "driver/settings/defaults/Cddd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/ddd/DddFormat.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/defaults/LibForm.h"
#include "driver/settings/defaults/testing/CdddTestModels.h"
#include "platform/text/wide_string.h"

namespace {

using cddd_test::Folder;
using cddd_test::kSampleModels;
using cddd_test::Opened;
using cddd_test::SamplePath;

// An empty common name leaves out the common-file line. That form serves both for the text of a
// common file and for a model that stands alone.
std::string Header(const std::string& version, const std::string& common) {
  std::string s = "identification \"test\"\nversion \"" + version +
                  "\"\ndata-level 6000\nmodel-name \"Test Model\"\n";
  if (!common.empty()) s += "common-file \"" + common + "\"\n";
  return s;
}

// Two papers of one size, a source, and items linking to them.
const std::string kRecords =
    "field 4 u16 50\n"
    "field 5 u8 18\n"
    "field 7 u8 1\n"
    "size 1 2100 2970\n"
    "size 2 2100 2970\n"
    "size 3 1000 1480 3000 4200\n"
    "paper 90 \"A4 Twin\" size=1 margin=1 range=1\n"
    "paper 9 \"A4\" size=2 margin=1 range=3\n"
    "paper 11 \"A5\" size=3 margin=1 range=3\n"
    "source 1 \"Tray 1\" size=1\n"
    "item 8 \"Paper Size\" type=i16 default=2\n"
    "  value \"Twin\" i16:90 link=10:90\n"
    "  value \"A4\" i16:9 link=10:9\n"
    "  value \"A5\" i16:11 link=10:11\n"
    "item 13 \"Paper Source\" type=i16 default=1\n"
    "  value \"Tray 1\" i16:1 link=5:1\n"
    "item 298 \"Stamp\" type=text default=1\n"
    "  value \"Confidential\" text:\"Confidential\"\n";

// Header lines alone: the papers, sources and items that the tests look up come from the model's
// text.
const std::string kCommon = Header("Version:1.2.0", "");

// A test pair written to a folder: TEST.DDD and TESTCM.DDD.
struct TestFiles {
  Folder folder;
  std::u16string model;
  // commonVersion changes the common file only. The model keeps Version:1.2.0, so a test can make
  // the two files of the pair disagree.
  explicit TestFiles(const std::string& commonVersion = "Version:1.2.0") {
    // The fatal ASSERT macros need a function returning void and cannot be used in a constructor,
    // so a failed compile is only recorded here and the test's own open has to stop it.
    EXPECT_TRUE(folder.Compile(Header("Version:1.2.0", "TESTCM.DDD") + kRecords, "TEST.DDD",
                               Header(commonVersion, ""), "TESTCM.DDD"));
    model = folder.wide("TEST.DDD");
  }
};

TEST(CdddTest, OpensEachSampleModel) {
  for (const auto& m : kSampleModels) {
    SCOPED_TRACE(m.file);
    // The count is taken before Opened exists and compared after the inner scope has ended, so it
    // covers the instance, the contents of both files and the name.
    const LONG live = PsMemLiveCount();
    {
      Opened inst(SamplePath(m.file));
      ASSERT_NE(inst.get(), nullptr);
      // 9 is none of the four error words, so the later check for 0 proves that the call wrote the
      // word and did not just leave it alone.
      WORD error = 9;
      WCHAR* name = CdddGetModelName(inst.get(), &error);
      ASSERT_NE(name, nullptr);
      EXPECT_EQ(error, 0);
      EXPECT_EQ(std::u16string(name), m.name);
      PSMEM_FREE(name);
      // 0xFFFF is the answer when header field 5 gives no class, so each sample must carry a
      // usable value there.
      EXPECT_NE(CdddGetModelClass(inst.get()), 0xFFFF);
      EXPECT_GT(CdddGetMaxCopies(inst.get()), 1);
    }
    EXPECT_EQ(PsMemLiveCount(), live);
  }
}

TEST(CdddTest, ModelClassCopiesAndFieldSeven) {
  TestFiles files;
  Opened inst(files.model);
  ASSERT_NE(inst.get(), nullptr);
  // The figures come from kRecords: field 5 is 18, which is non-zero and not 2, so the class is 1;
  // field 4 gives the 50 copies and field 7 the 1.
  EXPECT_EQ(CdddGetModelClass(inst.get()), 1);  // 18 is a colour device of class 1
  EXPECT_EQ(CdddGetMaxCopies(inst.get()), 50);
  EXPECT_EQ(CdddGetField7(inst.get()), 1);
  // A null instance is a permitted argument for these two getters and gives the same answer as a
  // missing field.
  EXPECT_EQ(CdddGetModelClass(nullptr), 0xFFFF);
  EXPECT_EQ(CdddGetField7(nullptr), -1);
}

TEST(CdddTest, DataFileExtensionIsChecked) {
  TestFiles files;
  // One valid model without a common-file line is written under each name, so the name alone
  // decides the outcome.
  const std::vector<std::uint8_t> bytes =
      DddCompile(Header("Version:1.2.0", "") + kRecords, "m", "", "c").model;
  struct Case {
    std::string name;
    int code;
  } cases[] = {{"lower.ddd", kDddOk}, {"Mixed.DdD", kDddOk},    {"other.DDX", kDddError},
               {"nodot", kDddError},  {"dir.ddd/x", kDddError}, {"x.ddd.bak", kDddError}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files.folder.Write(c.name, bytes);
    DddFile model{}, common{};
    const LONG live = PsMemLiveCount();
    // The extension is compared without regard to case and is taken from the last path part after
    // its last dot: in dir.ddd/x the dot belongs to the folder, and x.ddd.bak ends in .bak, so
    // both are refused.
    EXPECT_EQ(DAccessOpenFiles(files.folder.wide(c.name).c_str(), &model, &common), c.code);
    // Closing follows a refused open too, so it must accept whatever a failed open leaves in the
    // two objects, and the live count must return to its start either way.
    DAccessCloseFiles(&model, &common);
    EXPECT_EQ(PsMemLiveCount(), live);
  }
}

TEST(CdddTest, UnsupportedCommonVersionReleasesBothFiles) {
  struct Case {
    std::string version;
    int code;
  } cases[] = {{"Version:1.3.0", kDddBadVersion},
               {"Version:1.1.255", kDddBadVersion},
               {"Version:1.2.255", kDddOk}};
  // The second version number decides: 1.3.0 and 1.1.255 are refused on either side of 1.2, while
  // 1.2.255 is accepted although its third number differs from the model's 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    TestFiles files(c.version);
    const LONG live = PsMemLiveCount();
    DddFile model{}, common{};
    EXPECT_EQ(DAccessOpenFiles(files.model.c_str(), &model, &common), c.code);
    if (c.code != kDddOk) {
      // The common file's name stands in the model, so the model has already been read when the
      // version check fails. Both objects must be empty again, not just the common one.
      EXPECT_EQ(model.data, nullptr);
      EXPECT_EQ(common.data, nullptr);
      EXPECT_EQ(PsMemLiveCount(), live);
      // CdddOpenPath has no error word, so the same refusal reaches its caller only as null.
      EXPECT_EQ(CdddOpenPath(files.model.c_str()), nullptr);
    }
    DAccessCloseFiles(&model, &common);
    EXPECT_EQ(PsMemLiveCount(), live);
  }
}

TEST(CdddTest, CommonFileNeverLeavesTheDriverFolder) {
  const char* names[] = {"../OUTSIDE.DDD",
                         "..\\\\OUTSIDE.DDD",
                         "sub/INSIDE.DDD",
                         "/tmp/ABS.DDD",
                         "C:OUTSIDE.DDD",
                         "..",
                         "."};
  // The names cover a climb to the parent with either slash, a folder below, an absolute path, a
  // drive prefix and the bare dot names. Even sub/INSIDE.DDD, which lies beneath the driver
  // folder, is refused: the common file must sit beside the model.
  for (const char* name : names) {
    SCOPED_TRACE(name);
    Folder folder;
    // The named file exists where the name points, so only the check refuses.
    ASSERT_TRUE(
        folder.Compile(Header("Version:1.2.0", name) + kRecords, "drv/TEST.DDD", kCommon, ""));
    const std::vector<std::uint8_t> common = DddCompile(kCommon, "c", "", "").model;
    folder.Write("OUTSIDE.DDD", common);
    folder.Write("drv/sub/INSIDE.DDD", common);
    DddFile model{}, commonFile{};
    const LONG live = PsMemLiveCount();
    EXPECT_EQ(DAccessOpenFiles(folder.wide("drv/TEST.DDD").c_str(), &model, &commonFile),
              kDddError);
    EXPECT_EQ(model.data, nullptr);
    EXPECT_EQ(commonFile.data, nullptr);
    EXPECT_EQ(PsMemLiveCount(), live);
  }
}

TEST(CdddTest, ModelWithoutCommonFileOpens) {
  Folder folder;
  ASSERT_TRUE(folder.Compile(Header("Version:1.2.0", "") + kRecords, "SOLO.DDD", "", ""));
  Opened inst(folder.wide("SOLO.DDD"));
  ASSERT_NE(inst.get(), nullptr);
  // The common pointer stays valid when the model names no common file; its absence shows as size
  // 0, not as null.
  EXPECT_EQ(inst.get()->common->size, 0u);
}

// Every item record of a model, by ordinal, of kinds 3 and 4.
std::vector<std::pair<WORD, WORD>> ItemKeys(DddInstance* inst) {
  std::vector<std::pair<WORD, WORD>> keys;
  for (WORD kind : {3, 4}) {
    const int count = DAccessGetRecordCount(inst->model, kind);
    // Ordinals run from 1 up to and including the record count. A record that cannot be read is
    // left out of the list and does not end the walk.
    for (int n = 1; n <= count; ++n) {
      DddRecord* r = nullptr;
      if (DAccessReadRecordByOrdinal(FALSE, inst->model, inst->common, kind, static_cast<WORD>(n),
                                     &r) != kDddOk)
        continue;
      // The key is copied out of the record's head, since the record is freed straight after.
      keys.push_back({kind, r->head.key});
      // -1 is passed in place of a record kind, so one call serves both kinds of this loop; a kind
      // that is named must match the record's stamp.
      DAccessFreeRecord(reinterpret_cast<void**>(&r), -1);
    }
  }
  return keys;
}

TEST(CdddTest, DirectAndFullDefaultReadsAgreeOnEveryItem) {
  for (const auto& m : kSampleModels) {
    SCOPED_TRACE(m.file);
    Opened inst(SamplePath(m.file));
    ASSERT_NE(inst.get(), nullptr);
    const auto keys = ItemKeys(inst.get());
    // Guards against an empty walk: without keys the loop below would compare nothing and the test
    // would still pass.
    ASSERT_GT(keys.size(), 5u);
    for (const auto& [kind, key] : keys) {
      SCOPED_TRACE(key);
      DddFile* model = inst.get()->model;
      DddFile* common = inst.get()->common;
      void* direct = nullptr;
      WORD directType = 0;
      // The direct call goes from the key to the default value in one step. The calls after it
      // take the long way, reading the item record and then its entry 0, which stands for the
      // default entry.
      const int directCode = DAccessGetItemDefault(model, common, key, &direct, &directType);
      DddRecord* item = nullptr;
      ASSERT_EQ(DAccessReadRecord(TRUE, model, common, kind, key, 0, &item), kDddOk);
      DddRecord* entry = nullptr;
      WORD entryKind = 0;
      const int fullCode =
          DAccessReadListEntry(TRUE, TRUE, model, common, item, 0, &entryKind, &entry);
      // The codes must agree on failure as well, so an item without a usable default has to fail
      // in the same way on both routes.
      EXPECT_EQ(directCode, fullCode);
      if (directCode == kDddOk && fullCode == kDddOk) {
        const DddValue& v = reinterpret_cast<DddValueEntry*>(entry)->value;
        EXPECT_EQ(directType, v.type);
        ASSERT_NE(v.data, nullptr);
        // The size comes from the full read and tells how many bytes of the direct block have to
        // match.
        EXPECT_EQ(std::memcmp(direct, v.data, v.heldSize), 0);
      }
      // The direct result is a plain block and not a stamped record, so it goes to PSMEM_FREE and
      // not to DAccessFreeRecord.
      if (direct) PSMEM_FREE(direct);
      DAccessFreeRecord(reinterpret_cast<void**>(&entry), -1);
      DAccessFreeRecord(reinterpret_cast<void**>(&item), -1);
    }
  }
}

TEST(CdddTest, ItemDefaultsAndEntries) {
  TestFiles files;
  Opened inst(files.model);
  ASSERT_NE(inst.get(), nullptr);
  // All bits are set beforehand, so that the comparison with 9 fails if the call writes only the
  // low 16 bits of the slot.
  ULONGLONG value = ~0ull;
  WORD type = 0, error = 9;
  // default=2 is a position counted from 1, not a value: it picks the second value line of item 8,
  // which is i16:9.
  ASSERT_EQ(CdddGetItemDefault(inst.get(), 8, &value, &type, &error), 1);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(value, 9u);  // the paper id in the low 16 bits, zero above

  ASSERT_EQ(CdddGetItemDefault(inst.get(), 298, &value, &type, &error), 1);
  EXPECT_EQ(type, 6);
  WCHAR* text = nullptr;
  // For a text the slot holds the pointer itself and not the characters, so its bytes are copied
  // into a pointer variable.
  std::memcpy(&text, &value, sizeof text);
  EXPECT_EQ(std::u16string(text), u"Confidential");
  // The type has to be passed along because the slot alone does not show whether it holds a number
  // or a pointer to release.
  EXPECT_EQ(CdddFreeItemValue(&value, type), 1);

  // kRecords has no item 7. The slot still carries the old text pointer at this point, so the
  // check for 0 shows that a failed read clears it and no caller can release the text twice.
  EXPECT_EQ(CdddGetItemDefault(inst.get(), 7, &value, &type, &error), 0);
  EXPECT_EQ(error, kCdddNotFound);
  EXPECT_EQ(value, 0u);

  DddEntryCopy* entry = nullptr;
  // Item 8 lists three values, so 4 is the first number past the end; it gives the same error as
  // an item that does not exist.
  EXPECT_EQ(CdddGetItemEntry(inst.get(), 8, 4, &entry, &error), 0);
  EXPECT_EQ(error, kCdddNotFound);
  // Entry 0 is the item record itself. It has the item's display name but no value of its own,
  // hence the null value pointer and type 0 below.
  ASSERT_EQ(CdddGetItemEntry(inst.get(), 8, 0, &entry, &error), 1);
  const void* held = nullptr;
  const WCHAR* name = nullptr;
  WORD heldType = 9;
  ASSERT_EQ(CdddGetEntryFields(entry, &held, &name, &heldType, nullptr), 1);
  EXPECT_EQ(std::u16string(name), u"Paper Size");
  EXPECT_EQ(held, nullptr);
  EXPECT_EQ(heldType, 0);
  CdddFreeRecord(entry);
  ASSERT_EQ(CdddGetItemEntry(inst.get(), 8, 3, &entry, &error), 1);
  CdddGetEntryFields(entry, &held, &name, &heldType, nullptr);
  EXPECT_EQ(std::u16string(name), u"A5");
  // The value is read through a SHORT because item 8 is declared as i16.
  EXPECT_EQ(*static_cast<const SHORT*>(held), 11);
  void* ref = entry;
  EXPECT_EQ(CdddFreeRecordRef(&ref), 1);
  EXPECT_EQ(ref, nullptr);
  // The first call cleared ref, and a cleared reference answers 1 again, so code that cleans up
  // may release through the same variable twice.
  EXPECT_EQ(CdddFreeRecordRef(&ref), 1);

  // Both are value slots and not list positions: 11 is the value of the third line of item 8, and
  // 12 is listed nowhere.
  const ULONGLONG a5 = 11, missing = 12;
  EXPECT_EQ(CdddHasItemValue(inst.get(), 8, &a5), 1);
  EXPECT_EQ(CdddHasItemValue(inst.get(), 8, &missing), 0);
}

TEST(CdddTest, PaperSizesFollowTheValueLink) {
  TestFiles files;
  Opened inst(files.model);
  ASSERT_NE(inst.get(), nullptr);
  WORD w = 0, h = 0, w2 = 0, h2 = 0, error = 9;
  const ULONGLONG a5 = 11;
  // Value 11 links to paper 11, whose size=3 names the record 1000 1480 3000 4200; the first two
  // figures are the first pair and the last two the second.
  ASSERT_EQ(CdddGetPaperSizes(inst.get(), 8, &a5, &w, &h, &w2, &h2, &error), 1);
  EXPECT_EQ(w, 1000);
  EXPECT_EQ(h, 1480);
  EXPECT_EQ(w2, 3000);
  EXPECT_EQ(h2, 4200);
  // No value is passed here. default=2 leads to value 9, its link to paper 9, and that paper's
  // size 2, which gives 2100 by 2970.
  ASSERT_EQ(CdddGetDefaultPaperSize(inst.get(), 8, &w, &h, &error), 1);
  EXPECT_EQ(w, 2100);
  EXPECT_EQ(h, 2970);
  WCHAR* name = CdddGetDefaultValueName(inst.get(), 8, &error);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::u16string(name), u"A4");
  // The name is a new text owned by the caller and not a pointer into a record.
  PSMEM_FREE(name);
  // A value that links to a paper source is not read as a paper.
  const ULONGLONG tray = 1;
  // The link 5:1 leads to a record of kind 5, while the papers of item 8 are linked as kind 10.
  // The value itself exists, so the answer is general failure and not kCdddNotFound.
  EXPECT_EQ(CdddGetPaperSizes(inst.get(), 13, &tray, &w, &h, nullptr, nullptr, &error), 0);
  EXPECT_EQ(error, kCdddFailed);
}

TEST(CdddTest, FindPaperInAllThreeModes) {
  TestFiles files;
  Opened inst(files.model);
  ASSERT_NE(inst.get(), nullptr);
  struct Case {
    int mode;
    CdddPaperInfo wanted;
    int answer;
    WORD error;
    WORD key;
    std::u16string name;
  } cases[] = {
      {kCdddPaperByKey, {9, 0, 0, nullptr}, 1, 0, 9, u"A4"},
      {kCdddPaperByKey, {11, 0, 0, nullptr}, 1, 0, 11, u"A5"},
      {kCdddPaperByKey, {12, 0, 0, nullptr}, 0, kCdddNotFound, 0, u""},
      // Two papers share the size: the first in value-list order wins.
      {kCdddPaperBySize, {0, 2100, 2970, nullptr}, 1, 0, 90, u"A4 Twin"},
      {kCdddPaperBySize, {0, 1000, 1480, nullptr}, 1, 0, 11, u"A5"},
      {kCdddPaperBySize, {0, 1480, 1000, nullptr}, 0, kCdddNotFound, 0, u""},
      {kCdddPaperByName, {0, 0, 0, const_cast<WCHAR*>(u"A4")}, 1, 0, 9, u"A4"},
      {kCdddPaperByName, {0, 0, 0, const_cast<WCHAR*>(u"a4")}, 0, kCdddNotFound, 0, u""},
      {kCdddPaperByName, {0, 0, 0, nullptr}, 0, kCdddFailed, 0, u""},
      {4, {9, 0, 0, nullptr}, 0, kCdddFailed, 0, u""},
  };
  // Each row searches item 8, whose list order is 90, 9, 11. Width and height are compared in that
  // order, so 1480 by 1000 does not find A5 with its 1000 by 1480. A missing name or an unknown
  // mode is a bad request and gives error 1, while a search that merely finds nothing gives error
  // 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " key " << c.wanted.key);
    const LONG live = PsMemLiveCount();
    CdddPaperInfo found{};
    WORD error = 9;
    EXPECT_EQ(CdddFindPaper(inst.get(), 8, c.mode, &c.wanted, &found, &error), c.answer);
    EXPECT_EQ(error, c.error);
    if (c.answer == 1) {
      EXPECT_EQ(found.key, c.key);
      ASSERT_NE(found.name, nullptr);
      EXPECT_EQ(std::u16string(found.name), c.name);
      // Only a successful lookup hands over a name to release. In the other rows nothing is freed,
      // so the live count below also proves that a failed search keeps no memory.
      CdddFreePaperInfo(&found);
    }
    EXPECT_EQ(PsMemLiveCount(), live);
  }
  // Values that link to records of another kind are refused with error 1.
  const CdddPaperInfo wanted{1, 0, 0, nullptr};
  CdddPaperInfo found{};
  WORD error = 9;
  // The wanted key 1 is also the key of the linked source, so a search that compared keys without
  // looking at the record's kind would wrongly succeed here.
  EXPECT_EQ(CdddFindPaper(inst.get(), 13, kCdddPaperByKey, &wanted, &found, &error), 0);
  EXPECT_EQ(error, kCdddFailed);
}

TEST(CdddTest, FindPaperInTheSampleModels) {
  for (const auto& m : kSampleModels) {
    SCOPED_TRACE(m.file);
    Opened inst(SamplePath(m.file));
    ASSERT_NE(inst.get(), nullptr);
    CdddPaperInfo byKey{}, bySize{}, byName{};
    const CdddPaperInfo a4{9, 0, 0, nullptr};
    WORD error = 9;
    // Each result feeds the next lookup: byKey supplies the size for the second and the name for
    // the third, and both must lead back to paper 9. The size step also needs paper 9 to be the
    // first 2100 by 2970 paper in the item's list, since the first match wins.
    ASSERT_EQ(CdddFindPaper(inst.get(), 8, kCdddPaperByKey, &a4, &byKey, &error), 1);
    EXPECT_EQ(byKey.width, 2100);
    EXPECT_EQ(byKey.height, 2970);
    ASSERT_EQ(CdddFindPaper(inst.get(), 8, kCdddPaperBySize, &byKey, &bySize, &error), 1);
    EXPECT_EQ(bySize.key, 9);
    ASSERT_EQ(CdddFindPaper(inst.get(), 8, kCdddPaperByName, &byKey, &byName, &error), 1);
    EXPECT_EQ(byName.key, 9);
    // byKey is released only now because its name was the search text of the lookup above.
    CdddFreePaperInfo(&byKey);
    CdddFreePaperInfo(&bySize);
    CdddFreePaperInfo(&byName);
  }
}

TEST(CdddTest, HeaderAndFlagMask) {
  Opened inst(SamplePath("KRTM35.DDD"));
  ASSERT_NE(inst.get(), nullptr);
  DddFile* model = inst.get()->model;
  // The numbers are the header field, the element size in bytes and the index counted from 0. A
  // wrong size or index gives 0, which a caller cannot tell from a stored 0.
  EXPECT_EQ(DAccessGetHeaderInt(model, 4, 2, 0), 999u);
  EXPECT_EQ(DAccessGetHeaderInt(model, 4, 4, 0), 0u);  // wrong element size
  EXPECT_EQ(DAccessGetHeaderInt(model, 4, 2, 1), 0u);  // beyond the count
  EXPECT_EQ(DAccessGetHeaderInt(model, 26, 4, 0), 0x00200000u);
  EXPECT_EQ(DAccessTestFlagItemMask(model, inst.get()->common, 4097), 0);
  EXPECT_EQ(DAccessTestFlagItemMask(model, inst.get()->common, 4100), 0);
  EXPECT_EQ(DAccessTestFlagItemMask(model, inst.get()->common, 4101), 1);
  EXPECT_EQ(DAccessTestFlagItemMask(model, inst.get()->common, 300), 1);
  DddHeadRecord* head = nullptr;
  ASSERT_EQ(DAccessReadHead(model, &head), kDddOk);
  EXPECT_EQ(head->major, 1);
  EXPECT_EQ(head->minor, 2);
  EXPECT_EQ(head->patch, 4);
  EXPECT_EQ(std::u16string(head->modelName.text), u"Tessik Calvoro KRT-M35");
  EXPECT_EQ(std::u16string(head->commonName.text), u"KRTM35CM.DDD");
  // The free call takes the address of an untyped pointer so that it can clear it, hence the copy
  // in h. It answers 0 for success, unlike the Cddd free calls, which answer 1.
  void* h = head;
  EXPECT_EQ(DAccessFreeRecord(&h, -1), 0);
  EXPECT_EQ(DAccessCurrentDataLevel(), 6000u);
}

TEST(CdddTest, FreeRecordChecksTheStamp) {
  Opened inst(SamplePath("KRTM35.DDD"));
  ASSERT_NE(inst.get(), nullptr);
  DddRecord* r = nullptr;
  ASSERT_EQ(DAccessReadRecord(TRUE, inst.get()->model, inst.get()->common, 4, 8, 0, &r), kDddOk);
  void* p = r;
  EXPECT_EQ(DAccessFreeRecord(&p, 10), 1);  // stamped 4, not a paper: not freed
  EXPECT_EQ(p, nullptr);
  // The refused call cleared p although the record is still allocated. Only r still has the
  // address, so p is set from it for the release that names the right kind.
  p = r;
  EXPECT_EQ(DAccessFreeRecord(&p, 4), 0);
  // p is null after the release, so a repeat answers 1, as does a null address in the next line.
  EXPECT_EQ(DAccessFreeRecord(&p, 4), 1);
  EXPECT_EQ(DAccessFreeRecord(nullptr, 4), 1);
}

}  // namespace

namespace {

// Builds a model text with what kRecords lacks: header texts, a picture with its header, a source
// with two size pairs and a preset. The data level is a parameter because the preset calls depend
// on it. Backslashes are escaped twice, once for C++ and once for the model text, so field 31
// reads back with single ones.
std::string Records(int dataLevel) {
  return "identification \"test\"\nversion \"Version:1.2.0\"\ndata-level " +
         std::to_string(dataLevel) +
         "\nmodel-name \"Test Model\"\n"
         "field 1 u16 5\n"
         "field 31 text \"SOFTWARE\\\\Test\\\\Model\"\n"
         "field 36 text \"a.krs\" \"b.krs\"\n"
         "size 1 100 200 300 400\n"
         "source 4 \"Bypass\" size=1\n"
         "picture 5 words=7,8 bitmap=16,4\n"
         "picture-header words=3,4 data=5\n"
         "item 13 \"Paper Source\" type=i16 default=1\n"
         "  value \"Bypass Tray\" i16:4 link=5:4\n"
         "preset 1 \"Draft\"\n"
         "  setting 7 i16:2\n"
         "  setting 13 i16:4\n";
}

TEST(DAccessTest, HeaderTextsPicturesSourcesAndNames) {
  Folder folder;
  ASSERT_TRUE(folder.Compile(Records(6000), "MORE.DDD", "", ""));
  Opened inst(folder.wide("MORE.DDD"));
  ASSERT_NE(inst.get(), nullptr);
  DddFile* model = inst.get()->model;
  DddFile* common = inst.get()->common;
  EXPECT_EQ(DAccessGetHeaderCount(model, 36), 2u);
  EXPECT_EQ(DAccessGetHeaderCount(model, 4), 1u);
  DddWideText text{};
  // Header texts are counted from 0: field 36 holds two, so index 1 is the second and index 2 lies
  // past the end and must leave a null text.
  ASSERT_EQ(DAccessReadHeaderString(model, 36, 1, &text), kDddOk);
  EXPECT_EQ(std::u16string(text.text), u"b.krs");
  DddFreeText(&text);
  EXPECT_EQ(DAccessReadHeaderString(model, 36, 2, &text), kDddError);
  EXPECT_EQ(text.text, nullptr);
  // Registry key 0 is the text of header field 31.
  ASSERT_EQ(DAccessGetRegistryKey(model, 0, &text), kDddOk);
  EXPECT_EQ(std::u16string(text.text), u"SOFTWARE\\Test\\Model");
  DddFreeText(&text);
  EXPECT_EQ(DAccessGetRegistryKey(model, 2, &text), kDddError);

  WORD w1 = 0, w2 = 0;
  DWORD bytes = 0;
  // The block holds a bitmap header, the colours and the lines. One line of 16 pixels at one bit
  // takes 2 bytes and is padded to 4, so four lines take 16 and the whole block 40 + 8 + 16 = 64
  // bytes.
  BYTE* bitmap = DAccessGetModelPicture(model, common, &w1, &w2, &bytes);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(w1, 7);
  EXPECT_EQ(w2, 8);
  // Header, two colours and four lines of one 32-bit word.
  EXPECT_EQ(bytes, 40u + 8u + 4u * 4u);
  LONG width = 0;
  // In a BITMAPINFOHEADER the width follows the 4-byte size field. It is copied out because the
  // block is only a run of bytes.
  std::memcpy(&width, bitmap + 4, sizeof(width));
  EXPECT_EQ(width, 16);
  PSMEM_FREE(bitmap);

  DddRecord* header = nullptr;
  ASSERT_EQ(DAccessReadRecordByOrdinal(TRUE, model, common, kDddPictureHeader, 1, &header), kDddOk);
  BYTE* bits = nullptr;
  bytes = 0;
  // The picture header has words of its own, 3 and 4, and its data=5 points to the picture read
  // above. The words therefore differ from 7 and 8, while the byte count is the same.
  ASSERT_EQ(DAccessGetBitmapBits(model, common, header, &w1, &w2, &bits, &bytes), kDddOk);
  EXPECT_EQ(w1, 3);
  EXPECT_EQ(w2, 4);
  EXPECT_EQ(bytes, 40u + 8u + 4u * 4u);
  PSMEM_FREE(bits);
  // bytes still holds 64 from the call before, so the zero below proves that a refused call clears
  // its results.
  EXPECT_EQ(DAccessGetBitmapBits(model, common, nullptr, &w1, &w2, &bits, &bytes), kDddError);
  EXPECT_EQ(bits, nullptr);
  EXPECT_EQ(bytes, 0u);
  DAccessFreeRecord(reinterpret_cast<void**>(&header), kDddPictureHeader);

  DddRecord* source = nullptr;
  WORD kind = 0;
  // Entry 1 comes back as a record of kind 5, a source, and not as a value entry, so the pair
  // calls below can be used on it.
  ASSERT_EQ(DAccessReadItemEntry(TRUE, model, common, 0x8002, 1, &kind, &source), kDddOk);
  EXPECT_EQ(kind, 5);
  DddPair first{}, second{};
  EXPECT_EQ(DAccessSourceGetFirstPair(source, &first), kDddOk);
  EXPECT_EQ(DAccessSourceGetSecondPair(source, &second), kDddOk);
  // Source 4 uses size 1, whose figures 100 200 300 400 split into the pairs 100, 200 and 300,
  // 400.
  EXPECT_EQ(first.a, 100);
  EXPECT_EQ(second.b, 400);
  EXPECT_EQ(DAccessPaperGetSize(source, &first), kDddError);  // not a paper
  DAccessFreeRecord(reinterpret_cast<void**>(&source), -1);

  // Entry 0 asks for the name of the record itself, here source 4. With entry 1 the call further
  // down names the first value of item 13, Bypass Tray, and not the source it links to, Bypass.
  ASSERT_EQ(DAccessGetRecordName(model, common, 5, 4, 0, &text), kDddOk);
  EXPECT_EQ(std::u16string(text.text), u"Bypass");
  DddFreeText(&text);
  ASSERT_EQ(DAccessGetRecordName(model, common, 4, 13, 1, &text), kDddOk);
  EXPECT_EQ(std::u16string(text.text), u"Bypass Tray");
  DddFreeText(&text);
  EXPECT_EQ(DAccessGetRecordName(model, common, 4, 0, 0, &text), kDddError);
  EXPECT_EQ(DAccessGetRecordName(model, common, 17, 1, 0, &text), kDddError);
  const ULONGLONG bypass = 4;
  // Here the entry is found by its value, 4, and not by its position in the list, which is 1.
  ASSERT_EQ(DAccessGetItemText(model, common, 13, &bypass, &text), kDddOk);
  EXPECT_EQ(std::u16string(text.text), u"Bypass Tray");
  DddFreeText(&text);
  EXPECT_EQ(DAccessGetItemText(model, common, 259, nullptr, &text), kDddError);
  DddValue value{};
  WORD type = 0;
  ASSERT_EQ(DAccessReadEntryValue(model, common, 13, 1, &text, &value, &type), kDddOk);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(*static_cast<SHORT*>(value.data), 4);
  // The name and the value were filled by one call but own their memory separately, so each needs
  // its own release.
  DddFreeText(&text);
  DddFreeValue(&value);
  // Entries that carry a value are counted from 1. Entry 0 is the item itself, which has none, so
  // this call refuses it.
  EXPECT_EQ(DAccessReadEntryValue(model, common, 13, 0, &text, &value, &type), kDddError);
}

TEST(DAccessTest, PresetsOnlyFromDataLevel768) {
  struct Case {
    int level;
    int code;
  } cases[] = {{767, kDddError}, {768, kDddOk}, {6000, kDddOk}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Folder folder;
    ASSERT_TRUE(folder.Compile(Records(c.level), "P.DDD", "", ""));
    Opened inst(folder.wide("P.DDD"));
    ASSERT_NE(inst.get(), nullptr);
    DddRecord* preset = nullptr;
    // Reading the preset record succeeds at all three levels, 767 included; the limit is applied
    // by the two preset calls below.
    ASSERT_EQ(
        DAccessReadRecordByOrdinal(TRUE, inst.get()->model, inst.get()->common, 21, 1, &preset),
        kDddOk);
    WORD count = 0;
    EXPECT_EQ(DAccessPresetGetCount(preset, &count), c.code);
    WORD item = 0, size = 0, type = 0;
    const void* data = nullptr;
    // Settings are counted from 1, so 2 is the line for item 13 with i16:4. Number 3 is one past
    // the last and gives kDddNotFound, while a level that is too low gives kDddError.
    EXPECT_EQ(DAccessPresetGetSetting(preset, 2, &item, &size, &type, &data), c.code);
    if (c.code == kDddOk) {
      EXPECT_EQ(count, 2);
      EXPECT_EQ(item, 13);
      // The data is read while the preset record is still held, and it is not released by itself.
      EXPECT_EQ(*static_cast<const SHORT*>(data), 4);
      EXPECT_EQ(DAccessPresetGetSetting(preset, 3, &item, &size, &type, &data), kDddNotFound);
    }
    DAccessFreeRecord(reinterpret_cast<void**>(&preset), -1);
  }
}

// The custom papers of the sample models bear the names of their slots'
// spooler forms ("Custom Size" and the slot's number counted from 1): the
// form of a custom size finds its own paper by name, by either lookup.
TEST(CdddTest, SampleCustomPapersAreNamedAsTheirSlotsForms) {
  for (const auto& m : kSampleModels) {
    SCOPED_TRACE(m.file);
    Opened inst(SamplePath(m.file));
    ASSERT_NE(inst.get(), nullptr);
    int papers = 0;
    for (int slot = 0; slot < 10; ++slot) {
      const auto id = static_cast<WORD>(LibCustomPaperIdFromIndex(slot));
      SCOPED_TRACE(id);
      const CdddPaperInfo key{id, 0, 0, nullptr};
      CdddPaperInfo paper{};
      WORD error = 0;
      // A model need not fill all ten slots, so an absent id is passed over. The final count of
      // exactly two papers keeps this skip from hiding a lost one.
      if (!CdddFindPaper(inst.get(), 8, kCdddPaperByKey, &key, &paper, &error)) continue;
      ++papers;
      // The longest name belongs to slot 9: Custom Size 10 has 14 characters, 15 with the
      // terminator, and so fits in 16.
      WCHAR form[16] = {};
      ASSERT_EQ(LibFormatCustomPaperName(slot, form, 16), 1);
      EXPECT_EQ(std::u16string(paper.name), std::u16string(form));
      // The first result is released here because the lookup by name writes its own result into
      // the same variable.
      CdddFreePaperInfo(&paper);
      // The name is borrowed from form, so this search record must not be given to
      // CdddFreePaperInfo, which releases a name it is handed.
      const CdddPaperInfo name{0, 0, 0, form};
      ASSERT_EQ(CdddFindPaper(inst.get(), 8, kCdddPaperByName, &name, &paper, &error), 1);
      EXPECT_EQ(paper.key, id);
      CdddFreePaperInfo(&paper);
      WORD found = 0;
      EXPECT_EQ(FormFindPaperByName(inst.get(), form, &found), kDddOk);
      EXPECT_EQ(found, id);
    }
    EXPECT_EQ(papers, 2);
  }
}

// The sample models name their items by what a job does with them: the
// items whose values the job header, the page placement or the drawing read
// carry the names and values of those meanings. Finisher settings are named
// for the finisher kind (item 4646) whose header lines read them. A case
// without values checks the name alone (the number fields); one without a
// name, that the model lacks the item.
TEST(CdddTest, SampleItemsAreNamedByWhatTheJobDoes) {
  // The value is a single byte, which suits the comparison further down; an expected value must
  // therefore stay below 256.
  struct Value {
    const char16_t* name;
    BYTE value;
  };
  // The values stand in the model's list order, because they are compared by position and not
  // searched for.
  struct Case {
    const char* file;
    WORD item;
    const char16_t* name;
    std::vector<Value> values;
  };
  const std::vector<Value> binding = {{u"Standard", 0},
                                      {u"Turn Landscape Pages", 1},
                                      {u"Turn Portrait Pages", 2},
                                      {u"Turn Every Page", 3}};
  const std::vector<Value> onOff = {{u"On", 1}, {u"Off", 0}};
  // The finishers whose lines each model's job header writes.
  const std::vector<Value> finisherM35 = {{u"None", 0},
                                          {u"Folder", 1},
                                          {u"Second Folder", 2},
                                          {u"Stacker", 3},
                                          {u"Folding Stacker", 4},
                                          {u"Baler", 5},
                                          {u"Unit Output Tray", 6}};
  // The Second Folder is missing here, so the values run 0, 1, 3, 4, 5, 6: a value keeps its
  // meaning across models and is not the list position.
  const std::vector<Value> finisherC55F = {{u"None", 0},    {u"Folder", 1},
                                           {u"Stacker", 3}, {u"Folding Stacker", 4},
                                           {u"Baler", 5},   {u"Unit Output Tray", 6}};
  // Holds the same pairs as onOff in the opposite order. As entries are compared by position, the
  // two tables cannot stand in for each other.
  const std::vector<Value> offOn = {{u"Off", 0}, {u"On", 1}};
  // The stackings the job header of KRT-M35 names, of either stacker.
  const std::vector<Value> stackings = {
      {u"Printer Default", 0}, {u"By Size", 1}, {u"Mixed Sizes", 2}, {u"Bin 1", 4}, {u"Bin 2", 5}};
  const std::vector<Value> trays = {{u"Printer Default", 0}, {u"Tray 1", 1}, {u"Tray 2", 2}};
  const std::vector<Value> userSet = {{u"Set 1", 0}, {u"Set 2", 1}};
  const std::vector<Value> labelMargin = {{u"Off", 0}, {u"Mode 1", 1}, {u"Mode 2", 2}};
  const Case cases[] = {
      {"KRTM35.DDD", 381, u"Output Tray", trays},
      {"KRTM35.DDD",
       388,
       u"Media Type",
       {{u"Printer Default", 0}, {u"Ordinary", 31}, {u"Tracing", 5}, {u"Film", 6}}},
      {"KRTM35.DDD", 356, u"Thin-Line Emphasis", {{u"Off", 0}, {u"Solid", 1}, {u"Half Grey", 2}}},
      {"KRTM35.DDD", 355, u"Widest Thin Line", {{u"Minimum", 1}, {u"Maximum", 9}, {u"Default", 5}}},
      {"KRTM35.DDD", 332, u"Paper Size List", {{u"Automatic", 0}, {u"Family Sizes", 1}}},
      {"KRTM35.DDD",
       333,
       u"Image Scaling",
       {{u"Nearest Pixel", 0}, {u"Resolution Conversion", 1}, {u"Smoothing", 2}}},
      {"KRTM35.DDD",
       472,
       u"Fold Type",
       {{u"Printer Default", 0}, {u"Unfolded", 1}, {u"Fan Fold", 2}}},
      {"KRTM35.DDD", 474, u"Stacker", stackings},
      {"KRTM35.DDD",
       464,
       u"Output Resolution",
       {{u"As Printed", 0}, {u"400 dpi", 1}, {u"600 dpi", 2}}},
      {"KRTM35.DDD", 1342, u"Preview Size Limit", onOff},
      {"KRTM35.DDD", 1343, u"Tuning File", onOff},
      {"KRTM35.DDD", 4646, u"Finisher", finisherM35},
      {"KRTC55F.DDD", 4646, u"Finisher", finisherC55F},
      {"KRTM35.DDD", 437, u"Binding Kind", binding},
      {"KRTC55F.DDD", 437, u"Binding Kind", binding},
      {"KRTM35.DDD", 1283, u"Copies by Reference", onOff},
      {"KRTC55F.DDD", 1283, u"Copies by Reference", onOff},
      // The finishers' settings, by the finisher kind that reads them.
      {"KRTM35.DDD",
       473,
       u"Fold Type 2",
       {{u"Printer Default", 0},
        {u"Unfolded", 1},
        {u"Fan Fold", 3},
        {u"Cross Fold", 5},
        {u"Other Fold", 7},
        {u"170 mm Fold", 8}}},
      {"KRTM35.DDD",
       411,
       u"Fold Margin",
       {{u"None", 0}, {u"20", 2}, {u"25", 3}, {u"30", 4}, {u"50", 5}}},
      {"KRTM35.DDD", 412, u"Fold Size", {{u"Bigger", 0}, {u"Smaller", 1}, {u"Standard", 2}}},
      {"KRTM35.DDD", 1320, u"Fold Rotation", onOff},
      {"KRTM35.DDD", 1319, u"Fold Corner", onOff},
      {"KRTM35.DDD", 377, u"Folding Stacker", stackings},
      {"KRTM35.DDD", 379, u"Baler", {{u"Printer Default", 0}, {u"Off", 1}, {u"On", 2}}},
      {"KRTM35.DDD", 475, u"Unit Output Tray", trays},
      {"KRTC55F.DDD", 474, u"Stacker", stackings},
      {"KRTC55F.DDD", 377, u"Folding Stacker", stackings},
      {"KRTC55F.DDD", 475, u"Unit Output Tray", trays},
      // The Advanced page.
      {"KRTM35.DDD", 463, u"Solid Ink for White", offOn},
      {"KRTC55F.DDD", 463, u"Solid Ink for White", offOn},
      {"KRTM35.DDD", 1311, u"Grey Halftoning", onOff},
      {"KRTM35.DDD", 1345, u"Vector Paths", onOff},
      {"KRTC55F.DDD", 1345, u"Vector Paths", onOff},
      {"KRTM35.DDD", 1346, u"Keep Stretch Mode", onOff},
      {"KRTC55F.DDD", 1346, u"Keep Stretch Mode", onOff},
      {"KRTM35.DDD",
       390,
       u"Roll Series",
       {{u"JIS A", 0},
        {u"ISO B", 1},
        {u"JIS B", 2},
        {u"Special", 3},
        {u"Special (ESPA Sizes)", 4},
        {u"ANSI", 5},
        {u"ARCH", 6},
        {u"ARCH30", 7}}},
      // Not offered, as no job of the model prints differently by them: the
      // paper type, KRT-M35's page length, WICP attribute and paper mismatch
      // handling, the margin and print position dialog and the paper
      // output dialog's paper flags.
      {"KRTM35.DDD", 266, nullptr, {}},
      {"KRTC55F.DDD", 266, nullptr, {}},
      {"KRTM35.DDD", 1285, nullptr, {}},
      {"KRTM35.DDD", 465, nullptr, {}},
      {"KRTM35.DDD", 405, nullptr, {}},
      {"KRTM35.DDD", 1309, nullptr, {}},
      {"KRTC55F.DDD", 1309, nullptr, {}},
      {"KRTM35.DDD", 1310, nullptr, {}},
      {"KRTC55F.DDD", 1310, nullptr, {}},
      {"KRTM35.DDD", 351, nullptr, {}},
      {"KRTC55F.DDD", 352, nullptr, {}},
      {"KRTM35.DDD", 353, nullptr, {}},
      {"KRTC55F.DDD", 354, nullptr, {}},
      {"KRTM35.DDD", 413, nullptr, {}},
      {"KRTC55F.DDD", 413, nullptr, {}},
      {"KRTM35.DDD", 5497, nullptr, {}},
      {"KRTC55F.DDD", 5502, nullptr, {}},
      // The secure print dialog.
      {"KRTM35.DDD", 335, u"Held Job Name", {{u"Typed Name", 0}, {u"Document Name", 1}}},
      // The Configuration page.
      {"KRTM35.DDD", 4644, u"Job User Details", onOff},
      {"KRTC55F.DDD", 4644, u"Job User Details", onOff},
      {"KRTM35.DDD", 4645, u"User Details Set", userSet},
      {"KRTC55F.DDD", 4645, u"User Details Set", userSet},
      {"KRTM35.DDD", 4620, u"Label Margin", labelMargin},
      {"KRTC55F.DDD", 4620, u"Label Margin", labelMargin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " item " + std::to_string(c.item));
    Opened inst(SamplePath(c.file));
    ASSERT_NE(inst.get(), nullptr);
    WORD type = 0, error = 0;
    DWORD count = 0;
    const WCHAR* name = nullptr;
    DddRecord* record = nullptr;
    const int found = CdddGetItemInfo(inst.get(), c.item, &type, &count, &name, &record, &error);
    // The item must be absent. A record handed out against expectation is still released, so that
    // one failed row does not disturb the others.
    if (c.name == nullptr) {
      EXPECT_NE(found, 1) << "an item the model does not offer";
      if (record != nullptr) CdddFreeRecord(record);
      continue;
    }
    ASSERT_EQ(found, 1);
    EXPECT_EQ(std::u16string(name), c.name);
    // The name points into the record, so the record may be released only after the comparison
    // above.
    CdddFreeRecord(record);
    if (c.values.empty()) continue;
    EXPECT_EQ(count, c.values.size());
    // The check above only records a difference and goes on. Without this skip a longer list in
    // the model would index past the end of c.values.
    if (count != c.values.size()) continue;
    // Entry 0 would be the item record itself, so the walk starts at 1 and entry n is compared
    // with c.values[n - 1].
    for (WORD n = 1; n <= count; ++n) {
      DddEntryCopy* entry = nullptr;
      ASSERT_EQ(CdddGetItemEntry(inst.get(), c.item, n, &entry, &error), 1);
      const void* held = nullptr;
      const WCHAR* valueName = nullptr;
      EXPECT_EQ(CdddGetEntryFields(entry, &held, &valueName, nullptr, nullptr), 1);
      // Both pointers are dereferenced in the other branch. A missing one is reported without
      // leaving the loop, so the entry is still released and the rest are checked.
      if (valueName == nullptr || held == nullptr) {
        ADD_FAILURE() << "value " << n << " has no name or no value";
      } else {
        EXPECT_EQ(std::u16string(valueName), c.values[n - 1].name);
        // Only the first byte is compared, which on this little-endian platform is the low byte of
        // a wider number. The largest expected value is 31.
        EXPECT_EQ(*static_cast<const BYTE*>(held), c.values[n - 1].value)
            << platform::utf16_to_utf8(valueName);
      }
      CdddFreeRecord(entry);
    }
  }
}

}  // namespace
