/*
 * Keeps surfaces in one process-wide table keyed by handle, with a second map for the records now
 * locked. Creation checks format and size, fills a SURFOBJ and enters it under a new handle;
 * association then ties the handle to a device and its hooks. Locking takes a further reference,
 * so deletion can drop the handle at once while the pixels stay until the last unlock. One mutex
 * guards both maps. Refused creations, locks and deletions set the last error.
 */
#include "platform/gdi/eng_surface.h"

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/gdi/ddi_device.h"

namespace platform::gdi {
namespace {

struct SurfaceTable {
  std::mutex mutex;
  // Held by shared_ptr, so the SURFOBJ inside a surface keeps its address when the map rehashes;
  // lockers hold that address.
  std::unordered_map<UINT_PTR, std::shared_ptr<EngSurface>> surfaces;
  // Locked records: each keeps its surface alive, with its lock count.
  std::unordered_map<const SURFOBJ*, std::pair<std::shared_ptr<EngSurface>, ULONG>> locked;
  UINT_PTR next = 0x20000;
  ULONG uniq = 0;
};

SurfaceTable& table() {
  static SurfaceTable t;
  return t;
}

// The first handle given out is 0x20004. Numbers go up by 4, start over near the 31-bit limit and
// skip those still in use, so one handle cannot name two live surfaces.
HSURF add_surface(std::shared_ptr<EngSurface> s) {
  SurfaceTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  do {
    t.next = t.next >= 0x7FFFFFF0 ? 0x20000 : t.next + 4;
  } while (t.surfaces.count(t.next) != 0);
  HSURF h = reinterpret_cast<HSURF>(t.next);
  s->so.hsurf = h;
  s->so.iUniq = ++t.uniq;
  t.surfaces.emplace(t.next, std::move(s));
  return h;
}

}  // namespace

// The 0 for other formats doubles as the format check of both create calls.
ULONG bits_per_pixel(ULONG format) {
  switch (format) {
    case BMF_1BPP:
      return 1;
    case BMF_4BPP:
      return 4;
    case BMF_8BPP:
      return 8;
    case BMF_16BPP:
      return 16;
    case BMF_24BPP:
      return 24;
    case BMF_32BPP:
      return 32;
    default:
      return 0;
  }
}

// Rounds up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, 151 / 32 gives 4 words, 16
// bytes. An unknown format has 0 bits and gives 0 too.
std::uint64_t padded_row_bytes(std::uint64_t width, ULONG format) {
  std::uint64_t bits = width * bits_per_pixel(format);
  std::uint64_t bytes = (bits + 31) / 32 * 4;
  return bytes > 0x7FFFFFFF ? 0 : bytes;
}

std::shared_ptr<EngSurface> find_surface(HSURF surface) {
  SurfaceTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.surfaces.find(reinterpret_cast<UINT_PTR>(surface));
  return it == t.surfaces.end() ? nullptr : it->second;
}

std::shared_ptr<EngSurface> surface_of(const SURFOBJ* so) {
  if (so == nullptr) return nullptr;
  SurfaceTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  // Searched first because a surface deleted while locked has left the handle table and is found
  // here alone. Both searches compare addresses and do not read through so.
  auto l = t.locked.find(so);
  if (l != t.locked.end()) return l->second.first;
  // Not locked: a record is live when its own handle still names it. The
  // handle is read only after the record is known to be one of ours.
  for (auto& [h, s] : t.surfaces) {
    if (&s->so == so) return s;
  }
  return nullptr;
}

}  // namespace platform::gdi

using platform::gdi::EngSurface;

extern "C" HBITMAP EngCreateBitmap(SIZEL size, LONG width_bytes, ULONG format, FLONG flags,
                                   PVOID bits) {
  try {
    ULONG bpp = platform::gdi::bits_per_pixel(format);
    if (bpp == 0 || size.cx <= 0 || size.cy <= 0 || size.cx > platform::gdi::kMaxSurfaceSide ||
        size.cy > platform::gdi::kMaxSurfaceSide || width_bytes < 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // Caller rows need hold just the pixel bytes, without the 4-byte padding: 20 pixels at 1 bit
    // are 3 bytes.
    std::uint64_t min_row = (std::uint64_t(size.cx) * bpp + 7) / 8;
    std::uint64_t row = std::uint64_t(width_bytes);
    if (bits == nullptr) {
      // Engine memory: rows padded to 4 bytes, wider when the caller asks.
      std::uint64_t padded = platform::gdi::padded_row_bytes(std::uint64_t(size.cx), format);
      if (row < padded) row = padded;
    } else if (row < min_row) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    std::uint64_t total = row * std::uint64_t(size.cy);
    // With at most 2^20 rows, total cannot overflow 64 bits; past this check row fits lDelta with
    // either sign and total fits cjBits.
    if (row == 0 || row > 0x7FFFFFFF || total > platform::gdi::kMaxBitmapBytes) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    auto s = std::make_shared<EngSurface>();
    BYTE* base = static_cast<BYTE*>(bits);
    if (base == nullptr) {
      // Zero-filled; BMF_NOZEROINIT changes nothing here.
      if (!s->storage.allocate(total)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
      base = s->storage.data();
    }
    SURFOBJ& so = s->so;
    so.sizlBitmap = size;
    so.cjBits = static_cast<ULONG>(total);
    so.pvBits = base;
    so.iBitmapFormat = format;
    so.iType = STYPE_BITMAP;
    so.fjBitmap = static_cast<USHORT>(flags & (BMF_TOPDOWN | BMF_DONTCACHE));
    if (bits != nullptr) so.fjBitmap |= BMF_USERMEM;
    if ((flags & BMF_TOPDOWN) != 0) {
      so.pvScan0 = base;
      so.lDelta = static_cast<LONG>(row);
    } else {
      // Bottom-up, the top row is the last in memory and the step is negative: two rows of 8 bytes
      // put pvScan0 at base + 8 with lDelta -8.
      so.pvScan0 = base + (total - row);
      so.lDelta = -static_cast<LONG>(row);
    }
    return reinterpret_cast<HBITMAP>(platform::gdi::add_surface(std::move(s)));
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

extern "C" HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL size, ULONG format_compat) {
  try {
    if (platform::gdi::bits_per_pixel(format_compat) == 0 || size.cx <= 0 || size.cy <= 0 ||
        size.cx > platform::gdi::kMaxSurfaceSide || size.cy > platform::gdi::kMaxSurfaceSide) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    auto s = std::make_shared<EngSurface>();
    s->so.dhsurf = dhsurf;
    s->so.sizlBitmap = size;
    s->so.iBitmapFormat = format_compat;
    s->so.iType = STYPE_DEVICE;
    return platform::gdi::add_surface(std::move(s));
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

extern "C" BOOL EngAssociateSurface(HSURF surface, HDEV device, FLONG hooks) {
  try {
    std::shared_ptr<EngSurface> s = platform::gdi::find_surface(surface);
    std::shared_ptr<platform::gdi::DdiDevice> d = platform::gdi::find_device(device);
    if (!s || !d || (hooks & ~HOOK_FLAGS) != 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    s->so.hdev = device;
    s->so.dhpdev = d->dhpdev();
    s->hooks = hooks;
    d->set_surface_hooks(surface, hooks);
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

extern "C" BOOL EngMarkBandingSurface(HSURF surface) {
  std::shared_ptr<EngSurface> s = platform::gdi::find_surface(surface);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  s->banding = true;
  return TRUE;
}

extern "C" SURFOBJ* EngLockSurface(HSURF surface) {
  try {
    platform::gdi::SurfaceTable& t = platform::gdi::table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.surfaces.find(reinterpret_cast<UINT_PTR>(surface));
    if (it == t.surfaces.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    // The first lock creates the entry with a count of 0; later ones find it, return the same
    // record and raise the count.
    auto& entry = t.locked[&it->second->so];
    entry.first = it->second;
    ++entry.second;
    return &it->second->so;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

extern "C" void EngUnlockSurface(SURFOBJ* surface) {
  std::shared_ptr<EngSurface> last;  // released after the table lock
  platform::gdi::SurfaceTable& t = platform::gdi::table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.locked.find(surface);
  if (it == t.locked.end()) return;
  // Two locks need two unlocks. At 0 the reference moves out to last, so if the handle was deleted
  // meanwhile, the pixels are freed once the mutex is released.
  if (--it->second.second == 0) {
    last = std::move(it->second.first);
    t.locked.erase(it);
  }
}

extern "C" BOOL EngDeleteSurface(HSURF surface) {
  std::shared_ptr<EngSurface> gone;
  {
    platform::gdi::SurfaceTable& t = platform::gdi::table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.surfaces.find(reinterpret_cast<UINT_PTR>(surface));
    if (it == t.surfaces.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    gone = std::move(it->second);
    t.surfaces.erase(it);
  }
  // Done outside the lock: std::mutex is not recursive, so a device that called back into this
  // table from here would otherwise deadlock.
  if (gone->so.hdev != nullptr) {
    if (auto d = platform::gdi::find_device(gone->so.hdev)) d->surface_deleted(surface);
  }
  return TRUE;
}
