// The fonts of a PDF document as engine fonts. Each font of the document is
// opened once with FreeType: an embedded TrueType, Type 1, CFF or CID font
// from its stream, a standard font that is not embedded from the font file
// poppler locates for it (the urw base 35 fonts). A character code becomes a
// glyph index through poppler's maps: glyph names of the font's encoding for
// Type 1 and CFF, the code-to-glyph map of TrueType, the CID-to-glyph map of
// CID fonts (a CID-keyed CFF takes the CID itself).
//
// For each font, size and transform in device pixels there is one EngFont
// whose glyphs are drawn by FreeType in monochrome and kept for the job, so a
// page played once per band draws each glyph once. Glyphs too large for a
// glyph bitmap (text of more than 2000 pixels an em, or a glyph whose bitmap
// would pass kMaxGlyphSide) are given as their outlines instead, paths in
// device pixels that the caller fills in the text's colour. A font that
// cannot be read is reported once and its text left out; an embedded font
// file whose compressed stream does not decode whole is used as far as it
// goes, and marked damaged for the caller to tell. Type 3 fonts are
// not handled here: their glyphs are drawn as the graphics of their
// procedures, at any size.
#pragma once

#include <CharTypes.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/gdi/eng_font.h"

class GfxState;
class XRef;
struct FT_LibraryRec_;

namespace platform::gdi {

class EngPath;

class PdfFonts {
 public:
  ~PdfFonts();
  PdfFonts(const PdfFonts&) = delete;
  PdfFonts& operator=(const PdfFonts&) = delete;

  // Null when FreeType does not start.
  static std::unique_ptr<PdfFonts> create();

  // A font at one size and transform.
  class Instance;

  // The instance of the state's font at its text transform, or null when the
  // font is Type 3 or cannot be read, or the transform is degenerate (an em
  // under a quarter of a pixel) or beyond any page.
  Instance* select(GfxState* state, XRef* xref);
  // The glyph handle of a character code (0: none, the code is left out).
  static HGLYPH glyph_of(const Instance* instance, CharCode code);
  // The font of the instance's glyph bitmaps; null when its glyphs are too
  // large for bitmaps and are drawn as outlines.
  static EngFont* font_of(Instance* instance);
  // Appends to `path` the outline of a glyph whose origin lies at (x, y) in
  // device pixels, closed figures in 28.4; `bounds` receives the box of its
  // points in pixels and `mode` its fill mode (FP_WINDINGMODE, or
  // FP_ALTERNATEMODE for an outline to be filled even-odd). False when the
  // glyph has no outline or memory is short.
  static bool outline_of(Instance* instance, HGLYPH glyph, double x, double y, EngPath* path,
                         RECTL* bounds, FLONG* mode);

  // Whether the instance's font came from an embedded font file whose
  // compressed stream does not decode whole: its glyphs may be missing or
  // wrong.
  static bool damaged(const Instance* instance);
  // Whether FreeType fails to read a glyph the font has (its data damaged),
  // as against a glyph of no outline or one the font lacks.
  static bool glyph_fails(Instance* instance, HGLYPH glyph);

  // Messages about fonts that could not be read, one a font.
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  PdfFonts() = default;
  struct Face;
  // Loads a glyph's outline at the face's outline size, made on first use;
  // false when FreeType cannot.
  static bool load_outline(Face* face, HGLYPH glyph);
  Face* face(GfxState* state, XRef* xref);

  FT_LibraryRec_* library_ = nullptr;
  std::map<std::tuple<int, int, const void*>, std::unique_ptr<Face>> faces_;
  std::map<std::tuple<const Face*, long, long, long, long>, std::unique_ptr<Instance>> instances_;
  std::vector<std::string> problems_;
};

}  // namespace platform::gdi
