/*
 * Unites runs of pixels by setting bits in rows of 64-bit words, then scans the words back into
 * spans for BandPieces to make bands of. A successful reset must come first, as it sizes the bits
 * and each row's range of touched words. Lighting widens that range, and take_bands reads and
 * clears only the words within it, so untouched rows cost little.
 */
#include "platform/gdi/eng_coverage.h"

#include <algorithm>
#include <bit>

namespace platform::gdi {

LONG Coverage::rows_for(LONG width) {
  // Rounds up to whole words: 65 pixels need 2 words, 16 bytes a row, so 262144 rows fit.
  const std::uint64_t words = (std::uint64_t(std::max<LONG>(width, 1)) + 63) / 64;
  return LONG(std::clamp<std::uint64_t>(kMostBytes / (words * 8), 1, 0x7FFFFFFF));
}

bool Coverage::reset(const RECTL& window) {
  window_ = window;
  if (empty_rect(window)) {
    words_ = 0;
    touched_.clear();
    return true;
  }
  const LONG rows = window.bottom - window.top;
  words_ = (std::size_t(std::int64_t(window.right) - window.left) + 63) / 64;
  if (rows > rows_for(window.right - window.left)) return false;
  try {
    bits_.assign(words_ * std::size_t(rows), 0);
    // Starting at words_ and ending at 0 is an empty range, which the min and max in light turn
    // into a real one at the first run.
    touched_.assign(std::size_t(rows), Touched{std::uint32_t(words_), 0});
  } catch (...) {
    return false;
  }
  return true;
}

void Coverage::light(LONG y, LONG left, LONG right) {
  if (y < window_.top || y >= window_.bottom) return;
  left = std::max(left, window_.left);
  right = std::min(right, window_.right);
  if (left >= right) return;
  const std::uint64_t from = std::uint64_t(std::int64_t(left) - window_.left);
  const std::uint64_t to = std::uint64_t(std::int64_t(right) - window_.left);  // excluded
  const std::size_t first = std::size_t(from / 64), last = std::size_t((to - 1) / 64);
  std::uint64_t* row = bits_.data() + std::size_t(y - window_.top) * words_;
  const std::uint64_t head = ~std::uint64_t{0} << (from % 64);
  // Working from the last lit pixel keeps the shift within 0 to 63. Pixels 60 to 70 set bits 60 to
  // 63 of word 0 and bits 0 to 5 of word 1.
  const std::uint64_t tail = ~std::uint64_t{0} >> (63 - (to - 1) % 64);
  if (first == last) {
    row[first] |= head & tail;
  } else {
    row[first] |= head;
    std::fill(row + first + 1, row + last, ~std::uint64_t{0});
    row[last] |= tail;
  }
  Touched& t = touched_[std::size_t(y - window_.top)];
  t.first = std::min(t.first, std::uint32_t(first));
  t.end = std::max(t.end, std::uint32_t(last + 1));
}

bool Coverage::row(LONG y, const std::vector<Span>& spans) {
  for (const Span& s : spans) light(y, s.left, s.right);
  return true;
}

bool Coverage::take_bands(const TakeBands& take) {
  try {
    BandPieces pieces(take);
    for (LONG y = window_.top; y < window_.bottom; ++y) {
      spans_.clear();
      Touched& t = touched_[std::size_t(y - window_.top)];
      std::uint64_t* row = bits_.data() + std::size_t(y - window_.top) * words_;
      bool open = false;
      std::int64_t start = 0;
      for (std::size_t k = t.first; k < t.end; ++k) {
        const std::uint64_t word = row[k];
        row[k] = 0;
        const std::int64_t base = std::int64_t(k) * 64;
        for (int bit = 0; bit < 64;) {
          // The next change: a lit bit while outside a run, a dark one in it.
          const std::uint64_t rest = (open ? ~word : word) >> bit;
          // No change is left in this word; an open run carries on into the next.
          if (rest == 0) break;
          bit += std::countr_zero(rest);
          if (open) {
            spans_.push_back(Span{LONG(window_.left + start), LONG(window_.left + base + bit)});
          } else {
            start = base + bit;
          }
          open = !open;
        }
      }
      // The run reached the end of the last touched word, so no dark bit closed it.
      if (open) {
        const std::int64_t end = std::min<std::int64_t>(std::int64_t(t.end) * 64,
                                                        std::int64_t(window_.right) - window_.left);
        spans_.push_back(Span{LONG(window_.left + start), LONG(window_.left + end)});
      }
      t = Touched{std::uint32_t(words_), 0};
      if (!pieces.row(y, spans_)) return false;
    }
    return pieces.finish();
  } catch (...) {
    return false;
  }
}

}  // namespace platform::gdi
