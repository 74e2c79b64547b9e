// The JPEG side of TIFF reading: reads the header of the JPEG stream an
// old-style JPEG page (or an Exif thumbnail) embeds, and the table set of a
// JPEGTables field. It tries the JPEG kinds in the readers' order, going back
// to the stream's start before each: JFIF, JPEG fax, then any JPEG stream
// (strict: SOI first, quantisation and Huffman tables present).
#pragma once

#include "raster/codec/RstJPEGTables.h"
#include "raster/core/CountedPointer.h"
#include "raster/core/InputStorage.h"
#include "raster/jpeg/RstReadJPEGHeader.h"
#include "raster/tiff/RstTIFF6IFDReader.h"

// The first JPEG header the stream at the storage's position is accepted as,
// or null; the storage is back at that position afterwards.
RstReadJPEGHeader* rst_probe_embedded_jpeg(InputStorage& stream);

// The probe record for RstTIFF6IFDReader::set_jpeg_probe.
const RstTIFFJPEGProbe* rst_embedded_jpeg_probe();

// A header probe that leaves the stream where it found it.
using RstJPEGHeaderProbe = RstReadJPEGHeader* (*)(InputStorage& stream);

namespace rst_embedded_jpeg {
// The record's two operations on a probed header (null when the probe
// declined), which they delete.
bool nested_header(RstReadJPEGHeader* header, RstTIFFIFDReader::NestedInfo& info);
bool tables(RstReadJPEGHeader* header, CountedPointer<RstJPEGTables>& out);
}  // namespace rst_embedded_jpeg

// The probe record of another header probe (a reader above this layer
// brings its own, with more JPEG kinds).
template <RstJPEGHeaderProbe Probe>
const RstTIFFJPEGProbe* rst_embedded_jpeg_probe_of() {
  static constexpr RstTIFFJPEGProbe kProbe{[](InputStorage& s, RstTIFFIFDReader::NestedInfo& info) {
                                             return rst_embedded_jpeg::nested_header(Probe(s),
                                                                                     info);
                                           },
                                           [](InputStorage& s, CountedPointer<RstJPEGTables>& out) {
                                             return rst_embedded_jpeg::tables(Probe(s), out);
                                           }};
  return &kProbe;
}
