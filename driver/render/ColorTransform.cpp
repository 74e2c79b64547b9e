/*
 * Turns a white point and gamma choice, or the bytes of an ICC profile, into a ColorTransform
 * record and then runs pixels through it. Both builders reset the record first and end in one of
 * two states: curves plus a fixed-point matrix (mode 0), or curves plus a 17^3 grid (mode 1).
 * ColorTransformApply picks its loop by that mode, so the mode is set last, once the data it
 * promises is in place. Per pixel, a byte goes through its curve to 16 bits, through the matrix or
 * grid to 12-bit linear values, and through the encode table back to a byte.
 */
#include "driver/render/ColorTransform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "driver/settings/base/PsMem.h"

namespace {

// XYZ to linear sRGB.
constexpr double kSrgbFromXyz[9] = {3.241,  -1.5374, -0.4986, -0.9692, 1.876,
                                    0.0416, 0.0556,  -0.204,  1.057};
// The cone space of the white adaptation: each column is a primary's
// chromaticity (x, y, 1 - x - y).
constexpr double kCone[9] = {0.7465, -5.9428, 0.1748, 0.2535, 6.914, 0.0044, 1 - 0.7465 - 0.2535,
                             0.0288, 0.8208};
constexpr double kD65x = 0.3127035830618893;
constexpr double kD65y = 0.32902313032606195;
// The white of the profile connection space.
constexpr double kPcsWhite[3] = {0.9642, 1.0, 0.8294};

// Primaries (rows X, Y, Z; columns red, green, blue) of the built-in
// transforms.
struct StandardWhite {
  int kelvin;
  double primaries[9];
  // Copied to nearWhiteFlag; non-zero makes the pixel loop use the corner table for the brightest
  // colours.
  INT nearWhite;
};
// Each row sums to the white's X, Y or Z: for 5000 they give 0.9643, 1.0 and 0.8294.
constexpr StandardWhite kStandardWhites[] = {
    {5000, {0.4333, 0.3961, 0.1349, 0.2178, 0.7125, 0.0697, 0.0147, 0.0911, 0.7236}, 1},
    {6500, {0.4124, 0.3576, 0.1805, 0.2126, 0.7152, 0.0722, 0.0193, 0.1192, 0.9505}, 0},
    {9300, {0.3918, 0.3208, 0.2368, 0.2074, 0.7177, 0.0749, 0.0249, 0.1534, 1.2275}, 1},
};
struct StandardGamma {
  int type;
  double gamma;
};
constexpr StandardGamma kStandardGammas[] = {{10, 1.0}, {14, 1.4}, {18, 1.8}, {22, 2.2}, {26, 2.6}};

constexpr int kEncodeEntries = 4096;

// Linear 0..4095 to the sRGB-encoded byte.
const std::array<BYTE, kEncodeEntries>& SrgbEncodeTable() {
  // Built once, on the first call, so the floating-point work is not repeated for later pixels.
  static const std::array<BYTE, kEncodeEntries> table = [] {
    std::array<BYTE, kEncodeEntries> t{};
    for (int v = 0; v < kEncodeEntries; ++v) {
      const double x = v / 4095.0;
      // Two-piece sRGB curve. Entry 2048 is x = 0.5001, e = 0.7354, stored as 188; entry 4095
      // gives exactly the top value 255.
      const double e = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
      t[v] = static_cast<BYTE>(std::lround(255 * std::clamp(e, 0.0, 1.0)));
    }
    return t;
  }();
  return table;
}

// Each byte is widened to DWORD before shifting, because a first byte of 0x80 or more shifted by
// 24 as an int would reach the sign bit.
DWORD BigEndian32(const BYTE* p) {
  return (DWORD{p[0]} << 24) | (DWORD{p[1]} << 16) | (DWORD{p[2]} << 8) | DWORD{p[3]};
}
WORD BigEndian16(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }
// Packs four characters in the same order BigEndian32 reads them, so tag names compare as plain
// integers. The array reference accepts only four-character literals, and the BYTE casts prevent
// sign extension.
constexpr DWORD Signature(const char (&s)[5]) {
  return (DWORD(BYTE(s[0])) << 24) | (DWORD(BYTE(s[1])) << 16) | (DWORD(BYTE(s[2])) << 8) |
         DWORD(BYTE(s[3]));
}
// The cast to a signed type keeps negative values: 0xFFFF0000 becomes -1.0 and 0x00008000 becomes
// 0.5.
double S15Fixed16(const BYTE* p) { return static_cast<std::int32_t>(BigEndian32(p)) / 65536.0; }

// Truncates towards zero and does no range check, so callers must keep every element small enough
// for 32 bits with 16 of them used for the fraction.
void StoreFixed(LONG out[9], const double m[9]) {
  for (int i = 0; i < 9; ++i) out[i] = static_cast<LONG>(m[i] * 65536.0);
}

std::int64_t Clamp12(std::int64_t v) { return std::clamp<std::int64_t>(v, 0, 4095); }

// Tetrahedral interpolation in a cube whose corners lie at `base` plus the
// given strides, with fractions out of 4096; the sum is taken >> 16.
inline void Tetrahedral(const WORD* base, std::ptrdiff_t sr, std::ptrdiff_t sg, std::ptrdiff_t sb,
                        int fr, int fg, int fb, std::int64_t out[3]) {
  // The order of the fractions selects one of six tetrahedra. The path starts at the base corner,
  // steps along the axis with the largest fraction (o1), then the middle one (o2), then reaches
  // the far corner (o3). The weights are differences of neighbouring fractions and sum to 4096.
  // For fr = 3000, fg = 1000, fb = 2000 the path is sr, then sr + sb, with weights 1096, 1000,
  // 1000, 1000. On a tie the disputed corner has weight 0, so either branch gives the same result.
  std::ptrdiff_t o1, o2;
  int w0, w1, w2, w3;
  if (fr >= fg) {
    if (fg >= fb) {
      o1 = sr, o2 = sr + sg, w0 = 4096 - fr, w1 = fr - fg, w2 = fg - fb, w3 = fb;
    } else if (fr >= fb) {
      o1 = sr, o2 = sr + sb, w0 = 4096 - fr, w1 = fr - fb, w2 = fb - fg, w3 = fg;
    } else {
      o1 = sb, o2 = sb + sr, w0 = 4096 - fb, w1 = fb - fr, w2 = fr - fg, w3 = fg;
    }
  } else {
    if (fr >= fb) {
      o1 = sg, o2 = sg + sr, w0 = 4096 - fg, w1 = fg - fr, w2 = fr - fb, w3 = fb;
    } else if (fg >= fb) {
      o1 = sg, o2 = sg + sb, w0 = 4096 - fg, w1 = fg - fb, w2 = fb - fr, w3 = fr;
    } else {
      o1 = sb, o2 = sb + sg, w0 = 4096 - fb, w1 = fb - fg, w2 = fg - fr, w3 = fr;
    }
  }
  const std::ptrdiff_t o3 = sr + sg + sb;
  // The shift removes 12 bits of weight and 4 bits of sample, turning 16-bit corners into a 12-bit
  // result: four corners of 65535 give 4095, the last index of the encode table.
  for (int c = 0; c < 3; ++c)
    out[c] = (std::int64_t{w0} * base[c] + std::int64_t{w1} * base[o1 + c] +
              std::int64_t{w2} * base[o2 + c] + std::int64_t{w3} * base[o3 + c]) >>
             16;
}

// A lookup table ("mft1" or "mft2") of three inputs and three outputs whose
// parts were checked to lie inside its tag.
struct LutTable {
  // The pointers refer into the profile bytes and own nothing, so the table is usable only while
  // those bytes stay alive.
  bool sixteen;
  int points;
  const BYTE* input;  // three tables of inputEntries
  std::size_t inputEntries;
  const BYTE* clut;    // points^3 entries of three outputs
  const BYTE* output;  // three tables of outputEntries
  std::size_t outputEntries;
};

int ParseLut(const BYTE* tag, std::size_t size, DWORD type, LutTable* lut) {
  // 52 bytes cover every fixed field read below, including the two entry counts at offsets 48 and
  // 50.
  if (size < 52) return kColorTransformBadTag;
  if (tag[8] != 3 || tag[9] != 3 || tag[10] < 2) return kColorTransformBadTag;
  lut->sixteen = type == Signature("mft2");
  lut->points = tag[10];
  const std::uint64_t unit = lut->sixteen ? 2 : 1;
  std::uint64_t header = 48;
  // The 8-bit form has fixed 256-entry curves and a 48-byte header; only the 16-bit form stores
  // its entry counts.
  lut->inputEntries = lut->outputEntries = 256;
  if (lut->sixteen) {
    header = 52;
    lut->inputEntries = BigEndian16(tag + 48);
    lut->outputEntries = BigEndian16(tag + 50);
    if (lut->inputEntries < 2 || lut->inputEntries > 4096 || lut->outputEntries < 2 ||
        lut->outputEntries > 4096)
      return kColorTransformBadTag;
  }
  const std::uint64_t inputBytes = 3 * lut->inputEntries * unit;
  const std::uint64_t points = static_cast<std::uint64_t>(lut->points);
  const std::uint64_t clutBytes = points * points * points * 3 * unit;
  const std::uint64_t outputBytes = 3 * lut->outputEntries * unit;
  // The sizes are summed in 64 bits and checked before a pointer is formed, so later readers need
  // no bounds checks. An 8-bit table with 17 points needs 48 + 768 + 14739 + 768 = 16323 bytes.
  if (header + inputBytes + clutBytes + outputBytes > size) return kColorTransformBadTag;
  lut->input = tag + header;
  lut->clut = lut->input + inputBytes;
  lut->output = lut->clut + clutBytes;
  return 0;
}

// The profile's tags that the reader uses.
struct ProfileTags {
  const BYTE* xyz[4] = {};  // rXYZ, gXYZ, bXYZ, wtpt: the three values
  bool curves[3] = {};
  bool hasLut = false;
  LutTable lut{};
};

// Stretches or shrinks a curve by linear interpolation. Callers must pass n and m of at least 2,
// since m - 1 is a divisor. The two end entries are copied directly, so rounding cannot disturb
// them.
void Resample(const BYTE* source, std::size_t n, bool sixteen, WORD* out, std::size_t m) {
  const auto value = [&](std::size_t j) -> double {
    // An 8-bit 255 becomes 65280, not 65535; the Lab scaling in BuildGrid relies on this, where
    // 65280 stands for L = 100.
    return sixteen ? BigEndian16(source + 2 * j) : source[j] * 256.0;
  };
  out[0] = static_cast<WORD>(value(0));
  out[m - 1] = static_cast<WORD>(value(n - 1));
  for (std::size_t k = 1; k + 1 < m; ++k) {
    // With n = 4, m = 256 and k = 100 the position is 300 / 255 = 1.176, so the result lies 17.6%
    // of the way from entry 1 to entry 2.
    const double position = static_cast<double>(k) * static_cast<double>(n - 1) / (m - 1);
    const auto j = static_cast<std::size_t>(position);
    const double f = position - j;
    // Guards the read of entry j + 1 in case the position ever lands on the last entry.
    const double next = j + 1 < n ? value(j + 1) : value(j);
    out[k] = static_cast<WORD>((value(j) / 256 * (1 - f) + next / 256 * f) * 256);
  }
}

void ClutInterp(const BYTE* table, bool sixteen, int points, const double p[3], WORD out[3]) {
  int cell[3], upper[3];
  double f[3];
  for (int k = 0; k < 3; ++k) {
    const double position = (points - 1) * std::clamp(p[k], 0.0, 1.0);
    cell[k] = static_cast<int>(position);
    f[k] = position - cell[k];
    // At p = 1 the cell is already the last point and its fraction is 0, so the upper neighbour
    // stays put instead of running off the table.
    upper[k] = cell[k] < points - 1 ? cell[k] + 1 : cell[k];
  }
  const auto entry = [&](int a, int b, int c, int o) -> double {
    // The first input varies slowest and the three outputs of an entry lie side by side.
    const std::size_t index = ((static_cast<std::size_t>(a) * points + b) * points + c) * 3 + o;
    return sixteen ? BigEndian16(table + 2 * index) : table[index] * 256.0;
  };
  // Order the axes by their fractions, largest first, and walk the edges of
  // the tetrahedron from the cell's base corner to its far corner.
  // A stable insertion sort of three: std::stable_sort would take a
  // temporary buffer from the heap for every pixel.
  int order[3] = {0, 1, 2};
  for (int i = 1; i < 3; ++i) {
    const int k = order[i];
    int j = i;
    for (; j > 0 && f[k] > f[order[j - 1]]; --j) order[j] = order[j - 1];
    order[j] = k;
  }
  // These sum to 1. Fractions 0.2, 0.7, 0.5 give the order 1, 2, 0 and the weights 0.3, 0.2, 0.3,
  // 0.2.
  const double w[4] = {1 - f[order[0]], f[order[0]] - f[order[1]], f[order[1]] - f[order[2]],
                       f[order[2]]};
  for (int o = 0; o < 3; ++o) {
    int at[3] = {cell[0], cell[1], cell[2]};
    double sum = w[0] * entry(at[0], at[1], at[2], o);
    // Each step moves one more axis to its upper point, so the fourth corner read is the one with
    // all three axes raised.
    for (int step = 0; step < 3; ++step) {
      at[order[step]] = upper[order[step]];
      sum += w[step + 1] * entry(at[0], at[1], at[2], o);
    }
    out[o] = static_cast<WORD>(std::clamp(sum + 0.5, 0.0, 65535.0));
  }
}

// Returns a zeroed grid, or null when the allocation fails. The caller owns it and must release it
// with PSMEM_FREE, as ColorTransformReset does.
WORD* GridAlloc() {
  void* grid = PSMEM_ALLOC(kColorTransformGridEntries * 3 * sizeof(WORD));
  if (grid != nullptr) std::memset(grid, 0, kColorTransformGridEntries * 3 * sizeof(WORD));
  return static_cast<WORD*>(grid);
}

struct PsMemDeleter {
  void operator()(void* block) const { PSMEM_FREE(block); }
};

// Builds the 17^3 grid of an "A2B0" table for connection space "Lab " or
// "XYZ " and the profile's white.
int BuildGrid(ColorTransform* transform, const LutTable& lut, bool labSpace,
              const double white[3]) {
  // Output curves are needed only during the build; the smart pointers free them on every return
  // path.
  std::unique_ptr<WORD, PsMemDeleter> scratch[3];
  for (auto& curve : scratch) {
    curve.reset(static_cast<WORD*>(PSMEM_ALLOC(4096 * sizeof(WORD))));
    if (!curve) return kColorTransformNoMemory;
  }
  const std::size_t unit = lut.sixteen ? 2 : 1;
  // Input curves are resized to 256 entries so a device byte can index them directly, and output
  // curves to 4096 so a 12-bit value can. The record's own curves are overwritten here, including
  // any read from curve tags earlier.
  for (int j = 0; j < 3; ++j) {
    Resample(lut.input + j * lut.inputEntries * unit, lut.inputEntries, lut.sixteen,
             transform->curves[j], 256);
    Resample(lut.output + j * lut.outputEntries * unit, lut.outputEntries, lut.sixteen,
             scratch[j].get(), 4096);
  }
  // Allocated after the other steps that can fail, so no later return can leak it; the record
  // takes ownership at the end.
  WORD* grid = GridAlloc();
  if (grid == nullptr) return kColorTransformNoMemory;
  double adapt[9];
  ColorTransformAdaptToSrgb(adapt, white);
  WORD* entry = grid;
  for (int r = 0; r < kColorTransformGridPoints; ++r)
    for (int g = 0; g < kColorTransformGridPoints; ++g)
      for (int b = 0; b < kColorTransformGridPoints; ++b, entry += 3) {
        // 17 points span 16 intervals, so index 16 lands exactly on 1.0.
        const double position[3] = {r / 16.0, g / 16.0, b / 16.0};
        WORD t[3];
        ClutInterp(lut.clut, lut.sixteen, lut.points, position, t);
        double p[3];
        // Dividing by 16 reduces 0..65535 to an index 0..4095 into the output curve.
        for (int k = 0; k < 3; ++k) p[k] = scratch[k].get()[t[k] / 16];
        double xyz[3];
        if (labSpace) {
          // Undoes the table's Lab encoding: 65280 gives L = 100, and 32768 gives a or b = 0.
          const double lab[3] = {p[0] / 652.8, p[1] / 256 - 128, p[2] / 256 - 128};
          ColorTransformLabToXyz(lab, kPcsWhite, xyz);
        } else {
          // In the XYZ encoding 32768 stands for 1.0.
          for (int k = 0; k < 3; ++k) xyz[k] = p[k] / 32768;
        }
        // Rescales from the connection-space white to the profile's own white, which is the white
        // the adaptation matrix expects. Y needs no divisor because that white has Y = 1.
        xyz[0] = xyz[0] * white[0] / kPcsWhite[0];
        xyz[1] = xyz[1] * white[1];
        xyz[2] = xyz[2] * white[2] / kPcsWhite[2];
        for (int i = 0; i < 3; ++i) {
          const double linear =
              (adapt[i * 3] * xyz[0] + adapt[i * 3 + 1] * xyz[1] + adapt[i * 3 + 2] * xyz[2]) *
              65535;
          // Colours outside sRGB give values below 0 or above 65535; they are clamped before the
          // cast, which could not represent them.
          entry[i] = static_cast<WORD>(std::clamp(std::trunc(linear), 0.0, 65535.0));
        }
      }
  transform->grid = grid;
  return 0;
}

// Checks the header, collects the wanted tags in one pass, then builds a grid or a matrix. It may
// leave partly filled curves behind on failure, so its caller resets the record.
int LoadProfile(ColorTransform* transform, const BYTE* data, std::size_t size) {
  // 128 header bytes plus the 4-byte tag count must be present before anything is read.
  if (size < 132) return kColorTransformRefused;
  const DWORD deviceClass = BigEndian32(data + 12);
  const DWORD connection = BigEndian32(data + 20);
  if (BigEndian32(data + 36) != Signature("acsp") || BigEndian32(data + 16) != Signature("RGB "))
    return kColorTransformRefused;
  if (connection != Signature("XYZ ") && connection != Signature("Lab "))
    return kColorTransformRefused;
  // A monitor profile must connect through XYZ; a scanner profile may use XYZ or Lab.
  if (deviceClass == Signature("mntr")) {
    if (connection != Signature("XYZ ")) return kColorTransformRefused;
  } else if (deviceClass != Signature("scnr")) {
    return kColorTransformRefused;
  }

  const std::uint64_t count = BigEndian32(data + 128);
  // Done in 64 bits, since a count near 2^32 times 12 would wrap in 32 and slip past the check.
  if (count == 0 || 132 + count * 12 > size) return kColorTransformBadTagTable;
  ProfileTags tags;
  static constexpr DWORD kCurveTags[3] = {Signature("rTRC"), Signature("gTRC"), Signature("bTRC")};
  static constexpr DWORD kXyzTags[4] = {Signature("rXYZ"), Signature("gXYZ"), Signature("bXYZ"),
                                        Signature("wtpt")};
  // Unwanted tags are skipped before their offsets are checked, so damage there does not reject
  // the profile. If a matrix, white or curve tag occurs twice, the last one wins.
  for (std::uint64_t i = 0; i < count; ++i) {
    const BYTE* entry = data + 132 + i * 12;
    const DWORD signature = BigEndian32(entry);
    const std::uint64_t offset = BigEndian32(entry + 4);
    const std::uint64_t length = BigEndian32(entry + 8);
    const bool curve = std::find(kCurveTags, kCurveTags + 3, signature) != kCurveTags + 3;
    const bool xyz = std::find(kXyzTags, kXyzTags + 4, signature) != kXyzTags + 4;
    const bool lut = signature == Signature("A2B0");
    if (!curve && !xyz && !lut) continue;
    // The minimum of 8 bytes covers the type read just below; the 64-bit sum cannot wrap.
    if (offset + length > size || length < 8) return kColorTransformBadTag;
    const BYTE* tag = data + offset;
    const DWORD type = BigEndian32(tag);
    if (lut) {
      // A lookup table of another type is ignored rather than refused, which still lets the matrix
      // tags serve.
      if (type != Signature("mft1") && type != Signature("mft2")) continue;
      const int parsed = ParseLut(tag, length, type, &tags.lut);
      if (parsed != 0) return parsed;
      tags.hasLut = true;
    } else if (curve) {
      const int k = static_cast<int>(std::find(kCurveTags, kCurveTags + 3, signature) - kCurveTags);
      if (ColorTransformReadCurve(tag, length, transform->curves[k]) != 0)
        return kColorTransformBadTag;
      tags.curves[k] = true;
    } else {
      // 20 bytes are the 8-byte tag start and three 4-byte numbers.
      if (type != Signature("XYZ ") || length < 20) return kColorTransformBadTag;
      tags.xyz[std::find(kXyzTags, kXyzTags + 4, signature) - kXyzTags] = tag + 8;
    }
  }

  double white[3] = {};
  if (tags.xyz[3] != nullptr)
    for (int k = 0; k < 3; ++k) white[k] = S15Fixed16(tags.xyz[3] + 4 * k);
  // The adaptation divides by the sum of the white's components and scales by its Y, so both must
  // be positive.
  const bool whiteUsable = white[0] + white[1] + white[2] > 0 && white[1] > 0;
  // Only scanner profiles use the table; a monitor profile that has one goes on to the matrix
  // path. So does a scanner profile without a white point, which then ends as incomplete.
  if (tags.hasLut && tags.xyz[3] != nullptr && deviceClass == Signature("scnr")) {
    if (!whiteUsable) return kColorTransformBadTag;
    const int built = BuildGrid(transform, tags.lut, connection == Signature("Lab "), white);
    if (built != 0) return built;
    transform->nearWhiteFlag = 0;
    transform->mode = 1;
    return 0;
  }
  for (int k = 0; k < 3; ++k)
    if (tags.xyz[k] == nullptr || !tags.curves[k]) return kColorTransformIncomplete;
  if (tags.xyz[3] == nullptr) return kColorTransformIncomplete;
  if (!whiteUsable) return kColorTransformBadTag;
  // Columns: the red, green and blue primaries.
  double primaries[9];
  for (int column = 0; column < 3; ++column)
    for (int row = 0; row < 3; ++row)
      primaries[row * 3 + column] = S15Fixed16(tags.xyz[column] + 4 * row);
  // Scales each row to sum to the profile's white, so full red, green and blue together give
  // exactly that white. A row summing to 0.9642 with a white X of 0.9505 is multiplied by about
  // 0.986.
  for (int row = 0; row < 3; ++row) {
    const double sum = primaries[row * 3] + primaries[row * 3 + 1] + primaries[row * 3 + 2];
    if (sum == 0) return kColorTransformBadTag;
    for (int column = 0; column < 3; ++column) primaries[row * 3 + column] *= white[row] / sum;
  }
  double adapt[9];
  ColorTransformAdaptToSrgb(adapt, white);
  double matrix[9];
  ColorTransformMul3x3(matrix, adapt, primaries);
  // Rejects infinities and NaN from odd primaries, and keeps the fixed-point form in range: 30000
  // * 65536 is 1966080000, below 2^31.
  for (double v : matrix)
    if (!std::isfinite(v) || std::fabs(v) > 30000) return kColorTransformBadTag;
  StoreFixed(transform->matrix, matrix);
  transform->nearWhiteFlag = 0;
  transform->mode = 0;
  return 0;
}

}  // namespace

int ColorTransformReset(ColorTransform* transform) {
  if (transform == nullptr) return -1;
  // The grid must be null or a block from PSMEM_ALLOC. Curves and matrix keep their old contents;
  // mode -1 is what stops their use.
  if (transform->grid != nullptr) PSMEM_FREE(transform->grid);
  transform->grid = nullptr;
  transform->mode = -1;
  transform->nearWhiteFlag = 0;
  return 0;
}

int ColorTransformSetStandard(ColorTransform* transform, int whitePoint, int gammaType) {
  if (transform == nullptr) return -1;
  // Done before the lookups, so an unknown white point or gamma leaves the record unusable rather
  // than holding the previous transform.
  ColorTransformReset(transform);
  const auto white = std::find_if(std::begin(kStandardWhites), std::end(kStandardWhites),
                                  [&](const StandardWhite& w) { return w.kelvin == whitePoint; });
  const auto gamma = std::find_if(std::begin(kStandardGammas), std::end(kStandardGammas),
                                  [&](const StandardGamma& g) { return g.type == gammaType; });
  if (white == std::end(kStandardWhites) || gamma == std::end(kStandardGammas)) return -1;
  for (int i = 0; i < 256; ++i) {
    // For gamma 2.2, entry 128 is 65535 * 0.5020^2.2, about 14386.
    const auto v = static_cast<WORD>(std::lround(65535 * std::pow(i / 255.0, gamma->gamma)));
    transform->curves[0][i] = transform->curves[1][i] = transform->curves[2][i] = v;
  }
  double matrix[9];
  // No adaptation to D65 happens here, so the white keeps its tint: for 5000 full input gives
  // about 1.17 red, 0.98 green and 0.73 blue.
  ColorTransformMul3x3(matrix, kSrgbFromXyz, white->primaries);
  StoreFixed(transform->matrix, matrix);
  transform->nearWhiteFlag = white->nearWhite;
  if (white->nearWhite != 0) {
    // Precomputes the matrix result at the corners of the brightest cell, but forces the last
    // corner to pure white. Interpolating between them fades the tint out: at 5000, device white
    // becomes 255, 255, 255, where the matrix alone would give a blue of about 221.
    for (int corner = 0; corner < 8; ++corner) {
      const std::int64_t input[3] = {corner & 4 ? 0xFFFF : 0xEFFF, corner & 2 ? 0xFFFF : 0xEFFF,
                                     corner & 1 ? 0xFFFF : 0xEFFF};
      for (int i = 0; i < 3; ++i) {
        std::int64_t sum = 0;
        // Uses the same reduced matrix precision as the pixel loop, so the corners agree with the
        // plain matrix path where the two meet. Shifting by 14 then leaves a 16-bit scale.
        for (int k = 0; k < 3; ++k) sum += (transform->matrix[i * 3 + k] >> 2) * input[k];
        transform->nearWhite[corner][i] =
            corner == 7 ? 0xFFFF
                        : static_cast<WORD>(std::clamp<std::int64_t>(sum >> 14, 0, 0xFFFF));
      }
    }
  }
  transform->mode = 0;
  return 0;
}

int ColorTransformLoadIccBytes(ColorTransform* transform, const BYTE* data, std::size_t size) {
  if (transform == nullptr || data == nullptr) return kColorTransformBadArgument;
  ColorTransformReset(transform);
  if (size > kColorTransformMaxProfileBytes) return kColorTransformUnreadable;
  const int result = LoadProfile(transform, data, size);
  // Frees a grid and marks the record unusable, whatever stage the reader had reached.
  if (result != 0) ColorTransformReset(transform);
  return result;
}

int ColorTransformLoadIcc(ColorTransform* transform, const char* path) {
  if (transform == nullptr || path == nullptr) return kColorTransformBadArgument;
  ColorTransformReset(transform);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kColorTransformUnreadable;
  struct stat info {};
  std::unique_ptr<BYTE, PsMemDeleter> bytes;
  std::uint64_t size = 0;
  // The size is trusted for the allocation only when this is a regular file within the limit.
  bool read = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
              static_cast<std::uint64_t>(info.st_size) <= kColorTransformMaxProfileBytes;
  if (read) {
    size = static_cast<std::uint64_t>(info.st_size);
    // The extra byte keeps the request non-zero for an empty file, which the parser then refuses
    // as too short.
    bytes.reset(static_cast<BYTE*>(PSMEM_ALLOC(size + 1)));
    read = bytes != nullptr;
  }
  std::uint64_t done = 0;
  // A read may deliver fewer bytes than asked for, so it is repeated. End of file before the
  // expected size counts as a failure.
  while (read && done < size) {
    const ssize_t n = ::read(fd, bytes.get() + done, size - done);
    if (n <= 0)
      read = false;
    else
      done += static_cast<std::uint64_t>(n);
  }
  const bool closed = ::close(fd) == 0;
  if (!read) return kColorTransformUnreadable;
  const int result = ColorTransformLoadIccBytes(transform, bytes.get(), size);
  // A failed close discards an otherwise good result; a parser error keeps its own code.
  if (result == 0 && !closed) {
    ColorTransformReset(transform);
    return kColorTransformUnreadable;
  }
  return result;
}

void ColorTransformApply(const ColorTransform* transform, const BYTE* source, BYTE* destination,
                         std::size_t pixelCount) {
  if (source == nullptr || destination == nullptr) return;
  if (transform == nullptr || (transform->mode != 0 && transform->mode != 1) ||
      (transform->mode == 1 && transform->grid == nullptr)) {
    // memmove, because the two buffers may overlap.
    if (source != destination) std::memmove(destination, source, pixelCount * 3);
    return;
  }
  const BYTE* encode = SrgbEncodeTable().data();
  const WORD* red = transform->curves[0];
  const WORD* green = transform->curves[1];
  const WORD* blue = transform->curves[2];
  std::int64_t out[3];
  if (transform->mode == 1) {
    const WORD* grid = transform->grid;
    constexpr std::ptrdiff_t kR = 17 * 17 * 3, kG = 17 * 3, kB = 3;
    for (std::size_t i = 0; i < pixelCount; ++i, source += 3, destination += 3) {
      // All three source bytes are read before any destination byte is written, which is what
      // permits converting in place.
      const int cr = red[source[2]], cg = green[source[1]], cb = blue[source[0]];
      // The top 4 bits choose the cell and the low 12 the place in it: 0x8400 is cell 8, fraction
      // 1024 of 4096. Cells run from 0 to 15, so the upper corner at 16 is still inside the grid.
      const WORD* base = grid + (cr >> 12) * kR + (cg >> 12) * kG + (cb >> 12) * kB;
      Tetrahedral(base, kR, kG, kB, cr & 0xFFF, cg & 0xFFF, cb & 0xFFF, out);
      // Only an upper limit is needed, since grid values and weights are not negative.
      destination[0] = encode[std::min<std::int64_t>(out[2], 4095)];
      destination[1] = encode[std::min<std::int64_t>(out[1], 4095)];
      destination[2] = encode[std::min<std::int64_t>(out[0], 4095)];
    }
    return;
  }
  std::int64_t m[9];
  // Drops to 14 fraction bits; the shifts by 18 below depend on this.
  for (int k = 0; k < 9; ++k) m[k] = transform->matrix[k] >> 2;
  const bool nearWhite = transform->nearWhiteFlag != 0;
  for (std::size_t i = 0; i < pixelCount; ++i, source += 3, destination += 3) {
    const std::int64_t cr = red[source[2]], cg = green[source[1]], cb = blue[source[0]];
    // All three channels must be in the top sixteenth; the low 12 bits then give the position
    // within that cell.
    if (nearWhite && cr > 0xEFFF && cg > 0xEFFF && cb > 0xEFFF) {
      // The strides follow the corner index r * 4 + g * 2 + b, times three outputs.
      Tetrahedral(&transform->nearWhite[0][0], 12, 6, 3, static_cast<int>(cr & 0xFFF),
                  static_cast<int>(cg & 0xFFF), static_cast<int>(cb & 0xFFF), out);
    } else {
      // 14 bits of fraction plus 4 to go from 16-bit to 12-bit scale. A coefficient of 1.0 is
      // 16384 here, and 16384 * 65535 >> 18 is 4095. Results can be negative or too large, hence
      // the clamp before the table lookup.
      out[0] = (m[0] * cr + m[1] * cg + m[2] * cb) >> 18;
      out[1] = (m[3] * cr + m[4] * cg + m[5] * cb) >> 18;
      out[2] = (m[6] * cr + m[7] * cg + m[8] * cb) >> 18;
    }
    destination[0] = encode[Clamp12(out[2])];
    destination[1] = encode[Clamp12(out[1])];
    destination[2] = encode[Clamp12(out[0])];
  }
}

// Converts to cone space, scales each cone response, converts back and then applies the sRGB
// matrix. The white's components must have a positive sum and a positive Y.
void ColorTransformAdaptToSrgb(double out[9], const double white[3]) {
  double q[9];
  ColorTransformInvert3x3(kCone, q);
  const double total = white[0] + white[1] + white[2];
  const double xw = white[0] / total;
  const double yw = white[1] / total;
  for (int i = 0; i < 3; ++i) {
    const double* row = q + i * 3;
    // The ratio of the D65 response to the source white's response, both taken at Y = 1, so the
    // source white lands on D65 at equal luminance.
    const double gain = (row[0] * kD65x + row[1] * kD65y + row[2] * (1 - kD65x - kD65y)) /
                        (row[0] * xw + row[1] * yw + row[2] * (1 - xw - yw)) * yw / kD65y;
    for (int k = 0; k < 3; ++k) q[i * 3 + k] *= gain;
  }
  double vonKries[9];
  ColorTransformMul3x3(vonKries, kCone, q);
  ColorTransformMul3x3(out, kSrgbFromXyz, vonKries);
}

void ColorTransformLabToXyz(const double lab[3], const double white[3], double xyz[3]) {
  const double l = lab[0];
  // Below L = 8 the cube law gives way to a straight line. For L = 50, fy = 66 / 116 = 0.569 and y
  // = 0.184. With a = b = 0 all three components scale the white equally, giving a neutral grey.
  const double fy = l >= 8 ? (l + 16) / 116 : l / 903.29 * 7.787 + 16.0 / 116;
  const double y = l >= 8 ? fy * fy * fy : l / 903.29;
  const auto inverse = [](double f) { return f > 0.206893 ? f * f * f : (f - 16.0 / 116) / 7.787; };
  xyz[0] = inverse(lab[1] / 500 + fy) * white[0];
  xyz[1] = y * white[1];
  xyz[2] = inverse(fy - lab[2] / 200) * white[2];
}

int ColorTransformInvert3x3(const double in[9], double out[9]) {
  const double c00 = in[4] * in[8] - in[5] * in[7];
  const double c01 = in[5] * in[6] - in[3] * in[8];
  const double c02 = in[3] * in[7] - in[4] * in[6];
  const double det = in[0] * c00 + in[1] * c01 + in[2] * c02;
  if (det == 0) return 0;
  // The transposed cofactors, divided by the determinant below. They are completed in a local
  // array first, so out may be the same array as in.
  const double r[9] = {c00, in[2] * in[7] - in[1] * in[8], in[1] * in[5] - in[2] * in[4],
                       c01, in[0] * in[8] - in[2] * in[6], in[2] * in[3] - in[0] * in[5],
                       c02, in[1] * in[6] - in[0] * in[7], in[0] * in[4] - in[1] * in[3]};
  for (int i = 0; i < 9; ++i) out[i] = r[i] / det;
  return 1;
}

void ColorTransformMul3x3(double out[9], const double left[9], const double right[9]) {
  double r[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r[i * 3 + j] =
          left[i * 3] * right[j] + left[i * 3 + 1] * right[3 + j] + left[i * 3 + 2] * right[6 + j];
  std::copy(r, r + 9, out);
}

int ColorTransformReadCurve(const BYTE* tag, std::size_t size, WORD out[256]) {
  if (tag == nullptr || out == nullptr || size < 12 || BigEndian32(tag) != Signature("curv"))
    return -1;
  const std::uint64_t count = BigEndian32(tag + 8);
  // The count comes from the tag, so the 64-bit product is compared with the real size before any
  // entry is read.
  if (12 + count * 2 > size) return -1;
  const BYTE* entries = tag + 12;
  if (count == 0) {
    // No entries means the identity: 255 * 257 is exactly 65535.
    for (int i = 0; i < 256; ++i) out[i] = static_cast<WORD>(i * 257);
  } else if (count == 1) {
    // A single entry is a gamma with 8 fraction bits: 0x0240 is 576 / 256 = 2.25.
    const double gamma = BigEndian16(entries) / 256.0;
    for (int i = 0; i < 256; ++i)
      out[i] = static_cast<WORD>(65535 * std::clamp(std::pow(i / 255.0, gamma), 0.0, 1.0));
  } else if (count == 256) {
    // Already the right length, so the entries are copied without interpolation.
    for (int i = 0; i < 256; ++i) out[i] = BigEndian16(entries + 2 * i);
  } else {
    // The count is at least 2 here, as Resample requires.
    Resample(entries, static_cast<std::size_t>(count), true, out, 256);
  }
  return 0;
}

void ColorTransformResample8(const BYTE* source, std::size_t n, WORD* out, std::size_t m) {
  // Supplies the checks Resample itself leaves out; on bad arguments out is left unchanged.
  if (source == nullptr || out == nullptr || n < 2 || m < 2) return;
  Resample(source, n, false, out, m);
}

void ColorTransformResample16(const BYTE* source, std::size_t n, WORD* out, std::size_t m) {
  if (source == nullptr || out == nullptr || n < 2 || m < 2) return;
  Resample(source, n, true, out, m);
}

void ColorTransformClutInterp8(const BYTE* table, int points, const double p[3], WORD out[3]) {
  // A cube needs two points per axis to interpolate between; with fewer, out is left unchanged.
  if (table == nullptr || points < 2) return;
  ClutInterp(table, false, points, p, out);
}

void ColorTransformClutInterp16(const BYTE* table, int points, const double p[3], WORD out[3]) {
  if (table == nullptr || points < 2) return;
  ClutInterp(table, true, points, p, out);
}
