// The shared page operations against netpbm on random and text-like pages:
// rotation against pamflip, joins against pamcat, crops against pamcut, the
// blank page against pbmmake; every TIFF written passes tiffinfo -D as a
// one-strip Group 4 page at the resolution asked for. Failures leave the
// source pages as they were and no output behind.
#include "tiffops/common/PageOperations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "tiffops/common/testing/PageTestKit.h"

namespace {

namespace fs = std::filesystem;
using namespace page_test;

struct Page {
  std::string name;
  RstTestPnm image;
};

// Widths 100 and 9 end each row inside a byte, 400 fills whole bytes, and 1x1 is the smallest
// image possible.
std::vector<Page> pages() {
  return {{"random_100x37", random_page(100, 37, 1)},
          {"random_9x64", random_page(9, 64, 2)},
          {"text_400x120", text_page(400, 120, 3)},
          {"text_1x1", random_page(1, 1, 4)}};
}

// Each test image is saved twice with the same pixels: as a TIFF for the operation under test and
// as a PBM for the netpbm command that gives the expected result. Both forms and the outputs live
// in dir_.
class PageOperations : public ::testing::Test {
 protected:
  std::string tiff_of(const RstTestPnm& image, const std::string& name) {
    const std::string path = dir_.path(name + ".tif");
    write_tiff(image, path);
    return path;
  }
  // A failed save is recorded but does not stop the test, so the comparison that uses the file
  // will usually fail as well.
  std::string pbm_of(const RstTestPnm& image, const std::string& name) {
    const std::string path = dir_.path(name + ".pbm");
    EXPECT_TRUE(image.save(path));
    return path;
  }
  // `out` is a good page TIFF at `dpi` whose pixels are those of `expected`.
  void expect_output(const std::string& out, unsigned dpi,
                     const std::optional<RstTestPnm>& expected) {
    expect_page_tiff(out, dpi, dir_.path());
    expect_same_pixels(tiff_pixels(out, dir_.path()), expected);
  }
  // gtest builds a new fixture for each test, so file names such as joined.tif are shared only by
  // the steps of one test.
  RstTestTempDir dir_;
};

TEST_F(PageOperations, RotateOneTIFFEqualsPamflip) {
  // The operation counts clockwise, so 270 and -90 are the same turn and both must equal one
  // counter-clockwise flip. Angle 0 must still write a full copy.
  const std::pair<int, const char*> turns[] = {
      {90, "-cw"}, {270, "-ccw"}, {-90, "-ccw"}, {180, "-r180"}, {0, "-null"}};
  for (const Page& page : pages()) {
    const std::string in = tiff_of(page.image, page.name), pbm = pbm_of(page.image, page.name);
    for (const auto& [angle, flip] : turns) {
      SCOPED_TRACE(page.name + " " + std::to_string(angle));
      // Every turn writes to the same name, so this also covers replacing an output that already
      // exists.
      const std::string out = dir_.path("rotated.tif");
      ASSERT_TRUE(RotateOneTIFF(in.c_str(), 300, 300, angle, out.c_str()));
      expect_output(out, 300,
                    netpbm(std::string("pamflip ") + flip + " '" + pbm + "'", dir_.path()));
    }
  }
}

TEST_F(PageOperations, JoinTIFFEqualsPamcatInTheSidesOrder) {
  // Side 0: second left of first; 1: first left of second; 2: second above
  // first; 3: first above second.
  const std::pair<int, std::string> sides[] = {{0, "-leftright 'b' 'a'"},
                                               {1, "-leftright 'a' 'b'"},
                                               {2, "-topbottom 'b' 'a'"},
                                               {3, "-topbottom 'a' 'b'"}};
  // None of the widths is a multiple of 8, so in a side-by-side join the second image starts
  // inside a byte: at bit 4 for width 100, bit 5 for 333 and bit 7 for 7.
  const std::pair<RstTestPnm, RstTestPnm> pairs[] = {
      {random_page(100, 37, 5), random_page(100, 37, 6)},
      {text_page(333, 90, 7), random_page(333, 90, 8)},
      {random_page(7, 3, 9), text_page(7, 3, 10)}};
  for (const auto& [first, second] : pairs) {
    const std::string a = tiff_of(first, "a"), b = tiff_of(second, "b");
    const std::string a_pbm = pbm_of(first, "a"), b_pbm = pbm_of(second, "b");
    for (const auto& [side, cat] : sides) {
      SCOPED_TRACE(std::to_string(first.width) + " side " + std::to_string(side));
      std::string command = "pamcat " + cat;
      // The quotes are part of the placeholder, so three characters are replaced. The path put in
      // ends in a.pbm before its closing quote, so the search for 'b' below cannot match inside
      // it.
      command.replace(command.find("'a'"), 3, "'" + a_pbm + "'");
      command.replace(command.find("'b'"), 3, "'" + b_pbm + "'");
      const std::string out = dir_.path("joined.tif");
      ASSERT_TRUE(JoinTIFF(a.c_str(), b.c_str(), side, 600, 600, out.c_str()));
      expect_output(out, 600, netpbm(command, dir_.path()));
    }
  }
}

TEST_F(PageOperations, JoinTIFFOfDifferentSizesWritesNothing) {
  const std::string a = tiff_of(random_page(100, 37, 5), "a");
  const std::string b = tiff_of(random_page(100, 36, 6), "b");
  const std::string out = dir_.path("joined.tif");
  // Heights 37 and 36 cannot stand side by side. The library reports this while the join node is
  // built, before the writer is called, so no output file appears.
  EXPECT_THROW(JoinTIFF(a.c_str(), b.c_str(), 1, 400, 400, out.c_str()), RstStatus);
  EXPECT_FALSE(fs::exists(out));
  // The widths agree, so a stack works.
  EXPECT_TRUE(JoinTIFF(a.c_str(), b.c_str(), 3, 400, 400, out.c_str()));
  // A missing source, a side out of range, a source as the output: false.
  EXPECT_FALSE(JoinTIFF(a.c_str(), dir_.path("none.tif").c_str(), 3, 400, 400, out.c_str()));
  // 4 and -1 lie just outside the valid sides 0 to 3, one at each end.
  EXPECT_FALSE(JoinTIFF(a.c_str(), b.c_str(), 4, 400, 400, out.c_str()));
  EXPECT_FALSE(JoinTIFF(a.c_str(), b.c_str(), -1, 400, 400, out.c_str()));
  const auto a_bytes = RstTestTempDir::read_file(a);
  // The output is the first source itself. It must be refused before it is opened for writing,
  // which the byte comparison below confirms.
  EXPECT_FALSE(JoinTIFF(a.c_str(), b.c_str(), 3, 400, 400, a.c_str()));
  EXPECT_EQ(RstTestTempDir::read_file(a), a_bytes);
}

TEST_F(PageOperations, ClipTIFFToRectEqualsPamcut) {
  struct Box {
    ContentBox box;
    // pamcut's arguments: the box cut back to the image.
    int width, height;
  };
  for (const Page& page : pages()) {
    const std::string pbm = pbm_of(page.image, page.name);
    const int w = static_cast<int>(page.image.width), h = static_cast<int>(page.image.height);
    // For the 100x37 page these are the whole image, then 33,9 to 80,26, then the single pixel at
    // 50,0, then 48,18 to 107,46. The last starts on a byte boundary. On the 1x1 page the second
    // box becomes 0,0 to 1,2 and so also passes the bottom edge.
    const ContentBox boxes[] = {{0, 0, w, h},
                                {w / 3, h / 4, w - w / 5, h - h / 3 + 1},
                                {w / 2, 0, w / 2 + 1, 1},
                                {8 * (w / 16), h / 2, w + 7, h + 9}};  // past the edges
    for (const ContentBox& box : boxes) {
      SCOPED_TRACE(page.name + " " + std::to_string(box.left) + "," + std::to_string(box.top));
      PageImageFile file;
      // ClipTIFFToRect takes the node over, so each box needs a newly opened file.
      RstRead* node = file.open(tiff_of(page.image, page.name).c_str());
      ASSERT_NE(node, nullptr);
      const std::string out = dir_.path("clipped.tif");
      ASSERT_TRUE(ClipTIFFToRect(node, box, 200, 200, out.c_str()));
      // pamcut is given the size already cut back to the image: for the last box on the 100x37
      // page, 100 - 48 = 52 columns and 37 - 18 = 19 rows.
      const int cw = std::min(box.right, w) - box.left, ch = std::min(box.bottom, h) - box.top;
      expect_output(out, 200,
                    netpbm("pamcut -left " + std::to_string(box.left) + " -top " +
                               std::to_string(box.top) + " -width " + std::to_string(cw) +
                               " -height " + std::to_string(ch) + " '" + pbm + "'",
                           dir_.path()));
    }
  }
}

TEST_F(PageOperations, ClipTIFFToRectRefusesEmptyBoxes) {
  // In order: no width, right before left, no height, and a negative left edge. Each is refused
  // before the writer runs, so no file may appear.
  const ContentBox boxes[] = {{0, 0, 0, 5}, {4, 0, 3, 5}, {0, 5, 8, 5}, {-1, 0, 8, 5}};
  for (const ContentBox& box : boxes) {
    PageImageFile file;
    RstRead* node = file.open(tiff_of(random_page(16, 8, 1), "p").c_str());
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(ClipTIFFToRect(node, box, 200, 200, dir_.path("c.tif").c_str()));
    EXPECT_FALSE(fs::exists(dir_.path("c.tif")));
  }
  // A null node gives an empty chain and must answer false even though the box itself is valid.
  EXPECT_FALSE(ClipTIFFToRect(nullptr, {0, 0, 8, 8}, 200, 200, dir_.path("c.tif").c_str()));
}

TEST_F(PageOperations, MakeBlankTIFFEqualsPbmmake) {
  // The sizes go from one pixel to a wide, flat page and a narrow, tall one; 9 columns need a
  // second byte holding a single used bit.
  const std::pair<int, int> sizes[] = {{1, 1}, {100, 37}, {4960, 7}, {9, 2000}};
  for (const auto& [w, h] : sizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const std::string out = dir_.path("blank.tif");
    ASSERT_TRUE(MakeBlankTIFF(w, h, 400, 400, out.c_str()));
    expect_output(
        out, 400,
        netpbm("pbmmake -white " + std::to_string(w) + " " + std::to_string(h), dir_.path()));
  }
  EXPECT_FALSE(MakeBlankTIFF(0, 5, 400, 400, dir_.path("b.tif").c_str()));
  EXPECT_FALSE(MakeBlankTIFF(5, -1, 400, 400, dir_.path("b.tif").c_str()));
  // The size is valid here, but the folder "none" does not exist, so the failure comes from
  // opening the output.
  EXPECT_FALSE(MakeBlankTIFF(5, 5, 400, 400, dir_.path("none/b.tif").c_str()));
  EXPECT_FALSE(fs::exists(dir_.path("b.tif")));
}

TEST_F(PageOperations, RotationFailuresLeaveTheSourceAndNoOutput) {
  const std::string in = tiff_of(random_page(40, 20, 3), "in");
  const auto before = RstTestTempDir::read_file(in);
  const std::string out = dir_.path("rotated.tif");
  EXPECT_FALSE(RotateOneTIFF(dir_.path("none.tif").c_str(), 400, 400, 90, out.c_str()));
  EXPECT_FALSE(RotateOneTIFF(in.c_str(), 400, 400, 90, dir_.path("none/r.tif").c_str()));
  EXPECT_FALSE(RotateOneTIFF(in.c_str(), 400, 400, 90, in.c_str()));
  // A bad angle is reported by the rotator as an exception, unlike the file errors above, which
  // answer false.
  EXPECT_THROW(RotateOneTIFF(in.c_str(), 400, 400, 45, out.c_str()), RstStatus);
  // A little-endian TIFF header whose directory offset is 8, followed by one byte. The directory's
  // entry count alone takes two bytes, so the file is recognisable but cut short, and is reported
  // by a throw.
  const std::string junk = dir_.write_file("junk.tif", {'I', 'I', 42, 0, 8, 0, 0, 0, 1});
  EXPECT_THROW(RotateOneTIFF(junk.c_str(), 400, 400, 90, out.c_str()), RstStatus);
  // Covers the calls above that were given this output: the missing source, the 45 degree turn and
  // the damaged file.
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(RstTestTempDir::read_file(in), before);
}

}  // namespace
