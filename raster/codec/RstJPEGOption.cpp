/*
 * Builds and clones the JPEG coding option and hands table sets between options. Construction and
 * cloning make a new set whose slots point at the same tables, whereas assign_tables shares the
 * counted set itself, so a change to that set shows in both options.
 */
#include "raster/codec/RstJPEGOption.h"

#include <new>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {

// A new counted copy of `tables`, empty when memory is short.
CountedPointer<RstJPEGTables> copy_of(const RstJPEGTables& tables) {
  try {
    return make_counted<RstJPEGTables>(tables);
  } catch (const std::bad_alloc&) {
    return CountedPointer<RstJPEGTables>();
  }
}

}  // namespace

RstJPEGOption::RstJPEGOption(const RstJPEGTables* tables, const RstColorType* color_type,
                             int reserved_int, int rows_per_strip)
    : reserved_int_(reserved_int), rows_per_strip_(rows_per_strip), color_type_(color_type) {
  if (!tables) return;
  tables_ = copy_of(*tables);
  if (!tables_) rst_report(RST_STATUS_NO_MEMORY, "RstJPEGOption::RstJPEGOption()");
}

RstJPEGOption::~RstJPEGOption() = default;

int RstJPEGOption::type() const { return 4; }

RstCodingOption* RstJPEGOption::clone() const {
  // The constructor copies the set and absorbs a failure to do so, so a non-null clone can still
  // lack the tables its source has.
  RstJPEGOption* copy = new (std::nothrow) RstJPEGOption(tables_.get(), color_type_, 0, 0);
  if (!copy) rst_report(RST_STATUS_NO_MEMORY, "RstJPEGOption::clone()");
  return copy;
}

void RstJPEGOption::assign_tables(const RstJPEGOption& other) {
  if (&other != this) tables_ = other.tables_;
  color_type_ = other.color_type_;
}
