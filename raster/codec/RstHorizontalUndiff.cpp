#include "raster/codec/RstHorizontalUndiff.h"

void RstHorizontalUndiff::undo_1x1(unsigned char* line, size_t bytes) {
  unsigned carry = 0;  // 0xFF when the last bit so far is set
  for (size_t i = 0; i < bytes; ++i) {
    unsigned b = line[i];
    b ^= b >> 1;  // prefix XOR inside the byte, from the top bit down
    b ^= b >> 2;
    b ^= b >> 4;
    b ^= carry;
    line[i] = static_cast<unsigned char>(b);
    carry = (b & 1) != 0 ? 0xFF : 0;
  }
}
