// Finds the markers of a JPEG stream (ITU-T T.81 section B.1.1.2): 0xFF
// followed by a code from 0xC0 to 0xFE, with any number of 0xFF fill bytes
// before the code. Bytes that are not markers are passed over; the scanner
// remembers that it did so.
#pragma once

#include <cstdint>

#include "raster/core/DataInput.h"
#include "raster/core/InputStorage.h"

// The big-endian reader the JPEG marker readers take their fields from.
using RstJPEGDataInput = DataInput<InputStorage>;

class RstJPEGMarkerScanner {
 public:
  // Status values: 1 at first; 13 (warning) once bytes other than markers
  // were skipped before a marker; -11 when the stream ended or failed while
  // looking; -13 when the stream does not open with a marker.
  static constexpr int32_t kSkipped = 13;
  static constexpr int32_t kEnded = -11;
  static constexpr int32_t kNoMarker = -13;

  // Reads exactly two bytes: the marker when they are 0xFF and 0xC0 to
  // 0xFE, else 0 with status -11 (a byte missing) or -13.
  uint32_t first_marker(InputStream& in);
  // The next marker in the stream, passing over fill bytes, stuffed bytes
  // and any other bytes; 0 with status -11 when the stream ends first.
  uint32_t next_marker(InputStream& in);

  uint32_t current_marker() const { return current_marker_; }
  int32_t status() const { return status_; }
  int32_t* status_word() { return &status_; }

 private:
  uint32_t current_marker_ = 0;
  int32_t status_ = 1;
};
