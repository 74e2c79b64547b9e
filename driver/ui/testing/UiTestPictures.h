// Test support for the setting pictures: a resource file of small generated
// bitmaps (each id its own colour, so that a drawn picture shows which
// bitmap lies where), loaded as a data module.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/gdi/gdi_api.h"
#include "platform/modules/module_loader.h"
#include "platform/text/wide_string.h"
#include "tools/rescomp/ResCompiler.h"

namespace ui_test {

// A BMP file (with its file header) of width x height at 8 or 24 bits a
// pixel; `pixel(x, y)` gives 0x00RRGGBB (at 8 bits, an index into a grey
// ramp of 256 entries whose entry i is {i, i, i}).
template <typename Pixel>
std::vector<std::uint8_t> MakeBmp(int width, int height, int bits, Pixel pixel) {
  const int stride = ((width * bits + 31) / 32) * 4;
  const int colours = bits == 8 ? 256 : 0;
  const std::uint32_t offset = 14 + 40 + 4 * colours;
  const std::uint32_t size = offset + std::uint32_t(stride) * height;
  std::vector<std::uint8_t> b(size, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  put32(10, offset);
  put32(14, 40);
  put32(18, std::uint32_t(width));
  put32(22, std::uint32_t(height));
  b[26] = 1;
  b[28] = std::uint8_t(bits);
  put32(46, std::uint32_t(colours));
  for (int i = 0; i < colours; ++i) put32(54 + 4 * i, std::uint32_t(i) * 0x010101u);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = &b[offset + std::size_t(height - 1 - y) * stride];
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixel(x, y);
      if (bits == 8) {
        row[x] = std::uint8_t(p);
      } else {
        row[3 * x] = std::uint8_t(p);
        row[3 * x + 1] = std::uint8_t(p >> 8);
        row[3 * x + 2] = std::uint8_t(p >> 16);
      }
    }
  }
  return b;
}

// Makes the stock objects that contexts take at their first use, so that
// counts of live objects compare what an operation leaves.
inline void WarmUpContexts() {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

// A colour of its own for each bitmap id.
inline std::uint32_t ColourOfId(std::uint32_t id) { return ((id * 2654435761u) >> 8) & 0x7F7F7Fu; }

// A resource file `name` in `folder` holding the given BMP files by id,
// loaded as a data module (unless `load` is false); freed with the object.
class PictureModule {
 public:
  PictureModule(const std::string& folder,
                const std::map<std::uint32_t, std::vector<std::uint8_t>>& bitmaps,
                const std::string& name = "pictures.krs", bool load = true) {
    std::string text;
    for (const auto& [id, bytes] : bitmaps)
      text += "BITMAP " + std::to_string(id) + " \"" + std::to_string(id) + ".bmp\"\n";
    const ResCompileResult r = ResCompile(
        {{"pictures.txt", text}}, [&](const std::string& path, std::vector<std::uint8_t>* bytes) {
          const auto it = bitmaps.find(std::uint32_t(std::stoul(path.substr(0, path.find('.')))));
          if (it == bitmaps.end()) return false;
          *bytes = it->second;
          return true;
        });
    EXPECT_TRUE(r.ok) << r.error;
    const std::string path = folder + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return;
    std::fwrite(r.bytes.data(), 1, r.bytes.size(), f);
    std::fclose(f);
    if (!load) return;
    module_ =
        LoadLibraryExW(platform::utf8_to_utf16(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    EXPECT_NE(module_, nullptr);
  }
  ~PictureModule() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  PictureModule(const PictureModule&) = delete;
  PictureModule& operator=(const PictureModule&) = delete;
  HINSTANCE get() const { return module_; }

 private:
  HMODULE module_ = nullptr;
};

}  // namespace ui_test
