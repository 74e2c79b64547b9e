/*
 * Hands out the lines of several inputs one after another as a single taller image. read and skip
 * share current_, the index of the input being read, which moves forward until reset puts it back
 * to 0 and resets the inputs as well.
 */
#include "raster/geometry/RstAlignY.h"

#include <algorithm>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/geometry/RstJoinList.h"

namespace {
constexpr const char* kCreate = "RstAlignY::create()";
}  // namespace

RstRead* RstAlignY::create(const std::vector<RstRead*>& list) {
  if (list.size() == 1) return list[0];
  RstCreateGuard guard(list);
  if (!rst_join_list_ok(list, kCreate)) return nullptr;
  const RstHeader first(*list[0]);
  bool ok = first.sample_format == RstSampleFormat::kUnsigned &&
            (first.encode_type == RstEncodeType::kRaw ||
             (first.encode_type == RstEncodeType::kRunLength && first.bits_per_sample == 1 &&
              first.samples_per_pixel == 1));
  // Summed in 64 bits so that a total too large for the header's 32-bit height is refused below
  // instead of wrapping.
  uint64_t height = 0;
  unsigned bytes = 0;
  for (RstRead* node : list) {
    const RstHeader h(*node);
    ok = ok && rst_join_matches(first, h, true);
    height += h.height;
    // Room for the longest line any input hands out.
    bytes = std::max(bytes, node->line_bytes());
  }
  if (!ok || height > UINT32_MAX || bytes == 0) {
    rst_report(RST_STATUS_BAD_LINK, kCreate);
    return nullptr;
  }
  RstAlignY* node = new (std::nothrow) RstAlignY(static_cast<uint32_t>(height), bytes);
  if (node) {
    for (RstRead* input : list) node->add_link(input);
  }
  return rst_create_end(node, guard);
}

void RstAlignY::header(RstHeader& header) {
  link(0)->header(header);
  header.height = total_height_;
}

unsigned RstAlignY::read(void* line) {
  if (current_ >= link_count()) return 0;
  // A return of 0 is taken as the end of that input, not of the stack.
  if (const unsigned n = link(current_)->read(line)) return n;
  // That input is used up: the next one gives this line.
  if (++current_ >= link_count()) return 0;
  return link(current_)->read(line);
}

unsigned RstAlignY::skip(unsigned n) {
  unsigned total = 0;
  while (total < n && current_ < link_count()) {
    // With heights 10 and 20, skip(15) gets 10 from the first input and asks the second for the
    // remaining 5. An input that meets the request stays current.
    total += link(current_)->skip(n - total);
    if (total >= n) break;
    ++current_;
  }
  return total;
}

void RstAlignY::reset() {
  for (size_t i = 0; i < link_count(); ++i) link(i)->reset();
  current_ = 0;
}
