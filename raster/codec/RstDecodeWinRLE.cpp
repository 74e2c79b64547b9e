/*
 * Decodes run-length coded 8-bit and 4-bit rows into raw rows, one per read. The base class holds
 * the code buffer, the row count and status_, while each derived class adds a decoder for its
 * depth and passes it to the shared read_row. The code buffer is set up in initiate, which has to
 * succeed before the first read.
 */
#include "raster/codec/RstDecodeWinRLE.h"

#include <cstring>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

namespace {

// The checks of both creates: the rows the decoder writes must be the rows
// the link promises.
template <class Make>
RstRead* create_node(RstRead* input, uint32_t bits, const char* text, Make make) {
  RstCreateGuard guard(input);
  // Has to come before the header is read, since RstHeader is built from *input.
  if (input == nullptr) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  const RstHeader h(*input);
  if (h.bits_per_sample != bits || h.samples_per_pixel != 1 || !h.line_fits()) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return nullptr;
  }
  return rst_create_end(make(input), guard);
}

}  // namespace

RstDecodeWinRLE::RstDecodeWinRLE(RstRead* input)
    : RstProcess(input), lines_left_(RstHeader(*input).height), height_(lines_left_), source_(input) {}

RstDecodeWinRLE::~RstDecodeWinRLE() = default;

bool RstDecodeWinRLE::initiate() {
  if (!code_.init(&source_, source_.block_bytes())) {
    rst_report(RST_STATUS_NO_MEMORY, "RstCodeBuffer::RstCodeBuffer()");
    return false;
  }
  return true;
}

void RstDecodeWinRLE::header(RstHeader& header) {
  link()->header(header);
  header.encode_type = RstEncodeType::kRaw;
}

void RstDecodeWinRLE::reset() {
  link()->reset();
  code_.reset();
  lines_left_ = height_;
  status_ = 1;
}

template <class Decoder>
unsigned RstDecodeWinRLE::read_row(Decoder& decoder, void* row, const char* text) {
  if (lines_left_ == 0) return 0;
  --lines_left_;
  unsigned char* out = static_cast<unsigned char*>(row);
  if (status_ > 0) {
    const int s = decoder.decode_row(code_, out);
    if (s == Decoder::kOk) return decoder.row_bytes();
    // kMalformed stays in status_ for the rows that follow, while any other failure warns for this
    // row and lets the next call go on decoding. Either way the caller gets row_bytes(), so a
    // damaged row is not taken for the end of the image, which returns 0.
    if (s == Decoder::kMalformed) status_ = s;
  } else {
    std::memset(out, 0, decoder.row_bytes());
  }
  rst_report(this, 4, text);
  return decoder.row_bytes();
}

RstRead* RstDecodeWinRLE8::create(RstRead* input) {
  return create_node(input, 8, "RstDecodeWinRLE8::create()", [](RstRead* in) {
    return new (std::nothrow) RstDecodeWinRLE8(in);
  });
}

// The base constructor runs before decoder_ is built, so height_ already holds the row count here.
RstDecodeWinRLE8::RstDecodeWinRLE8(RstRead* input)
    : RstDecodeWinRLE(input), decoder_(RstHeader(*input).width, height_) {}

RstDecodeWinRLE8::~RstDecodeWinRLE8() = default;

unsigned RstDecodeWinRLE8::read(void* row) {
  return read_row(decoder_, row, "RstDecodeWinRLE8::read()");
}

// decoder_ has state of its own that the base reset does not touch, so both must be reset before
// rows are read again from the top.
void RstDecodeWinRLE8::reset() {
  decoder_.reset();
  RstDecodeWinRLE::reset();
}

RstRead* RstDecodeWinRLE4::create(RstRead* input) {
  return create_node(input, 4, "RstDecodeWinRLE4::create()", [](RstRead* in) {
    return new (std::nothrow) RstDecodeWinRLE4(in);
  });
}

RstDecodeWinRLE4::RstDecodeWinRLE4(RstRead* input)
    : RstDecodeWinRLE(input), decoder_(RstHeader(*input).width, height_) {}

RstDecodeWinRLE4::~RstDecodeWinRLE4() = default;

unsigned RstDecodeWinRLE4::read(void* row) {
  return read_row(decoder_, row, "RstDecodeWinRLE4::read()");
}

void RstDecodeWinRLE4::reset() {
  decoder_.reset();
  RstDecodeWinRLE::reset();
}
