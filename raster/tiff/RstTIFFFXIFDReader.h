// The tag reader of every page the library reads: the TIFF 6 reader plus the
// TIFF-FX tags (fax line quality, Indexed, GlobalParametersIFD, Decode,
// DefaultImageColor, StripRowCounts, ImageLayer) and the global parameters
// IFD that a TIFF-FX page points to.
#pragma once

#include <memory>
#include <vector>

#include "raster/core/CountedPointer.h"
#include "raster/tiff/RstTIFF6IFDReader.h"
#include "raster/tiff/RstTIFFFXHeader.h"
#include "raster/tiff/RstTIFFGlobalParameteresReader.h"

class RstTIFFFXIFDReader : public RstTIFF6IFDReader {
 public:
  RstTIFFFXIFDReader(RstTIFFFXHeader& header, RstReadTIFFImageFileDirectory& directory)
      : RstTIFF6IFDReader(header, directory), header_(header) {}

  // The TIFF 6 protocol read, then the global parameters IFD when the page
  // names one and every entry was taken.
  bool read(RstTIFFDataInput& in, int8_t check_level) override;
  // TIFF 6 tags first; global-parameter tags after GlobalParametersIFD; then
  // the TIFF-FX tags.
  bool take_entry(const RstReadTIFFIFDEntry& entry, RstTIFFDataInput& in) override;

  // The reader that stores global-parameter tags into the header's global
  // parameters (made with their defaults when the header holds none); null
  // after a report.
  RstTIFFGlobalParameteresReader* globalparam_reader();
  // Reads the global parameters IFD at `offset` into the header. An IFD that
  // cannot be read leaves the header without global parameters; false only
  // when the object cannot be made (header status -1).
  bool read_global_parameters(RstTIFFDataInput& in, uint32_t offset);
  // The TIFF-FX form of the check: the TIFF 6 rules, then the sub-sampling
  // of Lab pages that give none.
  virtual bool validate_with_global_parameters(int8_t check_level, RstTIFFDataInput& in);

  // Decode: one {minimum, maximum} pair of SRATIONAL values per two values;
  // an odd last value is not read.
  static bool read_decode_values(RstTIFFDataInput& in, const RstReadTIFFIFDEntry& entry,
                                 std::vector<RstDecodePair>& pairs);

 private:
  RstTIFFFXHeader& header_;
  // The object the global-parameters reader fills, held so that it outlives
  // the header replacing its handle.
  CountedPointer<RstTIFFGlobalParameters> global_target_;
  std::unique_ptr<RstTIFFGlobalParameteresReader> global_reader_;
};
