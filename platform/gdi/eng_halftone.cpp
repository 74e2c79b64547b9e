#include "platform/gdi/eng_halftone.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace platform::gdi {
namespace {

inline LONG floor_mod(std::int64_t a, LONG m) {
  std::int64_t r = a % m;
  return LONG(r < 0 ? r + m : r);
}

// The dispersed-dot order of a 16 × 16 matrix: each doubling places the
// next quarter of the levels between the earlier ones.
std::vector<int> bayer16() {
  std::vector<int> m{0};
  int side = 1;
  while (side < 16) {
    std::vector<int> next(std::size_t(4 * side * side));
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        int v = 4 * m[std::size_t(y * side + x)];
        next[std::size_t(y * 2 * side + x)] = v;
        next[std::size_t(y * 2 * side + x + side)] = v + 2;
        next[std::size_t((y + side) * 2 * side + x)] = v + 3;
        next[std::size_t((y + side) * 2 * side + x + side)] = v + 1;
      }
    }
    m.swap(next);
    side *= 2;
  }
  return m;
}

}  // namespace

ULONG halftone_pattern_side(ULONG code) { return code < 16 ? 2 * (code / 2) + 2 : 16; }

std::unique_ptr<Halftone> Halftone::create(ULONG format, ULONG pattern_code,
                                           const COLORADJUSTMENT* ca, POINTL origin) {
  if (format != HT_FORMAT_1BPP && format != HT_FORMAT_24BPP) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  double black = 0.0, white = 1.0, gamma[3] = {1.0, 1.0, 1.0};
  if (ca != nullptr) {
    const WORD gammas[3] = {ca->caRedGamma, ca->caGreenGamma, ca->caBlueGamma};
    bool ok = ca->caSize == sizeof(COLORADJUSTMENT) && ca->caReferenceBlack <= 4000 &&
              ca->caReferenceWhite >= 6000 && ca->caReferenceWhite <= 10000;
    for (WORD g : gammas) ok = ok && g >= 2500 && g <= 65000;
    if (!ok) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    black = ca->caReferenceBlack / 10000.0;
    white = ca->caReferenceWhite / 10000.0;
    for (int i = 0; i < 3; ++i) gamma[i] = gammas[i] / 10000.0;
  }
  std::unique_ptr<Halftone> h(new (std::nothrow) Halftone);
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  h->format_ = format;
  h->origin_ = origin;
  // Levels at or below the reference black are black, at or above the
  // reference white white; between, stretched and raised to 1 / gamma.
  for (int p = 0; p < 3; ++p) {
    for (int v = 0; v < 256; ++v) {
      double x = std::clamp((v / 255.0 - black) / (white - black), 0.0, 1.0);
      if (gamma[p] != 1.0) x = std::pow(x, 1.0 / gamma[p]);
      h->curves_[p][v] = BYTE(std::lround(x * 255.0));
    }
  }
  // The side's cells ranked by their order in the 16 × 16 matrix; rank k of
  // n cells gets the threshold (2k + 1) × 255 / 2n, so a darkness d inks
  // about d / 255 of the cells of each tile.
  const ULONG n = halftone_pattern_side(pattern_code);
  h->side_ = n;
  static const std::vector<int> order16 = bayer16();
  std::vector<int> cells(std::size_t(n) * n);
  for (ULONG y = 0; y < n; ++y)
    for (ULONG x = 0; x < n; ++x) cells[y * n + x] = order16[y * 16 + x];
  std::vector<std::size_t> idx(cells.size());
  std::iota(idx.begin(), idx.end(), 0);
  std::sort(idx.begin(), idx.end(),
            [&](std::size_t a, std::size_t b) { return cells[a] < cells[b]; });
  h->thresholds_.resize(cells.size());
  const std::size_t count = cells.size();
  for (std::size_t k = 0; k < count; ++k)
    h->thresholds_[idx[k]] = BYTE((2 * k + 1) * 255 / (2 * count));
  return h;
}

BYTE Halftone::threshold(LONG x, LONG y) const {
  LONG n = LONG(side_);
  return thresholds_[std::size_t(floor_mod(std::int64_t(y) - origin_.y, n)) * side_ +
                     std::size_t(floor_mod(std::int64_t(x) - origin_.x, n))];
}

void Halftone::dither_row(const BYTE* dark, LONG count, LONG x, LONG y, BYTE* out) const {
  const LONG n = LONG(side_);
  const BYTE* row =
      thresholds_.data() + std::size_t(floor_mod(std::int64_t(y) - origin_.y, n)) * side_;
  LONG phase = floor_mod(std::int64_t(x) - origin_.x, n);
  // Whole bytes from the row's start: white (1) where the darkness does not
  // pass the threshold.
  LONG i = 0;
  while (i < count) {
    BYTE bits = 0;
    int k = 0;
    for (; k < 8 && i < count; ++k, ++i) {
      bits = BYTE(bits | (dark[i] > row[phase] ? 0 : 0x80 >> k));
      if (++phase == n) phase = 0;
    }
    if (k < 8) bits = BYTE(bits | (0xFF >> k));
    *out++ = bits;
  }
}

}  // namespace platform::gdi
