// The file format of an image as the image information tells it: one value
// and its name.
#pragma once

#include <cstdint>
#include <string>

class RstImageFormat {
 public:
  static constexpr int32_t kTIFF = 0;
  static constexpr int32_t kJFIF = 1;
  static constexpr int32_t kJPEGFax = 2;
  static constexpr int32_t kSunRaster = 3;
  static constexpr int32_t kWindowsBitmap = 4;
  static constexpr int32_t kCALSRasterType1 = 5;
  static constexpr int32_t kPNG = 6;
  static constexpr int32_t kGIF = 7;
  static constexpr int32_t kEdmicsMMR = 8;
  static constexpr int32_t kExif = 9;
  static constexpr int32_t kRTL = 10;
  static constexpr int32_t kMNG = 11;
  static constexpr int32_t kPDF = 12;
  static constexpr int32_t kEdmicsRLC = 13;
  static constexpr int32_t kQVM = 14;

  explicit RstImageFormat(int32_t value) : value_(value) {}
  RstImageFormat(const RstImageFormat&) = default;
  RstImageFormat& operator=(const RstImageFormat&) = default;
  virtual ~RstImageFormat() = default;

  int32_t value() const { return value_; }
  bool is_tiff() const { return value_ == kTIFF; }
  // The format's name: "TIFF", "JFIF", ... ; "Unknown" for a value outside
  // the table.
  std::string name() const;

 private:
  int32_t value_;
};
