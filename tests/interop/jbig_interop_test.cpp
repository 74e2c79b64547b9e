// JBIG interop with jbigkit's tools: our bi-level image entities decode in
// jbgtopbm85 and jbgtopbm to the PBM we coded, and the streams of pbmtojbg85
// and pbmtojbg (moved AT pixels, NEWLEN, comments, SDRST, other stripe
// heights and options, several bit planes) decode with ours to their PBM or
// PGM.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench/raster/codec/CcittBenchPages.h"
#include "raster/codec/JbigContext.h"
#include "raster/codec/testing/JbigTesting.h"
#include "raster/core/testing/RstTestPnm.h"
#include "tests/interop/ToolRun.h"

namespace {

using jbig_testing::Params;
using jbig_testing::Rows;

// The widest page jbgtopbm85 decodes; wider ones go through jbgtopbm only.
constexpr uint32_t kJbgtopbm85MaxWidth = 8192;

std::vector<uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Rows of a tool's PBM output.
Rows tool_pbm(const std::filesystem::path& path) {
  std::string error;
  const auto pnm = RstTestPnm::load(path.string(), &error);
  EXPECT_TRUE(pnm.has_value()) << error;
  return pnm ? pnm->rows : Rows{};
}

struct PageCase {
  std::string name;
  uint32_t width;
  Rows rows;
  Params params;
};

// Random pages at the interesting widths, each with its own stripe height
// and options; the heights are not multiples of L0.
std::vector<PageCase> random_pages() {
  const uint32_t widths[] = {1, 7, 8, 9, 1728, 4961, 32768};
  const uint32_t l0s[] = {1, 7, 128};
  const uint8_t options[] = {0, kJbigTpBOn, kJbigLrlTwo, kJbigTpBOn | kJbigLrlTwo};
  std::vector<PageCase> pages;
  for (size_t i = 0; i < std::size(widths); ++i) {
    const uint32_t w = widths[i];
    const uint32_t height = w >= 4961 ? 45 : w >= 1728 ? 150 : 300;
    PageCase k;
    k.width = w;
    k.rows = jbig_testing::random_rows(w, height, w > 100 ? 8 : 40, w);
    k.params.l0 = l0s[i % 3];
    k.params.options = options[i % 4];
    k.name = "width " + std::to_string(w) + " L0 " + std::to_string(k.params.l0) + " options " +
             std::to_string(k.params.options);
    pages.push_back(std::move(k));
  }
  return pages;
}

std::vector<PageCase> a4_pages() {
  std::vector<PageCase> pages;
  for (int kind : {0, 1}) {
    const ccitt_bench::Page& p = ccitt_bench::page(600, kind);
    PageCase k;
    k.name = kind == 0 ? "A4 600 dpi text" : "A4 600 dpi dithered";
    k.width = p.width;
    k.rows = p.rows;
    k.params.l0 = kind == 0 ? 128 : 7;
    k.params.options = kind == 0 ? kJbigTpBOn : kJbigTpBOn | kJbigLrlTwo;
    pages.push_back(std::move(k));
  }
  return pages;
}

void check_ours_in_jbigkit(const PageCase& k) {
  SCOPED_TRACE(k.name);
  TempDir dir;
  std::vector<uint8_t> bie;
  ASSERT_EQ(jbig_testing::encode({k.rows}, k.width, k.params, bie), 0u);
  write_file(dir.path() / "ours.jbg", bie);
  std::vector<std::string> tools = {"jbgtopbm"};
  if (k.width <= kJbgtopbm85MaxWidth) tools.push_back("jbgtopbm85");
  for (const std::string& tool : tools) {
    SCOPED_TRACE(tool);
    const ToolRun r = run(
        tool + " " + (dir.path() / "ours.jbg").string() + " " + (dir.path() / "out.pbm").string(),
        dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(tool_pbm(dir.path() / "out.pbm") == k.rows);
  }
}

TEST(JbigInterop, OurRandomPagesDecodeInJbigkit) {
  for (const PageCase& k : random_pages()) check_ours_in_jbigkit(k);
}

TEST(JbigInterop, OurA4PagesDecodeInJbigkit) {
  for (const PageCase& k : a4_pages()) check_ours_in_jbigkit(k);
}

// A jbigkit encoder's stream of `rows`, made by `command` (input and output
// file appended), decoded by ours.
void check_jbigkit_in_ours(const std::string& command, uint32_t width, const Rows& rows,
                           bool expect_at_move = false) {
  SCOPED_TRACE(command);
  TempDir dir;
  ASSERT_TRUE(RstTestPnm::pbm(width, rows).save((dir.path() / "in.pbm").string()));
  const ToolRun r =
      run(command + " " + (dir.path() / "in.pbm").string() + " " + (dir.path() / "in.jbg").string(),
          dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<uint8_t> bie = read_file(dir.path() / "in.jbg");
  if (expect_at_move) {
    bool found = false;
    for (size_t i = 20; i + 1 < bie.size(); ++i) found |= bie[i] == 0xff && bie[i + 1] == 0x06;
    EXPECT_TRUE(found) << "no ATMOVE in the stream";
  }
  const jbig_testing::Decoded d = jbig_testing::decode(bie);
  EXPECT_EQ(d.status, 0u);
  ASSERT_EQ(d.planes.size(), 1u);
  EXPECT_TRUE(d.planes[0] == rows);
}

TEST(JbigInterop, JbigkitStreamsDecodeWithOurs) {
  const Rows text = jbig_testing::random_rows(1728, 400, 6, 5);
  check_jbigkit_in_ours("pbmtojbg85 -Y 1000 250 -s 64", 1728, text);
  check_jbigkit_in_ours("pbmtojbg85 -C 'a comment' -C another", 1728, text);
  check_jbigkit_in_ours("pbmtojbg -q -r -s 50", 1728, text);
  check_jbigkit_in_ours("pbmtojbg -q -c", 1728, text);
  check_jbigkit_in_ours("pbmtojbg -q -s 32 -m 0", 1728, text);
  check_jbigkit_in_ours("pbmtojbg -q -p 0", 1728, text);
  check_jbigkit_in_ours("pbmtojbg -q -p 72 -o 0", 1728, text);
  check_jbigkit_in_ours("pbmtojbg -q -Y 600 -s 100", 1728, text);
}

// AT pixels moved near (variants 1 and 4) and far (variants 2 and 5), with
// the two-line and the three-line template.
TEST(JbigInterop, MovedAtPixelsDecodeWithOurs) {
  for (const uint32_t period : {11u, 40u, 127u}) {
    const Rows rows = jbig_testing::periodic_rows(1000, 300, period);
    check_jbigkit_in_ours("pbmtojbg85 -m 127 -s 40 -p 8", 1000, rows, true);
    check_jbigkit_in_ours("pbmtojbg85 -m 127 -s 40 -p 72", 1000, rows, true);
  }
  check_jbigkit_in_ours("pbmtojbg -q -m 60 -s 64", 1000, jbig_testing::periodic_rows(1000, 300, 40),
                        true);
}

TEST(JbigInterop, JbigkitA4PagesDecodeWithOurs) {
  for (const PageCase& k : a4_pages()) {
    SCOPED_TRACE(k.name);
    check_jbigkit_in_ours("pbmtojbg85 -m 60", k.width, k.rows);
    check_jbigkit_in_ours("pbmtojbg -q -p 72", k.width, k.rows);
  }
}

TEST(JbigInterop, JbigkitRandomPagesDecodeWithOurs) {
  for (const PageCase& k : random_pages()) {
    SCOPED_TRACE(k.name);
    if (k.width <= kJbgtopbm85MaxWidth) {
      check_jbigkit_in_ours("pbmtojbg85 -s " + std::to_string(k.params.l0), k.width, k.rows);
    }
    // pbmtojbg itself crashes on one-line stripes of 32768 pixels.
    const uint32_t l0 = k.width > kJbgtopbm85MaxWidth && k.params.l0 == 1 ? 2 : k.params.l0;
    check_jbigkit_in_ours(
        "pbmtojbg -q -s " + std::to_string(l0) + " -p " + std::to_string(k.params.options), k.width,
        k.rows);
  }
}

// An 8-bit PGM coded as Gray-coded bit planes decodes in profile 3 to them,
// the most significant plane first.
TEST(JbigInterop, GreyPlanesDecodeInProfile3) {
  const uint32_t width = 301;
  const uint32_t height = 77;
  std::mt19937 rng(8);
  std::vector<std::vector<uint8_t>> grey(height, std::vector<uint8_t>(width));
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) grey[y][x] = static_cast<uint8_t>((x * 2 + y + rng() % 9));
  }
  TempDir dir;
  ASSERT_TRUE(RstTestPnm::pgm(width, grey).save((dir.path() / "in.pgm").string()));
  const ToolRun r = run("pbmtojbg -q -s 16 " + (dir.path() / "in.pgm").string() + " " +
                            (dir.path() / "in.jbg").string(),
                        dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const jbig_testing::Decoded d = jbig_testing::decode(read_file(dir.path() / "in.jbg"), 3);
  EXPECT_EQ(d.status, 0u);
  ASSERT_EQ(d.planes.size(), 8u);
  for (uint32_t plane = 0; plane < 8; ++plane) {
    SCOPED_TRACE(plane);
    Rows expected(height, std::vector<uint8_t>((width + 7) / 8));
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        const uint32_t g = grey[y][x] ^ (grey[y][x] >> 1);
        if ((g >> (7 - plane)) & 1) expected[y][x / 8] |= 0x80 >> (x % 8);
      }
    }
    EXPECT_TRUE(d.planes[plane] == expected);
  }
}

}  // namespace
