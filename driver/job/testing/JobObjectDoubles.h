// Test helper: recording doubles of the virtual printer's life, page end,
// reset and page mode, the job object of the controller that only draws.
// The other job objects (colour conversion and judgement, blit state,
// rotation buffer, compression library) are the rendering side's own. A test
// that links testing/JobObjectDoubles.cpp with testing/VpRecorder.cpp sees
// the virtual printer's calls in the current VpRecorder and counts the
// virtual printers made and freed in JobObjectCounts.
#pragma once

namespace job_test {

struct JobObjectCounts {
  int created = 0;        // virtual printers made
  int destroyed = 0;      // virtual printers freed
  int vpCreateFails = 0;  // non-zero: VpCreate answers null
  int vpEndPageResult = 0;
};

// The counts the doubles write to (one set for the process).
JobObjectCounts& JobObjects();

}  // namespace job_test
