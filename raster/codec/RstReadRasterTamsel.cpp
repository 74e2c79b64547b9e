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
  // A decoder that has failed delivers nothing more: its page has ended.
  if (remaining_ == 0 || decoder_status_ <= 0) return 0;
  --remaining_;
  const auto bytes = static_cast<unsigned>(output_header().raw_line_bytes());
  // Whatever the decoder leaves unfilled reads as 0, never as an old line.
  std::memset(line, 0, bytes);
  TamselObject* decoder = object();
  decoder_status_ = decoder->line(decoder, line);
  rst_tamsel_rethrow_parked();
  if (decoder_status_ > 1) rst_report(this, decoder_status_, "RstReadTamsel::read()");
  if (decoder_status_ <= 0) {
    // Broken or used-up coded data ends the page with the decoder's error,
    // once, rather than with lines of zeros up to the stated height. The
    // codecs' -3 is bad data.
    rst_report(this, decoder_status_ == -3 ? RST_STATUS_BAD_DATA : decoder_status_,
               "RstReadTamsel::read()");
    return 0;
  }
  return bytes;
}

unsigned RstReadRasterTamsel::skip(unsigned n) { return RstRead::skip(std::min(n, remaining_)); }
