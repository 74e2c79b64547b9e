// The three process-wide CCITT code tables: white runs, black runs and the
// two-dimensional modes, each an `RstHuffmanTable` built once on first use
// from the code lists of RstCCITTCodes.h.
//
// Run tables hold, in order: terminating codes 0 to 63, make-up codes 64 to
// 1728, the shared extended make-up codes 1792 to 2560 and the EOL under the
// value -1000 (105 entries). The mode table holds VL3..VR3 as -3..3 (entries
// 0 to 6), then horizontal (4) and pass (5).
#pragma once

#include "raster/codec/RstHuffmanTable.h"

class RstMHWhiteTable : public RstHuffmanTable {
 public:
  RstMHWhiteTable();
  ~RstMHWhiteTable() override;
};

class RstMHBlackTable : public RstHuffmanTable {
 public:
  RstMHBlackTable();
  ~RstMHBlackTable() override;
};

class RstMRModeTable : public RstHuffmanTable {
 public:
  RstMRModeTable();
  ~RstMRModeTable() override;
};

class RstCCITTBWTables {
 public:
  // Each table is built by the first call (thread-safe) and lives until the
  // process exits; callers keep the reference. A failed build is reported (-1
  // "RstCCITTBWTables::mh_white_table()" and so on), then std::bad_alloc
  // continues when the report returns; the next call tries again.
  static const RstHuffmanTable& mh_white_table();
  static const RstHuffmanTable& mh_black_table();
  static const RstHuffmanTable& mr_mode_table();
};
