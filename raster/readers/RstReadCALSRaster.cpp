/*
 * Builds the chain of readers that turns the MMR code of a CALS raster into raw 1-bit lines, and
 * supplies the row through which the raster factory reaches it. Probing comes first and moves the
 * storage past the text header; create() then goes on from that position. Only the bit order is
 * settled here, while decoding and run expansion are left to shared helpers. A caller without a
 * header gets the probe done inside create().
 */
#include "raster/readers/RstReadCALSRaster.h"

#include "raster/codec/RstDecodeCCITTBWToRLE.h"
#include "raster/codec/RstDecodeRLE.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/readers/RstBilevelChain.h"
#include "raster/readers/RstMakePrivateHeader.h"
#include "raster/readers/RstReadCode.h"
#include "raster/readers/RstReadRaster.h"

namespace {
constexpr const char* kSource = "RstReadCALSRaster";
constexpr const char* kCreateText = "RstReadCALSRaster::create()";
constexpr const char* kRLECreateText = "RstReadCALSRasterAndConvertToRLE::create()";

RstPrivateHeader* probe(InputStorage* storage, unsigned) {
  return RstReadCALSRaster::private_header(storage);
}

// The cast is valid only for a header made by probe() above.
RstRead* create_from_probe(InputStorage* storage, RstPrivateHeader* header) {
  return RstReadCALSRaster::create(storage, static_cast<RstReadCALSRasterHeader*>(header),
                                   RstCALSRasterTypes::kBitOrderDetect);
}

constexpr RstReadRasterFormat kFormat{8, probe, create_from_probe};
}  // namespace

const RstReadRasterFormat* RstReadCALSRaster::raster_format() { return &kFormat; }

RstReadCALSRasterHeader* RstReadCALSRaster::private_header(InputStorage* storage) {
  return rst_make_private_header<RstReadCALSRasterHeader>(storage, kSource);
}

RstRead* RstReadCALSRasterAndConvertToRLE::create(InputStorage* storage,
                                                  RstReadCALSRasterHeader* header,
                                                  int bit_order_mode) {
  if (!storage || storage->fail() || !header ||
      (bit_order_mode != RstCALSRasterTypes::kBitOrderDown &&
       bit_order_mode != RstCALSRasterTypes::kBitOrderUp &&
       bit_order_mode != RstCALSRasterTypes::kBitOrderDetect)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kRLECreateText);
    return nullptr;
  }
  // Reversal is asked for only when the order is Up. A header whose notes name no order carries 2,
  // which differs from Up and so is read like Down.
  const int order =
      bit_order_mode == RstCALSRasterTypes::kBitOrderDetect ? header->bit_order : bit_order_mode;
  return rst_read_bilevel_code_to_rle(storage, header->raster_header(),
                                      order == RstCALSRasterTypes::kBitOrderUp);
}

RstRead* RstReadCALSRaster::create(InputStorage* storage, RstReadCALSRasterHeader* header,
                                   int bit_order_mode) {
  if (!storage || storage->fail()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  if (!header) {
    // The holder deletes the probed header when this block ends, so the reader chain must not keep
    // a pointer to it.
    RstPrivateHeaderHolder<RstReadCALSRasterHeader> probed(private_header(storage));
    if (!probed) {
      rst_report(RST_STATUS_BAD_DATA, kCreateText);
      return nullptr;
    }
    return create(storage, probed.get(), bit_order_mode);
  }
  return rst_expand_runs(RstReadCALSRasterAndConvertToRLE::create(storage, header, bit_order_mode));
}
