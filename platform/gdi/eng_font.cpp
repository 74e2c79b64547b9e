/*
 * Builds the font and string objects that drivers receive as plain FONTOBJ and STROBJ pointers,
 * and answers the drivers' calls on them. A font turns each source image into a glyph block once
 * and keeps it; a string asks its font for every glyph, stores the positions and grows a bounding
 * box. Both kinds register themselves in a live set when complete and leave it on destruction. The
 * exported functions look a pointer up in that set before treating it as an engine object.
 */
#include "platform/gdi/eng_font.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/gdi/live_objects.h"

namespace platform::gdi {
namespace {

LiveObjects<FONTOBJ>& live_fonts() {
  static LiveObjects<FONTOBJ> set;
  return set;
}

LiveObjects<STROBJ>& live_strings() {
  static LiveObjects<STROBJ> set;
  return set;
}

// The first value is 1, so 0 is not given out until the counter wraps. Relaxed order is enough
// because only the distinctness of the numbers matters.
ULONG next_font_uniq() {
  static std::atomic<ULONG> uniq{0};
  return uniq.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

EngFont::EngFont() : FONTOBJ{} {}

// Also runs for a font that create() gave up before registering, so remove() has to accept a
// pointer that is not in the set.
EngFont::~EngFont() { live_fonts().remove(this); }

EngFont* EngFont::from(FONTOBJ* font) {
  // Membership is tested on the pointer value before the downcast, so a driver's own FONTOBJ is
  // never read as an EngFont.
  return font != nullptr && live_fonts().contains(font) ? static_cast<EngFont*>(font) : nullptr;
}

std::unique_ptr<EngFont> EngFont::create(GlyphSource* source, const XFORML& transform, ULONG face,
                                         FLONG font_type) {
  try {
    if (source == nullptr) return nullptr;
    std::unique_ptr<EngFont> f(new EngFont);
    f->source_ = source;
    f->xform_ = EngXform::create(transform);
    if (!f->xform_) return nullptr;
    f->iUniq = next_font_uniq();
    f->iFace = face;
    f->flFontType = font_type;
    f->sizLogResPpi = SIZE{0, 0};
    // Registered last, so from() cannot find a font that is still being filled in.
    if (!live_fonts().add(f.get())) return nullptr;
    return f;
  } catch (...) {
    return nullptr;
  }
}

// Returns the cached glyph or builds it from the source. A failure is not cached, so the source is
// asked again next time. The result stays at the same address until the font is destroyed.
EngFont::Glyph* EngFont::glyph(HGLYPH handle) {
  auto it = glyphs_.find(handle);
  if (it != glyphs_.end()) return it->second.get();
  GlyphImage image;
  if (!source_->glyph(handle, &image)) return nullptr;
  const SIZEL& sz = image.size;
  // Must come before the casts to size_t, where a negative side would turn into a huge one. The
  // cap also bounds the bitmap to 512 × 4096 bytes.
  if (sz.cx < 0 || sz.cy < 0 || sz.cx > kMaxGlyphSide || sz.cy > kMaxGlyphSide) return nullptr;
  std::size_t row = (std::size_t(sz.cx) + 7) / 8;
  std::size_t bytes = row * std::size_t(sz.cy);
  // The copy below reads exactly this many bytes, so a shorter image is refused; extra bytes are
  // ignored.
  if (image.bits.size() < bytes) return nullptr;
  auto g = std::make_unique<Glyph>();
  // At least one byte is reserved for aj, even for a glyph without ink, and the total is rounded
  // up to whole ULONGs: 23 bytes take 6 of them.
  std::size_t block_bytes = offsetof(GLYPHBITS, aj) + std::max<std::size_t>(bytes, 1);
  g->block.assign((block_bytes + 3) / 4, 0);
  auto* gb = reinterpret_cast<GLYPHBITS*>(g->block.data());
  gb->ptlOrigin = image.origin;
  gb->sizlBitmap = sz;
  std::memcpy(reinterpret_cast<BYTE*>(gb) + offsetof(GLYPHBITS, aj), image.bits.data(), bytes);
  g->def.pgb = gb;
  g->advance = image.advance;
  GLYPHDATA& d = g->data;
  d.gdf.pgb = gb;
  d.hg = handle;
  // These fields hold sixteenths of a pixel: an advance of 5 becomes 80. The ink top and bottom
  // are negated because they count upward while the bitmap's y counts downward, so an origin y of
  // -7 gives a top of 112.
  d.fxD = image.advance * 16;
  d.fxA = image.origin.x * 16;
  d.fxAB = (image.origin.x + sz.cx) * 16;
  d.fxInkTop = -image.origin.y * 16;
  d.fxInkBottom = -(image.origin.y + sz.cy) * 16;
  d.rclInk = RECTL{image.origin.x, image.origin.y, image.origin.x + sz.cx, image.origin.y + sz.cy};
  d.ptqD.x.QuadPart = static_cast<LONGLONG>(image.advance) << 36;  // 32.32 of a 28.4 value
  d.ptqD.y.QuadPart = 0;
  // Widened as glyphs are made, so it covers the glyphs used so far.
  if (cxMax < ULONG(sz.cx)) cxMax = ULONG(sz.cx);
  Glyph* result = g.get();
  glyphs_.emplace(handle, std::move(g));
  return result;
}

GLYPHDATA* EngFont::glyph_data(HGLYPH handle) {
  Glyph* g = glyph(handle);
  return g != nullptr ? &g->data : nullptr;
}

EngString::EngString() : STROBJ{} {}

EngString::~EngString() { live_strings().remove(this); }

EngString* EngString::from(STROBJ* string) {
  return string != nullptr && live_strings().contains(string) ? static_cast<EngString*>(string)
                                                              : nullptr;
}

std::unique_ptr<EngString> EngString::create(EngFont* font, const std::vector<HGLYPH>& glyphs,
                                             const std::u16string& text, POINTL origin,
                                             ULONG batch) {
  return make(font, glyphs, text, nullptr, origin, batch);
}

std::unique_ptr<EngString> EngString::create_placed(EngFont* font,
                                                    const std::vector<HGLYPH>& glyphs,
                                                    const std::u16string& text,
                                                    const std::vector<POINTL>& positions,
                                                    ULONG batch) {
  // The empty check protects positions[0] below; an empty run is accepted by create() but not
  // here.
  if (positions.size() != glyphs.size() || positions.empty()) return nullptr;
  return make(font, glyphs, text, positions.data(), positions[0], batch);
}

// Lays out the run for both creators: at the given positions if there are any, otherwise by
// summing advances from the origin. The string keeps pointers to the font's glyphs, so the font
// must outlive it.
std::unique_ptr<EngString> EngString::make(EngFont* font, const std::vector<HGLYPH>& glyphs,
                                           const std::u16string& text, const POINTL* placed,
                                           POINTL origin, ULONG batch) {
  try {
    if (font == nullptr || glyphs.size() != text.size() || glyphs.size() > 0xFFFF) return nullptr;
    std::unique_ptr<EngString> s(new EngString);
    s->text_ = text;
    s->batch_ = batch;
    s->positions_.resize(glyphs.size());
    long long x = origin.x;
    // Starts as an empty box at the origin, so the result contains that point even when all the
    // ink lies to one side of it.
    RECTL box{origin.x, origin.y, origin.x, origin.y};
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      EngFont::Glyph* g = font->glyph(glyphs[i]);
      if (g == nullptr || x < -0x40000000LL || x > 0x40000000LL) return nullptr;
      GLYPHPOS& p = s->positions_[i];
      p.hg = glyphs[i];
      p.pgdf = &g->def;
      p.ptl = placed != nullptr ? placed[i] : POINTL{static_cast<LONG>(x), origin.y};
      if (p.ptl.x < -0x40000000 || p.ptl.x > 0x40000000 || p.ptl.y < -0x40000000 ||
          p.ptl.y > 0x40000000)
        return nullptr;
      const GLYPHBITS* gb = g->def.pgb;
      RECTL ink{p.ptl.x + gb->ptlOrigin.x, p.ptl.y + gb->ptlOrigin.y,
                p.ptl.x + gb->ptlOrigin.x + gb->sizlBitmap.cx,
                p.ptl.y + gb->ptlOrigin.y + gb->sizlBitmap.cy};
      box.left = std::min(box.left, ink.left);
      box.top = std::min(box.top, ink.top);
      box.right = std::max(box.right, ink.right);
      box.bottom = std::max(box.bottom, ink.bottom);
      // With an origin of 10 and advances of 5 and 6, the pen stands at 10, 15 and then 21.
      x += g->advance;
    }
    s->cGlyphs = static_cast<ULONG>(glyphs.size());
    // A placed run claims neither default placement nor a horizontal line, so a driver has to take
    // each position from its GLYPHPOS.
    s->flAccel = placed != nullptr ? 0 : SO_FLAG_DEFAULT_PLACEMENT | SO_HORIZONTAL;
    s->ulCharInc = 0;
    s->rclBkGround = box;
    // A run given out in batches is read through STROBJ_bEnum only.
    bool whole = placed == nullptr || batch == 0 || glyphs.size() <= batch;
    s->pgp = s->positions_.empty() || !whole ? nullptr : s->positions_.data();
    s->pwszOrg = s->text_.data();
    if (!live_strings().add(s.get())) return nullptr;
    return s;
  } catch (...) {
    return nullptr;
  }
}

// Hands out the next batch and moves past it. Thirteen glyphs in batches of 4 come as 4, 4, 4 and
// 1, and that last call returns false while still giving a glyph, so a caller must use the count
// before it stops. A further call gives 0 and null.
bool EngString::enumerate(ULONG* count, GLYPHPOS** glyphs) {
  std::size_t left = positions_.size() - next_;
  std::size_t n = batch_ == 0 ? left : std::min<std::size_t>(batch_, left);
  *count = static_cast<ULONG>(n);
  *glyphs = n == 0 ? nullptr : positions_.data() + next_;
  next_ += n;
  return next_ < positions_.size();
}

}  // namespace platform::gdi

using platform::gdi::EngFont;
using platform::gdi::EngString;

// The answer points into the font's own cache, so the caller must not free it. Exceptions stop
// here because the caller is driver code behind a C interface.
extern "C" ULONG FONTOBJ_cGetGlyphs(FONTOBJ* font, ULONG mode, ULONG count, HGLYPH* glyphs,
                                    PVOID* out) {
  try {
    EngFont* f = EngFont::from(font);
    if (f == nullptr || mode != FO_GLYPHBITS || count != 1 || glyphs == nullptr || out == nullptr) {
      return 0;
    }
    GLYPHDATA* d = f->glyph_data(glyphs[0]);
    if (d == nullptr) return 0;
    *out = d;
    return 1;
  } catch (...) {
    return 0;
  }
}

extern "C" XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* font) {
  EngFont* f = EngFont::from(font);
  return f != nullptr ? f->xform() : nullptr;
}

extern "C" void STROBJ_vEnumStart(STROBJ* string) {
  if (EngString* s = EngString::from(string)) s->enum_start();
}

extern "C" BOOL STROBJ_bEnum(STROBJ* string, ULONG* count, GLYPHPOS** glyphs) {
  EngString* s = EngString::from(string);
  if (s == nullptr || count == nullptr || glyphs == nullptr) {
    // Cleared on refusal, so a caller that uses the count before the return value sees an empty
    // batch.
    if (count != nullptr) *count = 0;
    if (glyphs != nullptr) *glyphs = nullptr;
    return FALSE;
  }
  return s->enumerate(count, glyphs) ? TRUE : FALSE;
}
