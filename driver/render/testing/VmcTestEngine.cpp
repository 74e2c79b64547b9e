// A stand-in for the outside colour engine that the colour conversion tests
// load by path. Its analysis counts the pixels it sees; its conversion
// inverts every byte. Built twice: whole, and without Vmc_ColorConvert32.
// Whether it declines a batch, and the counts of its calls, are set and read
// through extra functions.
#include <cstdint>

#define KRT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int declineBatch = 0;  // 1: Vmc_CreateParam_End32 answers 1
int failConvert = 0;
long long analysedPixels = 0;
int begins = 0, converts = 0, deletes = 0, frees = 0;

}  // namespace

KRT_EXPORT void VmcTestControl(int decline, int failConversion) {
  declineBatch = decline;
  failConvert = failConversion;
  analysedPixels = 0;
  begins = converts = deletes = frees = 0;
}

KRT_EXPORT void VmcTestCounts(long long* pixels, int* beginCount, int* convertCount,
                              int* deleteCount, int* freeCount) {
  *pixels = analysedPixels;
  *beginCount = begins;
  *convertCount = converts;
  *deleteCount = deletes;
  *freeCount = frees;
}

KRT_EXPORT std::uint32_t Vmc_LoadVmc32(const char16_t* path) {
  return path != nullptr && path[0] != 0 ? 0x5A5A : 0;
}
KRT_EXPORT void Vmc_FreeVmc32(std::uint32_t) { ++frees; }
KRT_EXPORT std::uint16_t Vmc_CreateParam_Begin32(std::uint32_t, std::uint8_t) {
  ++begins;
  return 0;
}
KRT_EXPORT std::uint16_t Vmc_CreateParam32(std::uint32_t, const std::uint8_t*, std::int32_t width,
                                           std::int32_t height) {
  analysedPixels += static_cast<long long>(width) * height;
  return 0;
}
KRT_EXPORT std::uint16_t Vmc_CreateParam_End32(std::uint32_t) {
  return static_cast<std::uint16_t>(declineBatch);
}
KRT_EXPORT std::uint16_t Vmc_DeleteParam32(std::uint32_t) {
  ++deletes;
  return 0;
}
#ifndef KRT_VMC_WITHOUT_CONVERT
KRT_EXPORT std::uint16_t Vmc_ColorConvert32(std::uint32_t, const std::uint8_t* source,
                                            std::uint8_t* destination, std::int32_t width,
                                            std::int32_t height) {
  ++converts;
  if (failConvert != 0) return 1;
  const long long bytes = static_cast<long long>(width) * height * 3;
  for (long long i = 0; i < bytes; ++i) destination[i] = static_cast<std::uint8_t>(255 - source[i]);
  return 0;
}
#endif
