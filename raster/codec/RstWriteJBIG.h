// Sinks that pull raw lines from a node and write them as a JBIG stream into
// an OutputStorage: a push-pull bridge over RstPushWriteT85 (T.85, bi-level)
// or RstPushWriteT43 (T.43, colour and grey). `reverse_bits` writes every
// byte bit-reversed (TIFF FillOrder 2).
#pragma once

#include "raster/codec/RstEncodeJBIGOption.h"
#include "raster/core/OutputStorage.h"
#include "raster/core/RstRead.h"
#include "raster/core/RstWrite.h"

class RstWriteJBIGT85 {
 public:
  // A coded link: -5; a null link or a null or failed storage: -2; both
  // with "RstWriteJBIGT85::create()". The push writer's own refusals follow
  // (RstPushWriteT85::create). A failed create leaves the link with the
  // caller.
  static RstWrite* create(RstRead* link, OutputStorage* storage,
                          const RstEncodeJBIGT85Option* option, bool reverse_bits);
};

class RstWriteJBIGT43 {
 public:
  // As RstWriteJBIGT85::create, with "RstWriteJBIGT43::create()".
  static RstWrite* create(RstRead* link, OutputStorage* storage,
                          const RstEncodeJBIGT43Option* option, bool reverse_bits);
};
