// The private header of a JPEG colour fax stream (ITU-T T.42): a JPEG header
// whose first APPn segment is the G3FAX segment of version 1994, with the
// resolution it gives; and the JPEG fax probe.
#pragma once

#include <cstdint>

#include "raster/core/InputStorage.h"
#include "raster/jpeg/RstReadJPEGHeader.h"

class RstReadJPEGFAXAppMarker {
 public:
  // Reads the first APPn segment: "G3FAX", one more byte, then the version
  // (which must be 1994) and the resolution, both big-endian.
  bool set(const RstReadJPEGMarkerApplicationArray& applications);

  uint16_t version = 0;
  uint16_t resolution = 0;  // dots per inch
};

class RstReadJPEGFaxHeader : public RstReadJPEGHeader {
 public:
  // Reads the header in strict mode; without a usable G3FAX segment first,
  // the status is -12.
  explicit RstReadJPEGFaxHeader(InputStorage& storage);
  ~RstReadJPEGFaxHeader() override;

  // The G3FAX resolution, for both directions.
  int resolution() const { return fax.resolution; }
  int x_resolution() override { return resolution(); }
  int y_resolution() override { return resolution(); }
  // L* for one component, ITU L*a*b* otherwise; null without a frame.
  const RstColorType* color_type() override;

  RstReadJPEGFAXAppMarker fax;
};

class RstReadJPEGFax {
 public:
  // The JPEG fax probe, judged like the JFIF one. A null or failed storage
  // reports -2 "RstReadJPEGFax::private_header()".
  static RstReadJPEGFaxHeader* private_header(InputStorage* storage);
};
