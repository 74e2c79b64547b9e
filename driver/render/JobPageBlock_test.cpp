#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>

#include "driver/common/RenderServices.h"
#include "driver/job/RmJobData.h"

namespace {

TEST(JobGetPageBlock, FindsTheBlockInsideTheJobRecord) {
  auto job = std::make_unique<RmJobData>();
  PageOutputParams* block = JobGetPageBlock(job.get());
  ASSERT_NE(block, nullptr);
  block->pageNumber = 3;
  EXPECT_EQ(job->page.pageNumber, 3);
  EXPECT_EQ(JobGetPageBlock(nullptr), nullptr);
}

TEST(PageOutputParams, SitsAtTheFixedPositionsTheLibrariesRead) {
  PageOutputParams block{};
  const auto* bytes = reinterpret_cast<const unsigned char*>(&block);
  block.listColours[8] = 0x11223344u;
  block.zoomX = 0x0102;
  block.multiPageLibrary = &block;
  EXPECT_EQ(bytes[3460], 0x44);  // little-endian, last list colour
  EXPECT_EQ(bytes[3508], 0x02);
  void* library = nullptr;
  std::memcpy(&library, bytes + 3344, sizeof library);
  EXPECT_EQ(library, &block);
}

}  // namespace
