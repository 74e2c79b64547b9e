// An N x N block of values in natural (row-major) order, on the heap.
#pragma once

#include <cstddef>
#include <new>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

template <class T, size_t N>
class RstBlock {
 public:
  static constexpr size_t kSize = N * N;

  // The entries are zero. When they cannot be allocated, -1 "RstBlock::
  // RstBlock()" is reported and the block holds none (`values` null).
  RstBlock() : values(new (std::nothrow) T[kSize]()) {
    owned = values != nullptr;
    if (!owned) rst_report(RST_STATUS_NO_MEMORY, "RstBlock::RstBlock()");
  }
  RstBlock(const RstBlock&) = delete;
  RstBlock& operator=(const RstBlock&) = delete;
  virtual ~RstBlock() {
    if (owned) delete[] values;
  }

  T* values = nullptr;
  bool owned = false;
};
