// The job header's bytes against golden files in testdata/pjl: the two
// sample models at their defaults, and every model code over the settings
// fixtures that turn the groups on. A golden is remade only on purpose:
// KRT_REMAKE_GOLDENS=1 rewrites the files in the source tree, to be read
// line by line before they are committed on their own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "driver/common/JobServices.h"
#include "driver/common/testing/PdevTestSupport.h"
#include "driver/job/PjlHeader.h"
#include "driver/job/testing/PjlHeaderTest.h"

namespace {

using pjl_test::HeaderFixtures;
using pjl_test::HeaderPdev;

std::string GoldenPath(const std::string& name) {
  return std::string(KRT_PJL_GOLDEN_DIR) + "/" + name + ".pjl";
}

void CompareWithGolden(const std::string& name, const std::string& bytes) {
  const std::string path = GoldenPath(name);
  const char* remake = std::getenv("KRT_REMAKE_GOLDENS");
  if (remake != nullptr && std::string(remake) == "1") {
    std::ofstream(path, std::ios::binary) << bytes;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "missing golden " << path;
  const std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, golden) << "header bytes differ from " << path;
}

using PjlHeaderGoldenTest = pjl_test::PjlHeaderTest;

TEST_F(PjlHeaderGoldenTest, EveryModelCodeOverTheFixtures) {
  const int kModels[] = {2817, 2818, 2819, 2822, 2823, 2824, 2825, 2826, 2827, 2828};
  for (int model : kModels) {
    SCOPED_TRACE(model);
    std::string bytes;
    for (const auto& fixture : HeaderFixtures()) {
      SCOPED_TRACE(fixture.name);
      HeaderPdev p;
      ASSERT_TRUE(ApplyFixture(p, fixture));
      ASSERT_EQ(p.t->set(4625, model), 0);
      pjl_test::Clear();
      EXPECT_EQ(PjlWriteHeader(p.pdev(), fixture.jobName), 1);
      bytes += pjl_test::Main(p.pdev());
    }
    CompareWithGolden("header-" + std::to_string(model), bytes);
  }
}

TEST_F(PjlHeaderGoldenTest, SampleModelsAtTheirDefaults) {
  const struct {
    const char* file;
    const char* golden;
  } kSamples[] = {{"KRTM35.DDD", "sample-krt-m35"}, {"KRTC55F.DDD", "sample-krt-c55f"}};
  for (const auto& sample : kSamples) {
    SCOPED_TRACE(sample.file);
    auto t = pdev_test::MakeSamplePdev(sample.file);
    ASSERT_NE(t, nullptr);
    std::char_traits<char16_t>::copy(t->pdev.job.names.spoolName, u"Sample", 7);
    pjl_test::Clear();
    EXPECT_EQ(PjlWriteHeader(&t->pdev, u"JOB0042"), 1);
    CompareWithGolden(sample.golden, pjl_test::Main(&t->pdev));
  }
}

}  // namespace
