/*
 * Decodes EDMICS run-length code from the link into one run list per read call. The input is
 * checked before a node is made, initiate sets up the code buffer that read draws on, and read
 * counts lines down from the header's height. status_ carries an early end of data from one read
 * to the next until reset.
 */
#include "raster/codec/RstDecodeRLCToRLE.h"

#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

namespace {

// Widths whose run list fits a 32-bit line size with int32 pixel indices.
constexpr uint32_t kMaxWidth = 1u << 29;

}  // namespace

RstRead* RstDecodeRLCToRLE::create(RstRead* input) {
  RstCreateGuard guard(input);
  static const char kText[] = "RstDecodeRLCToRLE::create";
  if (input == nullptr) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  const RstHeader h(*input);
  if (h.encode_type != RstEncodeType::kEDMICS || h.width > kMaxWidth) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) RstDecodeRLCToRLE(input), guard);
}

// height_ copies lines_left_, which works because the class declares lines_left_ first and members
// are initialised in declaration order.
RstDecodeRLCToRLE::RstDecodeRLCToRLE(RstRead* input)
    : RstProcess(input),
      line_capacity_(static_cast<uint32_t>(RstRLCUnpacker::capacity_bytes(RstHeader(*input).width))),
      lines_left_(RstHeader(*input).height),
      height_(lines_left_),
      source_(input),
      unpacker_(RstHeader(*input).width) {}

RstDecodeRLCToRLE::~RstDecodeRLCToRLE() = default;

bool RstDecodeRLCToRLE::initiate() {
  if (!code_.init(&source_, source_.block_bytes())) {
    rst_report(RST_STATUS_NO_MEMORY, "RstCodeBuffer::RstCodeBuffer()");
    return false;
  }
  return true;
}

void RstDecodeRLCToRLE::header(RstHeader& header) {
  link()->header(header);
  header.encode_type = RstEncodeType::kRunLength;
}

unsigned RstDecodeRLCToRLE::read(void* line) {
  if (lines_left_ == 0) return 0;
  --lines_left_;
  int32_t* runs = static_cast<int32_t*>(line);
  unsigned bytes = 8;
  if (status_ > 0) {
    const RstRLCUnpacker::Result r = unpacker_.decode_line(code_, runs);
    bytes = r.bytes;
    if (r.status == RstRLCUnpacker::kOk) return bytes;
    if (r.status == RstRLCUnpacker::kEnded) status_ = r.status;
  } else {
    runs[0] = runs[1] = -1;
  }
  rst_report(this, 4, "RstDecodeRLCToRLE::read()");
  return bytes;
}

void RstDecodeRLCToRLE::reset() {
  link()->reset();
  code_.reset();
  lines_left_ = height_;
  status_ = 1;
}
