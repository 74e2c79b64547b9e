/*
 * Builds one wide output line by reading a line from each input in turn and placing it after the
 * pixels already joined. A create checks the list through list_ok, which also sums the widths, and
 * make_join then builds the node. take_parts, run from initiate, must come before the first read:
 * it fills parts_, in the order of the links, and allocates the scratch line. The inputs share
 * that scratch, so one input's line is used up before the next is read. skip and reset go to all
 * inputs to keep them on the same line.
 */
#include "raster/geometry/RstAlignX.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/codec/RstRLELine.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/geometry/RstJoinList.h"
#include "raster/pixelops/RstRLELineEx.h"

namespace {

bool one_bit(const RstHeader& h) { return h.bits_per_sample == 1 && h.samples_per_pixel == 1; }

uint64_t joined_line_bytes(const RstHeader& first, uint64_t width) {
  if (first.encode_type == RstEncodeType::kRunLength) return rle_line_bytes(width);
  RstHeader joined = first;
  // A width beyond 32 bits does not fit the header field, so 0 is stored instead of a wrapped
  // value; list_ok refuses such a list by its own test of the width.
  joined.width = width <= UINT32_MAX ? static_cast<uint32_t>(width) : 0;
  return joined.raw_line_bytes();
}

}  // namespace

// Call this only after list_ok has returned true for the same list: that check bounds the width
// and the line size, which makes the two narrowing casts below lossless.
template <class Node>
RstRead* RstAlignX::make_join(const std::vector<RstRead*>& list, uint64_t width,
                              RstCreateGuard& guard) {
  const uint64_t bytes = joined_line_bytes(RstHeader(*list[0]), width);
  return rst_create_end(new (std::nothrow)
                            Node(list, static_cast<uint32_t>(width), static_cast<unsigned>(bytes)),
                        guard);
}

RstAlignX::RstAlignX(const std::vector<RstRead*>& list, uint32_t total_width, unsigned line_bytes)
    : total_width_(total_width), line_bytes_(line_bytes) {
  // The link order is the left-to-right order of the output, and parts_ is later filled by the
  // same index.
  for (RstRead* input : list) add_link(input);
}

// The sum is kept in 64 bits so that an overflow is seen: two inputs 3000000000 wide give
// 6000000000, which is refused, where 32 bits would wrap to 1705032704. The width is left unset
// when the first check fails, so callers read it only after true.
bool RstAlignX::list_ok(const std::vector<RstRead*>& list, const char* text, uint64_t& width) {
  if (!rst_join_list_ok(list, text)) return false;
  const RstHeader first(*list[0]);
  bool ok = first.sample_format == RstSampleFormat::kUnsigned &&
            (first.encode_type == RstEncodeType::kRaw ||
             (first.encode_type == RstEncodeType::kRunLength && one_bit(first)));
  width = 0;
  for (RstRead* node : list) {
    const RstHeader h(*node);
    ok = ok && rst_join_matches(first, h, false);
    width += h.width;
  }
  const uint64_t bytes = joined_line_bytes(first, width);
  if (!ok || width > UINT32_MAX || bytes == 0 || bytes > RstHeader::kMaxLineBytes) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return false;
  }
  return true;
}

RstRead* RstAlignX::create(const std::vector<RstRead*>& list) {
  constexpr const char* kText = "RstAlignX::create()";
  if (list.size() == 1) return list[0];
  RstCreateGuard guard(list);
  uint64_t width;
  if (!list_ok(list, kText, width)) return nullptr;
  switch (RstHeader(*list[0]).bits_per_sample) {
    case 1:
      return rst_create_end_inner(RstAlignX1bits::create(list), guard);
    case 8:
      return rst_create_end_inner(RstAlignX8bits::create(list), guard);
    default:
      rst_report(RST_STATUS_NOT_SUPPORTED, kText);
      return nullptr;
  }
}

RstRead* RstAlignX1bits::create(const std::vector<RstRead*>& list) {
  constexpr const char* kText = "RstAlignX1bits::create()";
  if (list.size() == 1) return list[0];
  RstCreateGuard guard(list);
  uint64_t width;
  if (!list_ok(list, kText, width)) return nullptr;
  const RstHeader first(*list[0]);
  if (!one_bit(first)) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  // The read of this class shifts packed bits, which means nothing for a list of runs, so
  // run-length input goes to the class that appends runs.
  if (first.encode_type == RstEncodeType::kRunLength) {
    return rst_create_end_inner(RstAlignXRLE::create(list), guard);
  }
  return make_join<RstAlignX1bits>(list, width, guard);
}

RstRead* RstAlignX8bits::create(const std::vector<RstRead*>& list) {
  constexpr const char* kText = "RstAlignX8bits::create()";
  if (list.size() == 1) return list[0];
  RstCreateGuard guard(list);
  uint64_t width;
  if (!list_ok(list, kText, width)) return nullptr;
  const RstHeader first(*list[0]);
  if (first.bits_per_sample != 8 || first.encode_type != RstEncodeType::kRaw) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  return make_join<RstAlignX8bits>(list, width, guard);
}

RstRead* RstAlignXRLE::create(const std::vector<RstRead*>& list) {
  constexpr const char* kText = "RstAlignXRLE::create()";
  if (list.size() == 1) return list[0];
  RstCreateGuard guard(list);
  uint64_t width;
  if (!list_ok(list, kText, width)) return nullptr;
  const RstHeader first(*list[0]);
  if (!one_bit(first) || first.encode_type != RstEncodeType::kRunLength) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  return make_join<RstAlignXRLE>(list, width, guard);
}

// Records per input the line size it announces and the bytes its pixels need; read compares the
// two. The scratch is counted in int32 pairs: the largest line rounded up to 8 bytes, plus 8 more.
// A largest line of 13 bytes gives 28 / 8 * 2 = 6 words, that is 16 bytes of line and 8 of
// terminator.
bool RstAlignX::take_parts(const char* text) {
  uint64_t largest = 8;
  parts_.clear();
  parts_.reserve(link_count());
  for (size_t i = 0; i < link_count(); ++i) {
    const RstHeader h(*link(i));
    const uint32_t c = link(i)->line_bytes();
    parts_.push_back({h.width, c, static_cast<uint32_t>(h.raw_line_bytes())});
    largest = std::max<uint64_t>(largest, c);
  }
  // Room for the largest line and, for run lists, a terminator after it.
  scratch_.reset(new (std::nothrow) int32_t[(largest + 15) / 8 * 2]);
  if (!scratch_) {
    rst_report(RST_STATUS_NO_MEMORY, text);
    return false;
  }
  return true;
}

void RstAlignX::header(RstHeader& header) {
  link(0)->header(header);
  header.width = total_width_;
}

unsigned RstAlignX8bits::read(void* line) {
  uint8_t* at = static_cast<uint8_t*>(line);
  uint8_t* scratch = reinterpret_cast<uint8_t*>(scratch_.get());
  for (size_t i = 0; i < parts_.size(); ++i) {
    const Part& p = parts_[i];
    // An input whose lines are longer than its pixels goes through the
    // scratch, so the output line never overflows.
    uint8_t* target = p.line_bytes == p.bytes ? at : scratch;
    // A line of another size than announced ends the join with 0, as does an input whose lines are
    // too short for its pixels.
    if (link(i)->read(target) != p.line_bytes || p.line_bytes < p.bytes) return 0;
    if (target != at) std::memcpy(at, scratch, p.bytes);
    at += p.bytes;
  }
  return line_bytes_;
}

// With widths 3, 5 and 9, input 1 is read straight into byte 0, input 2 is shifted right by 3 and
// merged into the same byte, and input 3 starts at bit 8, so it is again read straight into place.
unsigned RstAlignX1bits::read(void* line) {
  uint8_t* out = static_cast<uint8_t*>(line);
  const uint8_t* s = reinterpret_cast<const uint8_t*>(scratch_.get());
  uint64_t total = 0;  // bits joined so far
  for (size_t i = 0; i < parts_.size(); ++i) {
    const Part& p = parts_[i];
    const unsigned o = total % 8;
    uint8_t* cur = out + total / 8;
    const uint32_t need = p.bytes;
    if (o == 0 && p.line_bytes == need) {
      // Byte-aligned: straight into the output.
      if (link(i)->read(cur) != p.line_bytes) return 0;
    } else {
      if (link(i)->read(scratch_.get()) != p.line_bytes || p.line_bytes < need) return 0;
      if (o == 0) {
        std::memcpy(cur, s, need);
      } else if (need > 0) {
        // The first byte is merged with OR because its upper o bits belong to the inputs before;
        // its lower bits are 0 thanks to the mask at the end of the previous round. Later bytes
        // are new and are simply assigned.
        cur[0] |= static_cast<uint8_t>(s[0] >> o);
        for (uint32_t k = 1; k < need; ++k) {
          cur[k] = static_cast<uint8_t>((s[k - 1] << (8 - o)) | (s[k] >> o));
        }
        // The shifted pixels spill into one more byte only when they pass the last source byte. At
        // o = 5, width 13 takes 2 bytes and 16 < 18, so a third is written; at o = 3, width 9
        // gives 16 < 12, and writing there could pass the end of the line.
        if (uint64_t{need} * 8 < p.width + o)
          cur[need] = static_cast<uint8_t>(s[need - 1] << (8 - o));
      }
    }
    total += p.width;
    // Bits past this input's width never reach the output.
    if (const unsigned rest = total % 8) out[total / 8] &= static_cast<uint8_t>(0xFF00 >> rest);
  }
  return line_bytes_;
}

unsigned RstAlignXRLE::read(void* line) {
  // An empty line of width 0 in the caller's buffer, grown input by input.
  int32_t* out = static_cast<int32_t*>(line);
  out[0] = kRLEEnd;
  out[1] = kRLEEnd;
  RstRLELineEx joined(out, 0, 8, line_bytes_);
  for (size_t i = 0; i < parts_.size(); ++i) {
    const unsigned n = link(i)->read(scratch_.get());
    // The bound on n also keeps the two terminator words written below inside the scratch, which
    // has 8 bytes to spare after the largest line.
    if (n == 0 || n > parts_[i].line_bytes) return 0;
    // A list without its terminator within n bytes ends there.
    scratch_[n / 4] = kRLEEnd;
    scratch_[n / 4 + 1] = kRLEEnd;
    RstRLELineEx part(scratch_.get(), static_cast<int32_t>(parts_[i].width), n / 8 * 8 + 8);
    if (!joined.append(part)) return 0;
  }
  // The size is that of the runs actually joined, so it varies from line to line and can be less
  // than line_bytes_.
  return joined.size();
}

// The count handed on is what the previous input really skipped, and the last input's answer is
// the result.
unsigned RstAlignX::skip(unsigned n) {
  if (n == 0) return 0;
  unsigned count = n;
  for (size_t i = 0; i < link_count(); ++i) count = link(i)->skip(count);
  return count;
}

void RstAlignX::reset() {
  for (size_t i = 0; i < link_count(); ++i) link(i)->reset();
}
