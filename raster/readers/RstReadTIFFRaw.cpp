/*
 * Checks that a page is uncompressed, then turns its header and strip list into a raw strip
 * reader, giving null when either cannot be had.
 */
#include "raster/readers/RstReadTIFFRaw.h"

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/readers/RstReadRawTiles.h"

RstRead* RstReadTIFFRaw::create(InputStorage* storage, RstReadTIFFHeader* header) {
  // The null tests come first because the last one dereferences header.
  if (!storage || !header || !header->compression().is_none()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstReadTIFFRaw::create()");
    return nullptr;
  }
  RstHeader h;
  if (!header->rst_header(h)) return nullptr;
  CountedPointer<RstTileSpecArray> tiles = header->tile_specs();
  if (!tiles) return nullptr;
  return RstReadRawTiles::create(storage, h, std::move(tiles), header->fill_order == 2);
}
