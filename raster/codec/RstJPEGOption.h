// The JPEG coding option: the table set of a stream (shared by counted
// reference, empty when the option carries none), its colour type and, for
// old-style JPEG in TIFF whose interchange fields disagree with the strips,
// the file's rows per strip for the decoder.
#pragma once

#include "raster/codec/RstCodingOption.h"
#include "raster/codec/RstJPEGTables.h"
#include "raster/codec/RstJPEGTypes.h"
#include "raster/core/CountedPointer.h"
#include "raster/core/RstColorType.h"

class RstJPEGOption : public RstCodingOption, public RstJPEGTypes {
 public:
  // Copies `tables` (when given) into a new counted set that shares the
  // tables themselves. When that copy cannot be made, -1 "RstJPEGOption::
  // RstJPEGOption()" is reported and the option stays usable without tables.
  RstJPEGOption(const RstJPEGTables* tables = nullptr, const RstColorType* color_type = nullptr,
                int reserved_int = 0, int rows_per_strip = 0);
  ~RstJPEGOption() override;

  int type() const override;
  // A copy of the table set and colour type; the two integers are not
  // carried over. Null after reporting -1 "RstJPEGOption::clone()".
  RstCodingOption* clone() const override;

  // Shares `other`'s table set (unless `other` is this option) and takes its
  // colour type; the integers stay.
  void assign_tables(const RstJPEGOption& other);

  int reserved_int() const { return reserved_int_; }
  int rows_per_strip() const { return rows_per_strip_; }
  const CountedPointer<RstJPEGTables>& tables() const { return tables_; }
  const RstColorType* color_type() const { return color_type_; }

 private:
  RstJPEGOption(const RstJPEGOption&) = default;

  int reserved_int_;
  int rows_per_strip_;
  CountedPointer<RstJPEGTables> tables_;
  const RstColorType* color_type_;
};
