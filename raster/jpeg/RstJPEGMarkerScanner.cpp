/*
 * Steps through a JPEG stream byte by byte to find markers; a failure returns 0 and leaves its
 * reason in status_, which later calls do not set back to 1.
 */
#include "raster/jpeg/RstJPEGMarkerScanner.h"

uint32_t RstJPEGMarkerScanner::first_marker(InputStream& in) {
  const int a = in.get();
  const int b = a < 0 ? -1 : in.get();
  if (a < 0 || b < 0) {
    status_ = kEnded;
    return 0;
  }
  if (a != 0xFF || b < 0xC0 || b > 0xFE) {
    status_ = kNoMarker;
    return 0;
  }
  current_marker_ = 0xFF00u | static_cast<uint32_t>(b);
  return current_marker_;
}

uint32_t RstJPEGMarkerScanner::next_marker(InputStream& in) {
  bool skipped = false;
  int c = in.get();
  while (c >= 0) {
    if (c != 0xFF) {
      skipped = true;
      c = in.get();
      continue;
    }
    // Fill bytes are eaten until another code comes: FF FF D8 gives 0xFFD8.
    do {
      c = in.get();
    } while (c == 0xFF);
    if (c < 0) break;
    if (c < 0xC0) {
      // A stuffed zero or a code that is no marker: the pair is data.
      c = in.get();
      continue;
    }
    if (skipped) status_ = kSkipped;
    current_marker_ = 0xFF00u | static_cast<uint32_t>(c);
    return current_marker_;
  }
  status_ = kEnded;
  return 0;
}
