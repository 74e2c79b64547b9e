// Random images of fuzzer-chosen size and depth through the lossless band
// coder and back through the test decoder: every image must come back
// exactly, and with a fuzzer-chosen output room the coder must stop at the
// room's end (the room is an exactly sized heap block) and fail cleanly.
#include <cstdlib>
#include <vector>

#include "driver/render/LosslessCoder.h"
#include "driver/render/testing/LosslessTestDecoder.h"
#include "fuzz/FuzzInput.h"

namespace {

// Pixels made by copying neighbours or taking new bytes, as the input says,
// so that runs of every reference kind, literals and long runs all occur.
std::vector<std::uint8_t> MakeImage(FuzzInput& in, int width, int height, int bpp) {
  std::vector<std::uint8_t> image(static_cast<std::size_t>(width) * height * bpp);
  const unsigned char* ops = in.rest();
  const std::size_t count = in.rest_size();
  std::size_t at = 0;
  auto next = [&]() -> unsigned { return count == 0 ? 0 : ops[at++ % count]; };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &image[(static_cast<std::size_t>(y) * width + x) * bpp];
      const unsigned op = next();
      // Kinds 0 to 4, and the fourth neighbour of the other pixel size.
      int sx = -1000, sy = y;
      if (op % 8 < 5)
        lossless_test::ReferencePosition(static_cast<int>(op % 8), bpp, x, y, &sx, &sy);
      else if (op % 8 == 5)
        lossless_test::ReferencePosition(4, bpp == 1 ? 3 : 1, x, y, &sx, &sy);
      if (sx >= 0 && sx < width && sy >= 0) {
        const std::uint8_t* s = &image[(static_cast<std::size_t>(sy) * width + sx) * bpp];
        for (int c = 0; c < bpp; ++c) p[c] = s[c];
      } else {
        for (int c = 0; c < bpp; ++c) p[c] = static_cast<std::uint8_t>(next() + (op >> 3));
      }
      // A long stretch of one value now and then.
      if (op == 0xFF) {
        const int more = static_cast<int>(next() % 64);
        for (int i = 0; i < more && x + 1 < width; ++i) {
          ++x;
          for (int c = 0; c < bpp; ++c) p[bpp * (i + 1) + c] = p[c];
        }
      }
    }
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const unsigned shape = in.take(1);
  const int bits = shape % 3 == 0 ? 8 : shape % 3 == 1 ? 24 : 32;
  const int bpp = bits / 8;
  const int widest = bits == 8 ? 65515 : 16378;
  int width = 1 + static_cast<int>(in.take(2) % 200);
  if (shape & 0x80) width = widest - static_cast<int>(in.take(1) % 4);
  const int height = 1 + static_cast<int>(in.take(1) % ((shape & 0x80) ? 3 : 60));
  // 0: room to spare; otherwise the whole output gets that many bytes.
  const unsigned room = (shape & 0x40) ? in.take(2) : 0;

  const std::vector<std::uint8_t> image = MakeImage(in, width, height, bpp);
  LosslessCoder* coder = LosslessCoderCreate(width, height, bits);
  if (coder == nullptr) abort();
  const std::size_t capacity =
      room != 0 ? room : static_cast<std::size_t>(width) * height * 8 + 1024;
  std::vector<std::uint8_t> out(capacity);
  std::size_t used = 0;
  for (int y = 0; y < height; ++y) {
    const int n =
        LosslessCoderEncodeRow(coder, image.data() + static_cast<std::size_t>(y) * width * bpp,
                               out.data() + used, static_cast<DWORD>(capacity - used));
    if (n < 0) {
      if (room == 0) abort();  // only a short room may fail
      std::uint8_t sink = 0;
      if (LosslessCoderFinish(coder, &sink, 1) != -1) abort();
      return 0;
    }
    used += static_cast<std::size_t>(n);
    if (used > capacity) abort();
  }
  const int n = LosslessCoderFinish(coder, out.data() + used, static_cast<DWORD>(capacity - used));
  if (n < 0) {
    if (room == 0) abort();
    return 0;
  }
  used += static_cast<std::size_t>(n);

  lossless_test::Decoder decoder(width, height, bits == 8 ? 1 : 3);
  if (!decoder.decode(out.data(), used)) abort();
  const std::vector<std::uint8_t>& back = decoder.pixels();
  for (std::size_t i = 0, j = 0; i < image.size(); i += bpp)
    for (int c = 0; c < (bits == 8 ? 1 : 3); ++c, ++j)
      if (back[j] != image[i + c]) abort();
  return 0;
}
