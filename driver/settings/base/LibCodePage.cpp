// Code-page helpers of the driver libraries: conversions into new tracked
// strings and the character count of multibyte texts.
#include <cstring>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/base/WmStr.h"
#include "platform/text/code_page.h"

// Zero and any page that GetCPInfo does not know fall back to the system's ANSI page, so a
// conversion still runs: 1252 comes back as it is where the system has it.
UINT LibValidCodePage(UINT codePage) {
  CPINFO info{};
  if (codePage != 0 && GetCPInfo(codePage, &info)) return codePage;
  return GetACP();
}

// On success the caller owns *out and releases it with PSMEM_FREE; `length` leaves out the
// terminator. Once the pointers are checked, both outputs are cleared, so a later failure leaves
// null and 0.
int LibWideToMultiByte(const WCHAR* text, char** out, int* length, UINT codePage) {
  if (text == nullptr || out == nullptr || length == nullptr) return 0;
  *out = nullptr;
  *length = 0;
  const UINT page = LibValidCodePage(codePage);
  // A source length of -1 takes in the terminator, so even an empty text needs one byte and 0 can
  // only mean failure.
  const int needed = WideCharToMultiByte(page, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return 0;
  auto* bytes = static_cast<char*>(PSMEM_ALLOC(static_cast<std::size_t>(needed)));
  if (bytes == nullptr) return 0;
  // The second pass must write exactly what the first one measured; otherwise the buffer is
  // released here, since the caller never gets to see it.
  if (WideCharToMultiByte(page, 0, text, -1, bytes, needed, nullptr, nullptr) != needed) {
    PSMEM_FREE(bytes);
    return 0;
  }
  *out = bytes;
  *length = needed - 1;
  return 1;
}

// Unlike LibWideToMultiByte, `length` counts the terminator here: a text of three characters gives
// 4.
int LibMultiByteToWide(const char* text, WCHAR** out, int* length, UINT codePage) {
  if (text == nullptr || out == nullptr || length == nullptr) return 0;
  *out = nullptr;
  *length = 0;
  const UINT page = LibValidCodePage(codePage);
  const int needed = MultiByteToWideChar(page, 0, text, -1, nullptr, 0);
  if (needed <= 0) return 0;
  auto* wide = static_cast<WCHAR*>(PSMEM_ALLOC(static_cast<std::size_t>(needed) * 2));
  if (wide == nullptr) return 0;
  if (MultiByteToWideChar(page, 0, text, -1, wide, needed) != needed) {
    PSMEM_FREE(wide);
    return 0;
  }
  *out = wide;
  *length = needed;
  return 1;
}

// Returns the characters of the whole text, however few fit into `wide`, so a call with a null
// `wide` measures only.
int WmStrCountMultiByte(UINT codePage, WCHAR* wide, const char* text, int wideCapacity) {
  if (text == nullptr) return 0;
  const UINT page = codePage == 0 ? GetACP() : codePage;
  const std::size_t bytes = std::strlen(text);
  int characters = 0;
  std::size_t fitting = 0;  // bytes of the characters that fit the output
  for (std::size_t i = 0; i < bytes; ++characters) {
    // A lead byte at the very end has no partner and counts as one character, which keeps `i` from
    // passing the end.
    const bool pair = IsDBCSLeadByteEx(page, static_cast<BYTE>(text[i])) && i + 1 < bytes;
    i += pair ? 2 : 1;
    // One place stays reserved for the terminator: with a capacity of 3, `fitting` stops growing
    // after the second character. It moves by whole characters, so a byte pair is never split.
    if (characters < wideCapacity - 1) fitting = i;
  }
  if (wide != nullptr && wideCapacity > 0) {
    // Converts only what fits, never more than the capacity allows.
    int converted = 0;
    if (fitting > 0) {
      converted =
          MultiByteToWideChar(page, 0, text, static_cast<int>(fitting), wide, wideCapacity - 1);
      if (converted < 0) converted = 0;
    }
    wide[converted] = 0;
  }
  return characters;
}

// Measures first, then converts into count + 1 places. `count` leaves out the terminator, and the
// caller frees the result with PSMEM_FREE.
WCHAR* WmStrMultiByteToWide(UINT codePage, const char* text, int* count) {
  if (text == nullptr || count == nullptr) return nullptr;
  *count = WmStrCountMultiByte(codePage, nullptr, text, 0);
  auto* wide =
      static_cast<WCHAR*>(PSMEM_ALLOC((static_cast<std::size_t>(*count) + 1) * sizeof(WCHAR)));
  if (wide == nullptr) return nullptr;
  WmStrCountMultiByte(codePage, wide, text, *count + 1);
  return wide;
}
