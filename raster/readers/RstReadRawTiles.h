// Reader of an image stored uncompressed in tiles or strips: each tile is
// read as raw rows at its record's offset.
#pragma once

#include "raster/readers/RstReadTilesAndAlignX.h"

class RstReadRawTiles : public RstReadTilesAndAlignX {
 public:
  // A null storage, an empty record table, or a header whose lines are coded:
  // -2, null. `bit_reverse` (non-zero) reads bytes stored least significant
  // bit first.
  static RstRead* create(InputStorage* storage, const RstHeader& header,
                         CountedPointer<RstTileSpecArray> tiles, int bit_reverse);

  // A raw reader of the next tile, with its rows packed one after the other.
  // A record whose offset the storage cannot reach: -11, null.
  RstRead* next_link() override;

 protected:
  using RstReadTilesAndAlignX::RstReadTilesAndAlignX;
  ~RstReadRawTiles() override = default;
};
