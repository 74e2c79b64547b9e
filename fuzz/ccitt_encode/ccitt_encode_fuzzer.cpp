// Feeds arbitrary run lists, as any run-length link may deliver them, to the
// MH, MR and MMR line coders and to the run-list filler of RstDecodeRLE: no
// input may make them read or write out of bounds, and every coded line must
// fit the line capacity.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "raster/codec/RstDecodeRLE.h"
#include "raster/codec/RstEncodeMHLine.h"
#include "raster/codec/RstEncodeMMRLine.h"
#include "raster/codec/RstEncodeMRLine.h"

namespace {

// Splits the input into lines: each line is a byte count n then n bytes of
// run list (native int32 pairs, not necessarily well formed).
struct Lines {
  std::vector<std::vector<uint8_t>> lines;
  size_t next = 0;
};

template <class Coder>
class Fed : public Coder {
 public:
  template <class Option>
  Fed(uint32_t width, Lines& lines, const Option& option, uint64_t fetch_bytes)
      : Coder(width, static_cast<uint32_t>(lines.lines.size()), option, fetch_bytes),
        lines_(lines) {}
  unsigned fetch_line(void* runs) override {
    if (lines_.next >= lines_.lines.size()) return 0;
    const std::vector<uint8_t>& l = lines_.lines[lines_.next++];
    if (!l.empty()) std::memcpy(runs, l.data(), l.size());
    return static_cast<unsigned>(l.size());
  }

 private:
  Lines& lines_;
};

template <class Coder, class Option>
void code(uint32_t width, Lines& lines, const Option& option, uint64_t fetch_bytes) {
  lines.next = 0;
  Fed<Coder> c(width, lines, option, fetch_bytes);
  if (!c.init()) return;
  std::vector<uint8_t> out(c.capacity());
  while (c.lines_coded() < c.height()) {
    c.encode_line(out.data());
    if (c.fault() != RstEncodeRLEToCCITTBW::Fault::kNone) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint32_t width = 1 + ((data[0] | data[1] << 8) % 3000);
  const uint8_t mode = data[2];
  data += 3;
  size -= 3;
  // Each line may write up to 64 bytes: the fetch size given to the coders.
  constexpr uint64_t kFetch = 64;
  Lines lines;
  while (size > 0 && lines.lines.size() < 64) {
    const size_t n = (data[0] % (kFetch / 8 + 1)) * 8;
    ++data;
    --size;
    std::vector<uint8_t> line(n);
    const size_t k = n < size ? n : size;
    if (k > 0) std::memcpy(line.data(), data, k);
    data += k;
    size -= k;
    lines.lines.push_back(line);
  }
  code<RstEncodeMMRLine>(width, lines, RstMMROption(mode & 1), kFetch);
  code<RstEncodeMHLine>(width, lines, RstMHOption(mode & 1, false, mode & 2, false, mode & 4),
                        kFetch);
  code<RstEncodeMRLine>(width, lines, RstMROption(mode & 1, false, false, mode & 4, 1 + mode % 5),
                        kFetch);
  std::vector<uint8_t> packed((width + 7) / 8);
  for (const auto& l : lines.lines) {
    std::memset(packed.data(), 0, packed.size());
    RstDecodeRLE::fill_line(reinterpret_cast<const int32_t*>(l.data()), l.size(), width,
                            packed.data());
  }
  return 0;
}
