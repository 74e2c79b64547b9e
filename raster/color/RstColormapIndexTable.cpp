/*
 * Precomputes the nearest colour map entry for each cell of a coarse colour grid. The constructor
 * checks the map and b, derives the shifts that index() also uses, and has create_by_cmap() search
 * the map for each cell. filled_ is set last, so valid() stays false after any earlier return.
 */
#include "raster/color/RstColormapIndexTable.h"

#include <cstring>
#include <new>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {
constexpr const char* kConstruct = "RstColormapIndexTable::RstColormapIndexTable()";
}

RstColormapIndexTable::RstColormapIndexTable(CountedPointer<RstColormap> map, int b)
    : b_(b), map_(std::move(map)) {
  if (b < 2 || b > 7 || !map_ || !map_->valid() || map_->bits() != 8 || map_->channels() != 3 ||
      map_->entries() > kMaxEntries) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kConstruct);
    return;
  }
  // With b = 5, a channel drops 3 bits, and channels 0 and 1 move up by 10 and 5 to form a 15-bit
  // cell number.
  shift_ = 8 - b;
  shift0_ = 2 * b;
  shift1_ = b;
  table_.reset(new (std::nothrow) std::uint8_t[cells()]());
  if (!table_) {
    rst_report(RST_STATUS_NO_MEMORY, kConstruct);
    return;
  }
  filled_ = create_by_cmap();
}

RstColormapIndexTable::RstColormapIndexTable(const RstColormapIndexTable& other)
    : b_(other.b_),
      shift_(other.shift_),
      shift0_(other.shift0_),
      shift1_(other.shift1_),
      map_(other.map_) {
  // A copy of an unfilled table is itself unfilled, without a new report.
  if (!other.filled_) return;
  table_.reset(new (std::nothrow) std::uint8_t[cells()]);
  if (!table_) {
    rst_report(RST_STATUS_NO_MEMORY, kConstruct);
    return;
  }
  std::memcpy(table_.get(), other.table_.get(), cells());
  filled_ = true;
}

bool RstColormapIndexTable::create_by_cmap() {
  const int n = 1 << b_;
  const int step = 1 << shift_;
  // With b = 5, cells are 8 codes wide and cell 2 has its centre at 2 * 8 + 4 = 20.
  const int half = step / 2;
  const std::uint32_t entries = map_->entries();
  const std::uint8_t* data = map_->data();
  // Squared distance of every entry's channel c from every cell centre of
  // that channel, so the search adds three numbers per entry and cell.
  std::unique_ptr<std::int32_t[]> dist(new (std::nothrow) std::int32_t[3 * n * kMaxEntries]);
  if (!dist) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstColormapIndexTable::create_by_cmap()");
    return false;
  }
  for (int c = 0; c < 3; ++c) {
    for (int cell = 0; cell < n; ++cell) {
      const int centre = cell * step + half;
      // Rows are kMaxEntries long whatever the map's size, grouped by channel and then by cell.
      std::int32_t* row = &dist[(c * n + cell) * kMaxEntries];
      for (std::uint32_t e = 0; e < entries; ++e) {
        const int d = int{data[3 * e + c]} - centre;
        row[e] = d * d;
      }
    }
  }
  for (int i = 0; i < n; ++i) {
    const std::int32_t* d0 = &dist[(0 * n + i) * kMaxEntries];
    for (int j = 0; j < n; ++j) {
      const std::int32_t* d1 = &dist[(1 * n + j) * kMaxEntries];
      for (int k = 0; k < n; ++k) {
        const std::int32_t* d2 = &dist[(2 * n + k) * kMaxEntries];
        std::uint32_t best = 0;
        std::int32_t best_distance = INT32_MAX;
        for (std::uint32_t e = 0; e < entries; ++e) {
          const std::int32_t distance = d0[e] + d1[e] + d2[e];
          // The strict comparison keeps the lowest index when distances are equal.
          if (distance < best_distance) {
            best_distance = distance;
            best = e;
          }
        }
        // Must pack the cell as index() does: with b = 5, cell (1, 2, 3) is 1024 + 64 + 3 = 1091.
        table_[(i << shift0_) | (j << shift1_) | k] = static_cast<std::uint8_t>(best);
      }
    }
  }
  return true;
}
