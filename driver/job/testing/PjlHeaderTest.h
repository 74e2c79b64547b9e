// Test helpers of the PJL job header: a fixture with the build's resource
// file loaded as the module's (the job text's character set comes from it),
// a fixed clock and user name, and the settings fixtures that turn the
// header's groups on.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver/common/RmPdev.h"
#include "driver/common/testing/PdevTestSupport.h"
#include "driver/job/RmJobData.h"
#include "driver/job/testing/PjlTestOutput.h"
#include "driver/settings/base/Lib.h"
#include "platform/system/system_info.h"

namespace pjl_test {

// 2026-03-07 09:05 UTC; local time is UTC.
inline constexpr std::int64_t kHeaderClock = 1772874300000;

class PjlHeaderTest : public PjlTest {
 protected:
  void SetUp() override {
    PjlTest::SetUp();
    folder_ =
        std::filesystem::temp_directory_path() / ("pjl_header_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    std::filesystem::copy_file(KRT_IVREL, folder_ / "Ivrel.krs",
                               std::filesystem::copy_options::overwrite_existing);
    LibResetModule();
    LibInitModule(nullptr, (folder_ / "libfenmora.so").u16string().c_str());
    platform::set_clock([] { return kHeaderClock; });
    platform::set_user_name(u"alice");
  }
  void TearDown() override {
    platform::set_clock(nullptr);
    platform::set_user_name(std::nullopt);
    LibResetModule();
    std::filesystem::remove_all(folder_);
    PjlTest::TearDown();
  }
  std::filesystem::path folder_;
};

// A PDEV with its job record, so that the label-area inputs can be set.
struct HeaderPdev {
  std::unique_ptr<pdev_test::TestPdev> t = pdev_test::MakeEmptyPdev();
  std::unique_ptr<RmJobData> job = std::make_unique<RmJobData>();
  HeaderPdev() { t->pdev.jobData = job.get(); }
  RmPdev* pdev() { return &t->pdev; }
};

struct NumberSetting {
  WORD id;
  ULONGLONG value;
};
struct TextSetting {
  WORD id;
  const char16_t* text;
};

// One settings fixture of the header goldens.
struct HeaderFixture {
  const char* name;
  std::vector<NumberSetting> numbers;
  std::vector<TextSetting> texts;
  bool labelArea;  // margin mode 2, A4 landscape
  const char16_t* documentName;
  const char16_t* spoolName;
  const char16_t* jobName;
};

// Finisher kinds 1, 2, 4 and 7, with two stamps with labels and dates, a
// held job with user details and label-area mode spread over them.
inline const std::vector<HeaderFixture>& HeaderFixtures() {
  static const std::vector<HeaderFixture> fixtures = {
      {"finisher kind 1, two stamps with labels and dates, colour page file",
       {{4646, 1},    {472, 3}, {1320, 1},  {1319, 0}, {411, 3},  {412, 2},   {381, 1}, {454, 1},
        {460, 2},     {481, 3}, {457, 123}, {455, 1},  {1339, 1}, {467, 1},   {471, 4}, {482, 2},
        {468, 65535}, {469, 0}, {1344, 1},  {1299, 1}, {1300, 1}, {303, 769}, {404, 1}, {12, 3},
        {18, 1},      {265, 1}, {388, 31},  {1326, 1}, {465, 1},  {437, 1}},
       {{456, u"PAID"}, {470, u"COPY"}, {299, u"Draft"}},
       false,
       u"Quarterly plan.pdf",
       u"Quarterly plan",
       u"JOB0001"},
      {"finisher kind 2, held job with user details, copies by reference",
       {{4646, 2},  {473, 5},  {411, 3}, {412, 2},  {334, 1},  {335, 1},  {4644, 1},
        {4647, 7},  {1283, 1}, {12, 5},  {265, 7},  {405, 11}, {1301, 1}, {1304, 1},
        {303, 259}, {404, 2},  {454, 0}, {467, 99}, {388, 5},  {465, 2},  {437, 0}},
       {{461, u"holder"},
        {435, u"alt"},
        {483, u"QUJDRA=="},
        {476, u"typed"},
        {4649, u"dora"},
        {4652, u"EP7"},
        {4654, u"DA9"}},
       false,
       u"Site survey, north wing 2026",
       u"Site survey",
       u"JOB0002"},
      {"finisher kind 4, label-area mode, N-up collated",
       {{4646, 4},
        {377, 1},
        {376, 9},
        {1299, 1},
        {295, 2},
        {18, 1},
        {12, 2},
        {265, 257},
        {454, 1},
        {460, 0},
        {457, 7},
        {455, 2},
        {467, 1},
        {471, 1},
        {468, 8},
        {469, 1}},
       {{299, u"Area"}},
       true,
       u"Elevations",
       u"Elevations",
       u"JOB0003"},
      {"finisher kind 7, output paper 273",
       {{4646, 7},
        {331, 2},
        {262, 273},
        {265, 3},
        {388, 6},
        {12, 1},
        {437, 1},
        {1304, 1},
        {4615, 1}},
       {{4609, u"Drafting room"}},
       false,
       u"Sections",
       u"Sections",
       nullptr},
  };
  return fixtures;
}

// Applies a fixture to `p`; false (with a test failure) when an item is
// refused.
inline bool ApplyFixture(HeaderPdev& p, const HeaderFixture& f) {
  for (const NumberSetting& n : f.numbers) {
    if (p.t->set(n.id, n.value) != 0) {
      ADD_FAILURE() << "item " << n.id << " refused";
      return false;
    }
  }
  for (const TextSetting& s : f.texts) {
    if (p.t->setText(s.id, s.text) != 0) {
      ADD_FAILURE() << "item " << s.id << " refused";
      return false;
    }
  }
  if (f.labelArea) {
    p.job->page.labelMargin = 1;
    p.job->page.labelMarginMode = 2;
    p.job->page.paperKind = 5;
    p.job->page.paperOrientation = 1;
  }
  p.t->setDocumentName(f.documentName);
  std::char_traits<char16_t>::copy(p.pdev()->job.names.spoolName, f.spoolName,
                                   std::char_traits<char16_t>::length(f.spoolName) + 1);
  return true;
}

}  // namespace pjl_test
