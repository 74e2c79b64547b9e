#include "platform/gdi/pdf_fonts.h"

#include <GfxFont.h>
#include <GfxState.h>
#include <Object.h>
#include <Stream.h>
#include <XRef.h>
#include <fofi/FoFiTrueType.h>
#include <ft2build.h>
#include <goo/gmem.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/gdi/eng_path.h"

namespace platform::gdi {
namespace {

// Largest font file read into memory, and largest code-to-glyph map kept.
constexpr std::size_t kMaxFontBytes = std::size_t{1} << 26;
constexpr std::size_t kMaxMapEntries = std::size_t{1} << 20;
// Glyphs are drawn from a quarter of a pixel an em; up to this many pixels
// an em as glyph bitmaps, beyond it as outlines.
constexpr double kMinEm = 0.25;
constexpr double kMaxBitmapEm = 2000.0;
// Outlines are read at this many pixels an em (26.6 points: 1/131072 em)
// and scaled to the device in floating point.
constexpr long kOutlineEm = 2048;
// Text of more pixels an em has no place on a page: its outlines would not
// fit a path.
constexpr double kMaxEm = kMaxPathPixels;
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

// Whether the font's embedded file lies in a compressed (FlateDecode) stream
// whose data does not decode whole: a code that is no code, a checksum that
// does not hold, or an end that is missing. poppler hands on what it could
// decode without telling; zlib checks it again here, its output thrown away
// as it comes.
bool embedded_stream_damaged(const GfxFont& font, XRef* xref) {
  Ref id;
  if (!font.getEmbeddedFontID(&id)) return false;
  Object object = xref->fetch(id);
  if (!object.isStream()) return false;
  Stream* stream = object.getStream();
  // Only a stream of one filter, FlateDecode, whose source (decrypted when
  // the document is) is the compressed data.
  if (stream->getKind() != strFlate) return false;
  Stream* source = stream->getNextStream();
  if (source == nullptr || source->getKind() == strFlate || source->getNextStream() != nullptr)
    return false;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  source->reset();
  unsigned char in[4096], out[16384];
  int result = Z_OK;
  std::size_t total = 0;
  while (result == Z_OK && total <= kMaxFontBytes) {
    const int n = source->doGetChars(int(sizeof in), in);
    if (n <= 0) break;
    z.next_in = in;
    z.avail_in = unsigned(n);
    while (result == Z_OK && z.avail_in > 0 && total <= kMaxFontBytes) {
      z.next_out = out;
      z.avail_out = sizeof out;
      result = inflate(&z, Z_NO_FLUSH);
      total += sizeof out - z.avail_out;
      if (result == Z_BUF_ERROR) {  // no progress: more input wanted
        result = Z_OK;
        break;
      }
    }
  }
  source->close();
  inflateEnd(&z);
  // A file too large to check is left to the size limit.
  return result != Z_STREAM_END && total <= kMaxFontBytes;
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
  // The embedded font file's compressed stream does not decode whole.
  bool damaged = false;
  // The size outlines are read at (kOutlineEm), made on first use; the
  // face frees it, also one that failed.
  FT_Size outline_size = nullptr;
  bool outline_size_failed = false;
  ~Face() {
    if (face != nullptr) FT_Done_Face(face);
  }
};

class PdfFonts::Instance : public GlyphSource {
 public:
  // `size` null: the glyphs are drawn as outlines only.
  Instance(Face* face, FT_Size size, FT_Matrix matrix, const double (&em)[4])
      : face_(face), size_(size), matrix_(matrix), em_{em[0], em[1], em[2], em[3]} {}
  ~Instance() override {
    font_.reset();
    if (size_ != nullptr) FT_Done_Size(size_);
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
  // An em of text space in device pixels: the x axis (em_[0], em_[1]) and
  // the y axis (em_[2], em_[3]), y down.
  double em_[4];
  std::unique_ptr<EngFont> font_;  // null when drawn as outlines
};

namespace {

// The outline of a glyph read at kOutlineEm, made into a 28.4 path in device
// pixels: a point (u, v) of the outline, in ems, lies at origin + u x + v y
// for the axes of an em. Quadratic arcs become cubic ones.
struct OutlineSink {
  EngPath* path;
  double x[2], y[2], origin[2];
  double last[2] = {0, 0};  // the current point, in 26.6 units
  bool open = false;        // the contour has a segment
  FIX left = std::numeric_limits<FIX>::max(), top = left;
  FIX right = std::numeric_limits<FIX>::min(), bottom = right;

  POINTFIX point(double px, double py) {
    last[0] = px;
    last[1] = py;
    const double u = px / (64.0 * kOutlineEm), v = py / (64.0 * kOutlineEm);
    POINTFIX f{fix_of_pixels(origin[0] + u * x[0] + v * y[0]),
               fix_of_pixels(origin[1] + u * x[1] + v * y[1])};
    left = std::min(left, f.x);
    right = std::max(right, f.x);
    top = std::min(top, f.y);
    bottom = std::max(bottom, f.y);
    return f;
  }
  POINTFIX point(const FT_Vector& p) { return point(double(p.x), double(p.y)); }
  // Ends the contour; a contour of a lone point is dropped by the path.
  bool close() {
    const bool ok = !open || path->close_figure();
    open = false;
    return ok;
  }
  bool cubic(double x1, double y1, double x2, double y2, const FT_Vector& to) {
    POINTFIX c[3] = {point(x1, y1), point(x2, y2), point(to)};
    open = true;
    return path->beziers_to(c, 3);
  }

  static OutlineSink* of(void* user) { return static_cast<OutlineSink*>(user); }
  static int move_to(const FT_Vector* to, void* user) {
    OutlineSink* s = of(user);
    return s->close() && s->path->move_to(s->point(*to)) ? 0 : 1;
  }
  static int line_to(const FT_Vector* to, void* user) {
    OutlineSink* s = of(user);
    POINTFIX p = s->point(*to);
    s->open = true;
    return s->path->lines_to(&p, 1) ? 0 : 1;
  }
  static int conic_to(const FT_Vector* c, const FT_Vector* to, void* user) {
    // The same arc as a cubic: its controls two thirds of the way from each
    // end to the quadratic's control.
    OutlineSink* s = of(user);
    const double cx = double(c->x), cy = double(c->y);
    const double x1 = s->last[0] + (cx - s->last[0]) * 2 / 3;
    const double y1 = s->last[1] + (cy - s->last[1]) * 2 / 3;
    const double x2 = double(to->x) + (cx - double(to->x)) * 2 / 3;
    const double y2 = double(to->y) + (cy - double(to->y)) * 2 / 3;
    return s->cubic(x1, y1, x2, y2, *to) ? 0 : 1;
  }
  static int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    return of(user)->cubic(double(c1->x), double(c1->y), double(c2->x), double(c2->y), *to) ? 0 : 1;
  }
};

}  // namespace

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
    result->damaged = embedded_stream_damaged(*font, xref);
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
  const double m[4] = {a * ctm[0] + b * ctm[2], a * ctm[1] + b * ctm[3], c * ctm[0] + d * ctm[2],
                       c * ctm[1] + d * ctm[3]};
  double em = std::hypot(m[2], m[3]), across = std::hypot(m[0], m[1]);
  if (!(em >= kMinEm && em <= kMaxEm && across >= kMinEm && across <= kMaxEm)) return nullptr;
  // Glyphs larger than glyph bitmaps take are drawn as their outlines.
  const bool outlines = em > kMaxBitmapEm || across > kMaxBitmapEm;
  auto key =
      std::make_tuple(static_cast<const Face*>(f), std::lround(m[0] * 64), std::lround(m[1] * 64),
                      std::lround(m[2] * 64), std::lround(m[3] * 64));
  auto it = instances_.find(key);
  if (it != instances_.end()) return it->second.get();
  if (instances_.size() >= kMaxInstances) instances_.clear();

  if (outlines) {
    auto inst = std::make_unique<Instance>(f, nullptr, FT_Matrix{}, m);
    Instance* result = inst.get();
    instances_.emplace(key, std::move(inst));
    return result;
  }
  FT_Size ft_size = nullptr;
  if (FT_New_Size(f->face, &ft_size) != 0) return nullptr;
  auto inst = std::make_unique<Instance>(
      f, ft_size,
      FT_Matrix{FT_Fixed(std::lround(m[0] / em * 65536)), FT_Fixed(std::lround(m[2] / em * 65536)),
                FT_Fixed(std::lround(-m[1] / em * 65536)),
                FT_Fixed(std::lround(-m[3] / em * 65536))},
      m);
  if (FT_Activate_Size(ft_size) != 0 ||
      FT_Set_Char_Size(f->face, 0, FT_F26Dot6(std::lround(em * 64)), 72, 72) != 0)
    return nullptr;
  FLONG type = FT_IS_SFNT(f->face) ? FO_TYPE_TRUETYPE : FO_TYPE_RASTER;
  inst->font_ = EngFont::create(
      inst.get(), XFORML{FLOATL(m[0]), FLOATL(m[1]), FLOATL(m[2]), FLOATL(m[3]), 0, 0},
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

bool PdfFonts::load_outline(Face* f, HGLYPH glyph) {
  FT_Face ft = f->face;
  if (glyph > 0xFFFFFF) return false;
  if (f->outline_size == nullptr && !f->outline_size_failed) {
    f->outline_size_failed = FT_New_Size(ft, &f->outline_size) != 0 ||
                             FT_Activate_Size(f->outline_size) != 0 ||
                             FT_Set_Char_Size(ft, 0, FT_F26Dot6(kOutlineEm * 64), 72, 72) != 0;
  }
  if (f->outline_size_failed || FT_Activate_Size(f->outline_size) != 0) return false;
  FT_Set_Transform(ft, nullptr, nullptr);
  return FT_Load_Glyph(ft, FT_UInt(glyph), FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) == 0;
}

bool PdfFonts::outline_of(Instance* instance, HGLYPH glyph, double x, double y, EngPath* path,
                          RECTL* bounds, FLONG* mode) {
  Face* f = instance->face_;
  FT_Face ft = f->face;
  if (!load_outline(f, glyph) || ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  const double* m = instance->em_;
  OutlineSink sink{path, {m[0], m[1]}, {m[2], m[3]}, {x, y}};
  static constexpr FT_Outline_Funcs kFuncs = {&OutlineSink::move_to,
                                              &OutlineSink::line_to,
                                              &OutlineSink::conic_to,
                                              &OutlineSink::cubic_to,
                                              0,
                                              0};
  FT_Outline& outline = ft->glyph->outline;
  if (FT_Outline_Decompose(&outline, &kFuncs, &sink) != 0 || !sink.close() ||
      sink.left > sink.right)
    return false;
  *bounds = RECTL{(sink.left >> 4) - 1, (sink.top >> 4) - 1, (sink.right >> 4) + 2,
                  (sink.bottom >> 4) + 2};
  *mode = (outline.flags & FT_OUTLINE_EVEN_ODD_FILL) != 0 ? FP_ALTERNATEMODE : FP_WINDINGMODE;
  return true;
}

HGLYPH PdfFonts::glyph_of(const Instance* instance, CharCode code) {
  const std::vector<int>& map = instance->face_->code_to_gid;
  if (map.empty()) return code <= 0xFFFFFF ? HGLYPH(code) : 0;
  return code < map.size() && map[code] > 0 ? HGLYPH(map[code]) : 0;
}

EngFont* PdfFonts::font_of(Instance* instance) { return instance->font_.get(); }

bool PdfFonts::damaged(const Instance* instance) { return instance->face_->damaged; }

bool PdfFonts::glyph_fails(Instance* instance, HGLYPH glyph) {
  Face* f = instance->face_;
  // A glyph index past the font's glyphs is a glyph it does not have.
  if (glyph > 0xFFFFFF || FT_Long(glyph) >= f->face->num_glyphs) return false;
  return !load_outline(f, glyph);
}

}  // namespace platform::gdi
