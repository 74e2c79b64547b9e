/*
 * Implements the exception that carries a status code and its report text, together with the table
 * that puts codes into words. When an exception has no text of its own, what() falls back on the
 * table through meaning().
 */
#include "raster/core/RstStatus.h"

#include <utility>

namespace {

struct StatusRow {
  int32_t code;
  const char* meaning;
};

// One row per code the library reports; the codes that decoders compute from
// their own state follow the same sign rule but are not listed here.
constexpr StatusRow kStatusTable[] = {
    {1, "success"},
    {3, "data ended early"},
    {4, "tolerated decoding error"},
    {13, "tolerated header anomaly"},
    {14, "unsupported tag type or compression"},
    {100, "no resolution in JFIF density"},
    {201, "line broken off by an end-of-line code"},
    {202, "attributes adjusted or end marker before the last line"},
    {0, "failed operation"},
    {RST_STATUS_NO_MEMORY, "out of memory"},
    {RST_STATUS_BAD_ARGUMENT, "bad argument"},
    {RST_STATUS_BAD_LINK, "input link not supported"},
    {-4, "malformed coded data"},
    {RST_STATUS_NOT_POSSIBLE, "operation not possible"},
    {RST_STATUS_IO_ERROR, "input/output error"},
    {RST_STATUS_BAD_DATA, "bad data"},
    {-13, "header field out of range"},
    {-14, "header not usable"},
    {-16, "raw writer cannot seek"},
    {RST_STATUS_NOT_SUPPORTED, "not supported"},
    {-105, "page object table without end marker"},
    {-201, "no image width"},
    {-202, "no image length"},
    {-203, "bit depth not supported by the codec"},
    {-204, "unknown colour code"},
    {-206, "page number beyond the page count"},
    {RST_STATUS_HEADER_CONVERSION, "header cannot be converted"},
    {RST_STATUS_BAD_COLOR_TYPE, "colour type not supported"},
    {RST_STATUS_BAD_TILE_HEADER, "tile header inconsistent with the image"},
};

}  // namespace

RstStatus::RstStatus(int32_t code, std::string text) : code_(code), text_(std::move(text)) {}

// Allocates nothing, as noexcept asks. A pointer into text_ is valid as long as this object lives
// unchanged, while a meaning from the table is a string literal and stays valid.
const char* RstStatus::what() const noexcept {
  return text_.empty() ? meaning(code_) : text_.c_str();
}

const char* RstStatus::meaning(int32_t code) {
  // A linear search that does not depend on the order of the rows. Code -4 gives "malformed coded
  // data"; code 2 has no row and gives "unknown status".
  for (const StatusRow& row : kStatusTable) {
    if (row.code == code) return row.meaning;
  }
  return "unknown status";
}
