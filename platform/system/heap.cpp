/*
 * Serves private heaps on top of malloc and free, and keeps a record of each live block so that
 * wrong heaps and blocks can be refused. A handle is a number looked up in one table, which gives
 * the heap as a shared_ptr. The call then works under that heap's own lock, so calls on different
 * heaps meet only for the short lookup. Results are null, FALSE or -1 on failure. The table lock
 * and a heap lock are not held together.
 */
#include "platform/system/heap.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/system/global_memory.h"

namespace {

struct Heap {
  std::mutex mutex;
  // Maps each live address to the size the caller asked for, which is what HeapSize answers.
  std::unordered_map<const void*, std::size_t> blocks;
  std::size_t maximum = 0;  // 0: no maximum
  // The sum of the sizes in blocks; both change together under the mutex.
  std::size_t used = 0;

  // Runs when the last shared_ptr goes, so no other call can be using the heap and no lock is
  // taken.
  ~Heap() {
    for (auto& [p, size] : blocks) std::free(const_cast<void*>(p));
  }
  // For a resize the old size is taken off first; a new block passes 0. With a maximum of 100 and
  // 60 in use, 40 more fits and 41 does not.
  bool fits(std::size_t old_size, std::size_t new_size) const {
    return maximum == 0 || used - old_size + new_size <= maximum;
  }
};

// Heaps by handle. A heap is held by shared_ptr so that a call working in it
// keeps it alive while another thread destroys it.
struct HeapTable {
  std::mutex mutex;
  std::unordered_map<UINT_PTR, std::shared_ptr<Heap>> heaps;
  UINT_PTR next = 0x10000;
  // Stays 0 until GetProcessHeap has run; no heap gets the number 0.
  UINT_PTR process_heap = 0;
};

HeapTable& table() {
  static HeapTable t;
  return t;
}

std::shared_ptr<Heap> find(HANDLE heap) {
  HeapTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.heaps.find(reinterpret_cast<UINT_PTR>(heap));
  if (it == t.heaps.end()) return nullptr;
  return it->second;
}

HANDLE add(std::shared_ptr<Heap> heap) {
  HeapTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  // Steps before testing, so the first handle is 0x10010. After 0x7FFF0000 the numbers start again
  // at 0x10000, passing over those still in use.
  do {
    t.next = t.next >= 0x7FFF0000 ? 0x10000 : t.next + 0x10;
  } while (t.heaps.count(t.next) != 0);
  t.heaps.emplace(t.next, std::move(heap));
  return reinterpret_cast<HANDLE>(t.next);
}

void* allocate(std::size_t bytes, bool zero) {
  // A request for zero bytes takes one, since malloc(0) may return null, which callers here read
  // as out of memory. The record still says 0.
  std::size_t n = bytes == 0 ? 1 : bytes;
  return zero ? std::calloc(n, 1) : std::malloc(n);
}

}  // namespace

// The initial size is only checked against the maximum; nothing is reserved for it.
HANDLE HeapCreate(DWORD, SIZE_T initial_size, SIZE_T maximum_size) {
  if (maximum_size != 0 && initial_size > maximum_size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    auto heap = std::make_shared<Heap>();
    heap->maximum = maximum_size;
    return add(std::move(heap));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

BOOL HeapDestroy(HANDLE heap) {
  // Declared outside the locked scope so that freeing the blocks happens after the table lock is
  // released.
  std::shared_ptr<Heap> gone;
  {
    HeapTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.heaps.find(reinterpret_cast<UINT_PTR>(heap));
    if (it == t.heaps.end() || it->first == t.process_heap) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    gone = std::move(it->second);
    t.heaps.erase(it);
  }
  return TRUE;  // the blocks go with the last reference
}

LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  std::shared_ptr<Heap> h = find(heap);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Comes before fits, where a size such as ~0 added to the used bytes could wrap to a small
  // total.
  if (bytes > platform::kMaxBlockBytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(h->mutex);
  if (!h->fits(0, bytes)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* p = allocate(bytes, (flags & HEAP_ZERO_MEMORY) != 0);
  if (p == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  try {
    h->blocks.emplace(p, bytes);
  } catch (const std::bad_alloc&) {
    // A block that cannot be recorded would be unknown to HeapFree and the destructor, so it is
    // given back at once.
    std::free(p);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  h->used += bytes;
  return p;
}

LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes) {
  std::shared_ptr<Heap> h = find(heap);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (bytes > platform::kMaxBlockBytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(h->mutex);
  auto it = h->blocks.find(block);
  if (it == h->blocks.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::size_t old_size = it->second;
  if (!h->fits(old_size, bytes)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // A shrink or equal size keeps the address and only changes the records. Growth always needs a
  // new block, so it is refused when the caller demands the same place.
  if (bytes <= old_size || (flags & HEAP_REALLOC_IN_PLACE_ONLY) != 0) {
    if (bytes > old_size) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    it->second = bytes;
    h->used = h->used - old_size + bytes;
    return block;
  }
  void* p = allocate(bytes, false);
  if (p == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::memcpy(p, block, old_size);
  if ((flags & HEAP_ZERO_MEMORY) != 0) {
    std::memset(static_cast<BYTE*>(p) + old_size, 0, bytes - old_size);
  }
  // The new block is recorded before the old one is dropped, so that a failure leaves the old
  // block valid and unchanged.
  try {
    h->blocks.emplace(p, bytes);
  } catch (const std::bad_alloc&) {
    std::free(p);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  h->blocks.erase(block);
  std::free(block);
  h->used = h->used - old_size + bytes;
  return p;
}

BOOL HeapFree(HANDLE heap, DWORD, LPVOID block) {
  // Freeing null succeeds before the heap is looked up, even for an unknown heap.
  if (block == nullptr) return TRUE;
  std::shared_ptr<Heap> h = find(heap);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(h->mutex);
  auto it = h->blocks.find(block);
  if (it == h->blocks.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  h->used -= it->second;
  h->blocks.erase(it);
  std::free(block);
  return TRUE;
}

SIZE_T HeapSize(HANDLE heap, DWORD, LPCVOID block) {
  std::shared_ptr<Heap> h = find(heap);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    // Zero is a real answer for an empty block, so failure needs another value.
    return static_cast<SIZE_T>(-1);
  }
  std::lock_guard<std::mutex> lock(h->mutex);
  auto it = h->blocks.find(block);
  if (it == h->blocks.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<SIZE_T>(-1);
  }
  return it->second;
}

BOOL HeapValidate(HANDLE heap, DWORD, LPCVOID block) {
  std::shared_ptr<Heap> h = find(heap);
  if (!h) return FALSE;
  if (block == nullptr) return TRUE;
  std::lock_guard<std::mutex> lock(h->mutex);
  return h->blocks.count(block) != 0 ? TRUE : FALSE;
}

HANDLE GetProcessHeap() {
  // The static initialiser runs once even when several threads arrive together. HeapCreate takes
  // and releases the table lock itself, so the lambda may lock only afterwards; the mutex is not
  // recursive.
  static HANDLE process = [] {
    HANDLE h = HeapCreate(0, 0, 0);
    HeapTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.process_heap = reinterpret_cast<UINT_PTR>(h);
    return h;
  }();
  return process;
}

namespace platform {

long long heap_block_count(HANDLE heap) {
  std::shared_ptr<Heap> h = find(heap);
  if (!h) return -1;
  std::lock_guard<std::mutex> lock(h->mutex);
  return static_cast<long long>(h->blocks.size());
}

}  // namespace platform
