// The tag reader of TIFF 6.0 pages: which tags a page may carry and how each
// is stored in an RstTIFF6Header, the header of the JPEG stream an old-style
// JPEG page embeds, and the consistency rules that repair a damaged header
// (with a warning) or refuse it (with an error) by check level:
//   -1 nothing checked or repaired;
//    0 only the RowsPerStrip and BitsPerSample repairs;
//    1 the rules too, a broken rule reported as an error;
//    2 the same, reported as a warning;
//    3 and above as 2, after reading the embedded JPEG header.
#pragma once

#include <cstdint>

#include "raster/codec/RstJPEGTables.h"
#include "raster/core/CountedPointer.h"
#include "raster/core/InputStorage.h"
#include "raster/tiff/RstTIFF6Header.h"
#include "raster/tiff/RstTIFFIFDReader.h"

// What the TIFF reader needs of the JPEG reader, which sits above it: the
// JPEG front installs it once. Without it, embedded JPEG headers and
// JPEGTables streams are not read (the offsets are still stored).
struct RstTIFFJPEGProbe {
  // Reads the header of the JPEG stream at the storage's position into
  // `info`; true when it is a JPEG stream the reader accepts.
  bool (*nested_header)(InputStorage& stream, RstTIFFIFDReader::NestedInfo& info) = nullptr;
  // Reads a tables-only JPEG stream; true when it is a JPEG stream, with its
  // table set in `tables` (empty when the stream holds none).
  bool (*tables)(InputStorage& stream, CountedPointer<RstJPEGTables>& tables) = nullptr;
};

class RstTIFF6IFDReader : public RstTIFFIFDReader {
 public:
  RstTIFF6IFDReader(RstTIFF6Header& header, RstReadTIFFImageFileDirectory& directory)
      : RstTIFFIFDReader(directory), header_(header) {}

  bool validate_consistency(int8_t check_level, RstTIFFDataInput& in) override;
  bool take_entry(const RstReadTIFFIFDEntry& entry, RstTIFFDataInput& in) override;
  // Old-style JPEG pages (Compression 6) only: reads the header of the JPEG
  // stream at JPEGInterchangeFormat (moved to the first strip when it is 0
  // or lies behind it). A stream that cannot be read leaves no nested
  // information and is no failure.
  bool create_nested_info(int8_t check_level, RstTIFFDataInput& in) override;

  // The TIFF 6 rules without the repairs that come before them: each broken
  // rule repairs the header and reports, as an error when `check_level` is 1
  // or below. False when a rule left the header unusable.
  bool apply_rules(int8_t check_level);

  // Installs the JPEG side; null removes it.
  static void set_jpeg_probe(const RstTIFFJPEGProbe* probe);
  static const RstTIFFJPEGProbe* jpeg_probe();

 private:
  void take_jpeg_tables(const RstReadTIFFIFDEntry& entry, RstTIFFDataInput& in);
  void take_reference_black_white(const RstReadTIFFIFDEntry& entry, RstTIFFDataInput& in);

  RstTIFF6Header& header_;
};
