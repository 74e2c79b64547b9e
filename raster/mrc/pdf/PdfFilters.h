// The decoders of a stream's filter chain (up to kPdfMaxFilters, each over
// the one before): ASCIIHex, ASCII85, run-length,
// Flate (through zlib) and LZW, the PNG and TIFF predictors behind Flate and
// LZW, and the two image codings that are recorded and passed on as stored
// (DCT and CCITT fax). Each decoder replaces the reader's source and keeps the
// previous one as its input; every decoder is pulled byte by byte, so no
// stream is ever held whole, and a stream's decoded output is bounded.
#pragma once

#include <cstdint>

#include "raster/mrc/pdf/PdfStreamReader.h"

struct PdfObject;

enum : int32_t {
  kPdfCodingNone = 0,
  kPdfCodingJpeg = 1,
  kPdfCodingG3 = 2,
  kPdfCodingG4 = 4,
};

// Sets up the filter `name` over the reader with the element parameter_index
// of DecodeParms (when that is an array; else DecodeParms itself).
void pdfSetupFilter(PdfStreamReader* reader, const char* name, PdfObject* stream_dictionary,
                    int32_t parameter_index);
// True for the filters whose data the core passes on or refuses rather than
// decodes (DCT, CCITT fax, JBIG2, JPX).
bool pdfIsImageCoding(const char* name);

void pdfAsciiHexCreate(PdfStreamReader* reader);
void pdfAscii85Create(PdfStreamReader* reader);
void pdfRunLengthCreate(PdfStreamReader* reader);
void pdfFlateCreate(PdfStreamReader* reader);
void pdfLzwCreate(PdfStreamReader* reader);
// Puts a predictor stage over the reader's decoder when the parameters ask for
// prediction (Predictor 2 or 10 to 15); other Predictor values change nothing.
void pdfPredictorParams(PdfStreamReader* reader, PdfObject* parameters);

void pdfSetImageCoding(int32_t kind, int32_t black_is_one);
void pdfDctParams(PdfObject* parameters);
void pdfCcittParams(PdfObject* parameters);
