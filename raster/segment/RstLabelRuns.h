// Reading run-length label lines (encode type 16, 32-bit labels) checked, for
// the stages that index tables or histograms by label.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/codec/RstRLELineN.h"
#include "raster/core/RstRead.h"

// The input line buffer of a run-length label reader: room for the node's
// line size in whole records. Null when it cannot be allocated (no report).
std::unique_ptr<RstRLERunN[]> rst_label_line_buffer(uint32_t line_bytes);

enum class RstLabelRunsRead {
  kRead,      // `runs` holds the line's runs
  kEnded,     // the node gave no line (its end, or a failure it reported)
  kBadLabel,  // a run carries a label above the count
};

// Reads the next line of `node` into `buffer` (`line_bytes` of room, its
// line size) and copies its runs into `runs` (emptied first; made with room
// for `width` runs, so that it never grows), made sound for a line of
// `width` pixels (RstRLELineN::next_checked: runs that end before they start
// or start past the width dropped, runs cut at the width, overlaps cut).
// Runs of label 0 are background and left out. At most line_bytes / 12 - 1
// records are taken, whatever the line holds. Nothing is reported.
RstLabelRunsRead rst_read_label_runs(RstRead* node, RstRLERunN* buffer, uint32_t line_bytes,
                                     uint32_t width, uint64_t count, RstRLELineN& runs);
