// Rotation and mirrors against netpbm's pamflip: every rotator (line, block
// at several edges, run-length, the entry point) and every mirror on the same
// random PBM, PGM, PPM and 4-channel PAM images, bit for bit, at widths and
// heights 1, 7, 9 and 33, and 100 x 37.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ToolRun.h"
#include "raster/codec/RstDecodeRLE.h"
#include "raster/codec/RstEncodeRLE.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/geometry/RstMirrorX.h"
#include "raster/geometry/RstMirrorXRLE.h"
#include "raster/geometry/RstMirrorY.h"
#include "raster/geometry/RstRotate90.h"
#include "raster/geometry/RstRotate90Block.h"
#include "raster/geometry/RstRotate90RLE.h"

namespace {

using Format = RstTestPnm::Format;

// The generator is seeded by the caller, so a failing size gives the same image on the next run.
// The factories get no rows here, so the height is set by hand and the rows are appended
// afterwards, each as long as row_bytes() says for the format.
RstTestPnm random_image(Format format, uint32_t width, uint32_t height, uint32_t seed) {
  std::mt19937 rng(seed);
  RstTestPnm p;
  switch (format) {
    case Format::kPbm:
      p = RstTestPnm::pbm(width, {});
      break;
    case Format::kPgm:
      p = RstTestPnm::pgm(width, {});
      break;
    case Format::kPpm:
      p = RstTestPnm::ppm(width, {});
      break;
    case Format::kPam:
      p = RstTestPnm::pam(width, 4, "RGB_ALPHA", {});
      break;
  }
  p.height = height;
  for (uint32_t y = 0; y < height; ++y) {
    RstTestPnm::Row row(p.row_bytes());
    for (uint8_t& b : row) b = static_cast<uint8_t>(rng());
    if (format == Format::kPbm && width % 8 != 0) {
      // Clears the pad bits after the last pixel, since rows are later compared as whole bytes.
      // For width 9 the shift is 1: 0xFF00 becomes 0x7F80, and the cast keeps 0x80, the single
      // pixel in the second byte.
      row.back() &= static_cast<uint8_t>(0xFF00 >> (width % 8));
    }
    p.rows.push_back(row);
  }
  return p;
}

// Each call overwrites the same two files in dir, so the result is loaded into memory before the
// next call. A failed save returns nothing without a report of its own; the caller's ASSERT_TRUE
// turns that into a failure.
std::optional<RstTestPnm> pamflip(const RstTestPnm& image, const std::string& op,
                                  const TempDir& dir) {
  const std::string in = (dir.path() / "in.pnm").string();
  const std::string out = (dir.path() / "out.pnm").string();
  if (!image.save(in)) return std::nullopt;
  const ToolRun r = run("pamflip " + op + " " + in + " > " + out, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string error;
  auto flipped = RstTestPnm::load(out, &error);
  EXPECT_TRUE(flipped) << error;
  return flipped;
}

// One of our ways to do an operation: a stage over the node, and whether it
// takes run-length lines (the image is encoded before and decoded after).
struct Way {
  std::string name;
  // Builds the stage over the given node. ours() treats a null result as a refusal that leaves the
  // node to be ended by the caller.
  std::function<RstRead*(RstRead*)> make;
  bool run_length = false;
  // For ways that read raw lines but are run on PBM images alone; unlike run_length, no encoder or
  // decoder is put around them.
  bool one_bit_only = false;
};

// Builds the chain source, optional encoder, tested stage, optional decoder, and reads it into an
// image. The decoder makes run-length results comparable with pamflip's plain rows. If the stage
// is refused, the node built so far is ended here; otherwise end() goes to the outermost node,
// after the image has been read.
std::optional<RstTestPnm> ours(const RstTestPnm& image, const Way& way) {
  RstRead* node = image.source();
  if (way.run_length) node = RstEncodeRLE::create(node);
  RstRead* made = way.make(node);
  EXPECT_NE(made, nullptr);
  if (!made) {
    node->end();
    return std::nullopt;
  }
  node = made;
  if (way.run_length) node = RstDecodeRLE::create(node);
  std::string error;
  auto out = RstTestPnm::from_node(node, &error);
  EXPECT_TRUE(out) << error;
  node->end();
  return out;
}

// One pamflip option with the ways that must all reproduce its picture. The option string is also
// the key under which compare_all keeps the reference.
struct Operation {
  std::string pamflip;
  std::vector<Way> ways;
};

std::vector<Operation> operations() {
  // These helpers capture by value because the makers they return are stored in the list and run
  // after operations() has returned, when a reference to angle would dangle.
  auto rotate = [](int32_t angle, bool block) {
    return [=](RstRead* n) { return RstRotate90::create(n, angle, block); };
  };
  auto block_edge = [](int32_t angle, uint32_t edge) {
    return [=](RstRead* n) { return RstRotate90Block::create(n, angle, edge); };
  };
  auto run_length = [](int32_t angle) {
    return [=](RstRead* n) { return RstRotate90RLE::create(n, angle); };
  };
  std::vector<Operation> ops;
  // Angles count clockwise while -ccw turns the other way, so 270 and -90 both pair with it.
  // Listing both checks that negative angles are accepted.
  for (auto [op, angle] : {std::pair{"-cw", 90}, {"-ccw", 270}, {"-ccw", -90}}) {
    ops.push_back(Operation{op,
                            {{"line", rotate(angle, false)},
                             {"block", rotate(angle, true)},
                             {"block edge 8", block_edge(angle, 8)},
                             {"block edge 16", block_edge(angle, 16), false, true},
                             {"run-length", run_length(angle), true, true}}});
  }
  ops.push_back(Operation{"-r180",
                          {{"line", rotate(180, false)},
                           {"block flag", rotate(180, true)},
                           {"run-length", run_length(180), true, true}}});
  // The second way gives run-length lines to the general RstMirrorX entry point, the third calls
  // the run-length node directly, so both routes are held to the same reference.
  ops.push_back(Operation{"-lr",
                          {{"mirror", [](RstRead* n) { return RstMirrorX::create(n); }},
                           {"run-length mirror", [](RstRead* n) { return RstMirrorX::create(n); },
                            true, true},
                           {"run-length mirror node",
                            [](RstRead* n) { return RstMirrorXRLE::create(n); }, true, true}}});
  ops.push_back(Operation{"-tb",
                          {{"mirror", [](RstRead* n) { return RstMirrorY::create(n); }},
                           {"run-length mirror", [](RstRead* n) { return RstMirrorY::create(n); },
                            true, true},
                           {"run-length mirror node",
                            [](RstRead* n) { return RstMirrorYRLE::create(n); }, true, true}}});
  return ops;
}

void expect_same(const RstTestPnm& a, const RstTestPnm& b) {
  EXPECT_EQ(a.format, b.format);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.depth, b.depth);
  EXPECT_EQ(a.maxval, b.maxval);
  EXPECT_EQ(a.rows, b.rows);
}

// Runs each size through each operation and each way that suits the format. An ASSERT failure
// returns from this function only, skipping the remaining sizes, and TempDir still cleans up.
void compare_all(Format format, const std::string& format_name) {
  TempDir dir;
  std::vector<std::pair<uint32_t, uint32_t>> sizes;
  // Widths 1 and 7 stay inside one byte of a bitmap, 9 and 33 spill one pixel into a further byte,
  // and the heights do the same once a quarter turn makes them widths.
  for (uint32_t w : {1u, 7u, 9u, 33u}) {
    for (uint32_t h : {1u, 7u, 9u, 33u}) sizes.emplace_back(w, h);
  }
  sizes.emplace_back(100, 37);
  const std::vector<Operation> ops = operations();
  for (auto [w, h] : sizes) {
    // The seed differs for each size in the list, for example 709 for 7 x 9 and 907 for 9 x 7.
    const RstTestPnm image = random_image(format, w, h, w * 100 + h);
    // Two rotations (270 and -90) are the same pamflip: it runs once a size.
    std::map<std::string, RstTestPnm> flipped;
    for (const Operation& op : ops) {
      auto known = flipped.find(op.pamflip);
      if (known == flipped.end()) {
        const auto made = pamflip(image, op.pamflip, dir);
        ASSERT_TRUE(made);
        known = flipped.emplace(op.pamflip, *made).first;
      }
      // Points into the map for the length of this operation; std::map does not move its elements
      // when others are added.
      const RstTestPnm* theirs = &known->second;
      for (const Way& way : op.ways) {
        // For gray, colour and PAM images a quarter turn keeps three of its five ways: line, block
        // and block edge 8.
        if ((way.run_length || way.one_bit_only) && format != Format::kPbm) continue;
        SCOPED_TRACE(format_name + " " + std::to_string(w) + "x" + std::to_string(h) + " " +
                     op.pamflip + " " + way.name);
        const auto mine = ours(image, way);
        ASSERT_TRUE(mine);
        expect_same(*mine, *theirs);
      }
    }
  }
}

TEST(RotateInterop, BitmapsEqualPamflip) { compare_all(Format::kPbm, "PBM"); }
TEST(RotateInterop, GreyEqualsPamflip) { compare_all(Format::kPgm, "PGM"); }
TEST(RotateInterop, ColourEqualsPamflip) { compare_all(Format::kPpm, "PPM"); }
TEST(RotateInterop, FourChannelPamEqualsPamflip) { compare_all(Format::kPam, "PAM"); }

}  // namespace
