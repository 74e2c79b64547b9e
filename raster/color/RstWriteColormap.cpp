/*
 * Builds a memory sink whose destination is the packed data of a colour map, after making sure
 * that the map fits the one-line input. On little-endian processors a byte-swapping node goes
 * between the input and the sink for 16-bit samples.
 */
#include "raster/color/RstWriteColormap.h"

#include <bit>
#include <new>

#include "raster/codec/RstSwapBytes16.h"
#include "raster/codec/RstWriteMemory.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstCreateGuard.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstRead.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

RstWrite* RstWriteColormap::create(RstRead* input, CountedPointer<RstColormap>& target) {
  constexpr const char* kText = "RstWriteColormap::create()";
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  const RstHeader h(*input);
  if (h.colormap || h.height != 1) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  // A map that already fits is kept and overwritten in place, so other holders of it see the new
  // entries; otherwise only the caller's handle moves to a new map.
  if (!target || target->bits() != h.bits_per_sample || target->channels() != h.samples_per_pixel ||
      target->entries() != h.width) {
    CountedPointer<RstColormap> map(
        new (std::nothrow) RstColormap(h.bits_per_sample, h.samples_per_pixel, h.width));
    if (!map || !map->valid()) {
      rst_report(RST_STATUS_NO_MEMORY, kText);
      return nullptr;
    }
    target = map;
  }
  const unsigned line = input->line_bytes();
  // The sink writes a whole line straight into the map, so the two sizes must be equal. The upper
  // limit is checked before the line size is cast to int below.
  if (line == 0 || target->size() != line || line > RstHeader::kMaxLineBytes) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  // Lines hold 16-bit values in this processor's order; a map packs them
  // most significant byte first.
  RstNodeHolder<RstRead> swapped;
  RstRead* source = input;
  if (h.bits_per_sample == 16 && std::endian::native == std::endian::little) {
    source = RstSwapBytes16::create(input);
    if (!source) return nullptr;
    swapped.reset(source);
  }
  RstWrite* sink = RstWriteMemory::create(source, reinterpret_cast<char*>(target->data()),
                                          static_cast<int>(line), line);
  if (!sink) return nullptr;
  // Until the sink exists the holder is responsible for the swap node; from here on it belongs to
  // the sink's chain.
  swapped.release();
  return rst_create_end(sink, guard);
}
