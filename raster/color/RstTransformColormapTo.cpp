/*
 * Recolours an indexed image by converting its colour map once while the node is created; the
 * lines of indices are not read for this. create() checks the input and passes the new node to
 * rst_create_end(), initiate() pulls the map through a temporary chain, and header() later hands
 * out the result. The stored map is therefore valid only after initiate() has succeeded.
 */
#include "raster/color/RstTransformColormapTo.h"

#include <new>

#include "raster/color/RstColorRange.h"
#include "raster/color/RstReadColormap.h"
#include "raster/color/RstTransformColorTo.h"
#include "raster/color/RstWriteColormap.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstCreateGuard.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/core/RstWrite.h"

namespace {
constexpr const char* kInitiate = "RstTransformColormapTo::initiate()";
}

RstRead* RstTransformColormapTo::create(RstRead* input, const RstColorType* target,
                                        const RstColorRange* range) {
  RstCreateGuard guard(input);
  if (!input || !RstHeader(*input).colormap) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstTransformColormapTo::create()");
    return nullptr;
  }
  return rst_create_end(
      static_cast<RstRead*>(new (std::nothrow) RstTransformColormapTo(input, target, range)),
      guard);
}

void RstTransformColormapTo::header(RstHeader& header) {
  // The input must fill the header first; it would otherwise overwrite the new map and type with
  // its own.
  link()->header(header);
  header.colormap = map_;
  header.color_type = target_;
}

bool RstTransformColormapTo::initiate() {
  const RstHeader h(*link());
  if (!h.colormap) {
    rst_report(RST_STATUS_NO_MEMORY, kInitiate);
    return false;
  }
  // The temporary chain: map reader, conversion, map writer. The holder ends
  // it on every way out.
  RstNodeHolder<RstRoot> chain(RstReadColormap::create(h));
  if (!chain) return false;
  RstRead* converted = RstTransformColorTo::create(static_cast<RstRead*>(chain.get()), target_,
                                                   range_ ? range_ : &rst_default_color_range());
  // Without a conversion the writer would store the unconverted entries
  // under the target colour type: every index the wrong colour.
  if (!converted) {
    rst_report(RST_STATUS_NO_MEMORY, kInitiate);
    return false;
  }
  // Release comes before reset because the converted node reads from the one held so far. A plain
  // reset would end that input while it is still in use.
  chain.release();
  chain.reset(converted);
  CountedPointer<RstColormap> map;
  RstWrite* writer = RstWriteColormap::create(converted, map);
  if (!writer || !map) {
    rst_report(RST_STATUS_NO_MEMORY, kInitiate);
    return false;
  }
  chain.release();
  chain.reset(writer);
  while (writer->write() > 0) {
  }
  // The loop stops at the end of the image and on an error alike, so only the status tells a
  // complete map from a broken one.
  if (writer->status() <= 0) {
    rst_report(RST_STATUS_NO_MEMORY, kInitiate);
    return false;
  }
  map_ = map;
  range_ = nullptr;  // the caller's range is needed no longer
  return true;
}
