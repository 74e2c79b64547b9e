/*
 * Maps a format value to its display name through a table whose order has to match the numeric
 * constants of the class.
 */
#include "preview/pivlen/RstImageFormat.h"

#include <array>

namespace {
// Indexed by the format value.
constexpr std::array<const char*, 15> kNames = {
    "TIFF",       "JFIF", "JPEG_FAX", "SunRaster", "WindowsBitmap", "CALSRasterType1", "PNG", "GIF",
    "EDMICS-MMR", "EXIF", "RTL",      "MNG",       "PDF",           "EDMICS-RLC",      "QVM"};
}  // namespace

std::string RstImageFormat::name() const {
  // The sign is tested before the cast, since -1 as size_t would be huge.
  if (value_ < 0 || static_cast<size_t>(value_) >= kNames.size()) return "Unknown";
  return kNames[static_cast<size_t>(value_)];
}
