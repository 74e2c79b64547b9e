// Test helper: a job record over a one-plane band, as the band rasteriser
// draws into it, for tests of drawing, clipping and the band flush.
#pragma once

#include <vector>

#include "driver/common/RmPdev.h"
#include "driver/job/RmJobData.h"
#include "platform/win/win_types.h"

namespace band_test {

// Sets `job` up for a band of width x height pixels from page row 0 in one
// black plane (`plane`, zeroed, one row more than the band as the rasteriser
// expects) with no hatch background, and makes it the job record of `pdev`
// when one is given.
inline void AttachOnePlaneBand(RmPdev* pdev, RmJobData* job, std::vector<BYTE>* plane, DWORD width,
                               DWORD height) {
  PageOutputParams& p = job->page;
  p.bandRight = p.bandWidth = width;
  p.bandBottom = p.bandHeight = height;
  p.rowBytes = (width + 7) / 8;
  p.planeBytes = p.rowBytes * (p.bandHeight + 1);
  plane->assign(p.planeBytes, 0);
  p.blackPlane = plane->data();
  p.hatchBackGrey = -1;
  if (pdev != nullptr) pdev->jobData = job;
}

// Whether pixel (x, y) of a one-plane band carries ink.
inline bool PlaneInk(const std::vector<BYTE>& plane, DWORD rowBytes, LONG x, LONG y) {
  return (plane[static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1;
}

}  // namespace band_test
