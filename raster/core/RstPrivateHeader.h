// Base of every format header the readers hand out (TIFF, Exif, BMP, Sun
// raster, PNG, CALS, EDMICS, JPEG, JBIG, GIF, PDF): callers give a header back
// through `release`, whatever its format.
#pragma once

class RstPrivateHeader {
 public:
  RstPrivateHeader() = default;
  RstPrivateHeader(const RstPrivateHeader&) = default;
  RstPrivateHeader& operator=(const RstPrivateHeader&) = default;
  virtual ~RstPrivateHeader() = default;

  // Deletes `header` through its virtual destructor; a null header is fine.
  static void release(RstPrivateHeader* header) { delete header; }
};

// Deleter for holding a private header in a std::unique_ptr.
struct RstPrivateHeaderRelease {
  void operator()(RstPrivateHeader* header) const { RstPrivateHeader::release(header); }
};
