#include "raster/segment/RstExpandMask.h"

#include <cstring>
#include <new>

#include "raster/segment/RstLayerStages.h"

namespace {

// Input rows y - 4 to y + 4 around output row y, two pixels of margin on each
// side; outside the image every pixel is 0.
constexpr RstFilterWindow kWindow{5, 9, 2, 4};
constexpr uint8_t kClear = 0;

}  // namespace

RstExpandMask::RstExpandMask(RstRead* input) : RstFilter<1>(input, kWindow, &kClear) {}

RstRead* RstExpandMask::create(RstRead* input) {
  return rst_create_mask_stage<RstExpandMask>(input, "RstExpandMask::create()");
}

bool RstExpandMask::initiate() {
  if (!RstFilter<1>::initiate()) return false;
  row_length_ = uint64_t{width_} + 4;
  rows_.reset(new (std::nothrow) uint8_t[row_length_ * kGroups * kSide]());
  if (!rows_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstExpandMask::initiate()");
    return false;
  }
  return true;
}

void RstExpandMask::prepare_group(int d) {
  // The group of input row c = y + d lives in slot (c + 2) mod 5; its rows
  // are input rows c - 2 to c + 2, window rows d + 2 to d + 6.
  const uint32_t wr = static_cast<uint32_t>(d + 2);
  const uint32_t slot = static_cast<uint32_t>(
      ((static_cast<int64_t>(output_row_) - 1 + d + 2) % kGroups + kGroups) % kGroups);
  for (uint32_t i = 0; i < kSide; ++i) std::memcpy(group_row(slot, i), row(wr + i), row_length_);
  // Window row wr + 2 is row c; with its neighbours above and below. Ring
  // column x + 2 is image column x, as is group column x + 2.
  const uint8_t* above = row(wr + 1);
  const uint8_t* centre = row(wr + 2);
  const uint8_t* below = row(wr + 3);
  for (uint32_t x = 0; x < width_; ++x) {
    const uint64_t k = uint64_t{x} + 2;
    if (centre[k] != 255) continue;
    const bool grows = above[k - 1] == 255 || above[k] == 255 || above[k + 1] == 255 ||
                       centre[k - 1] == 255 || centre[k + 1] == 255 || below[k - 1] == 255 ||
                       below[k] == 255 || below[k + 1] == 255;
    const uint8_t v = grows ? 255 : 0;
    for (uint32_t i = 0; i < kSide; ++i) std::memset(group_row(slot, i) + x, v, kSide);
  }
}

bool RstExpandMask::step() {
  if (!advance()) return false;
  if (output_row_ == 1) {
    for (int d = -2; d <= 2; ++d) prepare_group(d);
  } else {
    prepare_group(2);
  }
  return true;
}

unsigned RstExpandMask::read(void* line) {
  if (!step()) return 0;
  // Output row y is row 4 - i of the group of row y - 2 + i.
  const uint32_t y = output_row_ - 1;
  const uint8_t* g[kSide];
  for (uint32_t i = 0; i < kSide; ++i) {
    const uint32_t slot = (y + i) % kGroups;  // (y - 2 + i + 2) mod 5
    g[i] = group_row(slot, kSide - 1 - i) + 2;
  }
  uint8_t* out = static_cast<uint8_t*>(line);
  for (uint32_t x = 0; x < width_; ++x) {
    out[x] = g[0][x] == 255 || g[1][x] == 255 || g[2][x] == 255 || g[3][x] == 255 || g[4][x] == 255
                 ? 255
                 : 0;
  }
  return width_;
}

unsigned RstExpandMask::skip(unsigned n) {
  unsigned done = 0;
  while (done < n && step()) ++done;
  return done;
}
