#include "raster/segment/RstLabelRuns.h"

#include <algorithm>
#include <new>

std::unique_ptr<RstRLERunN[]> rst_label_line_buffer(uint32_t line_bytes) {
  const uint64_t records = std::max<uint64_t>((uint64_t{line_bytes} + 11) / 12, 1);
  return std::unique_ptr<RstRLERunN[]>(new (std::nothrow) RstRLERunN[records]);
}

RstLabelRunsRead rst_read_label_runs(RstRead* node, RstRLERunN* buffer, uint32_t line_bytes,
                                     uint32_t width, uint64_t count, RstRLELineN& runs) {
  runs.clear();
  const unsigned n = node->read(buffer);
  if (n == 0) return RstLabelRunsRead::kEnded;
  // The terminator's record is not a run: a line without one still gives no
  // more runs than a line of its size holds.
  const uint32_t records = std::min(n, line_bytes) / sizeof(RstRLERunN);
  const uint32_t most = records == 0 ? 0 : records - 1;
  RstRLELineN in(buffer, most, most);
  RstRLERunN run;
  while (in.next_checked(run, width)) {
    const uint32_t label = run.get<uint32_t>();
    if (label == 0) continue;
    if (label > count) return RstLabelRunsRead::kBadLabel;
    runs.append(run);
  }
  return RstLabelRunsRead::kRead;
}
