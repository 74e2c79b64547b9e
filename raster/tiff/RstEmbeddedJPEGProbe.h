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
