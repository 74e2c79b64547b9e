/*
 * Probes a code page by converting each single byte and lead/trail pair, collects the results in a
 * map ordered by character, and serialises that map. The order matters twice: neighbouring
 * characters merge into runs, and the handles written at the end line up with those runs.
 */
#include "tools/rescomp/GlyphSetImage.h"

#include <cstring>
#include <map>

#include "platform/gdi/ddi_types.h"
#include "platform/text/code_page.h"

namespace {

void Put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The UTF-16 unit of one character, or 0 when it does not convert to one.
char16_t Convert(UINT codePage, const char* bytes, int length) {
  WCHAR out[4] = {};
  const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, length, out, 4);
  return n == 1 ? out[0] : 0;
}

}  // namespace

std::vector<std::uint8_t> GlyphSetImageForCodePage(UINT codePage) {
  std::map<char16_t, std::uint32_t> glyphs;  // character -> code, ordered
  for (int lead = 0; lead < 0x100; ++lead) {
    const char single[1] = {static_cast<char>(lead)};
    if (!IsDBCSLeadByteEx(codePage, static_cast<BYTE>(lead))) {
      const char16_t c = Convert(codePage, single, 1);
      // A zero from Convert normally means failure, so byte 0, whose own character is U+0000, is
      // let through explicitly.
      if (c != 0 || lead == 0) glyphs.emplace(c, static_cast<std::uint32_t>(lead));
      continue;
    }
    for (int trail = 0x40; trail < 0x100; ++trail) {
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      const char16_t c = Convert(codePage, pair, 2);
      if (c != 0) glyphs.emplace(c, static_cast<std::uint32_t>(lead << 8 | trail));
    }
  }
  if (glyphs.empty()) return {};
  // Runs of consecutive characters.
  std::vector<std::pair<char16_t, std::uint16_t>> runs;
  for (const auto& [c, code] : glyphs) {
    // The sum is computed as int, so it cannot wrap at 16 bits. A run starting at 0x41 with count
    // 3 is extended by 0x44 and by nothing else.
    if (!runs.empty() && runs.back().first + runs.back().second == c)
      ++runs.back().second;
    else
      runs.emplace_back(c, 1);
  }
  std::vector<std::uint8_t> out;
  // The bytes before awcrun are the four 4-byte fields written next; the run loop must emit
  // exactly sizeof(WCRUN) bytes per run.
  const std::size_t size =
      offsetof(FD_GLYPHSET, awcrun) + runs.size() * sizeof(WCRUN) + glyphs.size() * sizeof(HGLYPH);
  Put(out, size, 4);              // cjThis
  Put(out, GS_16BIT_HANDLES, 4);  // flAccel
  Put(out, glyphs.size(), 4);     // cGlyphsSupported
  Put(out, runs.size(), 4);       // cRuns
  for (const auto& [low, count] : runs) {
    Put(out, low, 2);
    Put(out, count, 2);
    Put(out, 0, 4);  // padding
    Put(out, 0, 8);  // phg, set by the reader
  }
  static_assert(sizeof(WCRUN) == 16 && sizeof(HGLYPH) == 4);
  for (const auto& [c, code] : glyphs) Put(out, code, 4);
  return out;
}
