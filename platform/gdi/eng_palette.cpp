/*
 * Keeps a process-wide table of palettes under opaque handles and converts colours between them,
 * with 0x00BBGGRR as the common form: a source pixel goes through to_rgb, then the destination's
 * from_rgb. EngCreatePalette checks its arguments and fills the palette before publishing it as
 * const, so conversions read it without the mutex, which guards only the handle table. A
 * translation holds shared references to its palettes and so outlives the deletion of their
 * handles. Records are listed in live_xlates once complete, and the C entry point asks that list
 * before it casts a pointer.
 */
#include "platform/gdi/eng_palette.h"

#include <bit>
#include <mutex>
#include <unordered_map>

#include "platform/gdi/live_objects.h"

namespace platform::gdi {
namespace {

struct PaletteTable {
  std::mutex mutex;
  std::unordered_map<UINT_PTR, std::shared_ptr<const EngPalette>> palettes;
  // Last handle given out, not the next free one: EngCreatePalette advances it before use, so the
  // first handle is 0x30004.
  UINT_PTR next = 0x30000;
};

PaletteTable& table() {
  static PaletteTable t;
  return t;
}

LiveObjects<XLATEOBJ>& live_xlates() {
  static LiveObjects<XLATEOBJ> set;
  return set;
}

// A channel of `mask` widened to 8 bits (rounded), and back.
ULONG mask_to_8(ULONG pixel, ULONG mask) {
  // A zero mask has no lowest bit to shift by, and max would be 0 in the division below.
  if (mask == 0) return 0;
  int shift = std::countr_zero(mask);
  ULONG max = mask >> shift;
  ULONG v = (pixel & mask) >> shift;
  // Adding max / 2 rounds to nearest. For the five-bit value 16, (16 * 255 + 15) / 31 gives 132
  // (0x84).
  return static_cast<ULONG>((static_cast<unsigned long long>(v) * 255 + max / 2) / max);
}
ULONG from_8(ULONG v8, ULONG mask) {
  if (mask == 0) return 0;
  int shift = std::countr_zero(mask);
  ULONG max = mask >> shift;
  return static_cast<ULONG>((static_cast<unsigned long long>(v8) * max + 127) / 255) << shift;
}

}  // namespace

ULONG EngPalette::to_rgb(ULONG pixel) const {
  switch (mode) {
    case PAL_INDEXED:
      // The top byte of an entry is dropped, and an index past the end reads as black.
      return pixel < entries.size() ? entries[pixel] & 0xFFFFFF : 0;
    case PAL_RGB:
      return pixel & 0xFFFFFF;
    case PAL_BGR:
      return ((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF);
    case PAL_BITFIELDS:
      return mask_to_8(pixel, masks[0]) | (mask_to_8(pixel, masks[1]) << 8) |
             (mask_to_8(pixel, masks[2]) << 16);
    default:
      return 0;
  }
}

ULONG EngPalette::from_rgb(ULONG rgb) const {
  ULONG r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  switch (mode) {
    case PAL_INDEXED: {
      // Squared distance over the three channels. Against black, white, red and green, 0x1010E0 is
      // 1473 from red and 50688 from black, so red wins.
      ULONG best = 0;
      unsigned long long best_d = ~0ULL;
      for (ULONG i = 0; i < entries.size(); ++i) {
        ULONG e = entries[i];
        long long dr = long(e & 0xFF) - long(r), dg = long((e >> 8) & 0xFF) - long(g),
                  db = long((e >> 16) & 0xFF) - long(b);
        unsigned long long d = static_cast<unsigned long long>(dr * dr + dg * dg + db * db);
        // Strictly less, so that the lowest index wins a tie; that also makes it right to stop at
        // the first exact match.
        if (d < best_d) {
          best_d = d;
          best = i;
          if (d == 0) break;
        }
      }
      return best;
    }
    case PAL_RGB:
      return rgb & 0xFFFFFF;
    case PAL_BGR:
      return (r << 16) | (g << 8) | b;
    case PAL_BITFIELDS:
      return from_8(r, masks[0]) | from_8(g, masks[1]) | from_8(b, masks[2]);
    default:
      return 0;
  }
}

std::shared_ptr<const EngPalette> find_palette(HPALETTE palette) {
  PaletteTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.palettes.find(reinterpret_cast<UINT_PTR>(palette));
  // The returned reference is taken under the lock and keeps the palette alive if its handle is
  // deleted afterwards.
  return it == t.palettes.end() ? nullptr : it->second;
}

EngXlate::EngXlate() : XLATEOBJ{} {}

EngXlate::~EngXlate() { live_xlates().remove(this); }

std::unique_ptr<EngXlate> EngXlate::create(HPALETTE source, HPALETTE destination) {
  try {
    std::unique_ptr<EngXlate> x(new EngXlate);
    // A null handle leaves the reference empty and ends up as the trivial translation; only a
    // non-null handle that isn't found fails.
    if (source != nullptr && !(x->source_ = find_palette(source))) return nullptr;
    if (destination != nullptr && !(x->destination_ = find_palette(destination))) return nullptr;
    x->iSrcType = XO_SRCPALETTE;
    x->iDstType = XO_DESTPALETTE;
    const EngPalette* s = x->source_.get();
    const EngPalette* d = x->destination_.get();
    // Compares the palette objects, not their contents: two handles with identical colours still
    // take the conversion route.
    if (s == nullptr || d == nullptr || s == d) {
      // When neither branch applies, flXlate keeps its zero from the constructor, and translate
      // converts each colour as it is asked for.
      x->flXlate = XO_TRIVIAL;
    } else if (s->mode == PAL_INDEXED) {
      x->table_.resize(s->entries.size());
      for (ULONG i = 0; i < s->entries.size(); ++i) x->table_[i] = d->from_rgb(s->to_rgb(i));
      x->flXlate = XO_TABLE;
      x->cEntries = static_cast<ULONG>(x->table_.size());
      // Points into table_, so the vector must not be resized once this is set.
      x->pulXlate = x->table_.data();
    }
    if (!live_xlates().add(x.get())) return nullptr;
    return x;
  } catch (...) {
    return nullptr;
  }
}

std::unique_ptr<EngXlate> EngXlate::create_table(const std::vector<ULONG>& table) {
  try {
    if (table.empty() || table.size() > kMaxPaletteEntries) return nullptr;
    std::unique_ptr<EngXlate> x(new EngXlate);
    x->table_ = table;
    x->flXlate = XO_TABLE;
    x->iSrcType = XO_SRCPALETTE;
    x->iDstType = XO_DESTPALETTE;
    x->cEntries = static_cast<ULONG>(x->table_.size());
    x->pulXlate = x->table_.data();
    if (!live_xlates().add(x.get())) return nullptr;
    return x;
  } catch (...) {
    return nullptr;
  }
}

EngXlate* EngXlate::from(XLATEOBJ* xlate) {
  return xlate != nullptr && live_xlates().contains(xlate) ? static_cast<EngXlate*>(xlate)
                                                           : nullptr;
}

ULONG EngXlate::translate(ULONG colour) const {
  // The table is tested first because create_table leaves both palette references null, which the
  // last line would dereference.
  if ((flXlate & XO_TABLE) != 0) return colour < table_.size() ? table_[colour] : 0;
  if ((flXlate & XO_TRIVIAL) != 0) return colour;
  return destination_->from_rgb(source_->to_rgb(colour));
}

}  // namespace platform::gdi

using platform::gdi::EngPalette;

extern "C" HPALETTE EngCreatePalette(ULONG mode, ULONG colours, ULONG* entries, FLONG red,
                                     FLONG green, FLONG blue) {
  try {
    auto p = std::make_shared<EngPalette>();
    p->mode = mode;
    switch (mode) {
      case PAL_INDEXED:
        if (colours == 0 || colours > platform::gdi::kMaxPaletteEntries || entries == nullptr) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return nullptr;
        }
        p->entries.assign(entries, entries + colours);
        break;
      case PAL_BITFIELDS:
        // Each mask one run of bits, and no two masks overlapping.
        for (FLONG m : {red, green, blue}) {
          // Zero is ruled out before the shift. A single run shifted down is all ones, so adding 1
          // shares no bit with it: 0x07E0 gives 0x3F & 0x40 = 0, while 0xF0F0 gives 0xF0F & 0xF10
          // = 0xF00 and is refused.
          if (m == 0 || ((m >> std::countr_zero(m)) & ((m >> std::countr_zero(m)) + 1)) != 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
          }
        }
        if ((red & green) != 0 || (red & blue) != 0 || (green & blue) != 0) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return nullptr;
        }
        p->masks[0] = red;
        p->masks[1] = green;
        p->masks[2] = blue;
        break;
      case PAL_RGB:
      case PAL_BGR:
        break;
      default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    platform::gdi::PaletteTable& t = platform::gdi::table();
    std::lock_guard<std::mutex> lock(t.mutex);
    do {
      // Handles go up in steps of 4 and start over near the top of the range; the loop then passes
      // over those still in use.
      t.next = t.next >= 0x7FFFFFF0 ? 0x30000 : t.next + 4;
    } while (t.palettes.count(t.next) != 0);
    t.palettes.emplace(t.next, std::move(p));
    return reinterpret_cast<HPALETTE>(t.next);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

extern "C" BOOL EngDeletePalette(HPALETTE palette) {
  // Declared before the lock, so it is destroyed after the unlock and a last reference frees the
  // palette outside the mutex.
  std::shared_ptr<const EngPalette> gone;  // translations made from it keep it
  platform::gdi::PaletteTable& t = platform::gdi::table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.palettes.find(reinterpret_cast<UINT_PTR>(palette));
  if (it == t.palettes.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  gone = std::move(it->second);
  t.palettes.erase(it);
  return TRUE;
}

extern "C" ULONG XLATEOBJ_iXlate(XLATEOBJ* xlate, ULONG colour) {
  if (xlate == nullptr) return colour;
  if (!platform::gdi::live_xlates().contains(xlate)) return 0xFFFFFFFF;
  return static_cast<platform::gdi::EngXlate*>(xlate)->translate(colour);
}
