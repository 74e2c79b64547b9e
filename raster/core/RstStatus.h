// Status codes of the raster library and the exception that carries a failing
// code out of a pipeline.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

// Codes of 0 and below are errors; positive codes are warnings.
inline constexpr int RST_STATUS_NO_MEMORY = -1;
inline constexpr int RST_STATUS_BAD_ARGUMENT = -2;
inline constexpr int RST_STATUS_BAD_LINK = -3;
inline constexpr int RST_STATUS_NOT_POSSIBLE = -5;
inline constexpr int RST_STATUS_IO_ERROR = -11;
inline constexpr int RST_STATUS_BAD_DATA = -12;
inline constexpr int RST_STATUS_NOT_SUPPORTED = -50;
inline constexpr int RST_STATUS_HEADER_CONVERSION = -303;
inline constexpr int RST_STATUS_BAD_COLOR_TYPE = -304;
inline constexpr int RST_STATUS_BAD_TILE_HEADER = -305;

// The exception thrown by the default observer of the status centre for a
// report with a code of 0 or below. It keeps the code and the text of the
// report ("RstWriteData::end() - can't write data.").
class RstStatus : public std::exception {
 public:
  explicit RstStatus(int32_t code, std::string text = std::string());

  int32_t code() const { return code_; }
  const std::string& text() const { return text_; }
  const char* what() const noexcept override;

  // Short description of a status code from the library's code table, or
  // "unknown status" for a code the table does not hold.
  static const char* meaning(int32_t code);

 private:
  int32_t code_;
  std::string text_;
};
