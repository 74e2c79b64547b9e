// The glyph-set image of a double-byte code page as the driver's resource
// file carries it for the device fonts of that character set: an
// FD_GLYPHSET head, its runs of consecutive Unicode characters, then each
// run's glyph handles (u32, the code-page character code), run after run.
// Pointer fields are written as 0; the reader sets them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win/win_types.h"

// Every character of `codePage` (single bytes that are no lead bytes, and
// lead/trail pairs) that converts to one UTF-16 unit, the first code winning
// where two map to the same character. Empty when the page converts nothing.
std::vector<std::uint8_t> GlyphSetImageForCodePage(UINT codePage);
