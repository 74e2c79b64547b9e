// The pixels of a window as bits, lit run by run in any order and as often
// as need be, and read back as bands: where the pieces of a stroke are
// united. Its memory is the window's pixels, whatever the number of pieces
// lit into it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/ddi_types.h"
#include "platform/gdi/eng_region.h"

namespace platform::gdi {

class Coverage final : public RowSink {
 public:
  // Most bytes of bits one coverage holds; a caller covers a larger window
  // a slice of rows at a time.
  static constexpr std::uint64_t kMostBytes = std::uint64_t{1} << 22;
  // How many rows of a window `width` pixels wide one coverage holds.
  static LONG rows_for(LONG width);

  // An empty coverage of `window` (at most rows_for its width rows); false
  // when memory is short.
  bool reset(const RECTL& window);
  const RECTL& window() const { return window_; }

  // Lights [left, right) of row y, cut to the window.
  void light(LONG y, LONG left, LONG right);
  bool row(LONG y, const std::vector<Span>& spans) override;

  // The lit pixels as bands, top to bottom, handed to `take` in pieces;
  // the coverage is empty again afterwards.
  bool take_bands(const TakeBands& take);

 private:
  RECTL window_{0, 0, 0, 0};
  std::size_t words_ = 0;  // 64-bit words a row
  std::vector<std::uint64_t> bits_;
  // Per row, the words from first to end (excluded) that may hold lit bits.
  struct Touched {
    std::uint32_t first;
    std::uint32_t end;
  };
  std::vector<Touched> touched_;
  std::vector<Span> spans_;
};

}  // namespace platform::gdi
