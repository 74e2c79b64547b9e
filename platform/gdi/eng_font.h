// Fonts and strings as the engine hands them to drivers. A FONTOBJ draws its
// glyphs from a GlyphSource (bits, origin and advance by glyph handle);
// FONTOBJ_cGetGlyphs answers a glyph's GLYPHDATA with its GLYPHBITS (rows of
// (cx + 7) / 8 bytes, most significant bit first, 1 = ink), kept for the
// font's life. A STROBJ holds a run of glyph handles placed from a start
// point by their advances; STROBJ_bEnum gives them in batches.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/ddi_types.h"
#include "platform/gdi/eng_xform.h"

extern "C" {
// The number of glyphs answered (0 on failure); one glyph a call.
ULONG FONTOBJ_cGetGlyphs(FONTOBJ* font, ULONG mode, ULONG count, HGLYPH* glyphs, PVOID* out);
XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* font);
void STROBJ_vEnumStart(STROBJ* string);
// TRUE while more batches follow the one given.
BOOL STROBJ_bEnum(STROBJ* string, ULONG* count, GLYPHPOS** glyphs);
}

namespace platform::gdi {

// Largest glyph side, in pixels.
inline constexpr LONG kMaxGlyphSide = 4096;

struct GlyphImage {
  POINTL origin{};  // of the bitmap's top left, from the glyph's position
  SIZEL size{};
  LONG advance = 0;        // horizontal, in pixels
  std::vector<BYTE> bits;  // size.cy rows of (size.cx + 7) / 8 bytes
};

class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  // False for a handle the source does not have.
  virtual bool glyph(HGLYPH handle, GlyphImage* out) = 0;
};

class EngFont : public FONTOBJ {
 public:
  ~EngFont();
  EngFont(const EngFont&) = delete;
  EngFont& operator=(const EngFont&) = delete;

  // The source must outlive the font. `transform` maps the font's notional
  // space to device space (identity for bitmap sources).
  static std::unique_ptr<EngFont> create(GlyphSource* source, const XFORML& transform, ULONG face,
                                         FLONG font_type);
  // The glyph's data, made on first use; null when the source lacks it.
  GLYPHDATA* glyph_data(HGLYPH handle);
  XFORMOBJ* xform() { return xform_.get(); }

  static EngFont* from(FONTOBJ* font);

 private:
  EngFont();
  struct Glyph {
    GLYPHDATA data{};
    GLYPHDEF def{};
    std::vector<ULONG> block;  // GLYPHBITS, 4-byte aligned
    LONG advance = 0;
  };
  friend class EngString;
  Glyph* glyph(HGLYPH handle);

  GlyphSource* source_ = nullptr;
  std::unique_ptr<EngXform> xform_;
  std::map<HGLYPH, std::unique_ptr<Glyph>> glyphs_;
};

class EngString : public STROBJ {
 public:
  ~EngString();
  EngString(const EngString&) = delete;
  EngString& operator=(const EngString&) = delete;

  // Glyph handles and the characters they stand for (same count), placed
  // from `origin` along the baseline by the font's advances; batches of at
  // most `batch` glyphs (0: all at once). Null when a glyph is missing.
  static std::unique_ptr<EngString> create(EngFont* font, const std::vector<HGLYPH>& glyphs,
                                           const std::u16string& text, POINTL origin, ULONG batch);
  // The same with each glyph at its own position (same count). A run longer
  // than a non-zero `batch` has no GLYPHPOS array (pgp null): the driver
  // enumerates it with STROBJ_bEnum.
  static std::unique_ptr<EngString> create_placed(EngFont* font, const std::vector<HGLYPH>& glyphs,
                                                  const std::u16string& text,
                                                  const std::vector<POINTL>& positions,
                                                  ULONG batch);
  void enum_start() { next_ = 0; }
  bool enumerate(ULONG* count, GLYPHPOS** glyphs);

  static EngString* from(STROBJ* string);

 private:
  EngString();
  static std::unique_ptr<EngString> make(EngFont* font, const std::vector<HGLYPH>& glyphs,
                                         const std::u16string& text, const POINTL* positions,
                                         POINTL origin, ULONG batch);
  std::vector<GLYPHPOS> positions_;
  std::u16string text_;
  ULONG batch_ = 0;
  std::size_t next_ = 0;
};

}  // namespace platform::gdi
