/*
 * Builds the table that maps characters to glyph handles for a range of single-byte codes. The
 * codes are decoded into pairs, sorted by character, stripped of duplicates and split into runs of
 * consecutive characters. Only then is the size known, so one block is allocated and filled in a
 * single pass.
 */
#include "platform/gdi/glyph_set.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/gdi/eng_memory.h"
#include "platform/text/code_page.h"

extern "C" FD_GLYPHSET* EngComputeGlyphSet(INT code_page, INT first_char, INT count) {
  try {
    // The sum is taken in 64 bits so that large arguments cannot overflow. 0 + 256 passes, 200 +
    // 100 does not.
    if (code_page < 0 || first_char < 0 || count <= 0 ||
        static_cast<long long>(first_char) + count > 256) {
      return nullptr;
    }
    UINT page = code_page == 0 ? GetACP() : static_cast<UINT>(code_page);
    if (!IsValidCodePage(page)) return nullptr;
    // (character, code) of every code the page defines, by character.
    std::vector<std::pair<char16_t, HGLYPH>> map;
    for (INT c = first_char; c < first_char + count; ++c) {
      char16_t u;
      if (platform::decode_single_byte(page, static_cast<BYTE>(c), &u)) {
        map.emplace_back(u, static_cast<HGLYPH>(c));
      }
    }
    // Pairs were added in rising code order and a stable sort keeps that order among equals, so
    // the unique step below leaves the lowest code for each character.
    std::stable_sort(map.begin(), map.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    map.erase(std::unique(map.begin(), map.end(),
                          [](const auto& a, const auto& b) { return a.first == b.first; }),
              map.end());
    // Runs of consecutive characters.
    std::vector<std::pair<std::size_t, std::size_t>> runs;  // [first, last) in map
    // Codes 0x41 to 0x5A in page 1252 decode to A to Z and give the single run [0, 26).
    for (std::size_t i = 0; i < map.size();) {
      std::size_t j = i + 1;
      while (j < map.size() && map[j].first == map[j - 1].first + 1) ++j;
      runs.emplace_back(i, j);
      i = j;
    }
    // Room for one run is kept even when there are none. The handle arrays start right after the
    // runs.
    std::size_t head =
        offsetof(FD_GLYPHSET, awcrun) + std::max<std::size_t>(runs.size(), 1) * sizeof(WCRUN);
    std::size_t total = head + map.size() * sizeof(HGLYPH);
    auto* gs = static_cast<FD_GLYPHSET*>(EngAllocMem(FL_ZERO_MEMORY, ULONG(total), 0));
    if (gs == nullptr) return nullptr;
    gs->cjThis = static_cast<ULONG>(total);
    gs->flAccel = GS_8BIT_HANDLES;
    gs->cGlyphsSupported = static_cast<ULONG>(map.size());
    gs->cRuns = static_cast<ULONG>(runs.size());
    auto* handles = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(gs) + head);
    WCRUN* run = gs->awcrun;
    for (auto [first, last] : runs) {
      run->wcLow = map[first].first;
      run->cGlyphs = static_cast<USHORT>(last - first);
      // Points into this same block, so the block cannot be copied elsewhere byte for byte without
      // mending these pointers.
      run->phg = handles;
      for (std::size_t k = first; k < last; ++k) *handles++ = map[k].second;
      ++run;
    }
    return gs;
  } catch (...) {
    // The vectors can throw when memory runs out, and the exception must not leave a C interface.
    // Nothing after EngAllocMem throws, so no block is lost here.
    return nullptr;
  }
}
