#include "driver/job/ColorSet.h"

#include <cstddef>
#include <cstdint>

#include "driver/common/JobServices.h"

namespace {

constexpr LONG kWhite = 0xFFFFFF;

// The slots that hold colours: the count, within the capacity and the array.
int HeldCount(const PageColorSet& set) {
  int held = set.count;
  if (held > set.capacity) held = set.capacity;
  if (held > kPageColorSlots) held = kPageColorSlots;
  return held;
}

LONG ThreeBytes(const BYTE* p) { return LONG{p[0]} << 16 | LONG{p[1]} << 8 | LONG{p[2]}; }
LONG Grey(BYTE value) { return LONG{value} * 0x010101; }

// The colours of palette entries, each read when a pixel first indexes it,
// so that nothing beyond the entries the image uses is touched.
class PaletteColours {
 public:
  PaletteColours(const BYTE* palette, bool threeBytes)
      : palette_(palette), threeBytes_(threeBytes) {}
  LONG at(unsigned index) {
    if (!known_[index]) {
      value_[index] =
          threeBytes_ ? ThreeBytes(palette_ + std::size_t{3} * index) : Grey(palette_[index]);
      known_[index] = true;
    }
    return value_[index];
  }

 private:
  const BYTE* palette_;
  bool threeBytes_;
  LONG value_[256];
  bool known_[256] = {};
};

// Feeds colours to the set. A colour the set took once changes nothing when
// it comes again (the set only grows until it turns inactive), so the
// colours already given are remembered in a small direct-mapped table and
// not added again; a run of one colour costs one comparison a pixel.
class Collector {
 public:
  explicit Collector(PageColorSet* set) : set_(set) {
    for (LONG& slot : given_) slot = -1;  // no colour has this value
  }
  // False when the scan stops: an add failed or the set turned inactive.
  bool add(LONG colour) {
    if (colour == last_) return true;
    LONG& slot = given_[Slot(colour)];
    if (slot == colour) {
      last_ = colour;
      return true;
    }
    const int added = ColorSetAdd(set_, colour);
    if (added != 0) {
      result_ = added;
      return false;
    }
    if (set_->active == 0) return false;
    slot = colour;
    last_ = colour;
    return true;
  }
  int result() const { return result_; }

 private:
  static constexpr int kSlotBits = 8;
  static unsigned Slot(LONG colour) {
    return (static_cast<std::uint32_t>(colour) * 0x9E3779B1u) >> (32 - kSlotBits);
  }
  PageColorSet* set_;
  LONG last_ = -1;
  LONG given_[1 << kSlotBits];
  int result_ = 0;
};

// The bytes of one row of a scanned depth.
std::uint64_t RowBytes(std::uint64_t width, int depth, bool threeBytes) {
  switch (depth) {
    case 1:
      return (width + 7) / 8;
    case 4:
      return (width + 1) / 2;
    case 8:
      return width;
    default:
      return threeBytes ? width * 3 : width;
  }
}

// One row; false when the scan stops.
bool ScanRow(Collector& collector, PaletteColours& palette, const BYTE* row, LONG width, int depth,
             bool threeBytes) {
  switch (depth) {
    case 1: {
      unsigned seen = 0;
      for (LONG x = 0; x < width; ++x) {
        const unsigned index = (row[x >> 3] >> (7 - (x & 7))) & 1u;
        if (!collector.add(palette.at(index))) return false;
        seen |= 1u << index;
        if (seen == 3) break;  // both entries seen: the rest of the row adds nothing
      }
      return true;
    }
    case 4:
      for (LONG x = 0; x < width; ++x) {
        const BYTE pair = row[x >> 1];
        const unsigned index = (x & 1) == 0 ? pair >> 4 : pair & 0x0Fu;
        if (!collector.add(palette.at(index))) return false;
      }
      return true;
    case 8:
      for (LONG x = 0; x < width; ++x)
        if (!collector.add(palette.at(row[x]))) return false;
      return true;
    default:
      if (threeBytes) {
        for (LONG x = 0; x < width; ++x)
          if (!collector.add(ThreeBytes(row + std::size_t{3} * static_cast<std::size_t>(x))))
            return false;
      } else {
        for (LONG x = 0; x < width; ++x)
          if (!collector.add(Grey(row[x]))) return false;
      }
      return true;
  }
}

}  // namespace

int ColorSetInit(PageColorSet* set, INT active, WORD capacity, INT mode) {
  if (set == nullptr || capacity > kPageColorMaxCapacity) return -1;
  *set = PageColorSet{};
  set->active = active;
  set->capacity = capacity;
  set->mode = mode;
  for (LONG& colour : set->colours) colour = kPageColorUnset;
  return 0;
}

void ColorSetReset(PageColorSet* set) {
  if (set != nullptr) set->active = 0;
}

int ColorSetAdd(PageColorSet* set, LONG colour) {
  if (set == nullptr) return -1;
  if (set->active == 0) return 0;
  if (set->mode == 0 && colour == kWhite) return 0;
  if (set->mode != 0 && set->mode != 1) return -1;
  const int held = HeldCount(*set);
  for (int i = 0; i < held; ++i)
    if (set->colours[i] == colour) return 0;
  // A count at the array's end belongs to a set that should have turned
  // inactive already.
  if (set->count >= kPageColorSlots) {
    set->active = 0;
    return 0;
  }
  ++set->count;
  if (set->count > set->capacity || set->count > kPageColorMaxCapacity)
    set->active = 0;
  else
    set->colours[set->count - 1] = colour;
  return 0;
}

int ColorSetMerge(PageColorSet* set, const PageColorSet* other) {
  if (set == nullptr || other == nullptr) return -1;
  if (set->active == 0) return 0;
  if (other->active == 0) {
    set->active = 0;
    return 0;
  }
  const int held = HeldCount(*other);
  for (int i = 0; i < held && set->active != 0; ++i) {
    const int added = ColorSetAdd(set, other->colours[i]);
    if (added != 0) return added;
  }
  return 0;
}

int ColorSetClassByte(const PageColorSet* set, BYTE colourClass, BYTE* out) {
  if (out == nullptr) return -1;
  *out = colourClass;
  if (set != nullptr && colourClass == 2 && set->active != 0 && set->count <= kPageColorMaxCapacity)
    *out = static_cast<BYTE>(set->count * 16 + 2);
  return 0;
}

int ColorSetScanRows(PageColorSet* set, const BYTE* pixels, LONG width, LONG height,
                     int bitsPerPixel, int colourFlag, const BYTE* palette) {
  if (set == nullptr || pixels == nullptr || set->active == 0 || width < 0 || height < 0) return -1;
  const bool threeBytes = colourFlag != 0;
  if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24) return -1;
  const std::uint64_t rowBytes =
      RowBytes(static_cast<std::uint64_t>(width), bitsPerPixel, threeBytes);
  if (bitsPerPixel != 24 && palette == nullptr) return -1;
  // Both factors are below 2^34, so the product is exact in 64 bits.
  if (rowBytes * static_cast<std::uint64_t>(height) > static_cast<std::uint64_t>(PTRDIFF_MAX))
    return -1;
  PaletteColours colours(palette, threeBytes);
  Collector collector(set);
  const BYTE* row = pixels;
  for (LONG y = 0; y < height; ++y, row += rowBytes)
    if (!ScanRow(collector, colours, row, width, bitsPerPixel, threeBytes)) break;
  return collector.result();
}
