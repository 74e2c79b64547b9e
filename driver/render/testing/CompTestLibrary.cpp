// A stand-in for the outside compression library that the compression tests
// load by path. It codes a bitmap as (count, byte) pairs of equal bytes, so
// that noise grows and blank pages shrink. Built twice: whole, and without
// zncmp_GetBitmap. Failures, a false size and the counts of its calls are set
// and read through extra functions.
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#define KRT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Compressor {
  int mode = 0;
  std::uint32_t width = 0, height = 0, rowBytes = 0;
  std::vector<std::uint8_t> result;
};

int failing = 0;  // 1 load, 2 init, 3 compress, 4 get, 5 finish, 6 free
long long falseSize = -1;
int gets = 0, finishes = 0, frees = 0, lastMode = 0;

}  // namespace

KRT_EXPORT void zncmp_TestControl(int failingCall, long long reportedSize) {
  failing = failingCall;
  falseSize = reportedSize;
  gets = finishes = frees = lastMode = 0;
}
KRT_EXPORT void zncmp_TestCounts(int* getCount, int* finishCount, int* freeCount, int* mode) {
  *getCount = gets;
  *finishCount = finishes;
  *freeCount = frees;
  *mode = lastMode;
}

KRT_EXPORT void* zncmp_LoadCompress() {
  if (failing == 1) return nullptr;
  return new (std::nothrow) Compressor;
}
KRT_EXPORT int zncmp_InitBitmap(void* handle, int mode, std::uint32_t width, std::uint32_t height,
                                std::uint32_t rowBytes) {
  auto* c = static_cast<Compressor*>(handle);
  lastMode = mode;
  if (c == nullptr || failing == 2 || (mode != 1 && mode != 2) || rowBytes != (width + 7) / 8)
    return 1;
  c->mode = mode;
  c->width = width;
  c->height = height;
  c->rowBytes = rowBytes;
  return 0;
}
KRT_EXPORT int zncmp_CompressBitmap(void* handle, const std::uint8_t* data, std::uint32_t rows,
                                    std::uint32_t* size) {
  auto* c = static_cast<Compressor*>(handle);
  if (c == nullptr || data == nullptr || size == nullptr || failing == 3 || rows != c->height)
    return 1;
  const std::size_t n = std::size_t{c->rowBytes} * rows;
  c->result.clear();
  for (std::size_t i = 0; i < n;) {
    std::size_t run = 1;
    while (i + run < n && run < 255 && data[i + run] == data[i]) ++run;
    c->result.push_back(static_cast<std::uint8_t>(run));
    c->result.push_back(data[i]);
    i += run;
  }
  *size = falseSize >= 0 ? static_cast<std::uint32_t>(falseSize)
                         : static_cast<std::uint32_t>(c->result.size());
  return 0;
}
#ifndef KRT_ZNCMP_WITHOUT_GET
KRT_EXPORT int zncmp_GetBitmap(void* handle, std::uint8_t* output) {
  auto* c = static_cast<Compressor*>(handle);
  ++gets;
  if (c == nullptr || output == nullptr || failing == 4) return 1;
  if (!c->result.empty()) std::memcpy(output, c->result.data(), c->result.size());
  return 0;
}
#endif
KRT_EXPORT int zncmp_FinishBitmap(void* handle) {
  auto* c = static_cast<Compressor*>(handle);
  ++finishes;
  if (c == nullptr) return 1;
  c->result.clear();
  return failing == 5 ? 1 : 0;
}
KRT_EXPORT int zncmp_FreeCompress(void* handle) {
  ++frees;
  delete static_cast<Compressor*>(handle);
  return failing == 6 ? 1 : 0;
}
