/*
 * Decodes a run-length byte stream into lines of a size the caller chooses. Pending runs are
 * served before a new control byte is read, which lets a run span calls.
 */
#include "raster/codec/RstPackBitsUnpacker.h"

#include <algorithm>
#include <cstring>

int RstPackBitsUnpacker::unpack(RstCodeBuffer& code, unsigned char* line, unsigned n) {
  unsigned done = 0;
  while (done < n) {
    if (repeat_left_ != 0) {
      const unsigned k = std::min(n - done, repeat_left_);
      std::memset(line + done, repeat_value_, k);
      done += k;
      repeat_left_ -= k;
      continue;
    }
    if (literal_left_ != 0) {
      const unsigned k = std::min(n - done, literal_left_);
      const unsigned got = code.get_bytes(line + done, k);
      done += got;
      literal_left_ -= got;
      if (got < k) break;
      continue;
    }
    const int c = code.get_byte();
    if (c < 0) break;
    if (c < 128) {
      literal_left_ = static_cast<unsigned>(c) + 1;
    } else if (c > 128) {
      const int v = code.get_byte();
      if (v < 0) break;
      repeat_value_ = static_cast<unsigned char>(v);
      // With c = 0xFB (251) this gives 6 copies, with 0x81 (129) the longest run, 128.
      repeat_left_ = 257 - static_cast<unsigned>(c);
    }
  }
  if (done == n) return kOk;
  std::memset(line + done, 0, n - done);
  reset();
  return kEnded;
}
