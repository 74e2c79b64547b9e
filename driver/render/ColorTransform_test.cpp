/*
 * Checks the colour conversion against fixed values, damaged input and an outside converter. The
 * tests of whole conversions fill a Transform, from a built-in white and gamma or from an ICC
 * profile, then look at its mode or push pixels through it. The profile refusals come from
 * profiles built in memory and altered at chosen offsets. The interop tests write profile and
 * colours to a temporary folder, run transicc there and compare the answers channel by channel;
 * the last one shows that their wide limits still catch a wrong profile.
 */
#include "driver/render/ColorTransform.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "driver/render/testing/IccTestProfile.h"
#include "tests/interop/ToolRun.h"

namespace {

using icc_test::Bytes;
using Rgb = std::array<int, 3>;  // red, green, blue

// A record as the colour conversion holds it: zero-filled, then reset.
struct Transform {
  ColorTransform t{};
  Transform() { ColorTransformReset(&t); }
  ~Transform() { ColorTransformReset(&t); }
  Rgb apply(Rgb rgb) const {
    // Pixels lie in memory as blue, green, red, so the channels are swapped on the way in and
    // again on the way out. Without both swaps the expected values below would have red and blue
    // exchanged.
    const BYTE in[3] = {BYTE(rgb[2]), BYTE(rgb[1]), BYTE(rgb[0])};
    BYTE out[3] = {};
    ColorTransformApply(&t, in, out, 1);
    return {out[2], out[1], out[0]};
  }
};

// With the near-white path on, which SetStandard chooses for 5000 and 9300 K, full white stays
// 255, 255, 255 instead of taking the tint of the white point. 6500 K gets there with the flag at
// 0.
TEST(ColorTransformStandard, WhiteAndBlackThroughEveryBuiltInTransform) {
  for (int white : {5000, 6500, 9300})
    for (int gamma : {10, 14, 18, 22, 26}) {
      SCOPED_TRACE(testing::Message() << white << " K, gamma type " << gamma);
      Transform x;
      ASSERT_EQ(ColorTransformSetStandard(&x.t, white, gamma), 0);
      EXPECT_EQ(x.t.mode, 0);
      EXPECT_EQ(x.t.nearWhiteFlag, white == 6500 ? 0 : 1);
      EXPECT_EQ(x.apply({0, 0, 0}), (Rgb{0, 0, 0}));
      EXPECT_EQ(x.apply({255, 255, 255}), (Rgb{255, 255, 255}));
    }
}

TEST(ColorTransformStandard, WhiteWithoutTheNearWhitePathShowsTheWhitePoint) {
  struct Case {
    int white;
    Rgb expected;
  };
  // A 5000 K white lowers blue most (221) and a 9300 K white lowers red (236), so exchanged
  // channels or exchanged white points would both show here.
  for (const Case& c : {Case{5000, {255, 252, 221}}, Case{9300, {236, 255, 255}}}) {
    SCOPED_TRACE(c.white);
    Transform x;
    ASSERT_EQ(ColorTransformSetStandard(&x.t, c.white, 22), 0);
    // The flag is cleared by hand after the set-up, which leaves the matrix and curves in place
    // and lets white run through the ordinary path.
    x.t.nearWhiteFlag = 0;
    EXPECT_EQ(x.apply({255, 255, 255}), c.expected);
  }
}

TEST(ColorTransformStandard, Refusals) {
  struct Case {
    int white, gamma;
  };
  for (const Case& c : {Case{7000, 22}, Case{6500, 20}, Case{0, 0}, Case{5000, 30}}) {
    SCOPED_TRACE(testing::Message() << c.white << " " << c.gamma);
    Transform x;
    // A valid set-up comes first, so the refusal has to undo it: mode must fall back to -1 and the
    // pixel must come out as it went in, not converted by the earlier transform.
    ASSERT_EQ(ColorTransformSetStandard(&x.t, 6500, 22), 0);
    EXPECT_EQ(ColorTransformSetStandard(&x.t, c.white, c.gamma), -1);
    EXPECT_EQ(x.t.mode, -1);
    EXPECT_EQ(x.t.nearWhiteFlag, 0);
    EXPECT_EQ(x.apply({10, 200, 30}), (Rgb{10, 200, 30}));  // unusable: copied
  }
  EXPECT_EQ(ColorTransformSetStandard(nullptr, 6500, 22), -1);
}

TEST(ColorTransformApply, NullAndUnusableTransformsCopy) {
  const BYTE source[6] = {1, 2, 3, 4, 5, 6};
  BYTE out[6] = {};
  ColorTransformApply(nullptr, source, out, 2);
  EXPECT_EQ(0, std::memcmp(source, out, 6));
  ColorTransformApply(nullptr, nullptr, out, 2);  // nothing happens
  ColorTransformApply(nullptr, source, nullptr, 2);
  // In place through a built-in transform equals the out-of-place result.
  Transform x;
  ASSERT_EQ(ColorTransformSetStandard(&x.t, 9300, 18), 0);
  BYTE inPlace[6] = {1, 2, 3, 200, 100, 50};
  BYTE separate[6];
  // The separate result is taken first because the next call overwrites its own source.
  ColorTransformApply(&x.t, inPlace, separate, 2);
  ColorTransformApply(&x.t, inPlace, inPlace, 2);
  EXPECT_EQ(0, std::memcmp(inPlace, separate, 6));
}

TEST(ColorTransformCurve, CurveTagsTable) {
  struct Case {
    const char* name;
    Bytes tag;
    int result;
    std::vector<std::pair<int, int>> entries;  // index, value
  };
  // A curve with one entry holds a gamma in 8.8 fixed point: 0x0233 is 563, and 563 / 256 is
  // 2.19921875. The value is exact in binary, so it can be compared with ASSERT_EQ.
  const double gamma = 0x0233 / 256.0;
  ASSERT_EQ(gamma, 2.19921875);
  // The cast truncates instead of rounding, and the curve reader is compared for equality, so both
  // must cut off the fraction in the same way.
  const auto g = [&](int i) { return int(65535 * std::pow(i / 255.0, gamma)); };
  Bytes table256 = icc_test::CurveTag(std::vector<std::uint16_t>(256, 0));
  // A curve tag has 12 bytes of signature, reserved space and count before its 16-bit entries, so
  // entry 100 starts at byte 212.
  icc_test::Put16(table256, 12 + 2 * 100, 12345);
  Bytes para = icc_test::CurveTag({0x0233});
  icc_test::PutText(para, 0, "para");
  Bytes shortTag = icc_test::CurveTag({0, 1, 2, 3});
  // The count still says four entries, which need 12 + 8 = 20 bytes, but the tag now ends one byte
  // short of the last one.
  shortTag.resize(shortTag.size() - 1);
  const Case cases[] = {
      {"identity", icc_test::CurveTag({}), 0, {{0, 0}, {1, 257}, {255, 65535}}},
      {"gamma 0x0233",
       icc_test::CurveTag({0x0233}),
       0,
       {{0, 0}, {64, g(64)}, {128, g(128)}, {255, 65535}}},
      {"256 entries copied", table256, 0, {{100, 12345}, {101, 0}}},
      {"2 entries resampled",
       icc_test::CurveTag({0, 65535}),
       0,
       {{0, 0}, {51, 13107}, {255, 65535}}},
      {"parametric curve", para, -1, {}},
      {"entries beyond the tag", shortTag, -1, {}},
  };
  // The expected entries follow from scaling 0..255 to 0..65535: index 1 of the identity is 65535
  // / 255 = 257, and index 51 between the two entries 0 and 65535 is a fifth of the way, 13107.
  // Refused tags list no entries, so only their result is checked.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WORD curve[256] = {};
    EXPECT_EQ(ColorTransformReadCurve(c.tag.data(), c.tag.size(), curve), c.result);
    for (auto [index, value] : c.entries) EXPECT_EQ(curve[index], value) << index;
  }
}

TEST(ColorTransformMatrices, InvertAndLab) {
  const double m[9] = {2, 0, 1, 1, 3, 0, 0, 1, 4};
  double inverse[9], product[9];
  ASSERT_EQ(ColorTransformInvert3x3(m, inverse), 1);
  ColorTransformMul3x3(product, m, inverse);
  // Indices 0, 4 and 8 are the diagonal of a 3x3 matrix stored row by row, so the product must be
  // the identity. The determinant of m is 25, far from singular.
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(product[i], i % 4 == 0 ? 1 : 0, 1e-12);
  // The second row is twice the first, so the determinant is 0 and no inverse exists.
  const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 0, 1};
  EXPECT_EQ(ColorTransformInvert3x3(singular, inverse), 0);
  // The white of the connection space at L 100 and black at 0.
  const double white[3] = {0.9642, 1.0, 0.8294};
  double xyz[3];
  const double lab100[3] = {100, 0, 0};
  ColorTransformLabToXyz(lab100, white, xyz);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(xyz[k], white[k], 1e-9);
  const double lab0[3] = {0, 0, 0};
  ColorTransformLabToXyz(lab0, white, xyz);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(xyz[k], 0, 1e-9);
  // D65 itself needs no adaptation: the matrix is the sRGB one.
  const double d65[3] = {0.9504, 1.0, 1.0889};
  double adapt[9];
  ColorTransformAdaptToSrgb(adapt, d65);
  const double srgb[9] = {3.241, -1.5374, -0.4986, -0.9692, 1.876, 0.0416, 0.0556, -0.204, 1.057};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(adapt[i], srgb[i], 2e-3);
}

TEST(ColorTransformProfile, ProfileCasesTable) {
  icc_test::Primaries p;
  auto tags = icc_test::MatrixTags(p);
  Bytes noWhiteScanner =
      icc_test::Profile("scnr", "XYZ ", {{"A2B0", icc_test::Lut16Tag(5, false)}});
  auto sevenAndLut = tags;
  sevenAndLut.push_back({"A2B0", icc_test::Lut16Tag(5, false)});
  // The fourth tag is the white point. Removing it leaves the matrix tags incomplete, and the lut
  // added at the end must not make up for it.
  sevenAndLut.erase(sevenAndLut.begin() + 3);  // without wtpt
  auto withoutCurve = tags;
  withoutCurve.pop_back();
  Bytes beyond = icc_test::MonitorProfile();
  // The tag table has its count at 128 and its first entry at 132, where the offset follows the
  // four signature bytes. The tag now starts 8 bytes before the end of the file, so its start is
  // inside but its end is not.
  icc_test::Put32(beyond, 132 + 4, static_cast<std::uint32_t>(beyond.size() - 8));
  Bytes zeroTags = icc_test::MonitorProfile();
  icc_test::Put32(zeroTags, 128, 0);
  Bytes hugeCount = icc_test::MonitorProfile();
  // In 32-bit arithmetic 132 + 12 * 0xFFFFFFFF wraps round to 120, which looks smaller than the
  // file, so a bounds check has to avoid that sum.
  icc_test::Put32(hugeCount, 128, 0xFFFFFFFF);
  Bytes badSignature = icc_test::MonitorProfile();
  // The file signature at byte 36 must be "acsp"; a single changed letter is enough to refuse the
  // profile. The colour space changed next is at byte 16.
  icc_test::PutText(badSignature, 36, "acsq");
  Bytes cmyk = icc_test::MonitorProfile();
  icc_test::PutText(cmyk, 16, "CMYK");
  Bytes printer = icc_test::Profile("prtr", "XYZ ", tags);
  struct Case {
    const char* name;
    Bytes profile;
    int result, mode;
  };
  std::vector<Case> cases = {
      {"monitor, XYZ", icc_test::MonitorProfile(), 0, 0},
      {"monitor, Lab", icc_test::Profile("mntr", "Lab ", tags), kColorTransformRefused, -1},
      {"scanner, Lab lut16", icc_test::ScannerLutProfile(9, true), 0, 1},
      {"scanner, XYZ lut16", icc_test::ScannerLutProfile(9, false), 0, 1},
      {"scanner, matrix", icc_test::Profile("scnr", "XYZ ", tags), 0, 0},
      {"scanner lut without wtpt", noWhiteScanner, kColorTransformIncomplete, -1},
      {"lut without wtpt, seven tags but wtpt", icc_test::Profile("scnr", "XYZ ", sevenAndLut),
       kColorTransformIncomplete, -1},
      {"a curve missing", icc_test::Profile("mntr", "XYZ ", withoutCurve),
       kColorTransformIncomplete, -1},
      {"tag beyond the file", beyond, kColorTransformBadTag, -1},
      {"no tags", zeroTags, kColorTransformBadTagTable, -1},
      {"huge tag count", hugeCount, kColorTransformBadTagTable, -1},
      {"header only", Bytes(131, 0), kColorTransformRefused, -1},
      {"not a profile", badSignature, kColorTransformRefused, -1},
      {"CMYK", cmyk, kColorTransformRefused, -1},
      {"printer class", printer, kColorTransformRefused, -1},
  };
  // A lut whose table claims more nodes than the tag holds.
  Bytes bigLut = icc_test::ScannerLutProfile(5, false);
  // Reads the big-endian offset from the first tag table entry, so the lut has to be the first tag
  // of the scanner profile.
  const std::uint32_t lutOffset =
      (std::uint32_t{bigLut[136]} << 24) | (bigLut[137] << 16) | (bigLut[138] << 8) | bigLut[139];
  // Byte 10 of a lut16 tag is the number of grid nodes per input. With three inputs and three
  // 16-bit outputs, 200 nodes would need 200 * 200 * 200 * 6 = 48,000,000 bytes.
  bigLut[lutOffset + 10] = 200;
  cases.push_back({"lut table beyond its tag", bigLut, kColorTransformBadTag, -1});
  Bytes twoInputs = icc_test::ScannerLutProfile(5, false);
  // Byte 8 is the number of input channels. The offset found above still holds because both
  // profiles are built with the same arguments.
  twoInputs[lutOffset + 8] = 2;
  cases.push_back({"lut of two inputs", twoInputs, kColorTransformBadTag, -1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Transform x;
    EXPECT_EQ(ColorTransformLoadIccBytes(&x.t, c.profile.data(), c.profile.size()), c.result);
    EXPECT_EQ(x.t.mode, c.mode);
    // Only the lut mode owns a grid; a matrix profile and a refused one must leave the pointer
    // null.
    EXPECT_EQ(x.t.grid != nullptr, c.mode == 1);
  }
}

TEST(ColorTransformProfile, FileReading) {
  TempDir dir;
  const auto path = dir.path() / "monitor.icc";
  const Bytes profile = icc_test::MonitorProfile();
  // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
  // closed before it is loaded.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(profile.data()), std::streamsize(profile.size()));
  Transform x;
  EXPECT_EQ(ColorTransformLoadIcc(&x.t, path.c_str()), 0);
  EXPECT_EQ(x.t.mode, 0);
  // The record still holds the monitor profile here, so a failed load must also drop what was
  // loaded before.
  EXPECT_EQ(ColorTransformLoadIcc(&x.t, (dir.path() / "missing.icc").c_str()),
            kColorTransformUnreadable);
  EXPECT_EQ(x.t.mode, -1);
  EXPECT_EQ(ColorTransformLoadIcc(&x.t, dir.path().c_str()), kColorTransformUnreadable);
  EXPECT_EQ(ColorTransformLoadIcc(&x.t, nullptr), kColorTransformBadArgument);
}

// Converts colours with transicc (relative colorimetric to its sRGB).
std::vector<Rgb> Transicc(const std::filesystem::path& dir, const Bytes& profile,
                          const std::vector<Rgb>& colours) {
  const auto path = dir / "profile.icc";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(profile.data()), std::streamsize(profile.size()));
  {
    // The enclosing block closes this stream before transicc reads the file.
    std::ofstream input(dir / "input.txt");
    for (const Rgb& c : colours) input << c[0] << ' ' << c[1] << ' ' << c[2] << '\n';
  }
  const ToolRun run_result = run(
      "transicc -n -s -t1 -i " + path.string() + " -o '*sRGB' < " + (dir / "input.txt").string(),
      dir);
  EXPECT_EQ(run_result.exit_code, 0) << run_result.err;
  std::vector<Rgb> out;
  std::istringstream lines(run_result.out);
  double r, g, b;
  // Reading stops at the first text that is not a number. Output that is cut short or carries a
  // message gives too few colours, which Compare reports.
  while (lines >> r >> g >> b)
    out.push_back({int(std::lround(r)), int(std::lround(g)), int(std::lround(b))});
  return out;
}

struct Difference {
  int worst = 0;    // largest channel difference
  double mean = 0;  // mean channel difference
};

// Loads the profile into a fresh record and measures how far its results lie from the expected
// ones, which must be in the same order as the colours.
Difference Compare(const Bytes& profile, const std::vector<Rgb>& colours,
                   const std::vector<Rgb>& expected) {
  EXPECT_EQ(expected.size(), colours.size());
  // The check above does not end the function, so it returns here before indexing past the shorter
  // list. 1000 is beyond any real channel difference and fails the upper limits as well.
  if (expected.size() != colours.size()) return {1000, 1000};
  Transform x;
  EXPECT_EQ(ColorTransformLoadIccBytes(&x.t, profile.data(), profile.size()), 0);
  Difference d;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const Rgb ours = x.apply(colours[i]);
    for (int k = 0; k < 3; ++k) {
      const int diff = std::abs(ours[k] - expected[i][k]);
      d.worst = std::max(d.worst, diff);
      d.mean += diff;
    }
  }
  // Until here mean holds the sum over three channels of each colour.
  d.mean /= 3.0 * static_cast<double>(colours.size());
  return d;
}

// Our conversion of the colours through the profile against transicc's.
Difference CompareWithTransicc(const Bytes& profile, const std::vector<Rgb>& colours) {
  TempDir dir;
  return Compare(profile, colours, Transicc(dir.path(), profile, colours));
}

std::vector<Rgb> NeutralRamp() {
  std::vector<Rgb> ramp;
  for (int v = 0; v <= 255; v += 5) ramp.push_back({v, v, v});
  return ramp;
}
// Nine steps a channel give 729 colours. The last step, 8 * 32 = 256, is capped at 255 so that
// full intensity is included.
std::vector<Rgb> ColourGrid() {
  std::vector<Rgb> grid;
  for (int r = 0; r < 9; ++r)
    for (int g = 0; g < 9; ++g)
      for (int b = 0; b < 9; ++b)
        grid.push_back({std::min(r * 32, 255), std::min(g * 32, 255), std::min(b * 32, 255)});
  return grid;
}

// The white adaptation here is von Kries in a fixed cone space where lcms2
// uses Bradford (and transicc is run bounded, -s): greys agree closely;
// saturated blues and greens take up to about 80 steps of red (pure blue of a
// D50 profile gains linear red 0.047), while the mean difference stays small.
constexpr int kRampTolerance = 3;
constexpr int kGridTolerance = 80;
constexpr double kGridMeanTolerance = 6;

TEST(ColorTransformInterop, AgreesWithTransicc) {
  struct Case {
    const char* name;
    Bytes profile;
  };
  const Case cases[] = {
      {"monitor profile", icc_test::MonitorProfile()},
      {"scanner lut16, XYZ", icc_test::ScannerLutProfile(17, false)},
      {"scanner lut16, Lab", icc_test::ScannerLutProfile(17, true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LE(CompareWithTransicc(c.profile, NeutralRamp()).worst, kRampTolerance);
    const Difference grid = CompareWithTransicc(c.profile, ColourGrid());
    EXPECT_LE(grid.worst, kGridTolerance);
    EXPECT_LE(grid.mean, kGridMeanTolerance);
  }
}

// RGB monitor profiles of icc-profiles-free.
TEST(ColorTransformInterop, FreeMonitorProfilesAgreeWithTransicc) {
  for (const char* name : {"sRGB.icc", "compatibleWithAdobeRGB1998.icc", "LStar-RGB.icc"}) {
    SCOPED_TRACE(name);
    std::ifstream file(std::string("/usr/share/color/icc/") + name, std::ios::binary);
    ASSERT_TRUE(file.good()) << "icc-profiles-free is not installed";
    // The extra parentheses round the first iterator keep the line from being parsed as a function
    // declaration.
    const Bytes profile((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_LE(CompareWithTransicc(profile, NeutralRamp()).worst, kRampTolerance);
    const Difference grid = CompareWithTransicc(profile, ColourGrid());
    EXPECT_LE(grid.worst, kGridTolerance);
    EXPECT_LE(grid.mean, kGridMeanTolerance);
  }
}

// A counter-check on the tolerances: with red and blue primaries exchanged, both the worst and the
// mean difference must exceed the limits that the agreeing profiles stay within.
TEST(ColorTransformInterop, ExchangedPrimariesFailTheGrid) {
  // Our conversion through a profile with rXYZ and bXYZ exchanged, against
  // transicc's answers for the right profile.
  TempDir dir;
  const std::vector<Rgb> colours = ColourGrid();
  const std::vector<Rgb> expected = Transicc(dir.path(), icc_test::MonitorProfile(), colours);
  icc_test::Primaries p;
  std::swap(p.r, p.b);
  const Difference grid = Compare(icc_test::MonitorProfile(p), colours, expected);
  EXPECT_GT(grid.worst, kGridTolerance);
  EXPECT_GT(grid.mean, kGridMeanTolerance);
}

}  // namespace
