/*
 * Fills a cell record from a raster node and converts between the source's own orientation and
 * that of the sheet. Both copy operations share copy_source(), so a new field has to be added
 * there to be copied.
 */
#include "raster/geometry/RstNupSource.h"

#include "raster/core/RstHeader.h"
#include "raster/core/RstRead.h"

RstNupSource::RstNupSource(int32_t index, RstRead* node, int32_t code)
    : rotation_code(code), source_index(index) {
  // Index and rotation code are already set, so an empty cell keeps them.
  if (!node) return;
  const RstHeader header(*node);
  source_width = header.width;
  source_height = header.height;
  present = true;
}

// The rectangle starts at 0 from the member initialisers, since copy_source() skips it.
RstNupSource::RstNupSource(const RstNupSource& other) { copy_source(other); }

RstNupSource& RstNupSource::operator=(const RstNupSource& other) {
  if (this != &other) copy_source(other);
  return *this;
}

void RstNupSource::copy_source(const RstNupSource& other) {
  source_width = other.source_width;
  source_height = other.source_height;
  present = other.present;
  source_index = other.source_index;
  rotation_code = other.rotation_code;
  scaled_width = other.scaled_width;
  scaled_height = other.scaled_height;
}

void RstNupSource::set_placed_size(uint32_t width, uint32_t height) {
  scaled_width = turned() ? height : width;
  scaled_height = turned() ? width : height;
}

int32_t RstNupSource::angle() const {
  return rotation_code >= 1 && rotation_code <= 3 ? 90 * rotation_code : 0;
}
