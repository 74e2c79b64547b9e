// The definition of RstWriteTIFF::build, for the files of the page writers.
#pragma once

#include <new>
#include <utility>

#include "raster/codec/RstNestedProcessCode.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstNestedProcessRaw.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/tiff/RstWriteTIFF.h"

// Cuts the link into strips through a view and builds the page writer on top of it. The strip
// table comes first, because the view is sized by its first entry: a byte count for coded input, a
// row count otherwise.
template <class Node, class... Extra>
Node* RstWriteTIFF::build(RstCreateGuard& guard, RstRead* link, const Target& target,
                          RstWriteTIFFOption& prepared, bool coded, RstNodeHolder<RstRead>* made,
                          Extra&&... extra) {
  const CountedPointer<RstTileSpecArray> table = prepared.tile_specs();
  if (!table || table->empty()) return nullptr;  // reported by tile_specs
  const RstTileSpec& first = (*table)[0];
  RstNodeHolder<RstNestedProcess> view;
  if (coded) {
    // A byte count of 0 means the size is unknown, so the view gets the largest 32-bit value and
    // takes the input as one piece.
    view.reset(
        RstNestedProcessCode::create(link, first.byte_count != 0 ? first.byte_count : 0xFFFFFFFFu));
  } else {
    view.reset(RstNestedProcessRaw::create(link, first.rows));
  }
  if (!view) return nullptr;
  // The holder gives the link up once the view exists; after a failed view it still has it.
  if (made != nullptr) made->release();
  Node* node = rst_create_end(
      new (std::nothrow) Node(view.get(), prepared, RstHeader(*link), target.byte_order(prepared),
                              target.manager, target.output(), std::forward<Extra>(extra)...),
      guard);
  if (node != nullptr) view.release();
  return node;
}
