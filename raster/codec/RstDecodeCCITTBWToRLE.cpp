/*
 * Turns MH, MR or MMR code from the link into run-length lines, with one decoder shared by three
 * factories. Each create checks its input first, translates the option into decoder flags and
 * builds the node; initiate connects the decoder to the code through source_. After that each read
 * decodes one line and passes the decoder's findings on as reports, and reset resets the link and
 * the decoder together.
 */
#include "raster/codec/RstDecodeCCITTBWToRLE.h"

#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

using Scheme = RstCCITTDecoder::Scheme;
using Flags = RstCCITTDecoder::Flags;

// The header is read here for the width and height, so check_input must have accepted the input
// before: it refuses null and a width above kMaxWidth.
RstDecodeCCITTBWToRLE::RstDecodeCCITTBWToRLE(RstRead* input, Scheme scheme, Flags flags)
    : RstProcess(input),
      source_(input),
      decoder_(scheme, flags, RstHeader(*input).width, RstHeader(*input).height) {}

RstDecodeCCITTBWToRLE::~RstDecodeCCITTBWToRLE() = default;

bool RstDecodeCCITTBWToRLE::check_input(RstRead* input, int32_t encode_type, const char* text) {
  if (input == nullptr) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return false;
  }
  const RstHeader h(*input);
  if (h.encode_type != encode_type || h.width > RstCCITTDecoder::kMaxWidth) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return false;
  }
  return true;
}

bool RstDecodeCCITTBWToRLE::initiate() {
  if (!decoder_.init(&source_, source_.block_bytes())) {
    // The link is asked, not this node, whose own header() says kRunLength and would hide the
    // scheme.
    rst_report(RST_STATUS_NO_MEMORY, RstHeader(*link()).encode_type == RstEncodeType::kMH
                                         ? "RstCodeBuffer::RstCodeBuffer()"
                                         : "RstDecodeCCITT2D::initiate()");
    return false;
  }
  return true;
}

void RstDecodeCCITTBWToRLE::header(RstHeader& header) {
  link()->header(header);
  header.encode_type = RstEncodeType::kRunLength;
}

unsigned RstDecodeCCITTBWToRLE::read(void* line) {
  const uint32_t bytes = decoder_.decode(static_cast<int32_t*>(line));
  // The reports follow the decoding and leave the returned byte count alone, so a damaged line
  // still reaches the caller.
  for (int i = 0; i < decoder_.report_count(); ++i) {
    const RstCCITTDecodeReport& r = decoder_.report(i);
    rst_report(this, r.code, r.text);
  }
  return bytes;
}

void RstDecodeCCITTBWToRLE::reset() {
  link()->reset();
  decoder_.reset();
}

RstRead* RstDecodeMH::create(RstRead* input, const RstMHOption* option) {
  RstCreateGuard guard(input);
  if (!check_input(input, RstEncodeType::kMH, "RstDecodeMH::create()")) return nullptr;
  const RstMHOption o = option != nullptr ? *option : RstMHOption();
  Flags flags;
  flags.end_marker = o.end_marker();
  flags.eol = o.eol();
  flags.byte_align = o.byte_align();
  return rst_create_end(new (std::nothrow) RstDecodeMH(input, Scheme::kMH, flags), guard);
}

RstRead* RstDecodeMR::create(RstRead* input, const RstMROption* option) {
  RstCreateGuard guard(input);
  if (!check_input(input, RstEncodeType::kMR, "RstDecodeMR::create()")) return nullptr;
  Flags flags;
  flags.end_marker = option != nullptr ? option->end_marker() : true;
  flags.eol = option != nullptr ? option->eol() : true;
  flags.byte_align = false;  // MR lines find their start by their EOL
  return rst_create_end(new (std::nothrow) RstDecodeMR(input, Scheme::kMR, flags), guard);
}

RstRead* RstDecodeMMR::create(RstRead* input, const RstMMROption* option) {
  RstCreateGuard guard(input);
  if (!check_input(input, RstEncodeType::kMMR, "RstDecodeMMR::create()")) return nullptr;
  Flags flags;
  flags.end_marker = option != nullptr ? option->end_marker() : true;
  // T.6 code has no EOL between lines, so there is none to look for after damage.
  flags.eol = false;
  flags.byte_align = option != nullptr ? option->byte_align() : false;
  return rst_create_end(new (std::nothrow) RstDecodeMMR(input, Scheme::kMMR, flags), guard);
}
