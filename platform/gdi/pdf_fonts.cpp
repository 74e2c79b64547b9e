#include "platform/gdi/pdf_fonts.h"

#include <GfxFont.h>
#include <GfxState.h>
#include <fofi/FoFiTrueType.h>
#include <ft2build.h>
#include <goo/gmem.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::gdi {
namespace {

// Largest font file read into memory, and largest code-to-glyph map kept.
constexpr std::size_t kMaxFontBytes = std::size_t{1} << 26;
constexpr std::size_t kMaxMapEntries = std::size_t{1} << 20;
// Glyphs are drawn from a quarter of a pixel up to this many pixels an em.
constexpr double kMinEm = 0.25;
constexpr double kMaxEm = 2000.0;
// Instances kept before the cache starts again.
constexpr std::size_t kMaxInstances = 512;

std::string font_name(const GfxFont& font) {
  const std::optional<std::string>& name = font.getName();
  return name ? *name : std::string("(unnamed)");
}

// A copy of a map poppler allocated, freed here.
std::vector<int> take_map(int* map, long long length) {
  std::vector<int> out;
  if (map != nullptr && length > 0 && std::size_t(length) <= kMaxMapEntries)
    out.assign(map, map + length);
  gfree(map);
  return out;
}

// The font's own CID-to-glyph map, when it has one.
bool copy_cid_map(const GfxCIDFont& cid, std::vector<int>* out) {
  if (cid.getCIDToGID() == nullptr || cid.getCIDToGIDLen() == 0) return false;
  const int* m = cid.getCIDToGID();
  out->assign(m, m + std::min<std::size_t>(cid.getCIDToGIDLen(), kMaxMapEntries));
  return true;
}

}  // namespace

struct PdfFonts::Face {
  FT_Face face = nullptr;
  std::vector<unsigned char> data;  // an embedded font's bytes, read by the face
  std::string path;                 // or the font file it was opened from
  int face_index = 0;
  std::vector<int> code_to_gid;  // empty: the code is the glyph index
  ~Face() {
    if (face != nullptr) FT_Done_Face(face);
  }
};

class PdfFonts::Instance : public GlyphSource {
 public:
  Instance(Face* face, FT_Size size, FT_Matrix matrix)
      : face_(face), size_(size), matrix_(matrix) {}
  ~Instance() override {
    font_.reset();
    FT_Done_Size(size_);
  }

  bool glyph(HGLYPH handle, GlyphImage* out) override {
    FT_Face f = face_->face;
    if (handle > 0xFFFFFF || FT_Activate_Size(size_) != 0) return false;
    FT_Set_Transform(f, &matrix_, nullptr);
    if (FT_Load_Glyph(f, FT_UInt(handle),
                      FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING | FT_LOAD_TARGET_MONO) != 0 ||
        FT_Render_Glyph(f->glyph, FT_RENDER_MODE_MONO) != 0)
      return false;
    const FT_GlyphSlot slot = f->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.width > unsigned(kMaxGlyphSide) || bm.rows > unsigned(kMaxGlyphSide)) return false;
    if (bm.width != 0 && bm.rows != 0 && (bm.pixel_mode != FT_PIXEL_MODE_MONO || !bm.buffer))
      return false;
    out->size = SIZEL{LONG(bm.width), LONG(bm.rows)};
    out->origin = POINTL{slot->bitmap_left, -slot->bitmap_top};
    out->advance = LONG(std::lround(std::clamp(slot->advance.x / 64.0, -1e6, 1e6)));
    const std::size_t row = (std::size_t(bm.width) + 7) / 8;
    out->bits.assign(row * bm.rows, 0);
    for (unsigned y = 0; y < bm.rows && row != 0; ++y)
      std::memcpy(out->bits.data() + y * row, bm.buffer + std::ptrdiff_t(y) * bm.pitch, row);
    return true;
  }

  Face* face_;
  FT_Size size_;
  FT_Matrix matrix_;
  std::unique_ptr<EngFont> font_;
};

PdfFonts::~PdfFonts() {
  instances_.clear();
  faces_.clear();
  if (library_ != nullptr) FT_Done_FreeType(library_);
}

std::unique_ptr<PdfFonts> PdfFonts::create() {
  std::unique_ptr<PdfFonts> fonts(new (std::nothrow) PdfFonts);
  if (!fonts || FT_Init_FreeType(&fonts->library_) != 0) return nullptr;
  return fonts;
}

PdfFonts::Face* PdfFonts::face(GfxState* state, XRef* xref) {
  const std::shared_ptr<GfxFont>& font = state->getFont();
  if (!font || font->getType() == fontType3) return nullptr;
  const Ref* id = font->getID();
  auto key = std::make_tuple(id->num, id->gen, static_cast<const void*>(nullptr));
  auto it = faces_.find(key);
  if (it != faces_.end()) return it->second->face != nullptr ? it->second.get() : nullptr;

  auto f = std::make_unique<Face>();
  Face* result = f.get();
  faces_.emplace(key, std::move(f));
  auto fail = [&](const std::string& why) -> Face* {
    problems_.push_back("font " + font_name(*font) + " cannot be read (" + why +
                        "); its text is left out");
    if (result->face != nullptr) FT_Done_Face(result->face);
    result->face = nullptr;
    return nullptr;
  };
  std::optional<GfxFontLoc> loc = font->locateFont(xref, nullptr);
  if (!loc) return fail("no font file for it");
  if (loc->locType == gfxFontLocEmbedded) {
    std::optional<std::vector<unsigned char>> bytes = font->readEmbFontFile(xref);
    if (!bytes || bytes->empty() || bytes->size() > kMaxFontBytes)
      return fail("its embedded font file is missing or too large");
    result->data = std::move(*bytes);
    if (FT_New_Memory_Face(library_, result->data.data(), FT_Long(result->data.size()), 0,
                           &result->face) != 0)
      return fail("FreeType does not open its embedded font file");
  } else if (loc->locType == gfxFontLocExternal) {
    result->path = loc->path;
    result->face_index = loc->fontNum;
    if (FT_New_Face(library_, result->path.c_str(), result->face_index, &result->face) != 0)
      return fail("FreeType does not open " + result->path);
  } else {
    return fail("it is resident in a printer");
  }

  FT_Face ft = result->face;
  auto true_type = [&]() -> std::unique_ptr<FoFiTrueType> {
    if (!result->data.empty())
      return FoFiTrueType::make(result->data.data(), int(result->data.size()), 0);
    return FoFiTrueType::load(result->path.c_str(), result->face_index);
  };
  switch (loc->fontType) {
    case fontType1:
    case fontType1C:
    case fontType1COT: {
      // Glyph names of the encoding; a code without a named glyph takes the
      // font's own code map.
      char** enc = static_cast<Gfx8BitFont*>(font.get())->getEncoding();
      result->code_to_gid.assign(256, 0);
      for (int code = 0; code < 256; ++code) {
        FT_UInt gid = 0;
        if (enc[code] != nullptr && FT_HAS_GLYPH_NAMES(ft)) gid = FT_Get_Name_Index(ft, enc[code]);
        if (gid == 0 && ft->charmap != nullptr) gid = FT_Get_Char_Index(ft, FT_ULong(code));
        result->code_to_gid[std::size_t(code)] = int(gid);
      }
      break;
    }
    case fontTrueType:
    case fontTrueTypeOT: {
      std::unique_ptr<FoFiTrueType> ff = true_type();
      if (!ff) return fail("its TrueType tables do not parse");
      result->code_to_gid =
          take_map(static_cast<Gfx8BitFont*>(font.get())->getCodeToGIDMap(ff.get()), 256);
      break;
    }
    case fontCIDType2:
    case fontCIDType2OT: {
      auto* cid = static_cast<GfxCIDFont*>(font.get());
      if (!copy_cid_map(*cid, &result->code_to_gid) && loc->locType == gfxFontLocExternal) {
        std::unique_ptr<FoFiTrueType> ff = true_type();
        if (!ff) return fail("its TrueType tables do not parse");
        int n = 0;
        int* m = cid->getCodeToGIDMap(ff.get(), &n);
        result->code_to_gid = take_map(m, n);
      }
      break;
    }
    case fontCIDType0:
    case fontCIDType0C:
    case fontCIDType0COT: {
      copy_cid_map(*static_cast<GfxCIDFont*>(font.get()), &result->code_to_gid);
      break;
    }
    default:
      return fail("its font type is not known");
  }
  return result;
}

PdfFonts::Instance* PdfFonts::select(GfxState* state, XRef* xref) {
  Face* f = face(state, xref);
  if (f == nullptr) return nullptr;
  // Text space (an em of the font) to device pixels.
  const double* tm = state->getTextMat();
  const double* ctm = state->getCTM();
  double size = state->getFontSize(), h = state->getHorizScaling();
  double a = tm[0] * size * h, b = tm[1] * size * h, c = tm[2] * size, d = tm[3] * size;
  double m0 = a * ctm[0] + b * ctm[2], m1 = a * ctm[1] + b * ctm[3];
  double m2 = c * ctm[0] + d * ctm[2], m3 = c * ctm[1] + d * ctm[3];
  double em = std::hypot(m2, m3), across = std::hypot(m0, m1);
  if (!(em >= kMinEm && em <= kMaxEm && across >= kMinEm && across <= kMaxEm)) return nullptr;
  auto key = std::make_tuple(static_cast<const Face*>(f), std::lround(m0 * 64),
                             std::lround(m1 * 64), std::lround(m2 * 64), std::lround(m3 * 64));
  auto it = instances_.find(key);
  if (it != instances_.end()) return it->second.get();
  if (instances_.size() >= kMaxInstances) instances_.clear();

  FT_Size ft_size = nullptr;
  if (FT_New_Size(f->face, &ft_size) != 0) return nullptr;
  auto inst = std::make_unique<Instance>(
      f, ft_size,
      FT_Matrix{FT_Fixed(std::lround(m0 / em * 65536)), FT_Fixed(std::lround(m2 / em * 65536)),
                FT_Fixed(std::lround(-m1 / em * 65536)), FT_Fixed(std::lround(-m3 / em * 65536))});
  if (FT_Activate_Size(ft_size) != 0 ||
      FT_Set_Char_Size(f->face, 0, FT_F26Dot6(std::lround(em * 64)), 72, 72) != 0)
    return nullptr;
  FLONG type = FT_IS_SFNT(f->face) ? FO_TYPE_TRUETYPE : FO_TYPE_RASTER;
  inst->font_ =
      EngFont::create(inst.get(), XFORML{FLOATL(m0), FLOATL(m1), FLOATL(m2), FLOATL(m3), 0, 0},
                      ULONG(instances_.size() + 1), type);
  if (!inst->font_) {
    inst->font_ =
        EngFont::create(inst.get(), XFORML{1, 0, 0, 1, 0, 0}, ULONG(instances_.size() + 1), type);
  }
  if (!inst->font_) return nullptr;
  Instance* result = inst.get();
  instances_.emplace(key, std::move(inst));
  return result;
}

HGLYPH PdfFonts::glyph_of(const Instance* instance, CharCode code) {
  const std::vector<int>& map = instance->face_->code_to_gid;
  if (map.empty()) return code <= 0xFFFFFF ? HGLYPH(code) : 0;
  return code < map.size() && map[code] > 0 ? HGLYPH(map[code]) : 0;
}

EngFont* PdfFonts::font_of(Instance* instance) { return instance->font_.get(); }

}  // namespace platform::gdi
