#include "raster/codec/RstPackBits.h"

namespace {

void put_literal(RstEncodeBuffer& out, const unsigned char* p, unsigned count) {
  out.put_byte(static_cast<uint8_t>(count - 1));
  for (unsigned i = 0; i < count; ++i) out.put_byte(p[i]);
}

}  // namespace

unsigned RstPackBits::encode_line(RstEncodeBuffer& out, const unsigned char* src, unsigned n) {
  unsigned literal = 0;  // start of the pending literal
  unsigned i = 0;
  while (i < n) {
    const unsigned char b = src[i];
    unsigned k = 1;
    while (k < 128 && i + k < n && src[i + k] == b) ++k;
    if (k == 1) {
      ++i;
      if (i - literal == 128 || i == n) {
        put_literal(out, src + literal, i - literal);
        literal = i;
      }
      continue;
    }
    if (i > literal) put_literal(out, src + literal, i - literal);
    out.put_byte(static_cast<uint8_t>(1 - static_cast<int>(k)));
    out.put_byte(b);
    i += k;
    literal = i;
  }
  return out.length();
}
