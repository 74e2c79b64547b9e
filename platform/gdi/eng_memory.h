// Engine memory for drivers and for what the engine hands out to be freed
// by the caller (glyph sets): EngAllocMem / EngFreeMem. A pointer that the
// engine did not give, or gave and took back, is refused by EngFreeMem.
#pragma once

#include <cstddef>

#include "platform/gdi/ddi_types.h"

inline constexpr ULONG FL_ZERO_MEMORY = 0x00000001;
inline constexpr ULONG FL_NONPAGED_MEMORY = 0x00000002;

extern "C" {
PVOID EngAllocMem(ULONG flags, ULONG bytes, ULONG tag);
void EngFreeMem(PVOID memory);
}

namespace platform::gdi {

// The number of engine blocks not yet freed (for tests).
long long engine_block_count();

// Zero-filled memory for page-sized images (engine bitmaps, band planes).
// A block of kLargeBlockBytes or more is mapped from the kernel on its own,
// in 2 MB pages where the system allows them: its pages are zero without a
// pass over them, cost nothing until touched, and a touched 2 MB costs one
// page fault instead of 512; the last few freed are kept and cleared for the
// next blocks of their size. Smaller blocks come from calloc. Null when the
// memory is not there; free_zeroed takes the size the block was made with.
inline constexpr std::size_t kLargeBlockBytes = std::size_t{1} << 20;
void* alloc_zeroed(std::size_t bytes);
void free_zeroed(void* block, std::size_t bytes);

// A block of alloc_zeroed owned by one holder.
class ZeroedBytes {
 public:
  ZeroedBytes() = default;
  ZeroedBytes(const ZeroedBytes&) = delete;
  ZeroedBytes& operator=(const ZeroedBytes&) = delete;
  ~ZeroedBytes() { reset(); }
  // Replaces the block by `bytes` zero bytes; false when they are not there.
  bool allocate(std::size_t bytes);
  void reset();
  BYTE* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  BYTE* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace platform::gdi
