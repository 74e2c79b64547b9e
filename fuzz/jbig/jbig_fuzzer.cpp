// A JBIG bi-level image entity decoded line by line: the BIH, the stripes and
// the floating marker segments between them. The first byte picks the
// profile (several bit planes or one); decoding stops at the first status or
// after a pixel budget, since an early SDNORM lets a long stripe decode from
// no data at all.
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "raster/codec/JbigContext.h"

namespace {

struct Source {
  const uint8_t* at;
  const uint8_t* end;
};

uint8_t next_byte(JbigContext* c, void* user) {
  auto* s = static_cast<Source*>(user);
  if (s->at == s->end) {
    rstJbigSetStatus(c, kJbigIoFailed);
    return 0;
  }
  return *s->at++;
}

constexpr uint64_t kPixelBudget = uint64_t{1} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const int32_t profile = in.take(1) & 1 ? 3 : 0;
  static auto context = std::make_unique<JbigContext>();
  JbigContext* c = context.get();
  Source source{in.rest(), in.rest() + in.rest_size()};
  rstJbigInitDecoder(c, profile, 1, 4, sizeof(JbigContext));
  rstJbigSetByteSource(c, next_byte, &source);
  if (rstJbigReadHeader(c) != 0 || rstJbigStartDecoder(c) != 0) return 0;
  std::vector<uint8_t> line((rstJbigGetWidth(c) + 7) / 8);
  for (uint64_t pixels = 0; pixels < kPixelBudget; pixels += rstJbigGetWidth(c) + 1) {
    if (rstJbigGetPlane(c) >= rstJbigGetPlanes(c)) break;
    if (rstJbigDecodeLine(c, line.data()) != 0) return 0;
  }
  rstJbigFinishDecoder(c);
  return 0;
}
