// Test support: a memory device context with its own bitmap selected, its
// pixels set and read as colour references (0x00BBGGRR) through GetPixel
// and SetPixel, and the pixels of a PPM file.
#pragma once

#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/gdi_api.h"

namespace platform::gdi::testing {

class MemoryDc {
 public:
  MemoryDc(int width, int height) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, width, height);
    previous_ = SelectObject(dc_, bitmap_);
  }
  ~MemoryDc() {
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  int width() const { return width_; }
  int height() const { return height_; }
  COLORREF get(int x, int y) const { return GetPixel(dc_, x, y); }
  void set(int x, int y, COLORREF c) { SetPixel(dc_, x, y, c); }
  void fill(COLORREF c) {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) set(x, y, c);
  }
  // Random colours, none of them `avoid`.
  void randomise(std::mt19937& rng, COLORREF avoid = 0xFF000000) {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        COLORREF c;
        do c = rng() & 0xFFFFFF;
        while (c == avoid);
        set(x, y, c);
      }
  }
  std::vector<COLORREF> pixels() const {
    std::vector<COLORREF> out;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) out.push_back(get(x, y));
    return out;
  }

 private:
  int width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

// A font of the configured "Arial" face with an em of `pixels` pixels and
// `weight`; deleted with DeleteObject.
inline HFONT create_arial(LONG pixels, LONG weight = 400) {
  LOGFONTW lf{};
  lf.lfHeight = -pixels;
  lf.lfWeight = weight;
  const char16_t face[] = u"Arial";
  for (std::size_t i = 0; i < sizeof face / sizeof face[0]; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

// A binary PPM (P6, maxval 255) read back: width, height and pixels as
// colour references; empty pixels when the file is not one.
struct Ppm {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;
  COLORREF at(int x, int y) const {
    return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
  }
};

inline Ppm read_ppm(const std::string& bytes) {
  Ppm p;
  std::istringstream in(bytes);
  std::string magic;
  int maxval = 0;
  in >> magic >> p.width >> p.height >> maxval;
  if (magic != "P6" || maxval != 255 || p.width <= 0 || p.height <= 0) return Ppm{};
  in.get();
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (data.size() < std::size_t(p.width) * std::size_t(p.height) * 3) return Ppm{};
  for (std::size_t i = 0; i < std::size_t(p.width) * std::size_t(p.height); ++i)
    p.pixels.push_back(RGB(BYTE(data[3 * i]), BYTE(data[3 * i + 1]), BYTE(data[3 * i + 2])));
  return p;
}

inline Ppm read_ppm_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return read_ppm(ss.str());
}

inline std::string ppm_bytes(int width, int height, const std::vector<COLORREF>& pixels) {
  std::string out = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (COLORREF c : pixels) {
    out.push_back(char(GetRValue(c)));
    out.push_back(char(GetGValue(c)));
    out.push_back(char(GetBValue(c)));
  }
  return out;
}

}  // namespace platform::gdi::testing
