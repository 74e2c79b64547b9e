#include "raster/core/RstStripTable.h"

#include <new>

#include "raster/core/RstStatusCenter.h"

namespace {

constexpr const char* kText = "RstTileSpecArray::RstTileSpecArray()";

// Sizes the vector to n specs; false (and reported) when memory runs out.
bool size_specs(std::vector<RstTileSpec>& specs, size_t n) {
  try {
    specs.resize(n);
    return true;
  } catch (const std::bad_alloc&) {
    specs.clear();
    rst_report(-1, kText);
    return false;
  }
}

// A vector that has fewer entries than there are specs would be read past
// its end: such a table is refused and stays empty.
bool covers(const std::vector<uint32_t>& v, size_t n) {
  if (v.size() >= n) return true;
  rst_report(-13, kText);
  return false;
}

}  // namespace

RstTileSpecArray::RstTileSpecArray(const std::vector<uint32_t>& offsets,
                                   const std::vector<uint32_t>& byte_counts, uint32_t width,
                                   const std::vector<uint32_t>& rows) {
  const size_t n = offsets.size();
  if (!covers(byte_counts, n) || !covers(rows, n) || !size_specs(specs_, n)) return;
  for (size_t i = 0; i < n; ++i) specs_[i] = {byte_counts[i], width, rows[i], offsets[i]};
}

RstTileSpecArray::RstTileSpecArray(const std::vector<uint32_t>& byte_counts, uint32_t width,
                                   uint32_t rows) {
  const size_t n = byte_counts.size();
  if (!size_specs(specs_, n)) return;
  for (size_t i = 0; i < n; ++i) specs_[i] = {byte_counts[i], width, rows, 0};
}

RstTileSpecArray::RstTileSpecArray(const std::vector<uint32_t>& byte_counts, uint32_t width,
                                   const std::vector<uint32_t>& rows) {
  const size_t n = byte_counts.size();
  if (!covers(rows, n) || !size_specs(specs_, n)) return;
  for (size_t i = 0; i < n; ++i) specs_[i] = {byte_counts[i], width, rows[i], 0};
}
