/*
 * Finds ink by reading raw lines from top to bottom and testing bytes rather than pixels, so
 * columns are known only to a multiple of 8. A scan uses its node up: seeing the same lines again
 * takes another reader. The blank-page test stops at the first ink, while the box scan goes on to
 * the end, because ink further down can still move the bottom and both sides. Readers opened or
 * taken over here are ended here; nodes passed in for a box stay with the caller.
 */
#include "tiffops/common/PageContent.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "tiffops/common/PagePipeline.h"

namespace {

// A line buffer for a node's raw lines; null after a report when the node's
// lines cannot be scanned or no memory is left.
std::unique_ptr<uint8_t[]> line_buffer(RstRead* node, const char* text, unsigned& bytes) {
  RstHeader header(*node);
  bytes = node->line_bytes();
  if (header.encode_type != RstEncodeType::kRaw || bytes == 0) {
    // The report may throw; should it return, the null pointer tells the caller to give up.
    rst_report(node, RST_STATUS_BAD_LINK, text);
    return nullptr;
  }
  std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[bytes]);
  if (!line) rst_report(node, RST_STATUS_NO_MEMORY, text);
  return line;
}

// Index of the first non-zero byte before `end`, or `end`.
unsigned first_ink(const uint8_t* line, unsigned end) {
  unsigned i = 0;
  while (i < end && line[i] == 0) ++i;
  return i;
}

// One past the last non-zero byte at or after `begin` in `bytes`, or `begin`.
unsigned last_ink_end(const uint8_t* line, unsigned begin, unsigned bytes) {
  unsigned i = bytes;
  while (i > begin && line[i - 1] == 0) --i;
  return i;
}

bool blank(const uint8_t* line, unsigned bytes) { return first_ink(line, bytes) == bytes; }

}  // namespace

bool TIFFHasContent(const char* path) {
  PageImageFile file;
  std::unique_ptr<RstRead, RstEnd> reader(file.open(path));
  if (!reader) return false;
  unsigned bytes = 0;
  const std::unique_ptr<uint8_t[]> line = line_buffer(reader.get(), "TIFFHasContent()", bytes);
  if (!line) return false;
  for (unsigned n; (n = reader->read(line.get())) != 0;) {
    // The buffer is never cleared, so bytes past `n` are stale or unset and must not be tested.
    if (!blank(line.get(), std::min(n, bytes))) return true;
  }
  return false;
}

bool GetContentBox(RstRead* node, int mode, ContentBox& box) {
  constexpr const char* kText = "GetContentBox()";
  if (node == nullptr) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return false;
  }
  unsigned bytes = 0;
  const std::unique_ptr<uint8_t[]> line = line_buffer(node, kText, bytes);
  if (!line) return false;
  const RstHeader header(*node);
  constexpr uint64_t kMax = std::numeric_limits<int32_t>::max();
  // Both sides must fit a signed 32-bit value before the casts below.
  if (uint64_t{bytes} * 8 > kMax || header.height > kMax) {
    rst_report(node, RST_STATUS_BAD_LINK, kText);
    return false;
  }
  const int32_t height = static_cast<int32_t>(header.height);
  // Set before the scan because it is the answer for a white image: 100 pixels in 13 bytes give a
  // right side of 104.
  box = ContentBox{0, 0, static_cast<int32_t>(bytes * 8), height};

  // Bytes of the line that were delivered; a short line reads as blank past
  // its end.
  auto read = [&]() -> unsigned {
    const unsigned n = node->read(line.get());
    // Without the fill, ink of the line before would show through in the tail.
    if (n != 0 && n < bytes) std::memset(line.get() + n, 0, bytes - n);
    return n;
  };
  int32_t index = 0;
  bool found = false;
  for (; read() != 0; ++index) {
    if (!blank(line.get(), bytes)) {
      found = true;
      break;
    }
  }
  if (!found) return false;
  box.top = index;
  int32_t last = index;
  // The loop above stopped with the first inked line still in the buffer, and the columns start
  // from it.
  unsigned left = first_ink(line.get(), bytes);
  unsigned right = last_ink_end(line.get(), left, bytes);
  for (++index; read() != 0; ++index) {
    if (mode == 1) {
      if (!blank(line.get(), bytes)) last = index;
      continue;
    }
    // Wider ink is searched for only outside the columns found so far; the inside is tested just
    // when neither side grew. With bytes 2 to 18 found, a line with ink in byte 11 alone moves
    // `last` but no column.
    const unsigned first = first_ink(line.get(), left);
    const unsigned end = last_ink_end(line.get(), right, bytes);
    if (first < left || end > right || !blank(line.get() + left, right - left)) last = index;
    left = std::min(left, first);
    right = std::max(right, end);
  }
  if (mode != 1) {
    box.left = static_cast<int32_t>(left * 8);
    box.right = static_cast<int32_t>(right * 8);
  }
  // The header's height caps the bottom if more lines were delivered; a height of 0 sets no cap.
  box.bottom = height == 0 ? last + 1 : std::min(last + 1, height);
  return true;
}

bool UnionContentBox(RstRead* a, RstRead* b, int mode, ContentBox& box) {
  box = ContentBox{};
  ContentBox box_a, box_b;
  // A white node leaves the whole image in its box, so the flags, not the boxes, must decide what
  // is joined.
  const bool has_a = GetContentBox(a, mode, box_a);
  const bool has_b = GetContentBox(b, mode, box_b);
  if (has_a && has_b) {
    box = ContentBox{std::min(box_a.left, box_b.left), std::min(box_a.top, box_b.top),
                     std::max(box_a.right, box_b.right), std::max(box_a.bottom, box_b.bottom)};
  } else if (has_a) {
    box = box_a;
  } else if (has_b) {
    box = box_b;
  }
  return has_a || has_b;
}

bool ScanContentBox(RstRead* reader, int mode, int32_t& x, int32_t& y, int32_t& width,
                    int32_t& height) {
  // Taken over first, so that each return ends the reader. A null reader gives false without a
  // report, and on false the outputs keep their values.
  std::unique_ptr<RstRead, RstEnd> node(reader);
  ContentBox box;
  if (!node || !GetContentBox(node.get(), mode, box)) return false;
  x = box.left;
  y = box.top;
  width = box.right - box.left;
  height = box.bottom - box.top;
  return true;
}
