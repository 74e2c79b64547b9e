// The page edits on both planes against netpbm: crops against pamcut,
// margins and offsets against pamcat with pbmmake strips, rotation against
// pamflip; every image written passes tiffinfo -D as an MMR page in one
// strip. An edit that cannot be made on both planes changes neither.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "tiffops/common/testing/PageExportFixture.h"
#include "tiffops/tarnel/TarnelPages.h"

namespace {

using namespace page_test;

std::string n(int64_t v) { return std::to_string(v); }

// Runs an edit on the plane files at black_ and red_, then compares each plane with what a netpbm
// command makes from a separate copy of the source page.
class TarnelEdits : public PageExportFixture {
 protected:
  // Both planes are the tools' images and pass tiffinfo.
  void expect_planes(const std::string& black_command, const std::string& red_command) {
    for (const auto& [path, command] : {std::pair{black_, black_command}, {red_, red_command}}) {
      // The resolution is read from block_ when the check runs, after the edit.
      expect_page_tiff(path, block_.resolution, pages_);
      expect_same_pixels(pixels(path), tool(command));
    }
  }
};

// The box spans the ink of both planes, so the two stay the same size and in register. Mode 1 cuts
// rows only and keeps the full width; mode 2 cuts columns as well, with the sides moved out to
// multiples of 8.
TEST_F(TarnelEdits, ClipCropsBothPlanesToTheirJointBox) {
  struct Case {
    const char* name;
    uint16_t mode;
    RstTestPnm black, red;
    int64_t left, top, width, height;  // the expected box
  };
  // In the third case ink spans columns 20 to 50 over both planes: left goes down to 16 and right
  // up to 56, giving width 40, while rows 10 to 60 stay exact at 51. In the last, the right side
  // would round to 64 but stops at the image's 61, giving 56 to 61, width 5.
  const Case cases[] = {
      {"rows, black 100-199 and red 300-349", 1, with_ink(white(64, 400), 3, 100, 9, 200),
       with_ink(white(64, 400), 40, 300, 41, 350), 0, 100, 64, 250},
      {"rows and columns, black in columns 20-30", 2, with_ink(white(64, 80), 20, 10, 31, 30),
       white(64, 80), 16, 10, 16, 20},
      {"rows and columns, red widens the box", 2, with_ink(white(64, 80), 20, 10, 31, 30),
       with_ink(white(64, 80), 50, 60, 51, 61), 16, 10, 40, 51},
      {"columns up to the image edge", 2, with_ink(white(61, 20), 59, 0, 61, 20), white(61, 20), 56,
       0, 5, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_images(c.black, c.red);
    // The tools cut these copies, since the edit replaces the plane files themselves.
    const std::string b = pbm(c.black, "b"), r = pbm(c.red, "r");
    block_.clipMode = c.mode;
    ASSERT_EQ(run(clip_tiff), 1);
    const std::string cut = "pamcut -left " + n(c.left) + " -top " + n(c.top) + " -width " +
                            n(c.width) + " -height " + n(c.height) + " ";
    expect_planes(cut + b, cut + r);
    EXPECT_EQ(files_in_work(), 0u);
  }
}

// Without ink there is no box to cut to. That counts as success, and the black file must keep its
// exact bytes, not merely its pixels.
TEST_F(TarnelEdits, ClipLeavesTwoWhitePlanesAsTheyAre) {
  set_images(white(40, 30), white(40, 30));
  const auto before = RstTestTempDir::read_file(black_);
  block_.clipMode = 2;
  EXPECT_EQ(run(clip_tiff), 1);
  EXPECT_EQ(RstTestTempDir::read_file(black_), before);
  EXPECT_EQ(files_in_work(), 0u);
}

TEST_F(TarnelEdits, MarginStripsGoWhereTheSettingsSay) {
  const RstTestPnm page = text_page(48, 40, 2);
  set_images(page, page);
  const std::string p = pbm(page, "p");
  // The size is part of the name, so strips of different sizes can be used side by side in one
  // command.
  auto strip = [&](int w, int h) {
    return made("pbmmake -white " + n(w) + " " + n(h), "s" + n(w) + "x" + n(h));
  };
  struct Case {
    const char* name;
    int top, under, swap;
    uint16_t landscape;
    std::string want;
  };
  // The top margin goes above an upright page and to the left of a landscape one; swap moves it to
  // the opposite side, and the under margin likewise. A strip always spans the full edge it joins:
  // 48 wide for an upright page, 40 high for a landscape one.
  const Case cases[] = {
      {"top 50", 50, 0, 0, 0, "pamcat -topbottom " + strip(48, 50) + " " + p},
      {"top 50 swapped goes below", 50, 0, 1, 0, "pamcat -topbottom " + p + " " + strip(48, 50)},
      {"top 50 landscape goes left", 50, 0, 0, 1, "pamcat -leftright " + strip(50, 40) + " " + p},
      {"top 50 landscape swapped goes right", 50, 0, 1, 1,
       "pamcat -leftright " + p + " " + strip(50, 40)},
      {"top 7 and under 9", 7, 9, 0, 0,
       "pamcat -topbottom " + strip(48, 7) + " " + p + " " + strip(48, 9)},
      {"landscape top 7 and under 9", 7, 9, 0, 1,
       "pamcat -leftright " + strip(7, 40) + " " + p + " " + strip(9, 40)},
      {"under 9 swapped goes on top", 0, 9, 1, 0, "pamcat -topbottom " + strip(48, 9) + " " + p},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from fresh planes; otherwise the margins of earlier cases would add up. All
    // four settings are assigned below, so none carries over either.
    set_images(page, page);
    block_.topMargin = c.top;
    block_.underMargin = c.under;
    block_.marginSwap = c.swap;
    block_.landscape = c.landscape;
    ASSERT_EQ(run(top_under_margin_tiff), 1);
    expect_planes(c.want, c.want);
    EXPECT_EQ(files_in_work(), 0u);
  }
}

// The page stays 64 x 40: what is pushed over one edge is lost and white fills the other side. As
// the cases show, side 0 moves right, 1 left, 2 down and 3 up.
TEST_F(TarnelEdits, OffsetsShiftTheContentInsideThePage) {
  const RstTestPnm page = text_page(64, 40, 9);
  const std::string p = pbm(page, "p");
  auto strip = [&](int w, int h) {
    return made("pbmmake -white " + n(w) + " " + n(h), "s" + n(w) + "x" + n(h));
  };
  // Each call writes the same "cut" file, so a command has to be used before the next cut is made.
  auto cut = [&](const std::string& args) { return made("pamcut " + args + " " + p, "cut"); };
  struct Case {
    const char* name;
    int dx, side_x, dy, side_y;
    std::function<std::string()> want;  // run as the case runs: "cut" is shared
  };
  const Case cases[] = {
      {"16 right", 16, 0, 0, 2,
       [&] { return "pamcat -leftright " + strip(16, 40) + " " + cut("-left 0 -width 48"); }},
      {"16 left", 16, 1, 0, 2,
       [&] { return "pamcat -leftright " + cut("-left 16 -width 48") + " " + strip(16, 40); }},
      {"5 down", 0, 0, 5, 2,
       [&] { return "pamcat -topbottom " + strip(64, 5) + " " + cut("-top 0 -height 35"); }},
      {"5 up", 0, 0, 5, 3,
       [&] { return "pamcat -topbottom " + cut("-top 5 -height 35") + " " + strip(64, 5); }},
      {"8 right and 5 up", 8, 0, 5, 3,
       [&] {
         // The kept part is 56 x 35, from column 0 and row 5. Eight white columns on the left make
         // it 64 wide, then five white rows below bring it back to 40 high.
         const std::string row = made(
             "pamcat -leftright " + strip(8, 35) + " " + cut("-left 0 -top 5 -width 56 -height 35"),
             "row");
         return "pamcat -topbottom " + row + " " + strip(64, 5);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Builds this case's inputs now; doing it for all cases up front would leave only the last cut
    // on disk.
    const std::string want = c.want();
    set_images(page, page);
    block_.offsetX = c.dx;
    block_.offsetSideX = c.side_x;
    block_.offsetY = c.dy;
    block_.offsetSideY = c.side_y;
    ASSERT_EQ(run(offset_tiff), 1);
    expect_planes(want, want);
    EXPECT_EQ(files_in_work(), 0u);
  }
}

TEST_F(TarnelEdits, RotationTurnsBothPlanes) {
  // The planes differ in content, so writing one plane's result to both would show up.
  const RstTestPnm black = random_page(1000, 2000, 1), red = text_page(1000, 2000, 2);
  set_images(black, red);
  const std::string b = pbm(black, "b"), r = pbm(red, "r");
  ASSERT_EQ(run_page_export(0, [&] { return rotate_tiff(&block_, &dirs_, 90); }), 1);
  expect_planes("pamflip -cw " + b, "pamflip -cw " + r);
  // The first rotation left the planes turned, so they are set again before 270 degrees, which is
  // a quarter turn counter-clockwise.
  set_images(black, red);
  ASSERT_EQ(run_page_export(0, [&] { return rotate_tiff(&block_, &dirs_, 270); }), 1);
  expect_planes("pamflip -ccw " + b, "pamflip -ccw " + r);
  EXPECT_EQ(files_in_work(), 0u);
}

TEST_F(TarnelEdits, AnEditThatFailsOnOnePlaneChangesNeither) {
  struct Case {
    const char* name;
    // rotate_tiff takes an angle as well, so its case wraps it in a lambda to fit this signature.
    int (*edit)(PageOutputParams*, WorkDirBuffer*);
  };
  const Case cases[] = {
      {"rotate", [](PageOutputParams* p, WorkDirBuffer* d) { return rotate_tiff(p, d, 90); }},
      {"clip", clip_tiff},
      {"margins", top_under_margin_tiff},
      {"offset", offset_tiff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The black plane is valid and has ink, so each edit has real work to do on it. An edit that
    // replaced black before finding red unreadable would be caught by the byte comparison below.
    set_images(with_ink(white(64, 40), 10, 10, 20, 20), white(64, 40));
    // The settings for all the edits are made in each case, so that none of them has nothing to
    // do.
    block_.clipMode = 2;
    block_.topMargin = 4;
    block_.offsetX = 8;
    // The red plane is not an image.
    {
      std::FILE* f = std::fopen(red_.c_str(), "wb");
      std::fputs("not an image", f);
      std::fclose(f);
    }
    const auto before = RstTestTempDir::read_file(black_);
    EXPECT_EQ(run(c.edit), 0);
    EXPECT_EQ(RstTestTempDir::read_file(black_), before);
    const auto red_bytes = RstTestTempDir::read_file(red_);
    EXPECT_EQ(std::string(red_bytes.begin(), red_bytes.end()), "not an image");
    // Also covers a finished black result that was never put in place: it must not stay in the
    // work folder.
    EXPECT_EQ(files_in_work(), 0u);
  }
}

}  // namespace
