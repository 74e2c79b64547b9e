/*
 * Builds the bilevel decoding chain in two steps: a coded reader with an MMR or EDMICS decoder
 * behind it, then the expansion of runs into pixels. A stage that cannot be made is left out, so
 * callers may get the previous node instead.
 */
#include "raster/readers/RstBilevelChain.h"

#include "raster/codec/RstCCITTBWOption.h"
#include "raster/codec/RstDecodeCCITTBWToRLE.h"
#include "raster/codec/RstDecodeRLCToRLE.h"
#include "raster/codec/RstDecodeRLE.h"
#include "raster/core/RstEncodeType.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/readers/RstReadCode.h"

RstRead* rst_read_bilevel_code_to_rle(InputStorage* storage, const RstHeader& header,
                                      bool bit_reverse) {
  RstNodeHolder<RstRead> code(RstReadCode::create(storage, header, bit_reverse));
  if (!code) return nullptr;
  RstRead* runs = nullptr;
  if (header.encode_type == RstEncodeType::kMMR) {
    const RstMMROption option(true, false, false);
    runs = RstDecodeMMR::create(code.get(), &option);
  } else if (header.encode_type == RstEncodeType::kEDMICS) {
    runs = RstDecodeRLCToRLE::create(code.get());
  }
  if (!runs) return code.release();
  code.release();
  return runs;
}

RstRead* rst_expand_runs(RstRead* runs) {
  if (!runs) return nullptr;
  RstNodeHolder<RstRead> holder(runs);
  RstRead* pixels = RstDecodeRLE::create(runs);
  // Released on both paths, because runs is either behind the returned node or is itself returned.
  holder.release();
  return pixels ? pixels : runs;
}
