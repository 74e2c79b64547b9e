#include "raster/geometry/RstClipWidthRLE.h"

#include <new>
#include <string>

#include "raster/codec/RstRLELine.h"
#include "raster/codec/RstRLELineN.h"
#include "raster/codec/RstRunListReader.h"
#include "raster/core/RstCreateEnd.h"

RstClipWidthRLECommon::RstClipWidthRLECommon(RstRead* input, uint32_t x, uint32_t w)
    : RstProcess(input), x0_(x) {
  // In 64 bits, so that a window past the largest position cannot wrap.
  const uint64_t last = uint64_t{x} + w - 1;
  x1_ = static_cast<uint32_t>(last > UINT32_MAX ? UINT32_MAX : last);
}

bool RstClipWidthRLECommon::initiate() {
  const RstHeader h(*link());
  in_width_ = h.width;
  if (x1_ >= h.width) x1_ = h.width - 1;
  in_bytes_ = link()->line_bytes();
  // Room for the input's line in whole records of the largest form.
  const uint64_t room = (uint64_t{in_bytes_} + 11) / 12 * 12 + 12;
  buffer_.reset(new (std::nothrow) uint8_t[room]);
  if (!buffer_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstClipWidthRLECommon::initiate()");
    return false;
  }
  const uint64_t out = compute_line_bytes();
  if (out > RstHeader::kMaxLineBytes) {
    rst_report(RST_STATUS_NO_MEMORY, "RstClipWidthRLECommon::initiate()");
    return false;
  }
  out_bytes_ = static_cast<uint32_t>(out);
  return true;
}

void RstClipWidthRLECommon::header(RstHeader& header) {
  link()->header(header);
  header.width = x1_ - x0_ + 1;
}

void RstClipWidthRLECommon::warn_once(Warning kind, const char* what) {
  const unsigned bit = 1u << static_cast<unsigned>(kind);
  if (warned_ & bit) return;
  warned_ |= bit;
  rst_report(this, 4, what);
}

namespace {

template <class Make>
RstRead* create_clip(RstRead* node, uint32_t x, uint32_t w, const char* text, bool n_bit,
                     Make make) {
  if (!node || w == 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  const RstHeader h(*node);
  if (x == 0 && w >= h.width) return node;
  RstCreateGuard guard(node);
  if (x >= h.width) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  const bool takes = n_bit ? h.encode_type == RstEncodeType::kRunLengthN && h.samples_per_pixel == 1
                           : h.encode_type == RstEncodeType::kRunLength && h.bits_per_sample == 1 &&
                                 h.samples_per_pixel == 1;
  if (!takes) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return nullptr;
  }
  return rst_create_end(make(), guard);
}

}  // namespace

RstRead* RstClipWidthRLE::create(RstRead* node, uint32_t x, uint32_t w) {
  return create_clip(node, x, w, "RstClipWidthRLE::create()", false,
                     [&] { return new (std::nothrow) RstClipWidthRLE(node, x, w); });
}

uint64_t RstClipWidthRLE::compute_line_bytes() const {
  return ((uint64_t{x1_} - x0_ + 2) / 2 * 2 + 2) * 4;
}

unsigned RstClipWidthRLE::read(void* line) {
  const unsigned n = link()->read(buffer_.get());
  if (n == 0) return 0;
  const uint64_t bytes = n < in_bytes_ ? n : in_bytes_;
  RstRunListReader runs(reinterpret_cast<const int32_t*>(buffer_.get()), bytes, in_width_);
  int32_t* out = static_cast<int32_t*>(line);
  // Room for the runs of the window and the terminator; runs from the
  // checked reader are apart by a clear pixel, so they always fit.
  const uint32_t room = out_bytes_ / 8 - 1;
  uint32_t count = 0;
  int32_t first;
  int32_t last;
  const auto x0 = static_cast<int32_t>(x0_);
  const auto x1 = static_cast<int32_t>(x1_);
  while (count < room && runs.next(first, last)) {
    if (first > x1) break;  // no later run reaches the window
    if (last < x0) continue;
    out[2 * count] = (first > x0 ? first : x0) - x0;
    out[2 * count + 1] = (last < x1 ? last : x1) - x0;
    ++count;
  }
  if (runs.mended())
    warn_once(Warning::kMended, "RstClipWidthRLE::read() - malformed run list mended.");
  out[2 * count] = kRLEEnd;
  out[2 * count + 1] = kRLEEnd;
  return (count + 1) * 8;
}

template <class T>
RstRead* RstClipWidthRLEN<T>::create(RstRead* node, uint32_t x, uint32_t w) {
  return create_clip(node, x, w, "RstClipWidthRLEN::create()", true,
                     [&] { return new (std::nothrow) RstClipWidthRLEN<T>(node, x, w); });
}

template <class T>
uint64_t RstClipWidthRLEN<T>::compute_line_bytes() const {
  return (uint64_t{x1_} - x0_ + 2) * 12;
}

template <class T>
unsigned RstClipWidthRLEN<T>::read(void* line) {
  const unsigned n = link()->read(buffer_.get());
  if (n == 0) return 0;
  const uint32_t bytes = n < in_bytes_ ? n : in_bytes_;
  // The records read, the terminator among them; the buffer holds one more.
  RstRLELineN in(reinterpret_cast<RstRLERunN*>(buffer_.get()), in_bytes_ / 12 + 1, bytes / 12);
  RstRLELineN out(static_cast<RstRLERunN*>(line), out_bytes_ / 12 - 1, 0);
  RstRLERunN run;
  const auto x0 = static_cast<int32_t>(x0_);
  const auto x1 = static_cast<int32_t>(x1_);
  while (in.next_checked(run, in_width_)) {
    if (run.first > x1) break;  // no later run reaches the window
    if (run.last < x0) continue;
    run.first = (run.first > x0 ? run.first : x0) - x0;
    run.last = (run.last < x1 ? run.last : x1) - x0;
    if (!out.append(run)) {
      warn_once(Warning::kDropped,
                "RstClipWidthRLEN::read() - run beyond the line's room dropped.");
      break;
    }
  }
  if (in.mended())
    warn_once(Warning::kMended, "RstClipWidthRLEN::read() - malformed run list mended.");
  return out.terminate<T>();
}

template class RstClipWidthRLEN<uint8_t>;
template class RstClipWidthRLEN<uint16_t>;
template class RstClipWidthRLEN<uint32_t>;
