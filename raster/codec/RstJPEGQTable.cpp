/*
 * Fills quantisation tables from zigzag value lists, one template serving both value widths.
 */
#include "raster/codec/RstJPEGQTable.h"

namespace {

template <class V>
void place(unsigned int* values, const std::vector<V>& zigzag) {
  // Without storage there is nothing to fill; quantization_table() later discards such a table.
  if (!values) return;
  const size_t n = zigzag.size() < 64 ? zigzag.size() : 64;
  for (size_t i = 0; i < n; ++i) values[kZigzag[i]] = zigzag[i];
}

}  // namespace

RstJPEGQTable::RstJPEGQTable(const std::vector<uint8_t>& zigzag) { place(values, zigzag); }
RstJPEGQTable::RstJPEGQTable(const std::vector<uint16_t>& zigzag) { place(values, zigzag); }
RstJPEGQTable::~RstJPEGQTable() = default;
