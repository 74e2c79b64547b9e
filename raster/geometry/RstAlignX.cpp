#include "raster/geometry/RstAlignX.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/codec/RstRLELine.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/geometry/RstJoinList.h"

namespace {
constexpr const char* kCreate = "RstAlignX::create()";
}  // namespace

RstRead* RstAlignX::create(const std::vector<RstRead*>& list) {
  if (list.size() == 1) return list[0];
  RstCreateGuard guard(list);
  if (!rst_join_list_ok(list, kCreate)) return nullptr;
  const RstHeader first(*list[0]);
  const bool one_bit = first.bits_per_sample == 1 && first.samples_per_pixel == 1;
  bool ok = first.sample_format == RstSampleFormat::kUnsigned &&
            (first.encode_type == RstEncodeType::kRaw ||
             (first.encode_type == RstEncodeType::kRunLength && one_bit));
  uint64_t width = 0;
  for (RstRead* node : list) {
    const RstHeader h(*node);
    ok = ok && rst_join_matches(first, h, false);
    width += h.width;
  }
  RstHeader joined = first;
  joined.width = width <= UINT32_MAX ? static_cast<uint32_t>(width) : 0;
  const uint64_t bytes = first.encode_type == RstEncodeType::kRunLength ? rle_line_bytes(width)
                                                                        : joined.raw_line_bytes();
  if (!ok || width > UINT32_MAX || bytes == 0 || bytes > RstHeader::kMaxLineBytes) {
    rst_report(RST_STATUS_BAD_LINK, kCreate);
    return nullptr;
  }
  Form form = Form::kBytes;
  if (first.bits_per_sample == 1) {
    if (!one_bit) {
      rst_report(RST_STATUS_BAD_LINK, kCreate);
      return nullptr;
    }
    form = first.encode_type == RstEncodeType::kRunLength ? Form::kRunLength : Form::kBits1;
  } else if (first.bits_per_sample != 8) {
    return nullptr;
  }
  RstAlignX* node = new (std::nothrow)
      RstAlignX(form, static_cast<uint32_t>(width), static_cast<unsigned>(bytes));
  if (node) {
    for (RstRead* input : list) node->add_link(input);
  }
  return rst_create_end(node, guard);
}

bool RstAlignX::initiate() {
  const RstHeader first(*link(0));
  uint64_t largest = 8;
  parts_.reserve(link_count());
  for (size_t i = 0; i < link_count(); ++i) {
    const RstHeader h(*link(i));
    const uint32_t c = link(i)->line_bytes();
    parts_.push_back({h.width, c, static_cast<uint32_t>(h.raw_line_bytes())});
    largest = std::max<uint64_t>(largest, c);
  }
  scratch_.reset(new (std::nothrow) int32_t[(largest + 7) / 8 * 2]);
  if (!scratch_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstAlignX::initiate()");
    return false;
  }
  return true;
}

void RstAlignX::header(RstHeader& header) {
  link(0)->header(header);
  header.width = total_width_;
}

unsigned RstAlignX::read(void* line) {
  switch (form_) {
    case Form::kBits1:
      return read_bits1(static_cast<uint8_t*>(line));
    case Form::kBytes:
      return read_bytes(static_cast<uint8_t*>(line));
    case Form::kRunLength:
      return read_run_length(static_cast<int32_t*>(line));
  }
  return 0;
}

unsigned RstAlignX::read_bytes(uint8_t* out) {
  uint8_t* at = out;
  uint8_t* scratch = reinterpret_cast<uint8_t*>(scratch_.get());
  for (size_t i = 0; i < parts_.size(); ++i) {
    const Part& p = parts_[i];
    // An input whose lines are longer than its pixels goes through the
    // scratch, so the output line never overflows.
    uint8_t* target = p.line_bytes == p.bytes ? at : scratch;
    if (link(i)->read(target) != p.line_bytes || p.line_bytes < p.bytes) return 0;
    if (target != at) std::memcpy(at, scratch, p.bytes);
    at += p.bytes;
  }
  return line_bytes_;
}

unsigned RstAlignX::read_bits1(uint8_t* out) {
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
        cur[0] |= static_cast<uint8_t>(s[0] >> o);
        for (uint32_t k = 1; k < need; ++k) {
          cur[k] = static_cast<uint8_t>((s[k - 1] << (8 - o)) | (s[k] >> o));
        }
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

unsigned RstAlignX::read_run_length(int32_t* out) {
  const uint32_t room = line_bytes_ / 8 - 1;  // run pairs besides the terminator
  uint32_t count = 0;
  int64_t offset = 0;
  int64_t last_end = -2;
  for (size_t i = 0; i < parts_.size(); ++i) {
    const unsigned n = link(i)->read(scratch_.get());
    if (n == 0 || n > parts_[i].line_bytes) return 0;
    RstRLELine runs(scratch_.get(), n);
    int32_t first;
    int32_t last;
    const int64_t width = parts_[i].width;
    while (runs.next(first, last)) {
      // Runs outside the input's width are cut; empty ones are dropped.
      const int64_t a = std::max<int64_t>(first, 0) + offset;
      const int64_t b = std::min<int64_t>(last, width - 1) + offset;
      if (a > b) continue;
      if (count > 0 && a <= last_end + 1) {
        // Touches or overlaps the run before: one run.
        if (b > last_end) out[2 * count - 1] = static_cast<int32_t>(last_end = b);
        continue;
      }
      if (count == room) break;
      out[2 * count] = static_cast<int32_t>(a);
      out[2 * count + 1] = static_cast<int32_t>(b);
      last_end = b;
      ++count;
    }
    offset += width;
  }
  out[2 * count] = kRLEEnd;
  out[2 * count + 1] = kRLEEnd;
  return (count + 1) * 8;
}

unsigned RstAlignX::skip(unsigned n) {
  if (n == 0) return 0;
  unsigned count = n;
  for (size_t i = 0; i < link_count(); ++i) count = link(i)->skip(count);
  return count;
}

void RstAlignX::reset() {
  for (size_t i = 0; i < link_count(); ++i) link(i)->reset();
}
