// ICC profiles of random bytes: the reader either refuses them or builds a
// usable transform, which then converts every grey and a few colours. The
// profile is copied into a block of exactly its size, which ASan watches.
#include <vector>

#include "driver/render/ColorTransform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<BYTE> profile(data, data + size);
  ColorTransform transform{};
  ColorTransformReset(&transform);
  if (ColorTransformLoadIccBytes(&transform, profile.data(), profile.size()) == 0) {
    std::vector<BYTE> pixels(256 * 3 + 8 * 3);
    for (int v = 0; v < 256; ++v) pixels[v * 3] = pixels[v * 3 + 1] = pixels[v * 3 + 2] = BYTE(v);
    for (int c = 0; c < 8; ++c) {
      pixels[(256 + c) * 3] = c & 1 ? 255 : 0;
      pixels[(256 + c) * 3 + 1] = c & 2 ? 255 : 0;
      pixels[(256 + c) * 3 + 2] = c & 4 ? 255 : 0;
    }
    ColorTransformApply(&transform, pixels.data(), pixels.data(), pixels.size() / 3);
  }
  ColorTransformReset(&transform);
  return 0;
}
