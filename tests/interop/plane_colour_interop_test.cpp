// Plane merging and plane colouring against netpbm on the same images: merged
// 8-bit planes against pamstack of the PGM files, and a coloured PBM expanded
// through its colour map against ppmchange black red of the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "RandomPnm.h"
#include "ToolRun.h"
#include "raster/color/RstApplyColormap.h"
#include "raster/color/RstColorizeTo8C.h"
#include "raster/core/RstColorType.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/pixelops/RstMerge8bitPlanes.h"

namespace {

using Format = RstTestPnm::Format;

struct Size {
  uint32_t width, height;
};

// The tool's output goes to one fixed file in dir, so a second call with the same dir overwrites
// the first image. Failures are only EXPECTs here: an image that does not load comes back as an
// empty optional, which callers must ASSERT on before dereferencing.
std::optional<RstTestPnm> run_tool(const std::string& command, const TempDir& dir) {
  const std::string out = (dir.path() / "theirs.pnm").string();
  const ToolRun r = run(command + " > '" + out + "'", dir.path());
  EXPECT_EQ(r.exit_code, 0) << command << " failed or is missing\n" << r.err;
  std::string error;
  auto image = RstTestPnm::load(out, &error);
  EXPECT_TRUE(image) << error;
  return image;
}

// The parameter is the number of planes merged.
class MergeInterop : public ::testing::TestWithParam<uint32_t> {};

TEST_P(MergeInterop, MergedPlanesEqualPamstackOfTheFiles) {
  const uint32_t count = GetParam();
  for (const Size size : {Size{1, 1}, Size{37, 11}, Size{640, 5}}) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    TempDir dir;
    std::string command = "pamstack";
    std::vector<RstRead*> planes;
    for (uint32_t i = 0; i < count; ++i) {
      // The last argument is 1, 8, 15 and 22 for planes 0 to 3, so no two planes come from the
      // same call; identical planes would hide a wrong order.
      const RstTestPnm plane = random_image(Format::kPgm, size.width, size.height, 7 * i + 1);
      const std::string file = (dir.path() / ("plane" + std::to_string(i) + ".pgm")).string();
      ASSERT_TRUE(plane.save(file));
      // pamstack stacks its inputs in argument order, so the command and the vector must list the
      // planes alike.
      command += " '" + file + "'";
      planes.push_back(plane.source());
    }
    const auto theirs = run_tool(command, dir);
    ASSERT_TRUE(theirs);
    ASSERT_EQ(count, theirs->depth);
    const auto ours = node_image(RstMerge8bitPlanes::create(planes, RstColorType::rgb()));
    ASSERT_TRUE(ours);
    EXPECT_EQ(theirs->width, ours->width);
    EXPECT_EQ(theirs->rows, ours->rows) << "the pixels, byte for byte";
  }
}

INSTANTIATE_TEST_SUITE_P(Planes, MergeInterop, ::testing::Values(2u, 3u, 4u));

TEST(ColorizeInterop, AColouredPlaneExpandedEqualsPpmchangeBlackRed) {
  const std::vector<uint8_t> white = {255, 255, 255};
  const std::vector<uint8_t> red = {255, 0, 0};
  // Widths 10 and 203 leave 2 and 3 pixels in the last byte of a packed PBM row, where padding
  // taken for pixels would show; 16 fills its bytes exactly.
  for (const Size size : {Size{10, 3}, Size{16, 4}, Size{1, 1}, Size{203, 17}}) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    TempDir dir;
    const RstTestPnm plane = random_image(Format::kPbm, size.width, size.height, size.width);
    const std::string file = (dir.path() / "plane.pbm").string();
    ASSERT_TRUE(plane.save(file));
    const auto theirs = run_tool("ppmchange black red '" + file + "'", dir);
    ASSERT_TRUE(theirs);
    ASSERT_EQ(Format::kPpm, theirs->format);
    // At maxval 255 a sample is one byte on the same scale as white and red above, so the rows
    // compare directly.
    ASSERT_EQ(255u, theirs->maxval);
    // The PBM source is gray reverse: 1 bits are black, the ink made red.
    RstRead* coloured = RstColorizeTo8C::create(plane.source(), RstColorType::rgb(), &white, &red);
    ASSERT_NE(nullptr, coloured);
    const auto ours = node_image(RstApplyColormap::create(coloured));
    ASSERT_TRUE(ours);
    EXPECT_EQ(Format::kPpm, ours->format);
    EXPECT_EQ(theirs->rows, ours->rows) << "the pixels, byte for byte";
  }
}

}  // namespace
