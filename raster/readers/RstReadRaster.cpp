/*
 * Keeps a table of format rows for the whole process and opens an image by running the probe of
 * each filled row in ascending order. Rows are atomic pointers, so a search takes each row as it
 * stands when the loop gets there.
 */
#include "raster/readers/RstReadRaster.h"

#include <array>
#include <atomic>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/readers/RstMakePrivateHeader.h"

namespace {
constexpr const char* kText = "RstReadRaster::create()";

std::array<std::atomic<const RstReadRasterFormat*>, RstReadRaster::kFormats>& table() {
  static std::array<std::atomic<const RstReadRasterFormat*>, RstReadRaster::kFormats> rows{};
  return rows;
}
}  // namespace

void RstReadRaster::register_format(const RstReadRasterFormat* format) {
  if (!format || format->order == 0 || format->order > kFormats) return;
  // A row lacking either function is stored as null, so the search can call both without checking
  // them.
  table()[format->order - 1].store(format->probe && format->create ? format : nullptr);
}

void RstReadRaster::unregister_format(unsigned order) {
  if (order == 0 || order > kFormats) return;
  table()[order - 1].store(nullptr);
}

RstRead* RstReadRaster::create(InputStorage* storage, unsigned page) {
  if (!storage || storage->fail() || page == 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  const int64_t start = storage->tell();
  for (const auto& row : table()) {
    const RstReadRasterFormat* format = row.load();
    if (!format) continue;
    storage->seek(start);
    // The holder keeps the header alive until the creator has returned.
    RstPrivateHeaderHolder<RstPrivateHeader> header(format->probe(storage, page));
    if (!header) continue;
    return format->create(storage, header.get());
  }
  rst_report(RST_STATUS_BAD_DATA, kText);
  return nullptr;
}
