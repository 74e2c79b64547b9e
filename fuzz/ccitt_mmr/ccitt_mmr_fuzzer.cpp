// CCITT MMR decoding of damaged and hostile data.
#include "fuzz/CcittFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz_ccitt(RstCCITTDecoder::Scheme::kMMR, data, size);
}
