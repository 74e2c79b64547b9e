// The conflict rules of the two sample printer models: every rule a setting
// or value refers to fires where its source says, and none fires on the
// model's own defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/settings/constraints/CnstRecord.h"
#include "driver/settings/constraints/CnstRules.h"
#include "driver/settings/constraints/testing/CnstTestSupport.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/defaults/DdmDefaults.h"

namespace {

using cnst_test::FakePrinter;
using cnst_test::Result;
using cnst_test::Settings;

struct Setting {
  WORD item;
  LONGLONG value;
};

struct Conflict {
  const char* rule;
  const char* file;
  std::vector<Setting> settings;  // on top of the defaults
  WORD item;
  bool withValue;
  LONGLONG value;
  WORD type;
  WORD mode;
  std::size_t fired;
};

// A sample model's data file; with "+" after its name, the sample model with
// the items it does not offer added back (data/models/testing), compiled
// into `folder`.
std::u16string ModelPath(const char* file, cddd_test::Folder* folder) {
  std::string name = file;
  if (name.empty() || name.back() != '+') return cddd_test::SamplePath(file);
  name.pop_back();
  const bool m35 = name == "KRTM35.DDD";
  const std::string source = m35 ? "krt_m35" : "krt_c55f";
  const auto read = [](const std::string& path) {
    std::ifstream in(std::string(KRT_MODEL_SOURCE_DIR) + "/" + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  EXPECT_TRUE(
      folder->Compile(read(source + ".src") + read("testing/" + source + "_extra_items.src"), name,
                      read("krt_common.src"), m35 ? "KRTM35CM.DDD" : "KRTC55CM.DDD"));
  return folder->wide(name);
}

// A sample model's defaults, ready for checks.
class SampleSettings {
 public:
  explicit SampleSettings(const char* file) : opened_(ModelPath(file, &folder_)) {
    EXPECT_NE(opened_.get(), nullptr);
    EXPECT_EQ(DdmBuildDefaults(opened_.get(), st_.s(), st_.d(), u"Office"), 1);
  }
  DddInstance* ddd() const { return opened_.get(); }
  Settings& settings() { return st_; }

 private:
  cddd_test::Folder folder_;
  cddd_test::Opened opened_;
  Settings st_;
};

TEST(CnstModels, EveryReferencedConflictFires) {
  const Conflict cases[] = {
      {"envelope-manual-feed, envelope-simplex",
       "KRTM35.DDD",
       {{265, 1}, {16, 2}},
       8,
       true,
       20,
       2,
       3,
       2},
      {"envelope-manual-feed alone", "KRTM35.DDD", {{265, 1}}, 8, true, 27, 2, 3, 1},
      // The tray the job takes counts, not the paper source it overwrites.
      {"envelope on the bypass tray", "KRTM35.DDD", {{265, 4}, {13, 1}}, 8, true, 20, 2, 0, 0},
      {"envelope-bypass-only", "KRTM35.DDD", {{8, 20}, {265, 4}}, 265, true, 1, 3, 2, 1},
      {"envelope to the bypass tray", "KRTM35.DDD", {{8, 20}, {265, 1}}, 265, true, 4, 3, 0, 0},
      {"duplex-envelope", "KRTM35.DDD", {{8, 28}}, 16, true, 3, 2, 2, 1},
      {"duplex-unit", "KRTM35.DDD", {{4103, 0}}, 16, false, 0, 2, 1, 1},
      {"tray3-installed", "KRTM35.DDD", {{4098, 0}}, 13, true, 2, 2, 2, 1},
      {"tray3-installed, tray in use", "KRTM35.DDD", {{4098, 0}}, 265, true, 2, 3, 2, 1},
      {"tray 3 installed, tray in use", "KRTM35.DDD", {{4098, 1}}, 265, true, 2, 3, 0, 0},
      {"large-paper-tray", "KRTM35.DDD", {{8, 8}}, 265, true, 1, 3, 2, 1},
      {"large-paper-tray, A4", "KRTM35.DDD", {{8, 9}}, 265, true, 1, 3, 0, 0},
      {"tray1-large-paper", "KRTM35.DDD", {{265, 1}}, 8, true, 12, 2, 2, 1},
      {"tray1-large-paper, tray 2", "KRTM35.DDD", {{265, 3}}, 8, true, 3, 2, 0, 0},
      // The output size the job prints on counts as the paper size does.
      {"large-paper-tray, output size", "KRTM35.DDD", {{262, 12}}, 265, true, 1, 3, 2, 1},
      {"large-paper-tray, output size A4", "KRTM35.DDD", {{262, 9}}, 265, true, 1, 3, 0, 0},
      {"tray1-large-paper, output size", "KRTM35.DDD", {{265, 1}}, 262, true, 8, 3, 2, 1},
      {"tray1-large-paper, output size on tray 2", "KRTM35.DDD", {{265, 3}}, 262, true, 8, 3, 0, 0},
      {"tray1-large-paper, output size A4", "KRTM35.DDD", {{265, 1}}, 262, true, 9, 3, 0, 0},
      // A finisher setting can be changed only with the finisher it acts for.
      {"finisher-not-stacker", "KRTM35.DDD", {{4646, 5}}, 474, false, 0, 3, 1, 1},
      {"finisher-not-stacker, the stacker", "KRTM35.DDD", {{4646, 3}}, 474, false, 0, 3, 0, 0},
      {"finisher-not-folding-411, a folder folding",
       "KRTM35.DDD",
       {{4646, 2}, {473, 3}},
       411,
       false,
       0,
       3,
       0,
       0},
      {"finisher-not-folding-412", "KRTM35.DDD", {{4646, 4}}, 412, false, 0, 3, 1, 1},
      // The fold items change nothing while the fold type writes no folding
      // (the printer's default, Unfolded).
      {"first-folder-not-folding-411", "KRTM35.DDD", {{4646, 1}, {472, 1}}, 411, false, 0, 3, 1, 1},
      {"first folder folding, 411", "KRTM35.DDD", {{4646, 1}, {472, 2}}, 411, false, 0, 3, 0, 0},
      {"second-folder-not-folding-412", "KRTM35.DDD", {{4646, 2}}, 412, false, 0, 3, 1, 1},
      {"finisher-not-folder-1320, Unfolded",
       "KRTM35.DDD",
       {{4646, 1}, {472, 1}},
       1320,
       false,
       0,
       3,
       1,
       1},
      {"finisher-not-folder-1319, folding", "KRTM35.DDD", {{4646, 1}, {472, 2}}, 1319, false, 0, 3,
       0, 0},
      {"finisher-not-unit-tray, an output tray",
       "KRTM35.DDD",
       {{4646, 6}, {381, 2}},
       475,
       false,
       0,
       3,
       1,
       1},
      {"finisher-not-unit-tray, the unit tray", "KRTM35.DDD", {{4646, 6}}, 475, false, 0, 3, 0, 0},
      {"output-note-none", "KRTM35.DDD", {}, 36874, false, 0, 3, 6, 1},
      {"thin-line-emphasis-off", "KRTM35.DDD", {{356, 0}}, 355, false, 0, 3, 1, 1},
      {"thin-line-emphasis-off, emphasis solid", "KRTM35.DDD", {{356, 1}}, 355, false, 0, 3, 0, 0},
      {"top-under-margin-off-351", "KRTM35.DDD+", {{1309, 0}}, 351, false, 0, 5, 1, 1},
      {"top-under-margin-off-352, margins on", "KRTM35.DDD+", {{1309, 1}}, 352, false, 0, 5, 0, 0},
      {"image-offset-off-354", "KRTM35.DDD+", {{1310, 0}}, 354, false, 0, 5, 1, 1},
      {"image-offset-off-353, offsets on", "KRTM35.DDD+", {{1310, 1}}, 353, false, 0, 5, 0, 0},
      {"envelope-simplex, envelope-no-staple",
       "KRTC55F.DDD",
       {{16, 2}, {4622, 1}},
       8,
       true,
       20,
       2,
       3,
       2},
      {"duplex-envelope", "KRTC55F.DDD", {{8, 27}}, 16, true, 2, 2, 2, 1},
      {"duplex-unit", "KRTC55F.DDD", {{4103, 0}}, 16, false, 0, 2, 1, 1},
      {"stapler-installed", "KRTC55F.DDD", {{4101, 0}}, 4622, false, 0, 3, 6, 1},
      {"staple-needs-sheets", "KRTC55F.DDD", {{18, 0}}, 4622, true, 1, 3, 9, 1},
      {"staple-no-envelope", "KRTC55F.DDD", {{8, 28}, {18, 1}}, 4622, true, 2, 3, 2, 1},
      {"staple-needs-sheets and staple-no-envelope",
       "KRTC55F.DDD",
       {{8, 28}, {18, 0}},
       4622,
       true,
       2,
       3,
       2,
       2},
      {"colour-1200", "KRTC55F.DDD", {{15, 2}}, 14, true, 0x04B004B0, 5, 8, 1},
      {"top-under-margin-off-352", "KRTC55F.DDD+", {{1309, 0}}, 352, false, 0, 5, 1, 1},
      {"top-under-margin-off-351, margins on", "KRTC55F.DDD+", {{1309, 1}}, 351, false, 0, 5, 0, 0},
      {"image-offset-off-353", "KRTC55F.DDD+", {{1310, 0}}, 353, false, 0, 5, 1, 1},
      {"image-offset-off-354, offsets on", "KRTC55F.DDD+", {{1310, 1}}, 354, false, 0, 5, 0, 0},
      {"finisher-not-folder-411", "KRTC55F.DDD", {{4646, 3}}, 411, false, 0, 3, 1, 1},
      {"finisher-not-folder-411, the folder folding",
       "KRTC55F.DDD",
       {{4646, 1}, {472, 2}},
       411,
       false,
       0,
       3,
       0,
       0},
      {"finisher-not-folder-412, the printer's fold", "KRTC55F.DDD", {{4646, 1}}, 412, false, 0, 3,
       1, 1},
      {"finisher-not-folder-1319, Unfolded",
       "KRTC55F.DDD",
       {{4646, 1}, {472, 1}},
       1319,
       false,
       0,
       3,
       1,
       1},
      {"finisher-not-baler", "KRTC55F.DDD", {{4646, 6}}, 379, false, 0, 3, 1, 1},
      {"finisher-not-baler, the baler", "KRTC55F.DDD", {{4646, 5}}, 379, false, 0, 3, 0, 0},
      {"output-note-none", "KRTC55F.DDD", {}, 36875, false, 0, 3, 6, 1},
  };
  for (const Conflict& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << ": " << c.rule);
    SampleSettings sample(c.file);
    for (const Setting& s : c.settings) sample.settings().Set(s.item, s.value);
    Result r;
    ULONGLONG value = static_cast<ULONGLONG>(c.value);
    ASSERT_EQ(
        CnstCheckItem(0, FakePrinter(), sample.ddd(), sample.settings().s(), sample.settings().d(),
                      nullptr, c.item, c.type, c.withValue ? &value : nullptr, r.get(), nullptr),
        0);
    EXPECT_EQ(r->mode, c.mode);
    EXPECT_EQ(r.first().size(), c.fired);
  }
}

// Item ids from here up belong to the user interface and never reach the
// settings.
constexpr WORD kUiOwnItems = 36864;

// The fields whose switches are off by default: shown but not to be changed
// (item-level mode 1) until a person switches them on.
// Both models have the top and under margins and image offsets; only KRT-M35
// has the thin-line emphasis.
bool SwitchedOffByDefault(const char* file, WORD item) {
  const WORD fields[] = {351, 352, 353, 354};
  if (std::find(std::begin(fields), std::end(fields), item) != std::end(fields)) {
    return std::string(file) == "KRTM35.DDD" || std::string(file) == "KRTC55F.DDD";
  }
  return item == 355 && std::string(file) == "KRTM35.DDD";
}

// The finisher settings of both models, which act for a finisher (none by
// default).
bool WaitsForAFinisher(WORD item) {
  const WORD fields[] = {472, 473, 474, 377, 379, 475, 411, 412, 1320, 1319};
  return std::find(std::begin(fields), std::end(fields), item) != std::end(fields);
}

TEST(CnstModels, NothingFiresOnTheDefaults) {
  for (const auto& model : cddd_test::kSampleModels) {
    SCOPED_TRACE(model.file);
    SampleSettings sample(model.file);
    DddInstance* ddd = sample.ddd();
    for (unsigned kind : {3u, 4u}) {
      const int count = DAccessGetRecordCount(ddd->model, kind);
      for (int n = 1; n <= count; ++n) {
        CnstRecord record;
        ASSERT_EQ(record.read_ordinal(ddd, kind, static_cast<WORD>(n)), 0);
        const WORD item = record.get()->head.key;
        SCOPED_TRACE(item);
        // The user interface's own items only give it their value lists.
        if (item >= kUiOwnItems) continue;
        ULONGLONG stored = 0;
        WORD type = 0;
        ASSERT_TRUE(sample.settings().Read(item, &stored, &type));
        for (WORD checkKind : {WORD{0}, WORD{1}}) {
          for (bool withValue : {false, true}) {
            Result r;
            WORD* changed = nullptr;
            ASSERT_EQ(CnstCheckItem(checkKind, FakePrinter(), ddd, sample.settings().s(),
                                    sample.settings().d(), nullptr, item, type,
                                    withValue ? &stored : nullptr, r.get(), &changed),
                      0);
            if (WaitsForAFinisher(item)) {
              // Shown but not to be changed while no finisher is chosen; the
              // check of the defaults passes the rule by.
              EXPECT_EQ(r->mode, checkKind == 0 && !withValue ? 1 : 0);
              EXPECT_TRUE(r.second().empty());
              PSMEM_FREE(changed);
              continue;
            }
            if (SwitchedOffByDefault(model.file, item)) {
              // Disabled as a field, while any value of it is acceptable.
              EXPECT_EQ(r->mode, withValue ? 0 : 1);
              EXPECT_TRUE(r.second().empty());
              PSMEM_FREE(changed);
              continue;
            }
            EXPECT_EQ(r->mode, 0);
            EXPECT_TRUE(r.first().empty());
            EXPECT_TRUE(r.second().empty());
            EXPECT_EQ(changed, nullptr);
          }
        }
      }
    }
  }
}

}  // namespace
