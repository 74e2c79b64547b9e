#include "raster/codec/RstReadRasterTamsel.h"

#include <algorithm>
#include <cstring>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {

int64_t window_length(InputStorage* storage, int64_t length) {
  if (!storage) return 0;
  const int64_t to_end = std::max<int64_t>(storage->size() - storage->tell(), 0);
  return length > 0 ? std::min(length, to_end) : to_end;
}

}  // namespace

RstReadRasterTamsel::RstReadRasterTamsel(InputStorage* storage, int64_t length)
    : window_(storage, window_length(storage, length)) {}

RstReadRasterTamsel::~RstReadRasterTamsel() {
  if (stream_) stream_->close(stream_);
  stream_ = nullptr;
}

bool RstReadRasterTamsel::init() {
  remaining_ = 0;
  decoder_status_ = 0;
  if (!stream_) {
    window_.rewind();
    // Reported by the stream's creator.
    stream_ = rstCreateStreamByLiranoInputStorage(&window_);
    if (!stream_) return false;
  }
  const int32_t sought = stream_->seek(stream_->storage, 0, 0);
  rst_tamsel_rethrow_parked();
  if (sought != 0) {
    rst_report(this, RST_STATUS_IO_ERROR, "RstReadRasterTamsel::init()");
    return false;
  }
  set_object(nullptr);
  header_taken_ = false;
  lines_ = 0;
  if (!adopt_object(create_decoder(), "RstReadRasterTamsel::init()")) return false;
  if (!fetch_header()) return false;
  remaining_ = output_header().height;
  decoder_status_ = 1;
  return true;
}

unsigned RstReadRasterTamsel::read(void* line) {
  if (remaining_ == 0) return 0;
  --remaining_;
  const auto bytes = static_cast<unsigned>(output_header().raw_line_bytes());
  // Whatever the decoder leaves unfilled reads as 0, never as an old line.
  std::memset(line, 0, bytes);
  if (decoder_status_ > 0) {
    TamselObject* decoder = object();
    const int32_t result = decoder->line(decoder, line);
    // The codecs' -3 (their data ended or broke) is kept as -4, so that it
    // is reported as the warning 4.
    decoder_status_ = result == -3 ? -4 : result;
    rst_tamsel_rethrow_parked();
    if (decoder_status_ > 1) rst_report(this, decoder_status_, "RstReadTamsel::read()");
  }
  // A failed decoder is not called again: the page keeps the header's
  // height, and every line from the failing one on carries the failure as
  // a warning.
  if (decoder_status_ <= 0) rst_report(this, -decoder_status_, "RstReadTamsel::read()");
  return bytes;
}

unsigned RstReadRasterTamsel::skip(unsigned n) { return RstRead::skip(std::min(n, remaining_)); }
