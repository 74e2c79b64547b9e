// The neighbourhood filters when memory runs out: each failed allocation
// fails the create with one report, frees what was made (the leak check
// watches) and leaves the input with the caller; a create that succeeds
// delivers every line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestAllocationFailure.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/filters/RstAverageFilter.h"
#include "raster/filters/RstExpansionFilter.h"

namespace {

RstTestSource* page(uint32_t channels, RstTestLog* log = nullptr) {
  const RstHeader h(9, 7, 8, channels, RstEncodeType::kRaw,
                    channels == 1 ? RstColorType::gray() : RstColorType::rgb());
  return RstTestSource::create(h, log);
}

TEST(RstFilterAllocation, AFillPixelThatCannotBeHadFailsTheCreate) {
  // The ring buffer with a constant fill copies the fill pixel (channels
  // bytes); without it the filter would deliver no lines.
  const uint8_t fill[4] = {255, 255, 255, 255};
  const RstFilterWindow window{3, 3, 1, 1};
  for (uint32_t channels : {1u, 3u, 4u}) {
    SCOPED_TRACE(channels);
    RstTestLog log;
    RstTestSource* input = page(channels, &log);
    RstTestReportScope reports;
    RstRead* node = nullptr;
    {
      RstTestFailAllocation fail(channels);
      node = RstAverageFilter::create(input, window, fill);
      EXPECT_TRUE(fail.fired());
    }
    EXPECT_EQ(node, nullptr);
    ASSERT_EQ(reports.errors().size(), 1u);
    EXPECT_TRUE(reports.has_error(RST_STATUS_NO_MEMORY,
                                  "RstRingBufferConstantFill::RstRingBufferConstantFill()"));
    EXPECT_TRUE(log.deleted().empty());
    EXPECT_TRUE(input->outputs().empty());
    input->reset();
    EXPECT_EQ(rst_test_read_all(input).size(), 7u);
    input->end();
    EXPECT_EQ(log.deleted(), std::vector<std::string>{"source"});
  }
}

TEST(RstFilterAllocation, FiltersFailCleanlyAtEveryAllocation) {
  const uint8_t fill[3] = {0, 128, 255};
  const RstFilterWindow window{3, 2, 1, 1};
  for (uint32_t channels : {1u, 3u}) {
    for (bool with_fill : {false, true}) {
      SCOPED_TRACE(std::to_string(channels) + (with_fill ? " channels, fill" : " channels, edges"));
      rst_test_fail_each_allocation([&] { return std::vector<RstTestSource*>{page(channels)}; },
                                    [&](const std::vector<RstTestSource*>& in) {
                                      return RstAverageFilter::create(in[0], window,
                                                                      with_fill ? fill : nullptr);
                                    },
                                    1);
    }
  }
  rst_test_fail_each_allocation([&] { return std::vector<RstTestSource*>{page(1)}; },
                                [&](const std::vector<RstTestSource*>& in) {
                                  return RstExpansionFilter::create(in[0], window, fill, 255, 0);
                                },
                                1);
}

}  // namespace
