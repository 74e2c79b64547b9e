/*
 * Builds the reader chains of the two EDMICS forms from one pair of templates, fed with the header
 * type, the bit order and the report text. to_runs makes the coded reader with its decoder;
 * to_pixels calls a form's run-length `create` and puts the expansion into raw lines on top. The
 * storage must stand right behind the header when a chain is made: probing leaves it there, and a
 * caller who passes a header must have done the same. The probe and create adapters fit the typed
 * calls to the factory's rows.
 */
#include "raster/readers/RstReadEdmics.h"

#include <string>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/readers/RstBilevelChain.h"
#include "raster/readers/RstMakePrivateHeader.h"
#include "raster/readers/RstReadRaster.h"

namespace {

bool usable(InputStorage* storage) { return storage && !storage->fail(); }

// The run-length chain of one form: EDMICS MMR code bytes hold their bits
// least significant first, EDMICS RLC bytes are taken as they stand.
template <class Header>
RstRead* to_runs(InputStorage* storage, Header* header, bool bit_reverse, const char* text) {
  // The header is dereferenced below, so a null one is refused with -2 here; to_pixels has always
  // filled it in by then.
  if (!usable(storage) || !header) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  return rst_read_bilevel_code_to_rle(storage, header->raster_header(), bit_reverse);
}

// The raw chain of one form, probing first when no header is given.
template <class Header, class Runs>
RstRead* to_pixels(InputStorage* storage, Header* header, const char* source, const char* text) {
  if (!usable(storage)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  if (!header) {
    // The holder deletes the probed header on return, so the finished chain must not keep a
    // pointer into it.
    RstPrivateHeaderHolder<Header> probed(rst_make_private_header<Header>(storage, source));
    if (!probed) {
      // The probe is silent about foreign bytes, which makes this the only report then; after a
      // -11 or -13 it follows the probe's own.
      rst_report(RST_STATUS_BAD_DATA, text);
      return nullptr;
    }
    return rst_expand_runs(Runs::create(storage, probed.get()));
  }
  return rst_expand_runs(Runs::create(storage, header));
}

constexpr const char* kMMRSource = "RstReadEdmicsMMR";
constexpr const char* kRLCSource = "RstReadEdmicsRLC";

RstPrivateHeader* probe_mmr(InputStorage* storage, unsigned) {
  return RstReadEdmicsMMR::private_header(storage);
}
// The downcast is unchecked and relies on the row pairing this function with probe_mmr, which
// makes exactly this header type.
RstRead* create_mmr(InputStorage* storage, RstPrivateHeader* header) {
  return RstReadEdmicsMMR::create(storage, static_cast<RstReadEdmicsMMRHeader*>(header));
}
RstPrivateHeader* probe_rlc(InputStorage* storage, unsigned) {
  return RstReadEdmicsRLC::private_header(storage);
}
RstRead* create_rlc(InputStorage* storage, RstPrivateHeader* header) {
  return RstReadEdmicsRLC::create(storage, static_cast<RstReadEdmicsRLCHeader*>(header));
}

constexpr RstReadRasterFormat kMMRFormat{9, probe_mmr, create_mmr};
constexpr RstReadRasterFormat kRLCFormat{10, probe_rlc, create_rlc};

}  // namespace

RstReadEdmicsMMRHeader* RstReadEdmicsMMR::private_header(InputStorage* storage) {
  return rst_make_private_header<RstReadEdmicsMMRHeader>(storage, kMMRSource);
}

RstRead* RstReadEdmicsMMR::create(InputStorage* storage, RstReadEdmicsMMRHeader* header) {
  return to_pixels<RstReadEdmicsMMRHeader, RstReadEdmicsMMRAndConvertToRLE>(
      storage, header, kMMRSource, "RstReadEdmicsMMR::create()");
}

const RstReadRasterFormat* RstReadEdmicsMMR::raster_format() { return &kMMRFormat; }

RstRead* RstReadEdmicsMMRAndConvertToRLE::create(InputStorage* storage,
                                                 RstReadEdmicsMMRHeader* header) {
  // With `true` a stored byte 0x01 reaches the MMR decoder as 0x80.
  return to_runs(storage, header, true, "RstReadEdmicsMMRAndConvertToRLE::create()");
}

RstReadEdmicsRLCHeader* RstReadEdmicsRLC::private_header(InputStorage* storage) {
  return rst_make_private_header<RstReadEdmicsRLCHeader>(storage, kRLCSource);
}

RstRead* RstReadEdmicsRLC::create(InputStorage* storage, RstReadEdmicsRLCHeader* header) {
  return to_pixels<RstReadEdmicsRLCHeader, RstReadEdmicsRLCAndConvertToRLE>(
      storage, header, kRLCSource, "RstReadEdmicsRLC::create()");
}

const RstReadRasterFormat* RstReadEdmicsRLC::raster_format() { return &kRLCFormat; }

RstRead* RstReadEdmicsRLCAndConvertToRLE::create(InputStorage* storage,
                                                 RstReadEdmicsRLCHeader* header) {
  return to_runs(storage, header, false, "RstReadEdmicsRLCAndConvertToRLE::create()");
}
