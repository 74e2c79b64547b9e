/*
 * Hands header, skip and reset to the one input through link(), so only the line size is held
 * here.
 */
#include "raster/pixelops/RstPixelUnaryOperation.h"

#include "raster/core/RstHeader.h"

// `input` is dereferenced here, so it must be non-null.
RstPixelUnaryOperation::RstPixelUnaryOperation(RstRead* input)
    : RstProcess(input), line_bytes_(input->line_bytes()) {}

void RstPixelUnaryOperation::header(RstHeader& header) { link()->header(header); }

unsigned RstPixelUnaryOperation::skip(unsigned n) { return link()->skip(n); }

void RstPixelUnaryOperation::reset() { link()->reset(); }
