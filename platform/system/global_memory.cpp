#include "platform/system/global_memory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

struct GlobalBlock {
  void* data = nullptr;
  std::size_t size = 0;
  bool moveable = false;
  UINT locks = 0;
};

// Every live block by handle, and the handle of every fixed or locked
// address, under one lock: blocks are shared by all threads.
struct GlobalTable {
  std::mutex mutex;
  std::unordered_map<UINT_PTR, GlobalBlock> blocks;
  std::unordered_map<const void*, UINT_PTR> by_address;
  // Moveable handles are odd multiples of 8 above 2^47: never an address the
  // allocator returns (those are 16-byte aligned and below 2^47).
  UINT_PTR next = (UINT_PTR{1} << 47) + 8;
};

GlobalTable& table() {
  static GlobalTable t;
  return t;
}

// malloc(0) may answer null; every block has at least one byte.
void* allocate(std::size_t bytes, bool zero) {
  std::size_t n = bytes == 0 ? 1 : bytes;
  return zero ? std::calloc(n, 1) : std::malloc(n);
}

GlobalBlock* find(GlobalTable& t, HGLOBAL mem) {
  auto it = t.blocks.find(reinterpret_cast<UINT_PTR>(mem));
  return it == t.blocks.end() ? nullptr : &it->second;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  if ((flags & ~(GMEM_MOVEABLE | GMEM_ZEROINIT | 0x0F00u)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (bytes > platform::kMaxBlockBytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* data = allocate(bytes, (flags & GMEM_ZEROINIT) != 0);
  if (data == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  GlobalTable& t = table();
  try {
    std::lock_guard<std::mutex> lock(t.mutex);
    GlobalBlock block{data, bytes, (flags & GMEM_MOVEABLE) != 0, 0};
    UINT_PTR handle;
    if (block.moveable) {
      do {
        handle = t.next;
        t.next = t.next + 16 >= (UINT_PTR{1} << 62) ? (UINT_PTR{1} << 47) + 8 : t.next + 16;
      } while (t.blocks.count(handle) != 0);
    } else {
      handle = reinterpret_cast<UINT_PTR>(data);
      t.by_address.emplace(data, handle);
    }
    t.blocks.emplace(handle, block);
    return reinterpret_cast<HGLOBAL>(handle);
  } catch (const std::bad_alloc&) {
    std::free(data);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

LPVOID GlobalLock(HGLOBAL mem) {
  GlobalTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  GlobalBlock* b = find(t, mem);
  if (b == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (b->moveable) {
    if (b->locks == GMEM_LOCKCOUNT) {  // the count saturates, as the flags report it
      return b->data;
    }
    try {
      if (b->locks == 0) t.by_address.emplace(b->data, reinterpret_cast<UINT_PTR>(mem));
    } catch (const std::bad_alloc&) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    ++b->locks;
  }
  return b->data;
}

BOOL GlobalUnlock(HGLOBAL mem) {
  GlobalTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  GlobalBlock* b = find(t, mem);
  if (b == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!b->moveable) return TRUE;  // fixed blocks are always locked
  if (b->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--b->locks == 0) {
    t.by_address.erase(b->data);
    SetLastError(NO_ERROR);
    return FALSE;
  }
  return TRUE;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
  GlobalTable& t = table();
  void* data = nullptr;
  {
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.blocks.find(reinterpret_cast<UINT_PTR>(mem));
    if (it == t.blocks.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return mem;
    }
    data = it->second.data;
    t.by_address.erase(data);
    t.blocks.erase(it);
  }
  std::free(data);
  return nullptr;
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
  if (bytes > platform::kMaxBlockBytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  GlobalTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  GlobalBlock* b = find(t, mem);
  if (b == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if ((flags & GMEM_MODIFY) != 0) return mem;  // only the kind would change; kept as is
  // The block's address may change only where no caller holds it: an
  // unlocked moveable block, or any block when the caller allows a move.
  bool may_move = (b->moveable && b->locks == 0) || (flags & GMEM_MOVEABLE) != 0;
  if (!may_move && bytes > b->size) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (!may_move) {  // shrinking in place keeps the address
    if ((flags & GMEM_ZEROINIT) != 0 && bytes > b->size) {
      std::memset(static_cast<BYTE*>(b->data) + b->size, 0, bytes - b->size);
    }
    b->size = bytes;
    return mem;
  }
  void* data = allocate(bytes, false);
  if (data == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::memcpy(data, b->data, bytes < b->size ? bytes : b->size);
  if ((flags & GMEM_ZEROINIT) != 0 && bytes > b->size) {
    std::memset(static_cast<BYTE*>(data) + b->size, 0, bytes - b->size);
  }
  GlobalBlock moved = *b;
  moved.data = data;
  moved.size = bytes;
  void* old_data = b->data;
  UINT_PTR old_handle = reinterpret_cast<UINT_PTR>(mem);
  UINT_PTR handle = moved.moveable ? old_handle : reinterpret_cast<UINT_PTR>(data);
  try {
    // Entries for the new address go in first, so that a failure leaves the
    // old block as it was.
    if (handle != old_handle) t.blocks.emplace(handle, moved);
    if (!moved.moveable || moved.locks != 0) t.by_address.emplace(data, handle);
  } catch (const std::bad_alloc&) {
    if (handle != old_handle) t.blocks.erase(handle);
    std::free(data);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  t.by_address.erase(old_data);
  if (handle != old_handle) {
    t.blocks.erase(old_handle);
  } else {
    *b = moved;
  }
  std::free(old_data);
  return reinterpret_cast<HGLOBAL>(handle);
}

SIZE_T GlobalSize(HGLOBAL mem) {
  GlobalTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  GlobalBlock* b = find(t, mem);
  if (b == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return b->size;
}

UINT GlobalFlags(HGLOBAL mem) {
  GlobalTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  GlobalBlock* b = find(t, mem);
  if (b == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return GMEM_INVALID_HANDLE;
  }
  return b->locks & GMEM_LOCKCOUNT;
}

HGLOBAL GlobalHandle(LPCVOID address) {
  GlobalTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.by_address.find(address);
  if (it == t.by_address.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return reinterpret_cast<HGLOBAL>(it->second);
}
