#include "raster/color/RstReadColormap.h"

#include <bit>
#include <new>

#include "raster/codec/RstReadRawFromByteArray.h"
#include "raster/codec/RstSwapBytes16.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstCreateGuard.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

RstRead* RstReadColormap::create(const RstHeader& header) {
  constexpr const char* kText = "RstReadColormap::create()";
  const CountedPointer<RstColormap>& map = header.colormap;
  if (!map || !map->valid() || map->entries() == 0 || map->size() == 0 ||
      map->size() > RstHeader::kMaxLineBytes) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  const RstHeader image(map->entries(), 1, map->bits(), map->channels(), RstEncodeType::kRaw,
                        header.color_type);
  RstRead* reader = RstReadRawFromByteArray::create(
      map->data(), image, static_cast<unsigned>(map->size()), false, false);
  if (!reader) return nullptr;
  // The holder ends the reader when the decorator cannot be made; it is
  // declared first, so the guard lets go of the reader before.
  RstNodeHolder<RstRead> holder(reader);
  if (map->bits() == 16 && std::endian::native == std::endian::little) {
    // A map packs 16-bit values most significant byte first; lines hold
    // them in this processor's order.
    RstRead* swapped = RstSwapBytes16::create(reader);
    if (!swapped) return nullptr;
    holder.release();
    holder.reset(swapped);
    reader = swapped;
  }
  RstCreateGuard guard(reader);
  RstRead* node = rst_create_end(new (std::nothrow) RstReadColormap(reader, map), guard);
  if (node) holder.release();
  return node;
}
