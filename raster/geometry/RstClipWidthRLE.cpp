#include "raster/geometry/RstClipWidthRLE.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <string>

#include "raster/codec/RstRLELine.h"
#include "raster/codec/RstRLELineN.h"
#include "raster/codec/RstRunListReader.h"
#include "raster/core/RstCpuClones.h"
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

namespace {

// Checks values [from, to) of a flat run list for a line of `width` pixels
// (at most 2^30) and, when Move, writes each less `bias` to `moved` (value
// `from` first); nonzero when some value breaks the form. The form: every
// value in 0 .. width - 1, each first <= its last, each first two or more
// past the last before it. Without branches, eight values at a time (in
// AVX2 where the processor has it, else two SSE halves): with
// both values below 2^30 the sign of a difference is its top bit, and a value
// out of range is caught by its own test whatever the differences say.

template <bool Move>
inline __attribute__((always_inline)) uint32_t check_runs_body(const uint32_t* u, std::size_t from,
                                                               std::size_t to, uint32_t width,
                                                               uint32_t bias, uint32_t* moved) {
  uint32_t bad = 0;
  // Value j (j > 0) against value j - 1: firsts (j even) step 2 or more.
  const auto check = [&](std::size_t j) {
    const uint32_t need = (j & 1) == 0 ? 2 : 0;
    bad |= static_cast<uint32_t>(u[j] >= width) | ((u[j] - u[j - 1] - need) >> 31);
    if constexpr (Move) moved[j - from] = u[j] - bias;
  };
  std::size_t j = from;
  if (j == 0 && j < to) {
    bad |= u[0] >= width ? 1 : 0;
    if constexpr (Move) moved[0] = u[0] - bias;
    j = 1;
  }
  if ((j & 1) != 0 && j < to) check(j++);
  // From an even j: even lanes are firsts.
  using Lanes = uint32_t __attribute__((vector_size(32)));
  const Lanes need = {2, 0, 2, 0, 2, 0, 2, 0};
  const Lanes top = Lanes{} + (width - 1);
  const Lanes shift = Lanes{} + bias;
  Lanes flags = {};
  for (; j + 8 <= to; j += 8) {
    Lanes v;
    Lanes before;
    std::memcpy(&v, u + j, sizeof v);
    std::memcpy(&before, u + j - 1, sizeof before);
    flags |= (v - before - need) | reinterpret_cast<Lanes>(v > top);
    if constexpr (Move) {
      const Lanes m = v - shift;
      std::memcpy(moved + (j - from), &m, sizeof m);
    }
  }
  for (; j < to; ++j) check(j);
  uint32_t any = 0;
  for (int lane = 0; lane < 8; ++lane) any |= flags[lane];
  return bad | (any >> 31);
}

// The two forms as plain functions, so that each gets its processor clones
// (clones cannot be made of a template).
RST_AVX2_CLONES uint32_t check_runs(const uint32_t* u, std::size_t from, std::size_t to,
                                    uint32_t width) {
  return check_runs_body<false>(u, from, to, width, 0, nullptr);
}

RST_AVX2_CLONES uint32_t check_and_move_runs(const uint32_t* u, std::size_t from, std::size_t to,
                                             uint32_t width, uint32_t bias, uint32_t* moved) {
  return check_runs_body<true>(u, from, to, width, bias, moved);
}

}  // namespace

unsigned RstClipWidthRLE::read(void* line) {
  const unsigned n = link()->read(buffer_.get());
  if (n == 0) return 0;
  const uint64_t bytes = n < in_bytes_ ? n : in_bytes_;
  const auto* in = reinterpret_cast<const int32_t*>(buffer_.get());
  int32_t* out = static_cast<int32_t*>(line);
  const auto x0 = static_cast<int32_t>(x0_);
  const auto x1 = static_cast<int32_t>(x1_);
  // The common case: a well-formed list that ends with its terminator
  // exactly where the line read ends. Its runs are sorted, so the window's
  // runs are found by two searches and moved in one pass.
  if (const std::size_t pairs = bytes / 8;
      pairs != 0 && in[2 * (pairs - 1)] < 0 && in_width_ <= (1u << 30)) {
    const std::size_t count = pairs - 1;
    // The first run reaching x0 (last >= x0) and the end of the runs
    // starting at or before x1; on a list that proves malformed below the
    // indices are still in range, and the checked path takes over.
    std::size_t lo = 0;
    std::size_t hi = count;
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (in[2 * mid + 1] < x0)
        lo = mid + 1;
      else
        hi = mid;
    }
    std::size_t end = count;
    hi = lo;
    while (hi < end) {
      const std::size_t mid = (hi + end) / 2;
      if (in[2 * mid] <= x1)
        hi = mid + 1;
      else
        end = mid;
    }
    const std::size_t kept = end - lo;
    if (kept <= out_bytes_ / 8 - 1) {
      // The whole list is checked, the window's runs moved on the way.
      const auto* u = reinterpret_cast<const uint32_t*>(in);
      auto* moved = reinterpret_cast<uint32_t*>(out);
      const uint32_t bad = check_runs(u, 0, 2 * lo, in_width_) |
                           check_and_move_runs(u, 2 * lo, 2 * end, in_width_, x0_, moved) |
                           check_runs(u, 2 * end, 2 * count, in_width_);
      if (bad == 0) {
        if (kept != 0) {
          if (in[2 * lo] < x0) out[0] = 0;
          if (in[2 * end - 1] > x1) out[2 * kept - 1] = x1 - x0;
        }
        out[2 * kept] = kRLEEnd;
        out[2 * kept + 1] = kRLEEnd;
        return static_cast<unsigned>((kept + 1) * 8);
      }
    }
  }
  RstRunListReader runs(in, bytes, in_width_);
  // Room for the runs of the window and the terminator; runs from the
  // checked reader are apart by a clear pixel, so they always fit.
  const uint32_t room = out_bytes_ / 8 - 1;
  uint32_t count = 0;
  int32_t first;
  int32_t last;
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
