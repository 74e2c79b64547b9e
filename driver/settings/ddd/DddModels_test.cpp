// The sample printer models as the build compiles them: every record that
// the files list reads, every link between records leads to a record, and the
// rules name items and tables that exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/ddd/DFile.h"

namespace {

// One row of test parameters. The header test checks modelClass against header field 5, and the
// code test checks modelCode against the default of item 4625.
struct Model {
  const char* file;
  const char* common;
  const char16_t* name;
  BYTE modelClass;
  WORD modelCode;
};

const Model kModels[] = {
    {"KRTM35.DDD", "KRTM35CM.DDD", u"Tessik Calvoro KRT-M35", 1, 2817},
    {"KRTC55F.DDD", "KRTC55CM.DDD", u"Tessik Calvoro KRT-C55F", 2, 2823},
};

// Loads a model and its common file afresh for each test and gives the tests a checked read and a
// matching free. Records returned by Read belong to the test, which must hand them to Free.
class DddModelsTest : public testing::TestWithParam<Model> {
 protected:
  void SetUp() override {
    const std::string folder = KRT_MODEL_DIR "/";
    // Each byte is widened to one unit, which holds as long as the folder and file names are plain
    // ASCII.
    const std::u16string model(folder.begin(), folder.end());
    ASSERT_EQ(DFileLoad((model + Wide(GetParam().file)).c_str(), &model_, nullptr), kDddOk);
    // The common file is loaded against the model, so the model has to load first. A failed ASSERT
    // ends SetUp here.
    ASSERT_EQ(DFileLoad((model + Wide(GetParam().common)).c_str(), &common_, &model_), kDddOk);
    model_.role = kDddModelFile;
    common_.role = kDddCommonFile;
  }
  void TearDown() override {
    // The common file goes first, the reverse of the load order.
    DFileRelease(&common_);
    DFileRelease(&model_);
  }
  static std::u16string Wide(const char* s) { return std::u16string(s, s + std::strlen(s)); }

  // Entry 0 reads the record itself, and a number from 1 up reads that entry of an item. T must be
  // the struct of the record that comes back, since the cast is unchecked. A failed read is
  // reported here without stopping the test, so a caller that goes on to use the result must check
  // for null.
  template <typename T>
  T* Read(unsigned kind, WORD key, WORD entry = 0) {
    DddRecord* record = nullptr;
    EXPECT_EQ(DFileReadRecord(TRUE, &model_, &common_, kind, key, entry, &record), kDddOk)
        << "kind " << kind << " key " << key << " entry " << entry;
    return reinterpret_cast<T*>(record);
  }
  // Passes the kind stamped in the object, because DFreeRecord frees nothing when the kinds
  // differ. This also suits entries, which are read under their item's kind.
  static void Free(void* r) {
    if (r != nullptr)
      DFreeRecord(static_cast<DddRecord*>(r), static_cast<DddRecord*>(r)->head.kind);
  }

  DddFile model_{};
  DddFile common_{};
};

TEST_P(DddModelsTest, HeaderNamesTheModel) {
  char version[kDddVersionSize];
  std::memcpy(version, model_.data + kDddVersionOffset, sizeof version);
  std::uint16_t major = 0, minor = 0, patch = 0;
  ASSERT_TRUE(DddParseVersion(version, sizeof version, &major, &minor, &patch));
  EXPECT_TRUE(DddVersionAccepted(DddPackVersion(major, minor, patch)));
  // Both names are read up to their terminator, straight from the loaded bytes.
  const std::string name(reinterpret_cast<const char*>(model_.data + kDddModelNameOffset));
  EXPECT_EQ(std::u16string(name.begin(), name.end()), GetParam().name);
  const std::string common(reinterpret_cast<const char*>(model_.data + kDddCommonNameOffset));
  EXPECT_EQ(common, GetParam().common);
  const DddHeaderFieldShape* row = nullptr;
  // DFileReadByte takes no position: it reads where the file stands, so the search for field 5 has
  // to come immediately before it.
  ASSERT_EQ(DFileFindHeaderField(&model_, 5, &row), kDddOk);
  BYTE modelClass = 0;
  ASSERT_EQ(DFileReadByte(&model_, &modelClass), kDddOk);
  EXPECT_EQ(modelClass, GetParam().modelClass);
  DddWideText module{};
  ASSERT_EQ(DFileReadHeaderText(&model_, 36, 0, &module), kDddOk);
  EXPECT_EQ(std::u16string(module.text), u"Ivrel.krs");
  // The text read from the header is a block of its own and is not released with the file.
  DddFreeText(&module);
}

TEST_P(DddModelsTest, EveryRecordReadsAndEveryLinkLeadsSomewhere) {
  // Taken before the first read and compared at the end, so a record or owned block that is not
  // given back fails the test.
  const LONG live = PsMemLiveCount();
  int items = 0;
  for (unsigned kind : kDddDirectoryOrder) {
    const WORD count = DFileRecordCount(&model_, kind);
    // Ordinals start at 1; a kind with no records skips the loop.
    for (WORD n = 1; n <= count; ++n) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " ordinal " << n);
      DddRecord* record = nullptr;
      ASSERT_EQ(DFileReadRecordByOrdinal(TRUE, &model_, &common_, kind, n, &record), kDddOk);
      if (kind == kDddItem || kind == kDddFlagItem) {
        ++items;
        auto* item = reinterpret_cast<DddItemRecord*>(record);
        // The default is a one-based entry number: with three values 1 to 3 pass, while 0 and 4
        // fail.
        EXPECT_GE(item->defaultEntry, 1);
        EXPECT_LE(item->defaultEntry, item->values.count);
        for (WORD e = 1; e <= item->values.count; ++e) {
          auto* entry = Read<DddValueEntry>(kind, item->head.key, e);
          ASSERT_NE(entry, nullptr);
          EXPECT_NE(entry->name.text, nullptr);
          EXPECT_EQ(entry->value.count, 1);  // every entry stands for a value
          // A linked kind of 0 means that the entry has no link. Otherwise Read itself fails the
          // test when the key leads nowhere, so the result needs no check of its own.
          if (entry->linkedKind != 0) Free(Read<DddRecord>(entry->linkedKind, entry->linkedKey));
          for (WORD r = 0; r < entry->firstRules.count; ++r) {
            DddRecord* rule = nullptr;
            // The words of firstRules are ordinals among the kDddRule1 records, not keys of
            // another kind.
            EXPECT_EQ(DFileReadRecordByOrdinal(TRUE, &model_, &common_, kDddRule1,
                                               entry->firstRules.items[r], &rule),
                      kDddOk);
            Free(rule);
          }
          Free(entry);
        }
      }
      if (kind == kDddRule1 || kind == kDddRule2) {
        auto* rule = reinterpret_cast<DddRuleRecord*>(record);
        EXPECT_EQ(rule->head.key, n);  // rules are keyed by their ordinals
        for (WORD c = 0; c < rule->conditions.count; ++c) {
          DddValue& v = rule->conditions.items[c].condition.value;
          // Resolving works on the value in place, and the count is checked afterwards so that an
          // empty table is caught too. Whatever the value then holds is released with the rule.
          EXPECT_EQ(DFileResolveValueTableRef(&model_, &v), kDddOk);
          EXPECT_GE(v.count, 1);
        }
        // A trigger may carry no value, and then there is nothing to resolve.
        if (rule->trigger.value.data != nullptr) {
          EXPECT_EQ(DFileResolveValueTableRef(&model_, &rule->trigger.value), kDddOk);
        }
      }
      if (kind == kDddPictureHeader) {
        Free(Read<DddPictureData>(kDddPictureData,
                                  reinterpret_cast<DddPictureHeader*>(record)->dataKey));
      }
      if (kind == kDddPaper) {
        auto* paper = reinterpret_cast<DddPaperRecord*>(record);
        EXPECT_GT(paper->size.a, 0);
        EXPECT_LE(paper->minSize.a, paper->maxSize.a);
      }
      Free(record);
    }
  }
  // Without a lower bound, a directory that lists nothing would pass, since none of the loops
  // above would run.
  EXPECT_GE(items, 9);
  EXPECT_EQ(PsMemLiveCount(), live);
}

TEST_P(DddModelsTest, ModelCodeDefault) {
  auto* item = Read<DddItemRecord>(kDddItem, 4625);
  ASSERT_NE(item, nullptr);
  // The item has to be read first, because it holds the number of its default entry. For
  // KRTM35.DDD the value of that entry must be 2817, for KRTC55F.DDD 2823.
  auto* entry = Read<DddValueEntry>(kDddItem, 4625, item->defaultEntry);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(*static_cast<WORD*>(entry->value.data), GetParam().modelCode);
  Free(entry);
  Free(item);
}

TEST_P(DddModelsTest, EnvelopesRefuseTwoSidedPrinting) {
  // The second and third entries of item 16 (two-sided) carry a rule whose
  // condition is the envelope table.
  auto* entry = Read<DddValueEntry>(kDddItem, 16, 2);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->firstRules.count, 1);
  DddRecord* record = nullptr;
  ASSERT_EQ(DFileReadRecordByOrdinal(TRUE, &model_, &common_, kDddRule1, entry->firstRules.items[0],
                                     &record),
            kDddOk);
  auto* rule = reinterpret_cast<DddRuleRecord*>(record);
  // The comparison covers the low byte of the mode and ignores the high byte.
  EXPECT_EQ(rule->mode & 0xFF, 2);
  ASSERT_EQ(rule->conditions.count, 1);
  DddValue& v = rule->conditions.items[0].condition.value;
  EXPECT_EQ(rule->conditions.items[0].condition.item, 8);
  // The type, count and elements below describe the table, so they can be checked only once the
  // reference has been resolved into v.
  ASSERT_EQ(DFileResolveValueTableRef(&model_, &v), kDddOk);
  EXPECT_EQ(v.type, kDddI16);
  ASSERT_GE(v.count, 3);
  EXPECT_EQ(static_cast<std::int16_t*>(v.data)[0], 20);  // envelope #10
  Free(rule);
  Free(entry);
}

// The paper source is kept twice: item 13, the devmode's default source, and
// item 265, the Tray/Output page's Tray in Use. The job takes item 265, and
// item 13 follows it whenever the settings are applied, so the tray rules
// read item 265, whatever sets item 13 sets item 265 to the same tray, and
// Tray in Use offers every tray of item 13 under at least the same rules.
TEST_P(DddModelsTest, TheTrayInUseCarriesThePaperSource) {
  static constexpr WORD kSource = 13, kTray = 265;
  // Gives 0 for a value that has no data or is not exactly two bytes long, so such values compare
  // as equal to a stored 0.
  const auto number = [](const DddValue& v) {
    WORD n = 0;
    if (v.data != nullptr && v.heldSize == sizeof n) std::memcpy(&n, v.data, sizeof n);
    return n;
  };
  // Each value of the item with the first-pass rules its entry names.
  const auto offers = [&](WORD item) {
    // Entries with the same value share one set, which gathers the rules of them all. The set also
    // keeps them sorted, as std::includes below requires.
    std::map<WORD, std::set<WORD>> values;
    auto* record = Read<DddItemRecord>(kDddItem, item);
    if (record == nullptr) return values;
    for (WORD e = 1; e <= record->values.count; ++e) {
      auto* entry = Read<DddValueEntry>(kDddItem, item, e);
      // Read has already reported the failure, so the remaining entries can still be looked at.
      if (entry == nullptr) continue;
      const DddWordList& rules = entry->firstRules;
      // The rules are copied out here because the list belongs to the entry, which is freed next.
      values[number(entry->value)].insert(rules.items, rules.items + rules.count);
      Free(entry);
    }
    Free(record);
    return values;
  };
  const auto trays = offers(kTray);
  for (const auto& [value, rules] : offers(kSource)) {
    SCOPED_TRACE(testing::Message() << "paper source " << value);
    const auto tray = trays.find(value);
    if (tray == trays.end()) {
      ADD_FAILURE() << "not offered as the tray in use";
      continue;
    }
    // The tray may have more rules than the source: for source rules {3, 5}, tray rules {3, 5, 9}
    // pass and {3, 9} fail.
    EXPECT_TRUE(std::includes(tray->second.begin(), tray->second.end(), rules.begin(), rules.end()))
        << "the tray in use lacks a rule of the paper source";
  }
  // What a rule's actions or a preset's settings write: each item's value.
  const auto expectBothSet = [](const std::map<WORD, WORD>& written) {
    const auto source = written.find(kSource);
    if (source == written.end()) return;
    const auto tray = written.find(kTray);
    if (tray == written.end()) {
      ADD_FAILURE() << "the paper source is set without the tray in use";
      return;
    }
    EXPECT_EQ(tray->second, source->second);
  };
  for (unsigned kind : {kDddRule1, kDddRule2}) {
    for (WORD n = 1; n <= DFileRecordCount(&model_, kind); ++n) {
      SCOPED_TRACE(testing::Message() << "rule kind " << kind << " ordinal " << n);
      DddRecord* record = nullptr;
      ASSERT_EQ(DFileReadRecordByOrdinal(TRUE, &model_, &common_, kind, n, &record), kDddOk);
      auto* rule = reinterpret_cast<DddRuleRecord*>(record);
      // A trigger that names item 13 but has no value does not count as reading it.
      EXPECT_FALSE(rule->trigger.item == kSource && rule->trigger.value.count > 0)
          << "the trigger reads the paper source";
      for (WORD c = 0; c < rule->conditions.count; ++c)
        EXPECT_NE(rule->conditions.items[c].condition.item, kSource)
            << "a condition reads the paper source";
      // When a rule writes an item twice, the later action replaces the earlier one here, so the
      // last value is the one compared.
      std::map<WORD, WORD> written;
      for (WORD a = 0; a < rule->actions.count; ++a)
        written[rule->actions.items[a].item] = number(rule->actions.items[a].value);
      expectBothSet(written);
      Free(record);
    }
  }
  for (WORD n = 1; n <= DFileRecordCount(&model_, kDddPreset); ++n) {
    SCOPED_TRACE(testing::Message() << "preset " << n);
    DddRecord* record = nullptr;
    ASSERT_EQ(DFileReadRecordByOrdinal(TRUE, &model_, &common_, kDddPreset, n, &record), kDddOk);
    auto* preset = reinterpret_cast<DddPresetRecord*>(record);
    // A preset's settings go through the same check as a rule's actions, keyed by item in the same
    // way.
    std::map<WORD, WORD> written;
    for (WORD i = 0; i < preset->count; ++i)
      written[preset->settings[i].itemId] = number(preset->settings[i].value);
    expectBothSet(written);
    Free(record);
  }
}

// Runs each test once per model. The file name is cut at the dot, KRTM35.DDD giving KRTM35,
// because gtest allows only letters, digits and underscores in these names.
INSTANTIATE_TEST_SUITE_P(Samples, DddModelsTest, testing::ValuesIn(kModels),
                         [](const testing::TestParamInfo<Model>& info) {
                           std::string name = info.param.file;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
