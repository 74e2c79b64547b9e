// A node header together with the codec objects' TamselImageHeader that
// describes it, and the planar colour map store that header points at. Every
// constructor and every change refills the TamselImageHeader, so it always
// describes the RstHeader part.
//
// What the records cannot hold is refused with status() -3: a colour map
// other than at most 256 entries of three 8-bit channels, more than 65535
// bits per pixel, and, from a TamselImageHeader, a format of 0 samples or 0
// bits per sample, bits per pixel that the samples do not divide, or a line
// that does not fit a link. A refused header is left without colour map in
// the TamselImageHeader; nobody may hand it to a codec object.
#pragma once

#include <array>
#include <cstdint>

#include "raster/codec/TamselObject.h"
#include "raster/core/RstHeader.h"

class RstRoot;

class RstHeaderTamsel : public RstHeader {
 public:
  RstHeaderTamsel();
  explicit RstHeaderTamsel(const RstHeader& header);
  // The node's output header.
  explicit RstHeaderTamsel(RstRoot& node);
  // Converted: colour type from the code; 1 sample when a colour map is given
  // (a new 256-entry RstColormap), else 4 for the four-byte channel orders,
  // else the colour type's channels; bits per sample = bits per pixel /
  // samples; raw lines.
  explicit RstHeaderTamsel(const TamselImageHeader& tamsel);
  RstHeaderTamsel(const RstHeaderTamsel& other);
  RstHeaderTamsel& operator=(const RstHeaderTamsel& other);
  ~RstHeaderTamsel() override;

  // 1, or -3 when the records cannot hold the header (see above), or -1 when
  // a colour map could not be allocated.
  int32_t status() const { return status_; }
  uint32_t color_code() const { return rst_tamsel_color_code(tamsel_.format); }
  // Sets the colour type and the code in the format word; the bits per pixel
  // stay.
  void set_color_type(const RstColorType* type);
  // Sets the RstHeader part and refills.
  void assign(const RstHeader& header);
  // The record for a codec object; its colour map points into this header.
  const TamselImageHeader& tamsel() const { return tamsel_; }

 private:
  void fill();
  void convert(const TamselImageHeader& tamsel);

  TamselImageHeader tamsel_{};
  std::array<uint8_t, kTamselColormapBytes> planes_{};
  int32_t status_ = 1;
};
