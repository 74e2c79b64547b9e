// An engine bitmap for tests, locked for its life, with pixel access written
// byte by byte (independently of the engine's own pixel helpers): 1, 8 and
// 24 bits a pixel (24-bit pixels 0x00RRGGBB as B, G, R bytes).
#pragma once

#include <random>

#include "platform/gdi/ddi_types.h"

namespace platform::gdi::testing {

class TestBitmap {
 public:
  TestBitmap(LONG cx, LONG cy, ULONG format, FLONG flags = BMF_TOPDOWN);
  ~TestBitmap();
  TestBitmap(const TestBitmap&) = delete;
  TestBitmap& operator=(const TestBitmap&) = delete;

  SURFOBJ* so() const { return so_; }
  HSURF handle() const { return reinterpret_cast<HSURF>(hbm_); }
  BYTE* row(LONG y) const;
  ULONG get(LONG x, LONG y) const;
  void set(LONG x, LONG y, ULONG v);
  // 1-bit pixels of palette (black, white): index 0 is ink.
  bool ink(LONG x, LONG y) const { return get(x, y) == 0; }
  void randomise(std::mt19937& rng);

 private:
  int bpp() const;
  HBITMAP hbm_ = nullptr;
  SURFOBJ* so_ = nullptr;
};

}  // namespace platform::gdi::testing
