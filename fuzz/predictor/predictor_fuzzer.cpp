// Horizontal predictor undo over lines of the exact size each layout needs,
// checked against the sample-by-sample definition.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "raster/codec/RstHorizontalUndiff.h"

// Takes the first input byte modulo 4 as the layout and the rest as one differenced line, which is
// undone in a copy. The untouched input then serves as the reference for checking each bit or
// sample.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const uint32_t layout = in.take(1) % 4;
  const unsigned char* line_data = in.rest();
  const size_t bytes = in.rest_size();
  std::vector<unsigned char> line(line_data, line_data + bytes);
  if (layout == 0) {
    RstHorizontalUndiff::undo_1x1(line.data(), line.size());
    int acc = 0;
    for (size_t bit = 0; bit < bytes * 8; ++bit) {
      acc ^= (line_data[bit / 8] >> (7 - bit % 8)) & 1;
      if (((line[bit / 8] >> (7 - bit % 8)) & 1) != acc) abort();
    }
    return 0;
  }
  static const int kSamples[] = {0, 1, 3, 4};
  const int n = kSamples[layout];
  // Bytes that do not fill a whole pixel are dropped: 10 bytes at 3 samples give width 3 and a
  // line of 9.
  const uint32_t width = static_cast<uint32_t>(bytes / n);
  line.resize(static_cast<size_t>(width) * n);  // exactly the line, nothing after it
  line.shrink_to_fit();
  if (n == 1) RstHorizontalUndiff::undo_8xN<1>(line.data(), width);
  if (n == 3) RstHorizontalUndiff::undo_8xN<3>(line.data(), width);
  if (n == 4) RstHorizontalUndiff::undo_8xN<4>(line.data(), width);
  for (size_t i = n; i < line.size(); ++i) {
    // The cast brings the difference back to modulo 256: 3 - 250 is -247 as an int, but 9 as a
    // byte.
    if (static_cast<unsigned char>(line[i] - line[i - n]) != line_data[i]) abort();
  }
  return 0;
}
