// Palettes and colour translation. EngCreatePalette makes an indexed palette
// (entries 0x00BBGGRR, red in the low byte), a bit-fields palette (three
// masks), or one of the packed forms PAL_RGB (red in the low byte) and PAL_BGR
// (blue in the low byte). EngXlate translates colours of one palette into
// another: an indexed source becomes a table (XO_TABLE), equal palettes the
// trivial translation; an indexed destination takes the nearest entry (the
// lowest index among equals). XLATEOBJ_iXlate answers one colour.
#pragma once

#include <memory>
#include <vector>

#include "platform/gdi/ddi_types.h"

extern "C" {
HPALETTE EngCreatePalette(ULONG mode, ULONG colours, ULONG* entries, FLONG red, FLONG green,
                          FLONG blue);
BOOL EngDeletePalette(HPALETTE palette);
ULONG XLATEOBJ_iXlate(XLATEOBJ* xlate, ULONG colour);
}

namespace platform::gdi {

inline constexpr ULONG kMaxPaletteEntries = 65536;

struct EngPalette {
  ULONG mode = 0;
  std::vector<ULONG> entries;  // indexed palettes, 0x00BBGGRR
  ULONG masks[3] = {0, 0, 0};  // bit fields: red, green, blue
  // 0x00BBGGRR of a pixel value of this palette.
  ULONG to_rgb(ULONG pixel) const;
  // The pixel value of this palette nearest to an 0x00BBGGRR colour.
  ULONG from_rgb(ULONG rgb) const;
};

std::shared_ptr<const EngPalette> find_palette(HPALETTE palette);

// A translation record the engine hands to drivers. Made from two palette
// handles (null source or destination: the colours pass unchanged), or from
// an explicit table (brush colour tables).
class EngXlate : public XLATEOBJ {
 public:
  ~EngXlate();
  EngXlate(const EngXlate&) = delete;
  EngXlate& operator=(const EngXlate&) = delete;

  // Null when a handle is unknown or memory is short.
  static std::unique_ptr<EngXlate> create(HPALETTE source, HPALETTE destination);
  static std::unique_ptr<EngXlate> create_table(const std::vector<ULONG>& table);

  ULONG translate(ULONG colour) const;
  // The palette the colours come from (null for table translations and for
  // colours passed unchanged).
  const EngPalette* source_palette() const { return source_.get(); }

  // The translation of a record the engine made and has not deleted, or null.
  static EngXlate* from(XLATEOBJ* xlate);

 private:
  EngXlate();
  std::shared_ptr<const EngPalette> source_;
  std::shared_ptr<const EngPalette> destination_;
  std::vector<ULONG> table_;
};

}  // namespace platform::gdi
