// Device-font records of random bytes, read with a random size limit no
// larger than the record: every width lookup stays within the limit (the
// record is copied into a block of exactly that size, which ASan watches).
#include <vector>

#include "driver/render/DevFont.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const uint32_t limit = in.take(2);
  const uint16_t codes[] = {static_cast<uint16_t>(in.take(2)), static_cast<uint16_t>(in.take(2)),
                            static_cast<uint16_t>(in.take(2)), static_cast<uint16_t>(in.take(2))};
  const size_t bytes = in.rest_size() < limit ? in.rest_size() : limit;
  if (bytes == 0) return 0;
  std::vector<BYTE> record(in.rest(), in.rest() + bytes);
  DevFontCursor cursor{};
  if (DevFontOpen(record.data(), &cursor, static_cast<DWORD>(record.size())) != 0) return 0;
  for (uint16_t code : codes) {
    DevFontGetWidth(&cursor, code);
    DevFontRangeLookup(&cursor, code);
    DevFontReadWord(&cursor, code);
  }
  for (uint32_t code = 0; code < 0x100; ++code) DevFontGetWidth(&cursor, static_cast<WORD>(code));
  return 0;
}
