#include "driver/settings/changes/DdmCheckDefaults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/testing/PrinterTestSupport.h"
#include "driver/settings/items/DdmItemIo.h"

namespace {

// The head of the test models: one paper.
const std::string kModelHead = R"(identification "test"
version "Version:1.2.0"
data-level 6000
model-name "Defaults Model"
common-file "DEFCM.DDD"
size 1 2100 2970
paper 9 "A4" size=1 margin=1 range=1
item 8 "Paper Size" type=i16 default=1
  value "A4" i16:9 link=10:9
)";

// Defaults that conflict: 2-sided printing without the duplex unit. Item 1825
// is a numeric range whose rule would fire too, but ranges are not checked.
const std::string kModel = kModelHead + R"(flag-item 4103 "Duplex Unit" type=flag default=1
  value "Not Installed" flag:0
  value "Installed" flag:1
item 16 "2-sided Printing" type=i16 default=2
  value "1-sided" i16:1
  value "2-sided" i16:2 rules1=needs-unit
item 1825 "Darkness" type=i32 default=1
  value "Lightest" i32:1 rules1=always
  value "Darkest" i32:9
  value "Step" i32:1
rule needs-unit pass=1 mode=2 message="The duplex unit is not installed."
  when 16 == i16:2
  if 4103 == flag:0 end
rule always pass=1 mode=2
  when 1825 == i32:1
  if 4103 == flag:0 end
)";

const char* const kCommon = R"(identification "test"
version "Version:1.2.0"
data-level 6000
model-name "common"
)";

std::vector<WORD> Listed(const WORD* ids) {
  std::vector<WORD> out;
  for (; ids != nullptr && *ids != 0; ++ids) out.push_back(*ids);
  return out;
}

class CheckDefaultsTest : public printer_test::PrinterFixture {
 protected:
  int Check(std::vector<WORD>* changed) {
    WORD* list = reinterpret_cast<WORD*>(1);
    const int answer =
        DdmCheckDefaults(nullptr, printer_, instance_, s(), d(), &list, nullptr, errors_, &last_);
    *changed = Listed(list);
    if (answer != kDdmCheckConflict) {
      EXPECT_EQ(list, nullptr);
    }
    if (list != nullptr) {
      // The caller restores the listed items and asks again.
      for (WORD id : *changed) EXPECT_EQ(DdmResetItemToDefault(instance_, s(), id, d()), 1);
      PSMEM_FREE(list);
    }
    return answer;
  }
  void TearDown() override {
    DdmFreeDefaultErrorList(errors_);
    PrinterFixture::TearDown();
  }
  DefaultErrorList* errors_ = DdmAllocDefaultErrorList();
  WORD last_ = 0;
  cddd_test::Folder folder_;
};

TEST_F(CheckDefaultsTest, AnItemConflictingTwiceIsToleratedThen) {
  ASSERT_TRUE(folder_.Compile(kModel, "DEF.DDD", kCommon, "DEFCM.DDD"));
  Install(folder_.path().string(), "DEF.DDD", "DEFCM.DDD");
  ASSERT_NE(errors_, nullptr);
  struct Step {
    int answer;
    WORD last;
    WORD firstError;
  } steps[] = {
      {kDdmCheckConflict, 16, 0},   // conflicts once
      {kDdmCheckConflict, 16, 16},  // again: enters the error list
      {kDdmCheckComplete, 16, 16},  // tolerated; the range item is never checked
  };
  const LONG live = PsMemLiveCount();
  for (const Step& step : steps) {
    std::vector<WORD> changed;
    EXPECT_EQ(Check(&changed), step.answer);
    if (step.answer == kDdmCheckConflict) {
      EXPECT_FALSE(changed.empty());
    }
    EXPECT_EQ(last_, step.last);
    EXPECT_EQ(errors_->items[0], step.firstError);
    EXPECT_EQ(errors_->items[1], 0);
  }
  EXPECT_EQ(PsMemLiveCount(), live);
}

TEST_F(CheckDefaultsTest, AFullErrorListFails) {
  ASSERT_TRUE(folder_.Compile(kModel, "DEF.DDD", kCommon, "DEFCM.DDD"));
  Install(folder_.path().string(), "DEF.DDD", "DEFCM.DDD");
  for (WORD& item : errors_->items) item = 1;
  last_ = 16;
  std::vector<WORD> changed;
  EXPECT_EQ(Check(&changed), kDdmCheckFailed);
}

// A text item whose length limits are numbers (its default a text): its
// list is a named range, which the walk builds, does not check and frees.
TEST_F(CheckDefaultsTest, TextItemWithNumericLimitsIsWalkedOver) {
  const std::string model = kModelHead + R"(item 4664 "User ID" type=6 default=3
  value "Minimum" u16:1
  value "Maximum" u16:32
  value "Default" text:""
)";
  ASSERT_TRUE(folder_.Compile(model, "TXT.DDD", kCommon, "DEFCM.DDD"));
  Install(folder_.path().string(), "TXT.DDD", "DEFCM.DDD");
  const LONG live = PsMemLiveCount();
  std::vector<WORD> changed;
  EXPECT_EQ(Check(&changed), kDdmCheckComplete);
  EXPECT_TRUE(changed.empty());
  EXPECT_EQ(last_, 0);
  EXPECT_EQ(PsMemLiveCount(), live);
}

TEST_F(CheckDefaultsTest, SampleDefaultsHaveNoConflict) {
  InstallSample("KRTM35.DDD", "KRTM35CM.DDD");
  std::vector<WORD> changed;
  EXPECT_EQ(Check(&changed), kDdmCheckComplete);
  EXPECT_EQ(last_, 0);
}

// The colour model's defaults too: its finisher settings, which cannot be
// changed while no finisher is chosen, are no conflict.
TEST_F(CheckDefaultsTest, ColourSampleDefaultsHaveNoConflict) {
  InstallSample("KRTC55F.DDD", "KRTC55CM.DDD");
  std::vector<WORD> changed;
  EXPECT_EQ(Check(&changed), kDdmCheckComplete);
  EXPECT_EQ(last_, 0);
}

}  // namespace
