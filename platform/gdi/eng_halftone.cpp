#include "platform/gdi/eng_halftone.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <numeric>
#include <tuple>

namespace platform::gdi {
namespace {

inline LONG floor_mod(std::int64_t a, LONG m) {
  std::int64_t r = a % m;
  return LONG(r < 0 ? r + m : r);
}

constexpr double kPi = 3.14159265358979323846;

// The order in which the cells of an n × n tile turn to ink: clustered dots
// centred on the lattice spanned by (n/2, n/2) and (n/2, −n/2), two a tile.
// A cell's spot value cos 2πa + cos 2πb (a, b its lattice coordinates) is
// highest at a dot's centre; cells ink from the highest down, so dots grow
// round until they touch and the paper between them closes last. Equal
// spots are taken by their angle about the dot, then one dot after the
// other, so both dots of a tile grow alike.
std::vector<int> clustered_order(ULONG n) {
  struct Cell {
    double spot, angle;
    int dot, index;
  };
  std::vector<Cell> cells;
  cells.reserve(std::size_t(n) * n);
  for (ULONG y = 0; y < n; ++y) {
    for (ULONG x = 0; x < n; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double a = (px + py) / n, b = (px - py) / n;
      const double ra = std::round(a), rb = std::round(b);
      const double da = a - ra, db = b - rb;
      // Rounded so that cells equal by symmetry compare equal.
      const double spot = std::round((std::cos(2 * kPi * a) + std::cos(2 * kPi * b)) * 1e9);
      const double angle = std::round(std::atan2(db, da) * 1e9);
      cells.push_back(Cell{spot, angle, int(std::llround(ra + rb)) & 1, int(y * n + x)});
    }
  }
  std::sort(cells.begin(), cells.end(), [](const Cell& p, const Cell& q) {
    return std::tie(q.spot, p.angle, p.dot, p.index) < std::tie(p.spot, q.angle, q.dot, q.index);
  });
  std::vector<int> order(cells.size());
  for (std::size_t k = 0; k < cells.size(); ++k) order[std::size_t(cells[k].index)] = int(k);
  return order;
}

using Key = std::tuple<ULONG, ULONG, int, int, std::array<int, 3>, int>;

// At most this many distinct tables are kept; more (adjustments that change
// from call to call) are made afresh each time.
constexpr std::size_t kMostTables = 64;

struct TableCache {
  std::mutex lock;
  std::map<Key, std::shared_ptr<const Halftone::Tables>> tables;
};

TableCache& table_cache() {
  static TableCache cache;
  return cache;
}

std::shared_ptr<const Halftone::Tables> make_tables(ULONG format, ULONG n, double black,
                                                    double white, const double gamma[3],
                                                    double device_gamma) {
  auto t = std::make_shared<Halftone::Tables>();
  t->format = format;
  t->side = n;
  for (int v = 0; v < 256; ++v) {
    t->linear[v] = std::uint32_t(std::lround(std::pow(v / 255.0, 2.2) * double(1 << 24)));
    t->dark[v] = BYTE(255 - std::lround(std::pow(v / 255.0, 1.0 / device_gamma) * 255.0));
  }
  t->level.resize(65536);
  for (std::size_t i = 0; i < t->level.size(); ++i)
    t->level[i] = BYTE(std::lround(std::pow((double(i) + 0.5) / 65536.0, 1.0 / 2.2) * 255.0));
  // Levels at or below the reference black are black, at or above the
  // reference white white; between, stretched and raised to 1 / gamma.
  for (int p = 0; p < 3; ++p) {
    for (int v = 0; v < 256; ++v) {
      double x = std::clamp((v / 255.0 - black) / (white - black), 0.0, 1.0);
      if (gamma[p] != 1.0) x = std::pow(x, 1.0 / gamma[p]);
      t->curves[p][v] = BYTE(std::lround(x * 255.0));
    }
  }
  // Rank k of the n² cells gets the threshold (2k + 1) × 255 / 2n², so a
  // darkness d inks about d / 255 of the cells of each tile.
  const std::vector<int> order = clustered_order(n);
  const std::size_t count = order.size();
  t->thresholds.resize(count);
  for (std::size_t i = 0; i < count; ++i)
    t->thresholds[i] = BYTE((2 * std::size_t(order[i]) + 1) * 255 / (2 * count));
  return t;
}

}  // namespace

ULONG halftone_pattern_side(ULONG code) { return code < 16 ? 2 * (code / 2) + 2 : 16; }

std::unique_ptr<Halftone> Halftone::create(ULONG format, ULONG pattern_code,
                                           const COLORADJUSTMENT* ca, POINTL origin,
                                           const COLORINFO* device) {
  if (format != HT_FORMAT_1BPP && format != HT_FORMAT_24BPP) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  int black = 0, white = 10000;
  std::array<int, 3> gammas{10000, 10000, 10000};
  if (ca != nullptr) {
    const WORD asked[3] = {ca->caRedGamma, ca->caGreenGamma, ca->caBlueGamma};
    bool ok = ca->caSize == sizeof(COLORADJUSTMENT) && ca->caReferenceBlack <= 4000 &&
              ca->caReferenceWhite >= 6000 && ca->caReferenceWhite <= 10000;
    for (WORD g : asked) ok = ok && g >= 2500 && g <= 65000;
    if (!ok) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    black = ca->caReferenceBlack;
    white = ca->caReferenceWhite;
    for (int i = 0; i < 3; ++i) gammas[std::size_t(i)] = asked[i];
  }
  // The device's gamma, its primaries' weighted as luminance weighs them.
  double device_gamma = 1.0;
  if (device != nullptr) {
    const LONG given[3] = {device->RedGamma, device->GreenGamma, device->BlueGamma};
    constexpr double kWeights[3] = {0.2126, 0.7152, 0.0722};
    device_gamma = 0;
    for (int i = 0; i < 3; ++i)
      device_gamma +=
          kWeights[i] * (given[i] >= 2500 && given[i] <= 65000 ? given[i] / 10000.0 : 1.0);
  }
  const ULONG n = halftone_pattern_side(pattern_code);
  double gamma[3];
  for (int i = 0; i < 3; ++i) gamma[i] = gammas[std::size_t(i)] / 10000.0;
  const Key key{format, n, black, white, gammas, int(std::lround(device_gamma * 10000))};
  try {
    std::shared_ptr<const Tables> tables;
    TableCache& cache = table_cache();
    {
      std::lock_guard<std::mutex> hold(cache.lock);
      auto at = cache.tables.find(key);
      if (at != cache.tables.end()) tables = at->second;
    }
    if (!tables) {
      tables = make_tables(format, n, black / 10000.0, white / 10000.0, gamma, device_gamma);
      std::lock_guard<std::mutex> hold(cache.lock);
      if (cache.tables.size() < kMostTables) cache.tables.emplace(key, tables);
    }
    return std::unique_ptr<Halftone>(new Halftone(std::move(tables), origin));
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

BYTE Halftone::threshold(LONG x, LONG y) const {
  const LONG n = LONG(tables_->side);
  return tables_->thresholds[std::size_t(floor_mod(std::int64_t(y) - origin_.y, n)) * n +
                             std::size_t(floor_mod(std::int64_t(x) - origin_.x, n))];
}

void Halftone::dither_row(const BYTE* dark, LONG count, LONG x, LONG y, BYTE* out) const {
  const LONG n = LONG(tables_->side);
  const BYTE* row =
      tables_->thresholds.data() + std::size_t(floor_mod(std::int64_t(y) - origin_.y, n)) * n;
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
