// Fonts and text on the application side. A logical font is drawn with the
// font file its face is configured to (the DejaVu fonts of
// fonts-dejavu-core), bold from the bold file when the weight is 600 or
// more, italic as the upright glyphs slanted, and turned by the escapement
// (counter-clockwise, tenths of a degree). Glyphs are drawn by FreeType
// unhinted in monochrome and placed by their advances rounded to whole
// pixels, so text measures and draws the same wherever the font files are
// the same. The engine draws them (EngTextOut) on the context's bitmap.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <unordered_map>

#include "platform/gdi/eng_brush.h"
#include "platform/gdi/eng_clip.h"
#include "platform/gdi/eng_font.h"
#include "platform/gdi/eng_pixels.h"
#include "platform/gdi/eng_text.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/gdi_objects.h"

using platform::gdi::AppBitmap;
using platform::gdi::AppDc;
using platform::gdi::AppFont;
using platform::gdi::GdiKind;
using platform::gdi::GdiLock;

namespace {

// Turns a logical font and a UTF-16 string into widths, glyph positions and engine drawing calls.
// A LOGFONTW is resolved to a cached FontInstance; measure adds up its advances, place_line turns
// the same advances into glyph positions, and draw_line hands those to the engine. TextOutW finds
// the line's corner from the alignment flags, DrawTextW from its rectangle after layout has split
// the text, and place_text stops once the glyphs are placed. Instances of one file share a
// FreeType face, whose active size and transform are therefore shared state: an instance activates
// its own size before it loads a glyph, and the entry points hold the GDI lock throughout.
constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";

// Ties a face name to its two font files; matching ignores ASCII case, so the names keep their
// display spelling for install_configured_fonts.
struct FaceFiles {
  const char16_t* name;
  const char* regular;
  const char* bold;
  // The low four bits are the pitch (1 is fixed), the high four the family; GetTextMetricsW
  // rebuilds its own pitch bits from them.
  BYTE pitch_and_family;
};

// The configured faces; the first is the default for names not listed.
constexpr FaceFiles kFaces[] = {
    {u"Arial", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf", 0x22},
    {u"Times New Roman", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", 0x12},
    {u"Courier New", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", 0x31},
    {u"DejaVu Sans", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf", 0x22},
    {u"DejaVu Serif", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", 0x12},
    {u"DejaVu Sans Mono", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", 0x31},
    {u"MS Shell Dlg", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf", 0x22},
    {u"MS Shell Dlg 2", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf", 0x22},
};

// Never fails: an unknown or empty name gets the first entry of kFaces, so that entry's position
// in the table matters. The name must end in a zero.
const FaceFiles& face_files(const WCHAR* name) {
  for (const FaceFiles& f : kFaces) {
    const char16_t* a = f.name;
    const WCHAR* b = name;
    // Letters outside ASCII must match exactly, since tolower is applied to values below 128
    // alone.
    while (*a != 0 && *b != 0 &&
           (*a == *b || (*a < 128 && *b < 128 && std::tolower(*a) == std::tolower(*b)))) {
      ++a;
      ++b;
    }
    // Both names must end together, which keeps "MS Shell Dlg" from matching "MS Shell Dlg 2".
    if (*a == 0 && *b == 0) return f;
  }
  return kFaces[0];
}

// One font file, its size and slant: the glyph source of an engine font.
class FontInstance : public platform::gdi::GlyphSource {
 public:
  // The engine font was built on this object as its glyph source, so it goes first, while the
  // FreeType size still exists. The face stays open, as other instances use it.
  ~FontInstance() override {
    font_.reset();
    if (size_ != nullptr) FT_Done_Size(size_);
  }

  // `escapement` turns the text counter-clockwise, in tenths of a degree.
  static std::unique_ptr<FontInstance> create(FT_Face face, LONG ppem_x, LONG ppem_y, bool italic,
                                              LONG escapement) {
    // The constructor is private, so make_unique cannot be used. Each early return below destroys
    // the half-built object, which also frees its size.
    std::unique_ptr<FontInstance> f(new FontInstance);
    f->face_ = face;
    // A size object of its own lets several instances of different sizes share one face.
    if (FT_New_Size(face, &f->size_) != 0) return nullptr;
    // FT_Set_Pixel_Sizes changes the face's active size, so the new one has to be activated first
    // or another instance's size would be altered.
    if (FT_Activate_Size(f->size_) != 0 ||
        FT_Set_Pixel_Sizes(face, FT_UInt(ppem_x), FT_UInt(ppem_y)) != 0)
      return nullptr;
    // A slant of about 12 degrees (tan = 0.2126) for italics, then the turn.
    const double angle = double(escapement % 3600) * 3.14159265358979323846 / 1800.0;
    const double c = std::cos(angle), s = std::sin(angle), slant = italic ? 0.2126 : 0.0;
    auto fixed = [](double v) { return FT_Fixed(std::lround(v * 65536.0)); };
    // The product of the turn and the slant, in 16.16 fixed point: the glyph is slanted upright
    // first and then turned. Without a turn it is {1, slant, 0, 1}.
    f->matrix_ = FT_Matrix{fixed(c), fixed(c * slant - s), fixed(s), fixed(s * slant + c)};
    f->cos_ = c;
    f->sin_ = s;
    f->turned_ = escapement % 3600 != 0;
    // Metrics are in 26.6 fixed point, 64 units a pixel, and belong to the size activated above.
    const FT_Size_Metrics& m = face->size->metrics;
    f->ascent_ = LONG(m.ascender >> 6);
    // The descender is negative below the baseline, and the shift rounds down, so the depth rounds
    // up: -300 becomes -5 and then 5 pixels.
    f->descent_ = LONG(-(m.descender >> 6));
    f->ppem_ = ppem_y;
    // Rounded up, so that a fraction of a pixel still counts: 641 units give 11 pixels.
    f->max_advance_ = LONG((m.max_advance + 63) >> 6);
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // Scales the average width from font units to pixels, rounded: 1038 units in an em of 2048 at
    // 16 pixels give (16608 + 1024) / 2048 = 8. Without a usable OS/2 table, half the em stands
    // in.
    f->average_ = os2 != nullptr && os2->xAvgCharWidth > 0
                      ? LONG((std::int64_t(os2->xAvgCharWidth) * ppem_x + face->units_per_EM / 2) /
                             face->units_per_EM)
                      : ppem_x / 2;
    // The engine font gets an identity transform because the matrix above already slants and turns
    // the glyphs. It takes the plain pointer to this object, which stays valid when the unique_ptr
    // is moved into the cache.
    f->font_ =
        platform::gdi::EngFont::create(f.get(), XFORML{1, 0, 0, 1, 0, 0}, 1, FO_TYPE_TRUETYPE);
    if (!f->font_) return nullptr;
    return f;
  }

  // Renders one glyph into a one-bit image for the engine; false leaves `out` untouched, since it
  // is filled after the last check.
  bool glyph(HGLYPH handle, platform::gdi::GlyphImage* out) override {
    // Another instance of the same face may have been used since the last call, so the size is
    // activated again.
    if (handle > 0xFFFFFF || FT_Activate_Size(size_) != 0) return false;
    FT_Set_Transform(face_, &matrix_, nullptr);
    const bool drawn =
        FT_Load_Glyph(face_, FT_UInt(handle),
                      FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) == 0 &&
        FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_MONO) == 0;
    // The transform belongs to the shared face, so it is cleared whether or not the glyph was
    // drawn; otherwise it would carry over to the next user of the face.
    FT_Set_Transform(face_, nullptr, nullptr);
    if (!drawn) return false;
    const FT_Bitmap& bm = face_->glyph->bitmap;
    if (bm.width > FT_UInt(platform::gdi::kMaxGlyphSide) ||
        bm.rows > FT_UInt(platform::gdi::kMaxGlyphSide))
      return false;
    // A blank has no pixels and may have no buffer, so format and buffer are checked for non-empty
    // images alone.
    if (bm.width != 0 && bm.rows != 0 &&
        (bm.pixel_mode != FT_PIXEL_MODE_MONO || bm.buffer == nullptr))
      return false;
    // FreeType counts bitmap_top upwards from the baseline and device rows run downwards, hence
    // the sign: a top of 12 becomes -12.
    out->origin = POINTL{face_->glyph->bitmap_left, -face_->glyph->bitmap_top};
    out->size = SIZEL{LONG(bm.width), LONG(bm.rows)};
    out->advance = advance(FT_UInt(handle));
    // Rows are packed to whole bytes: 9 pixels take 2 bytes. FreeType's own rows may be padded
    // further, so they are copied one by one using its pitch.
    const std::size_t row = (std::size_t(bm.width) + 7) / 8;
    out->bits.assign(row * bm.rows, 0);
    for (FT_UInt y = 0; y < bm.rows; ++y)
      std::memcpy(out->bits.data() + row * y, bm.buffer + std::ptrdiff_t(y) * bm.pitch, row);
    return true;
  }

  // The glyph of a character (0, the missing glyph, when the font has none).
  FT_UInt glyph_of(char32_t c) const { return FT_Get_Char_Index(face_, FT_ULong(c)); }

  // The advance in whole pixels along the unturned baseline, remembered per glyph. One that cannot
  // be read counts as 0, and that 0 is remembered too.
  LONG advance(FT_UInt glyph) {
    auto it = advances_.find(glyph);
    if (it != advances_.end()) return it->second;
    FT_Fixed a = 0;
    if (FT_Activate_Size(size_) != 0 || FT_Get_Advance(face_, glyph, FT_LOAD_NO_HINTING, &a) != 0)
      a = 0;
    // Rounds 16.16 fixed point to the nearest pixel: 9.6 is 629146, and adding 0x8000 before the
    // shift gives 10.
    const LONG px = LONG((a + 0x8000) >> 16);
    advances_.emplace(glyph, px);
    return px;
  }

  LONG ascent() const { return ascent_; }
  LONG descent() const { return descent_; }
  LONG height() const { return ascent_ + descent_; }
  LONG ppem() const { return ppem_; }
  LONG average() const { return average_; }
  LONG max_advance() const { return max_advance_; }
  bool turned() const { return turned_; }
  // The device offset of a distance along the baseline, and across it
  // (towards the descender).
  POINTL along(std::int64_t d) const {
    // The y part is negated because a counter-clockwise turn climbs while device y grows
    // downwards. At 900 tenths, along(10) is (0, -10).
    return POINTL{LONG(std::lround(double(d) * cos_)), LONG(std::lround(-double(d) * sin_))};
  }
  // At right angles to `along`: with no turn across(10) is (0, 10), and at 900 tenths it is (10,
  // 0).
  POINTL across(std::int64_t d) const {
    return POINTL{LONG(std::lround(double(d) * sin_)), LONG(std::lround(double(d) * cos_))};
  }
  platform::gdi::EngFont* font() const { return font_.get(); }

 private:
  FontInstance() = default;
  FT_Face face_ = nullptr;
  FT_Size size_ = nullptr;
  FT_Matrix matrix_{};
  LONG ascent_ = 0, descent_ = 0, ppem_ = 0, average_ = 0, max_advance_ = 0;
  double cos_ = 1, sin_ = 0;
  bool turned_ = false;
  // Filled by advance() as glyphs are first met; it holds for this instance's size alone.
  std::unordered_map<FT_UInt, LONG> advances_;
  std::unique_ptr<platform::gdi::EngFont> font_;
};

// Shared by all text calls and used under the GDI lock. Nothing is removed from either map, so the
// faces and instances handed out as plain pointers stay valid.
struct Fonts {
  FT_Library library = nullptr;
  std::map<std::string, FT_Face> faces;
  std::map<std::tuple<std::string, LONG, LONG, bool, LONG>, std::unique_ptr<FontInstance>>
      instances;
};

// The object is never destroyed, so no destructor closes a face at exit while a placed text still
// points to its font.
Fonts& fonts() {
  static Fonts* f = new Fonts;  // lives to the end of the process
  return *f;
}

// Opens a font file once and shares the face from then on. Failures are not remembered, so a later
// call tries the library or the file again.
FT_Face open_face(const std::string& file) {
  Fonts& f = fonts();
  if (f.library == nullptr && FT_Init_FreeType(&f.library) != 0) return nullptr;
  auto it = f.faces.find(file);
  if (it != f.faces.end()) return it->second;
  FT_Face face = nullptr;
  if (FT_New_Face(f.library, (std::string(kFontFolder) + file).c_str(), 0, &face) != 0)
    return nullptr;
  f.faces.emplace(file, face);
  return face;
}

// Upper limit of the em in either direction; a height of -5000 is drawn at 2048.
constexpr LONG kMaxPpem = 2048;

// The instance that draws a logical font (under the GDI lock).
FontInstance* instance_of(const LOGFONTW& lf) {
  const FaceFiles& files = face_files(lf.lfFaceName);
  // Faces have no weights in between: 599 still takes the regular file and 600 the bold one.
  const std::string file = lf.lfWeight >= 600 ? files.bold : files.regular;
  FT_Face face = open_face(file);
  // The em size is a divisor here and in FontInstance::create, so a face that reports 0 is
  // refused.
  if (face == nullptr || face->units_per_EM == 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  // A negative height is the em in pixels; a positive one the cell height
  // (ascender to descender); 0 a default of 16 pixels.
  std::int64_t ppem = 16;
  if (lf.lfHeight < 0) {
    // Widened before the sign change, because the lowest LONG has no positive counterpart.
    ppem = -std::int64_t(lf.lfHeight);
  } else if (lf.lfHeight > 0) {
    // The descender is negative, so subtracting it adds its depth. With 1901, -483 and an em of
    // 2048 the cell is 2384, and a height of 20 gives (40960 + 1192) / 2384 = 17 pixels.
    const std::int64_t cell = std::int64_t(face->ascender) - face->descender;
    ppem =
        cell > 0 ? (std::int64_t(lf.lfHeight) * face->units_per_EM + cell / 2) / cell : lf.lfHeight;
  }
  ppem = std::clamp<std::int64_t>(ppem, 1, kMaxPpem);
  // A width of 0 keeps the font's natural proportions, with the same em both ways.
  std::int64_t ppem_x = ppem;
  const std::int64_t width = lf.lfWidth < 0 ? -std::int64_t(lf.lfWidth) : lf.lfWidth;
  if (width != 0) {
    // The width is the average character width.
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // The reverse of the average computed in create: a width of 10 with an average of 1038 in 2048
    // gives (20480 + 519) / 1038 = 20 pixels, which create turns back into 10.
    if (os2 != nullptr && os2->xAvgCharWidth > 0)
      ppem_x = (width * face->units_per_EM + os2->xAvgCharWidth / 2) / os2->xAvgCharWidth;
    ppem_x = std::clamp<std::int64_t>(ppem_x, 1, kMaxPpem);
  }
  const bool italic = lf.lfItalic != 0;
  // Brings a turn into 0 .. 3599 so that equal angles share an instance: -900 becomes 2700 and
  // 4500 becomes 900.
  const LONG escapement = LONG(((std::int64_t(lf.lfEscapement) % 3600) + 3600) % 3600);
  // Holds everything create depends on, with the file standing for the face. Anything new that
  // changes how glyphs are drawn must join the key, or fonts that differ in it would share an
  // instance.
  auto key = std::make_tuple(file, LONG(ppem_x), LONG(ppem), italic, escapement);
  Fonts& f = fonts();
  auto it = f.instances.find(key);
  if (it != f.instances.end()) return it->second.get();
  std::unique_ptr<FontInstance> made =
      FontInstance::create(face, LONG(ppem_x), LONG(ppem), italic, escapement);
  if (!made) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // The map owns the instance; later insertions do not move it, so the plain pointer can be kept.
  return f.instances.emplace(key, std::move(made)).first->second.get();
}

// The font instance of the context's current state, with the logical font copied to `lf` when
// asked for. The cast relies on the state's font slot holding nothing but an AppFont.
FontInstance* dc_font(const AppDc& dc, LOGFONTW* lf = nullptr) {
  const AppFont* font = static_cast<const AppFont*>(dc.state.font.get());
  if (font == nullptr) return nullptr;
  if (lf != nullptr) *lf = font->lf;
  return instance_of(font->lf);
}

// Characters of a UTF-16 text, surrogate pairs joined.
std::u32string characters(const WCHAR* text, std::size_t count) {
  std::u32string out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    char32_t c = text[i];
    // A high surrogate is joined if a low one follows within `count`; an unpaired one passes
    // through as it is. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
      ++i;
    }
    out.push_back(c);
  }
  return out;
}

// The length along the baseline, whatever the turn, from the same rounded advances place_line
// steps by, so measured and drawn text agree. It is summed in 64 bits and capped so that adding it
// to a coordinate leaves room in a LONG.
LONG measure(FontInstance& f, const std::u16string& text) {
  std::int64_t width = 0;
  for (char32_t c : characters(text.data(), text.size())) width += f.advance(f.glyph_of(c));
  return LONG(std::min<std::int64_t>(width, 0x3FFFFFFF));
}

// The glyphs of one line of text with its cell's top left at (x, y) in
// device pixels, each on the baseline, which runs from the cell's corner
// turned with the font.
void place_line(FontInstance& f, LONG x, LONG y, const std::u16string& text,
                platform::gdi::PlacedText* out) {
  out->font = f.font();
  out->turned = f.turned();
  out->glyphs.clear();
  out->places.clear();
  std::u32string chars = characters(text.data(), text.size());
  out->glyphs.reserve(chars.size());
  for (char32_t c : chars) out->glyphs.push_back(f.glyph_of(c));
  // The string's characters are only carried along; one a glyph.
  out->chars.assign(out->glyphs.size(), u' ');
  // From the cell's corner down to the baseline, where the first glyph starts; the turn is
  // included.
  const POINTL down = f.across(f.ascent());
  out->places.reserve(out->glyphs.size());
  std::int64_t distance = 0;
  for (HGLYPH g : out->glyphs) {
    // Each offset is rounded from the whole distance so far, so rounding errors of turned text do
    // not build up from glyph to glyph.
    const POINTL a = f.along(distance);
    out->places.push_back(POINTL{x + down.x + a.x, y + down.y + a.y});
    distance += f.advance(FT_UInt(g));
  }
  // The upright box of the line even for a turned font; draw_line therefore uses it for unturned
  // text alone.
  out->cell =
      RECTL{x, y, LONG(std::min<std::int64_t>(std::int64_t(x) + measure(f, text), 0x7FFFFFFF)),
            y + f.height()};
}

// The top left of the cell of a line `width` pixels wide whose reference
// point is (x, y) under `align`, moved along and across the baseline
// (turned with the font); false when it lies too far off for any device.
bool cell_corner(FontInstance& f, std::int64_t x, std::int64_t y, UINT align, LONG width,
                 LONG* left, LONG* top) {
  std::int64_t back = 0, up = 0;
  // TA_CENTER (6) contains the bit of TA_RIGHT (2), so it is compared whole and tested first;
  // otherwise centred text would be set flush right.
  if ((align & TA_CENTER) == TA_CENTER)
    back = width / 2;
  else if ((align & TA_RIGHT) != 0)
    back = width;
  // TA_BASELINE (24) likewise contains TA_BOTTOM (8).
  if ((align & TA_BASELINE) == TA_BASELINE)
    up = f.ascent();
  else if ((align & TA_BOTTOM) != 0)
    up = f.height();
  // Steps back from the reference point to the corner. Centred on the baseline with no turn, a
  // width of 100 and an ascent of 15 move (200, 100) to (150, 85).
  const POINTL a = f.along(-back), c = f.across(-up);
  x += a.x + c.x;
  y += a.y + c.y;
  // The limit leaves headroom in a LONG for the glyph offsets place_line adds to the corner.
  if (x < -0x20000000 || x > 0x20000000 || y < -0x20000000 || y > 0x20000000) return false;
  *left = LONG(x);
  *top = LONG(y);
  return true;
}

// Draws one line of text with its cell's top left at (x, y) in device
// pixels: the cell filled with the background colour when the context is
// opaque, then the glyphs in the text colour; within `clip` when given.
bool draw_line(AppDc& dc, FontInstance& f, LONG x, LONG y, const std::u16string& text,
               const RECTL* clip) {
  AppBitmap* target = dc.target();
  if (target == nullptr) return false;
  // Nothing to draw counts as success, and no background is filled.
  if (text.empty()) return true;
  platform::gdi::PlacedText line;
  place_line(f, x, y, text, &line);
  // The cell is an upright rectangle and would not fit turned text, so that is drawn without a
  // background.
  if (dc.state.bk_mode == OPAQUE && !f.turned()) {
    platform::gdi::AppBrush back;
    back.colour = dc.state.bk_colour;
    RECTL cell = line.cell;
    if (clip != nullptr) cell = platform::gdi::rect_intersect(cell, *clip);
    // 0xF0 is the ROP3 of PATCOPY: it writes the brush colour without reading a source, hence the
    // null bitmap.
    if (!platform::gdi::rect_empty(cell) &&
        !platform::gdi::blit(target, cell, nullptr, POINTL{0, 0}, &back, POINTL{0, 0}, 0xF0))
      return false;
  }
  std::unique_ptr<platform::gdi::EngString> string =
      platform::gdi::EngString::create_placed(f.font(), line.glyphs, line.chars, line.places, 0);
  std::unique_ptr<platform::gdi::EngBrush> brush =
      platform::gdi::EngBrush::create_solid(platform::gdi::pixel_of(dc.state.text_colour));
  if (!string || !brush) return false;
  std::unique_ptr<platform::gdi::EngClip> eng_clip;
  if (clip != nullptr) {
    eng_clip = platform::gdi::EngClip::create({*clip});
    if (!eng_clip) return false;
    // An empty clip lets no pixel through, so the call succeeds without reaching the engine.
    if (platform::gdi::rect_empty(*clip)) return true;
  }
  POINTL origin{0, 0};
  // No opaque rectangle is passed, as the background was filled above. 0x0D0D is R2_COPYPEN (13)
  // in both bytes, so glyph pixels simply take the text colour.
  return EngTextOut(target->so, string.get(), f.font(), eng_clip.get(), nullptr, nullptr,
                    brush.get(), nullptr, &origin, 0x0D0D) != FALSE;
}

// A negative count means the text ends at its first zero; otherwise exactly `count` units are
// copied, zeros included.
std::u16string text_of(LPCWSTR text, int count) {
  if (count < 0) {
    std::size_t n = 0;
    while (text[n] != 0) ++n;
    return std::u16string(text, n);
  }
  return std::u16string(text, std::size_t(count));
}

// The lines DrawTextW shows: prefixes taken out ("&&" stays one "&"),
// broken at line ends unless single-line, and with DT_WORDBREAK at the last
// blank that keeps a line within `width` (a longer word stays whole).
std::vector<std::u16string> layout(FontInstance& f, const std::u16string& text, UINT format,
                                   LONG width) {
  std::u16string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A single "&" is dropped and the character after it kept: "&File" shows "File", "A && B"
    // shows "A & B", and a trailing "&" vanishes.
    if ((format & DT_NOPREFIX) == 0 && text[i] == u'&') {
      if (i + 1 < text.size() && text[i + 1] == u'&')
        ++i;
      else
        continue;
    }
    shown.push_back(text[i]);
  }
  std::vector<std::u16string> paragraphs;
  // Line ends are dropped without a blank in their place: "a\r\nb" becomes "ab".
  if ((format & DT_SINGLELINE) != 0) {
    std::u16string one;
    for (char16_t c : shown)
      if (c != u'\r' && c != u'\n') one.push_back(c);
    paragraphs.push_back(one);
  } else {
    std::u16string line;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      // A pair "\r\n" is one line end; a lone "\r" or "\n" also counts as one.
      if (shown[i] == u'\r') {
        if (i + 1 < shown.size() && shown[i + 1] == u'\n') ++i;
        paragraphs.push_back(line);
        line.clear();
      } else if (shown[i] == u'\n') {
        paragraphs.push_back(line);
        line.clear();
      } else {
        line.push_back(shown[i]);
      }
    }
    // The last piece is added even when empty, so empty text is one line high and "a\n" is two.
    paragraphs.push_back(line);
  }
  if ((format & DT_WORDBREAK) == 0 || (format & DT_SINGLELINE) != 0) return paragraphs;
  std::vector<std::u16string> lines;
  for (const std::u16string& p : paragraphs) {
    std::u16string line;
    std::size_t i = 0;
    // The loop below does not run for an empty paragraph, so its blank line is added here.
    if (p.empty()) lines.push_back(line);
    while (i < p.size()) {
      // The next word with the blanks before it.
      std::size_t end = i;
      while (end < p.size() && p[end] == u' ') ++end;
      while (end < p.size() && p[end] != u' ') ++end;
      std::u16string candidate = line + p.substr(i, end - i);
      // The first word of a line is taken without a check, which keeps an over-long word from
      // looping forever. At 10 pixels a character and a width of 55, "aa bb cc" breaks after "aa
      // bb" (50), since the whole would be 80.
      if (!line.empty() && measure(f, candidate) > width) {
        lines.push_back(line);
        line.clear();
        while (i < p.size() && p[i] == u' ') ++i;  // the break eats the blanks
        // The word has not been consumed; the next pass takes it onto the empty line. If blanks
        // alone were left, the loop ends without an extra line.
        continue;
      }
      line = std::move(candidate);
      i = end;
      if (i >= p.size()) lines.push_back(line);
    }
  }
  return lines;
}

}  // namespace

// Copies the description and opens no font file; a missing file shows up when the font is first
// measured or drawn.
HFONT CreateFontIndirectW(const LOGFONTW* font) {
  if (font == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    auto f = std::make_shared<AppFont>();
    f->lf = *font;
    // face_files reads up to a zero, so a name that fills the whole array is cut by one character.
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(platform::gdi::add_object(std::move(f)));
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

BOOL GetTextMetricsW(HDC dc_handle, TEXTMETRICW* metrics) {
  try {
    GdiLock lock(platform::gdi::gdi_mutex());
    std::shared_ptr<AppDc> dc = platform::gdi::find_dc(dc_handle);
    if (!dc || metrics == nullptr) return FALSE;
    LOGFONTW lf{};
    FontInstance* f = dc_font(*dc, &lf);
    if (f == nullptr) return FALSE;
    TEXTMETRICW tm{};
    tm.tmHeight = f->height();
    tm.tmAscent = f->ascent();
    tm.tmDescent = f->descent();
    // The part of the cell beyond the em, held at 0 for fonts whose cell is smaller than the em.
    tm.tmInternalLeading = std::max<LONG>(0, f->height() - f->ppem());
    tm.tmExternalLeading = 0;
    tm.tmAveCharWidth = f->average();
    tm.tmMaxCharWidth = f->max_advance();
    // Reports the weight of the file in use and not the one asked for: 650 reads back as 700, 500
    // as 400.
    tm.tmWeight = lf.lfWeight >= 600 ? 700 : 400;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = dc->dpi;
    tm.tmDigitizedAspectY = dc->dpi;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFC;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = lf.lfItalic != 0 ? 1 : 0;
    tm.tmUnderlined = lf.lfUnderline;
    tm.tmStruckOut = lf.lfStrikeOut;
    // Scalable TrueType outlines; bit 0 set means variable pitch.
    const BYTE family = face_files(lf.lfFaceName).pitch_and_family;
    // Bits 1 and 2 are set for every face. 0x22 becomes 0x27 and the fixed-pitch 0x31 becomes
    // 0x36.
    tm.tmPitchAndFamily = BYTE((family & 0xF0) | 0x06 | ((family & 0x0F) == 1 ? 0 : 1));
    tm.tmCharSet = lf.lfCharSet;
    *metrics = tm;
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

BOOL GetTextExtentPoint32W(HDC dc_handle, LPCWSTR text, int count, SIZE* size) {
  try {
    GdiLock lock(platform::gdi::gdi_mutex());
    std::shared_ptr<AppDc> dc = platform::gdi::find_dc(dc_handle);
    if (!dc) return FALSE;
    // A null text is accepted with a count of 0 and measures 0 wide by the font's height.
    if (size == nullptr || count < 0 || (text == nullptr && count > 0)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    FontInstance* f = dc_font(*dc);
    if (f == nullptr) return FALSE;
    const std::u16string s(text == nullptr ? u"" : text, std::size_t(count));
    *size = SIZE{measure(*f, s), f->height()};
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

BOOL TextOutW(HDC dc_handle, int x, int y, LPCWSTR text, int count) {
  try {
    GdiLock lock(platform::gdi::gdi_mutex());
    std::shared_ptr<AppDc> dc = platform::gdi::find_dc(dc_handle);
    if (!dc) return FALSE;
    if (count < 0 || (text == nullptr && count > 0)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    const std::u16string s(text == nullptr ? u"" : text, std::size_t(count));
    // A printer context has no bitmap to draw on, so the text is kept as a page call at its
    // logical point, before any font is opened.
    if (dc->printer) {
      dc->printer->add("TextOutW", {x, y}, s);
      platform::gdi::PageCall call;
      call.kind = platform::gdi::PageCall::Kind::kText;
      call.at = POINTL{x, y};
      call.text = s;
      return dc->printer->keep(*dc, std::move(call)) ? TRUE : FALSE;
    }
    FontInstance* f = dc_font(*dc);
    if (f == nullptr) return FALSE;
    LONG left = 0, top = 0;
    // The viewport origin is added in 64 bits so that extreme coordinates cannot wrap. A line too
    // far off to be seen is a success with nothing drawn.
    if (!cell_corner(*f, std::int64_t(x) + dc->state.origin.x, std::int64_t(y) + dc->state.origin.y,
                     dc->state.align, measure(*f, s), &left, &top))
      return TRUE;
    return draw_line(*dc, *f, left, top, s, nullptr) ? TRUE : FALSE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

int DrawTextW(HDC dc_handle, LPCWSTR text, int count, RECT* rect, UINT format) {
  try {
    GdiLock lock(platform::gdi::gdi_mutex());
    std::shared_ptr<AppDc> dc = platform::gdi::find_dc(dc_handle);
    if (!dc) return 0;
    if (text == nullptr || rect == nullptr || count < -1) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    FontInstance* f = dc_font(*dc);
    if (f == nullptr) return 0;
    const std::u16string s = text_of(text, count);
    const std::int64_t box_width = std::int64_t(rect->right) - rect->left;
    // A rectangle with right before left counts as 0 wide; with DT_WORDBREAK each word then gets a
    // line of its own.
    const std::vector<std::u16string> lines =
        layout(*f, s, format, LONG(std::clamp<std::int64_t>(box_width, 0, 0x3FFFFFFF)));
    const LONG line_height = f->height();
    const std::int64_t total = std::int64_t(line_height) * std::int64_t(lines.size());
    // Measures without drawing: left and top stay, and right and bottom are moved to fit the
    // widest line and all line heights. Word breaks still use the width the caller passed in.
    if ((format & DT_CALCRECT) != 0) {
      LONG widest = 0;
      for (const std::u16string& line : lines) widest = std::max(widest, measure(*f, line));
      rect->right = LONG(std::min<std::int64_t>(std::int64_t(rect->left) + widest, 0x7FFFFFFF));
      rect->bottom = LONG(std::min<std::int64_t>(std::int64_t(rect->top) + total, 0x7FFFFFFF));
      if (dc->printer)
        dc->printer->add("DrawTextW",
                         {LONG(format), rect->left, rect->top, rect->right, rect->bottom}, s);
      return int(std::min<std::int64_t>(total, 0x7FFFFFFF));
    }
    if (dc->printer) {
      dc->printer->add("DrawTextW",
                       {LONG(format), rect->left, rect->top, rect->right, rect->bottom}, s);
      return int(std::min<std::int64_t>(total, 0x7FFFFFFF));
    }
    const POINT o = dc->state.origin;
    const RECTL box{LONG(std::int64_t(rect->left) + o.x), LONG(std::int64_t(rect->top) + o.y),
                    LONG(std::int64_t(rect->right) + o.x), LONG(std::int64_t(rect->bottom) + o.y)};
    std::int64_t top = box.top;
    if ((format & DT_SINGLELINE) != 0) {
      if ((format & DT_VCENTER) != 0)
        top = box.top + (std::int64_t(box.bottom) - box.top - line_height) / 2;
      else if ((format & DT_BOTTOM) != 0)
        top = std::int64_t(box.bottom) - line_height;
    }
    const RECTL* clip = (format & DT_NOCLIP) != 0 ? nullptr : &box;
    for (const std::u16string& line : lines) {
      const LONG width = measure(*f, line);
      std::int64_t left = box.left;
      if ((format & DT_CENTER) != 0)
        left = box.left + (std::int64_t(box.right) - box.left - width) / 2;
      else if ((format & DT_RIGHT) != 0)
        left = std::int64_t(box.right) - width;
      // `top` grows with each line, so once it is past the limit no later line can come back into
      // view.
      if (top > 0x20000000 || left > 0x20000000 || left < -0x20000000) break;
      // A line far above the device is skipped, but its height still counts below.
      if (top > -0x20000000 && !draw_line(*dc, *f, LONG(left), LONG(top), line, clip)) return 0;
      top += line_height;
    }
    // The distance from the rectangle's top to the end of the last line, with the origin taken out
    // again. It includes the vertical offset: the centred line above ends at 125 and returns 25.
    return int(std::min<std::int64_t>(top - rect->top - o.y, 0x7FFFFFFF));
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

namespace platform::gdi {

bool place_text(const LOGFONTW& font, std::int64_t x, std::int64_t y, UINT align,
                const std::u16string& text, PlacedText* out) {
  try {
    // `out` is reset under the lock before anything can fail, so a false result or a point too far
    // off leaves no glyphs of an earlier call.
    GdiLock lock(gdi_mutex());
    *out = PlacedText();
    FontInstance* f = instance_of(font);
    if (f == nullptr) return false;
    LONG left = 0, top = 0;
    if (!cell_corner(*f, x, y, align, measure(*f, text), &left, &top)) return true;
    place_line(*f, left, top, text, out);
    return true;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
}

}  // namespace platform::gdi

namespace platform {

// Lists a regular and a bold entry for each face kept from kFaces; names not in that table are
// still drawn, with its first face.
void install_configured_fonts() {
  std::vector<InstalledFont> faces;
  for (const FaceFiles& f : kFaces) {
    // Tests the first letter alone, so a new face whose name begins with "M" would be left out as
    // well.
    if (f.name[0] == u'M') continue;  // dialog aliases are not listed
    for (int bold = 0; bold < 2; ++bold) {
      InstalledFont font;
      font.family = f.name;
      font.style = bold != 0 ? u"Bold" : u"Regular";
      // The regular face has the bare family name: "Arial" next to "Arial Bold".
      font.full_name = font.family + (bold != 0 ? u" Bold" : u"");
      font.weight = bold != 0 ? 700 : 400;
      font.pitch_and_family = f.pitch_and_family;
      faces.push_back(font);
    }
  }
  set_installed_fonts(std::move(faces));
}

}  // namespace platform
