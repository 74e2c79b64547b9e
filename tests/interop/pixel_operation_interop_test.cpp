// Two-input pixel operations and joins against netpbm on the same images:
// AND, OR and subtraction against pamarith over the rectangle the second
// image covers (cut out with pamcut and pasted back with pnmpaste), paste
// against pnmpaste, the pixel commands at signed offsets against the same
// tools on the part of the second image that lies over the first, and the side-by-side and stacking
// joins against pamcat. PBM tuples are 1 = white to pamarith, so ink AND is its -or, ink OR its
// -and, and ink subtraction its -or with the second image inverted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "RandomPnm.h"
#include "ToolRun.h"
#include "raster/codec/RstDecodeRLE.h"
#include "raster/codec/RstEncodeRLE.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/filters/RstPixelAnd.h"
#include "raster/filters/RstPixelBinaryOperationCommand.h"
#include "raster/filters/RstPixelOr.h"
#include "raster/filters/RstPixelSub.h"
#include "raster/geometry/RstAlignX.h"
#include "raster/geometry/RstAlignY.h"
#include "raster/geometry/RstPaste.h"

namespace {

using Format = RstTestPnm::Format;

// The paste case is the fallback in several places below: the last branch of each operation choice
// builds the paste node or the opaque command, so a new enumerator would silently run as a paste
// there.
enum class Op { kAnd, kOr, kSub, kPaste };

const char* op_name(Op op) {
  switch (op) {
    case Op::kAnd:
      return "and";
    case Op::kOr:
      return "or";
    case Op::kSub:
      return "sub";
    case Op::kPaste:
      return "paste";
  }
  // Reached only for a value outside the enumerators; it gives every path a return.
  return "";
}

// Lets the shell redirect the tool's standard output into `out`, then loads that file. The checks
// are EXPECT because gtest's ASSERT macros need a function returning void; a file that fails to
// load comes back as nullopt, which expect_same rejects.
std::optional<RstTestPnm> run_tool(const std::string& command, const TempDir& dir,
                                   const std::string& out) {
  const ToolRun r = run(command + " > " + out, dir.path());
  EXPECT_EQ(r.exit_code, 0) << command << "\n" << r.err;
  std::string error;
  auto image = RstTestPnm::load(out, &error);
  EXPECT_TRUE(image) << error;
  return image;
}

// netpbm's result of the operation with the second image at (x, y).
std::optional<RstTestPnm> theirs(Op op, const RstTestPnm& a, const RstTestPnm& b, uint32_t x,
                                 uint32_t y, const TempDir& dir) {
  // The names are fixed, so each call in the same folder overwrites the files of the last one.
  // theirs_signed uses other names for its own two files.
  const std::string fa = (dir.path() / "a.pnm").string();
  const std::string fb = (dir.path() / "b.pnm").string();
  const std::string out = (dir.path() / "out.pnm").string();
  if (!a.save(fa) || !b.save(fb)) return std::nullopt;
  const std::string at = " " + std::to_string(x) + " " + std::to_string(y) + " ";
  // Paste needs no arithmetic and leaves here, so the default branch of the switch below stands
  // for subtraction alone.
  if (op == Op::kPaste) return run_tool("pnmpaste -replace " + fb + at + fa, dir, out);
  const bool bits = a.format == Format::kPbm;
  std::string arith;
  std::string second = fb;
  switch (op) {
    case Op::kAnd:
      arith = bits ? "-or" : "-and";
      break;
    case Op::kOr:
      arith = bits ? "-and" : "-or";
      break;
    default:
      // One-bit check in pamarith's values: ink minus ink is 0 or (not 0) = 1, white; ink minus
      // blank is 0 or (not 1) = 0, still ink.
      arith = bits ? "-or" : "-subtract";
      if (bits) second = "<(pnminvert " + fb + ")";
      break;
  }
  // The cut has exactly the second image's size, as pamarith needs two images of equal size. The
  // second image must therefore lie wholly inside the first.
  const std::string cut = "pamcut -left " + std::to_string(x) + " -top " + std::to_string(y) +
                          " -width " + std::to_string(b.width) + " -height " +
                          std::to_string(b.height) + " " + fa;
  // bash is named because `<(...)` is not plain sh syntax. The cut of the first image arrives as
  // `-` and stays the left operand, which matters for -subtract. The closing quote comes before
  // run_tool's redirection, so the outer shell writes the output file.
  return run_tool("bash -c '" + cut + " | pamarith " + arith + " - " + second +
                      " | pnmpaste -replace -" + at + fa + "'",
                  dir, out);
}

// The first image is the base and the second is laid over it, so the order in `inputs` decides
// what subtraction and paste give.
std::optional<RstTestPnm> ours(Op op, const RstTestPnm& a, const RstTestPnm& b, uint32_t x,
                               uint32_t y) {
  const std::vector<RstRead*> inputs{a.source(), b.source()};
  const int ix = static_cast<int>(x), iy = static_cast<int>(y);
  RstRead* node = op == Op::kAnd   ? RstPixelAnd::create(inputs, ix, iy)
                  : op == Op::kOr  ? RstPixelOr::create(inputs, ix, iy)
                  : op == Op::kSub ? RstPixelSub::create(inputs, ix, iy)
                                   : RstPaste::create(inputs, x, y);
  return node_image(node);
}

void expect_same(const std::optional<RstTestPnm>& mine, const std::optional<RstTestPnm>& other) {
  // Two missing images must fail here instead of comparing as equal, and the lines below
  // dereference both. ASSERT leaves only this helper, so the caller's loop goes on with its next
  // case.
  ASSERT_TRUE(mine && other);
  EXPECT_EQ(mine->width, other->width);
  EXPECT_EQ(mine->height, other->height);
  EXPECT_EQ(mine->rows, other->rows);
}

TEST(PixelOperationInterop, OneBitAtEveryBitOffsetEqualsNetpbm) {
  TempDir dir;
  const RstTestPnm a = random_image(RstTestPnm::Format::kPbm, 77, 19, 3);
  for (Op op : {Op::kAnd, Op::kOr, Op::kSub, Op::kPaste}) {
    // Offsets 8 to 15 start the second image at each bit of the second byte. Width 3 at 8 stays
    // inside that byte, width 8 at 8 fills it exactly, and width 20 at 15 covers bits 15 to 34,
    // touching four bytes.
    for (uint32_t x = 8; x < 16; ++x) {
      for (uint32_t w : {3u, 8u, 13u, 16u, 20u}) {
        SCOPED_TRACE(std::string(op_name(op)) + " x " + std::to_string(x) + " w " +
                     std::to_string(w));
        const RstTestPnm b = random_image(RstTestPnm::Format::kPbm, w, 7, x * 31 + w);
        expect_same(ours(op, a, b, x, 5), theirs(op, a, b, x, 5, dir));
      }
    }
  }
}

TEST(PixelOperationInterop, GreyAndColourAtOffsetsEqualNetpbm) {
  TempDir dir;
  for (Format format : {Format::kPgm, Format::kPpm}) {
    const RstTestPnm a = random_image(format, 41, 17, 9);
    for (Op op : {Op::kAnd, Op::kOr, Op::kSub, Op::kPaste}) {
      // At 20 the 21-wide image ends at column 41, flush with the first image's right edge; at 0
      // it starts on the left edge.
      for (uint32_t x : {0u, 3u, 20u}) {
        SCOPED_TRACE(std::string(op_name(op)) + " x " + std::to_string(x));
        const RstTestPnm b = random_image(format, 21, 9, 40 + x);
        expect_same(ours(op, a, b, x, 4), theirs(op, a, b, x, 4, dir));
      }
    }
  }
}

// netpbm's result with the second image at a signed offset: the part of
// the second that lies over the first (pamcut) combined at its place; the
// first unchanged when nothing lies over it.
std::optional<RstTestPnm> theirs_signed(Op op, const RstTestPnm& a, const RstTestPnm& b, int x,
                                        int y, const TempDir& dir) {
  // Worked in 64 bits because int plus uint32_t would wrap for a negative sum. With x = -3 and
  // widths 13 and 29, left is 0 and right is 10, so pamcut takes 10 columns from column 3 of the
  // second image.
  const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
  const int64_t right = std::min<int64_t>(int64_t{x} + b.width, a.width);
  const int64_t bottom = std::min<int64_t>(int64_t{y} + b.height, a.height);
  // Edges that merely touch count as no overlap: x = 29 on a 29-wide image gives left = right =
  // 29. Returning here also keeps an empty size away from pamcut.
  if (right <= left || bottom <= top) return a;
  const std::string fb = (dir.path() / "whole.pnm").string();
  if (!b.save(fb)) return std::nullopt;
  const auto part = run_tool(
      "pamcut -left " + std::to_string(left - x) + " -top " + std::to_string(top - y) + " -width " +
          std::to_string(right - left) + " -height " + std::to_string(bottom - top) + " " + fb,
      dir, (dir.path() / "part.pnm").string());
  if (!part) return std::nullopt;
  // The casts lose nothing: left and top were clamped to at least 0, and the part now fits inside
  // the first image as theirs requires.
  return theirs(op, a, *part, static_cast<uint32_t>(left), static_cast<uint32_t>(top), dir);
}

// All four commands are locals that live until node_image has returned, so the chosen reference
// stays valid while the image is read. The casts give the conditional one common base type, since
// the sibling classes do not convert to each other.
std::optional<RstTestPnm> ours_command(Op op, const RstTestPnm& a, const RstTestPnm& b, int x,
                                       int y) {
  RstPixelAndCommand and_command;
  RstPixelOrCommand or_command;
  RstPixelSubCommand sub_command;
  RstPixelOpaqueCommand opaque;
  RstPixelBinaryOperationCommand& command =
      op == Op::kAnd   ? static_cast<RstPixelBinaryOperationCommand&>(and_command)
      : op == Op::kOr  ? static_cast<RstPixelBinaryOperationCommand&>(or_command)
      : op == Op::kSub ? static_cast<RstPixelBinaryOperationCommand&>(sub_command)
                       : opaque;
  return node_image(RstPixelBinaryOperation::create(a.source(), b.source(), command, x, y));
}

TEST(PixelCommandInterop, EveryCommandAtSignedOffsetsEqualsNetpbm) {
  TempDir dir;
  for (Format format : {Format::kPbm, Format::kPgm}) {
    const uint32_t aw = 29, ah = 11, bw = 13, bh = 5;
    const RstTestPnm a = random_image(format, aw, ah, 5);
    const RstTestPnm b = random_image(format, bw, bh, 6);
    // The last three values leave one column of overlap, then just miss on the right and on the
    // left. The width is converted to int before the minus, as negating the unsigned value would
    // wrap.
    const std::vector<int> xs{-3, 0, 5, int{aw} - 1, int{aw}, -int{bw}};
    const std::vector<int> ys{-3, 0, 5, int{ah} - 1, int{ah}, -int{bh}};
    // Every x with every y in turn, and every y at x = 5 (the unit tests
    // take the whole cross product against a model).
    std::vector<std::pair<int, int>> offsets;
    // Yields 12 pairs in which each x and each y occurs twice; i = 0 gives (-3, -3) and (5, -3).
    // Six pairs overlap, down to the single corner pixel at (28, 10), and six miss.
    for (size_t i = 0; i < xs.size(); ++i) {
      offsets.emplace_back(xs[i], ys[i]);
      offsets.emplace_back(xs[(i + 2) % xs.size()], ys[i]);
    }
    for (Op op : {Op::kAnd, Op::kOr, Op::kSub, Op::kPaste}) {
      for (const auto& [x, y] : offsets) {
        SCOPED_TRACE(std::string(op_name(op)) + (format == Format::kPbm ? " 1-bit" : " 8-bit") +
                     " at " + std::to_string(x) + ", " + std::to_string(y));
        expect_same(ours_command(op, a, b, x, y), theirs_signed(op, a, b, x, y, dir));
      }
    }
  }
}

// The parts are joined in the order of the list, which is the order of the file names on the
// command line.
std::optional<RstTestPnm> pamcat(const char* direction, const std::vector<RstTestPnm>& parts,
                                 const TempDir& dir) {
  std::string files;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string f = (dir.path() / ("part" + std::to_string(i) + ".pnm")).string();
    if (!parts[i].save(f)) return std::nullopt;
    files += " " + f;
  }
  return run_tool(std::string("pamcat ") + direction + files, dir,
                  (dir.path() / "joined.pnm").string());
}

// With run_length each part is encoded before the join and the result decoded once after it, so
// the join itself works on run-length rows. A null join is not wrapped in a decoder.
std::optional<RstTestPnm> join(bool side_by_side, const std::vector<RstTestPnm>& parts,
                               bool run_length) {
  std::vector<RstRead*> list;
  for (const RstTestPnm& p : parts) {
    RstRead* node = p.source();
    list.push_back(run_length ? RstEncodeRLE::create(node) : node);
  }
  RstRead* node = side_by_side ? RstAlignX::create(list) : RstAlignY::create(list);
  if (node && run_length) node = RstDecodeRLE::create(node);
  return node_image(node);
}

TEST(JoinInterop, SideBySideAndStackedEqualPamcat) {
  TempDir dir;
  struct Case {
    Format format;
    std::vector<uint32_t> widths;
  };
  // The one-bit widths choose where the seams fall: 3, 5, 9 puts them at bits 3 and 8, 8, 8 keeps
  // to whole bytes, and 13, 1, 30, 7 has seams at 13, 14 and 44.
  for (const Case& c : {Case{Format::kPbm, {3, 5, 9}}, Case{Format::kPbm, {8, 8}},
                        Case{Format::kPbm, {13, 1, 30, 7}}, Case{Format::kPpm, {100, 50}},
                        Case{Format::kPgm, {5, 12}}}) {
    std::vector<RstTestPnm> parts;
    for (uint32_t w : c.widths) {
      // Adding the index makes the two 8-wide parts differ in their last argument (56 and 57). The
      // height is 6 throughout, so pamcat has nothing to pad.
      parts.push_back(random_image(c.format, w, 6, w * 7 + static_cast<uint32_t>(parts.size())));
    }
    for (bool run_length : {false, true}) {
      if (run_length && c.format != Format::kPbm) continue;
      SCOPED_TRACE(std::to_string(c.widths.size()) + " parts from " + std::to_string(c.widths[0]) +
                   (run_length ? " run-length" : " raw"));
      expect_same(join(true, parts, run_length), pamcat("-lr", parts, dir));
    }
  }
  // Stacking: one width, heights 10 and 20 (and more parts).
  for (Format format : {Format::kPbm, Format::kPpm}) {
    // A width of 37 leaves the last byte of a one-bit row partly used, and the third part is a
    // single row.
    std::vector<RstTestPnm> parts{random_image(format, 37, 10, 1), random_image(format, 37, 20, 2),
                                  random_image(format, 37, 1, 3)};
    for (bool run_length : {false, true}) {
      if (run_length && format != Format::kPbm) continue;
      SCOPED_TRACE(run_length ? "stacked run-length" : "stacked raw");
      expect_same(join(false, parts, run_length), pamcat("-tb", parts, dir));
    }
  }
}

}  // namespace
