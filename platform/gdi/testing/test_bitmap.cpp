/*
 * Creates an engine bitmap, locks it until destruction and reads or writes its pixels straight in
 * the scan lines. Pixel access goes through row() and bpp(), which need the lock to have
 * succeeded, so check so() first.
 */
#include "platform/gdi/testing/test_bitmap.h"

#include "platform/gdi/eng_surface.h"

namespace platform::gdi::testing {

TestBitmap::TestBitmap(LONG cx, LONG cy, ULONG format, FLONG flags) {
  hbm_ = EngCreateBitmap(SIZEL{cx, cy}, 0, format, flags, nullptr);
  so_ = hbm_ != nullptr ? EngLockSurface(reinterpret_cast<HSURF>(hbm_)) : nullptr;
}

TestBitmap::~TestBitmap() {
  if (so_ != nullptr) EngUnlockSurface(so_);
  if (hbm_ != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(hbm_));
}

// Any format other than 1 and 8 bits is handled as 24.
int TestBitmap::bpp() const {
  return so_->iBitmapFormat == BMF_1BPP ? 1 : so_->iBitmapFormat == BMF_8BPP ? 8 : 24;
}

// The signed offset also works for a negative lDelta.
BYTE* TestBitmap::row(LONG y) const {
  return static_cast<BYTE*>(so_->pvScan0) + std::ptrdiff_t(y) * so_->lDelta;
}

ULONG TestBitmap::get(LONG x, LONG y) const {
  const BYTE* r = row(y);
  switch (bpp()) {
    case 1:
      // The leftmost pixel is the top bit: x = 10 is byte 1, mask 0x20.
      return (r[x / 8] & (0x80 >> (x % 8))) != 0 ? 1 : 0;
    case 8:
      return r[x];
    default:
      return ULONG(r[3 * x]) | ULONG(r[3 * x + 1]) << 8 | ULONG(r[3 * x + 2]) << 16;
  }
}

// Bits of v above the pixel's depth are dropped, which lets randomise() pass whole rng values.
void TestBitmap::set(LONG x, LONG y, ULONG v) {
  BYTE* r = row(y);
  switch (bpp()) {
    case 1:
      if ((v & 1) != 0) {
        r[x / 8] = BYTE(r[x / 8] | (0x80 >> (x % 8)));
      } else {
        r[x / 8] = BYTE(r[x / 8] & ~(0x80 >> (x % 8)));
      }
      break;
    case 8:
      r[x] = BYTE(v);
      break;
    default:
      r[3 * x] = BYTE(v);
      r[3 * x + 1] = BYTE(v >> 8);
      r[3 * x + 2] = BYTE(v >> 16);
  }
}

void TestBitmap::randomise(std::mt19937& rng) {
  for (LONG y = 0; y < so_->sizlBitmap.cy; ++y)
    for (LONG x = 0; x < so_->sizlBitmap.cx; ++x) set(x, y, ULONG(rng()));
}

}  // namespace platform::gdi::testing
