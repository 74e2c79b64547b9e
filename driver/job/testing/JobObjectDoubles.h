// Test helper: recording doubles of the job objects the job controller makes
// and frees (the virtual printer's life, page end, reset and page mode; the
// colour conversion, colour judgement, blit state, rotation buffer and
// compression library). A test that links testing/JobObjectDoubles.cpp with
// testing/VpRecorder.cpp sees the virtual printer's calls in the current
// VpRecorder and counts what lives in JobObjectCounts.
#pragma once

namespace job_test {

struct JobObjectCounts {
  int created = 0;        // objects made
  int destroyed = 0;      // objects freed
  int vpCreateFails = 0;  // non-zero: VpCreate answers null
  int vpEndPageResult = 0;
};

// The counts the doubles write to (one set for the process).
JobObjectCounts& JobObjects();

}  // namespace job_test
