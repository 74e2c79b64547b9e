#include "platform/gdi/eng_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KRT_POISON(block, bytes) ASAN_POISON_MEMORY_REGION(block, bytes)
#define KRT_UNPOISON(block, bytes) ASAN_UNPOISON_MEMORY_REGION(block, bytes)
#else
#define KRT_POISON(block, bytes) ((void)(block), (void)(bytes))
#define KRT_UNPOISON(block, bytes) ((void)(block), (void)(bytes))
#endif

namespace platform::gdi {
namespace {

// The size of a transparent huge page on x86-64; mapped blocks are aligned
// to it and sized in it, so that each of their 2 MB can be one page.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t mapped_length(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

// The last page-sized blocks freed, kept for the next blocks of their
// mapped lengths: a job makes the same band planes, strips and bitmaps page
// after page, and clearing a block in hand costs far less than the kernel's
// first touch of fresh pages. At most kSpares blocks of kMaxSpareBytes in
// all are kept; the oldest goes first.
constexpr std::size_t kSpares = 4;
constexpr std::size_t kMaxSpareBytes = std::size_t{64} << 20;

struct Spares {
  struct Kept {
    void* block = nullptr;
    std::size_t length = 0;
  };
  std::mutex mutex;
  Kept kept[kSpares];  // oldest first
  std::size_t count = 0;
  std::size_t bytes = 0;

  void* take(std::size_t length) {
    std::lock_guard<std::mutex> lock(mutex);
    for (std::size_t i = 0; i < count; ++i) {
      if (kept[i].length != length) continue;
      void* block = kept[i].block;
      bytes -= length;
      std::copy(kept + i + 1, kept + count, kept + i);
      --count;
      return block;
    }
    return nullptr;
  }
  // Keeps the block; the blocks to return to the system go to `out`
  // (kSpares + 1 of room), their number is answered.
  std::size_t keep(void* block, std::size_t length, Kept* out) {
    if (length > kMaxSpareBytes) {
      out[0] = {block, length};
      return 1;
    }
    std::lock_guard<std::mutex> lock(mutex);
    std::size_t n = 0;
    // Room for the new block, within the byte budget; the oldest go.
    while (count > 0 && (count == kSpares || bytes + length > kMaxSpareBytes)) {
      out[n++] = kept[0];
      bytes -= kept[0].length;
      std::copy(kept + 1, kept + count, kept);
      --count;
    }
    kept[count++] = {block, length};
    bytes += length;
    return n;
  }
};

Spares& spares() {
  static Spares s;
  return s;
}

struct Blocks {
  std::mutex mutex;
  std::unordered_map<void*, std::size_t> live;  // block -> its size
};

Blocks& blocks() {
  static Blocks b;
  return b;
}

}  // namespace

void* alloc_zeroed(std::size_t bytes) {
  if (bytes < kLargeBlockBytes) return std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (bytes > SIZE_MAX - 2 * kHugePage) return nullptr;
  const std::size_t length = mapped_length(bytes);
  if (void* kept = spares().take(length)) {
    KRT_UNPOISON(kept, bytes);
    return std::memset(kept, 0, bytes);
  }
  // Mapped with a huge page's slack, then cut to an aligned run.
  void* raw = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
  if (aligned > start) ::munmap(raw, aligned - start);
  const std::size_t tail = start + length + kHugePage - (aligned + length);
  if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + length), tail);
  void* block = reinterpret_cast<void*>(aligned);
  // Advice only: without huge pages the block is ordinary zero memory.
  ::madvise(block, length, MADV_HUGEPAGE);
  // The address checker sees a mapped block's slack, and a kept block, as
  // out of bounds.
  KRT_POISON(static_cast<char*>(block) + bytes, length - bytes);
  return block;
}

void free_zeroed(void* block, std::size_t bytes) {
  if (block == nullptr) return;
  if (bytes < kLargeBlockBytes) {
    std::free(block);
    return;
  }
  const std::size_t length = mapped_length(bytes);
  KRT_POISON(block, length);
  Spares::Kept out[kSpares + 1];
  const std::size_t n = spares().keep(block, length, out);
  for (std::size_t i = 0; i < n; ++i) {
    KRT_UNPOISON(out[i].block, out[i].length);
    ::munmap(out[i].block, out[i].length);
  }
}

bool ZeroedBytes::allocate(std::size_t bytes) {
  reset();
  data_ = static_cast<BYTE*>(alloc_zeroed(bytes));
  if (data_ == nullptr) return false;
  size_ = bytes;
  return true;
}

void ZeroedBytes::reset() {
  free_zeroed(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

long long engine_block_count() {
  Blocks& b = blocks();
  std::lock_guard<std::mutex> lock(b.mutex);
  return static_cast<long long>(b.live.size());
}

}  // namespace platform::gdi

extern "C" PVOID EngAllocMem(ULONG flags, ULONG bytes, ULONG) {
  if (bytes == 0 || bytes > 0x7FFFFFFF) return nullptr;
  // Large blocks are mapped zero pages in any case; small ones are cleared
  // only when asked.
  void* p = (flags & FL_ZERO_MEMORY) != 0 || bytes >= platform::gdi::kLargeBlockBytes
                ? platform::gdi::alloc_zeroed(bytes)
                : std::malloc(bytes);
  if (p == nullptr) return nullptr;
  platform::gdi::Blocks& b = platform::gdi::blocks();
  try {
    std::lock_guard<std::mutex> lock(b.mutex);
    b.live.emplace(p, bytes);
  } catch (...) {
    platform::gdi::free_zeroed(p, bytes);
    return nullptr;
  }
  return p;
}

extern "C" void EngFreeMem(PVOID memory) {
  if (memory == nullptr) return;
  platform::gdi::Blocks& b = platform::gdi::blocks();
  std::size_t bytes = 0;
  {
    std::lock_guard<std::mutex> lock(b.mutex);
    auto it = b.live.find(memory);
    if (it == b.live.end()) return;  // not ours, or freed already
    bytes = it->second;
    b.live.erase(it);
  }
  // Small blocks of either kind came from the C heap.
  platform::gdi::free_zeroed(memory, bytes);
}
