// Code pages: MultiByteToWideChar / WideCharToMultiByte for the ANSI and OEM
// pages (settings, default 932) and explicit pages (932, 936, 949, 950,
// 874, 1250-1258, 437, 850, 20127, 28591, UTF-8), GetCPInfo, the lead-byte
// tests and TranslateCharsetInfo. Tables are built from glibc iconv once per
// page on first use.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/win.h"

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_MACCP = 2;
inline constexpr UINT CP_THREAD_ACP = 3;
inline constexpr UINT CP_UTF8 = 65001;

inline constexpr DWORD MB_PRECOMPOSED = 0x00000001;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
inline constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;
inline constexpr DWORD WC_COMPOSITECHECK = 0x00000200;
inline constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;

inline constexpr std::size_t MAX_DEFAULTCHAR = 2;
inline constexpr std::size_t MAX_LEADBYTES = 12;

struct CPINFO {
  UINT MaxCharSize;
  BYTE DefaultChar[MAX_DEFAULTCHAR];
  BYTE LeadByte[MAX_LEADBYTES];
};
static_assert(sizeof(CPINFO) == 20);

inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE SYMBOL_CHARSET = 2;
inline constexpr BYTE SHIFTJIS_CHARSET = 128;
inline constexpr BYTE HANGEUL_CHARSET = 129;
inline constexpr BYTE JOHAB_CHARSET = 130;
inline constexpr BYTE GB2312_CHARSET = 134;
inline constexpr BYTE CHINESEBIG5_CHARSET = 136;
inline constexpr BYTE GREEK_CHARSET = 161;
inline constexpr BYTE TURKISH_CHARSET = 162;
inline constexpr BYTE VIETNAMESE_CHARSET = 163;
inline constexpr BYTE HEBREW_CHARSET = 177;
inline constexpr BYTE ARABIC_CHARSET = 178;
inline constexpr BYTE BALTIC_CHARSET = 186;
inline constexpr BYTE RUSSIAN_CHARSET = 204;
inline constexpr BYTE THAI_CHARSET = 222;
inline constexpr BYTE EASTEUROPE_CHARSET = 238;
inline constexpr BYTE OEM_CHARSET = 255;

inline constexpr DWORD TCI_SRCCHARSET = 1;
inline constexpr DWORD TCI_SRCCODEPAGE = 2;
inline constexpr DWORD TCI_SRCFONTSIG = 3;

struct FONTSIGNATURE {
  DWORD fsUsb[4];
  DWORD fsCsb[2];
};
struct CHARSETINFO {
  UINT ciCharset;
  UINT ciACP;
  FONTSIGNATURE fs;
};
static_assert(sizeof(FONTSIGNATURE) == 24 && sizeof(CHARSETINFO) == 32);

UINT GetACP();
UINT GetOEMCP();
BOOL IsValidCodePage(UINT code_page);
BOOL GetCPInfo(UINT code_page, CPINFO* info);
BOOL IsDBCSLeadByte(BYTE b);
BOOL IsDBCSLeadByteEx(UINT code_page, BYTE b);

// Answers the characters written (or needed when the output size is 0); 0 on
// failure with ERROR_INVALID_PARAMETER, ERROR_INSUFFICIENT_BUFFER,
// ERROR_NO_UNICODE_TRANSLATION or ERROR_INVALID_FLAGS. A length of -1 takes
// the input up to and including its terminator.
int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR mb, int mb_length, LPWSTR wide,
                        int wide_length);
// Characters without a mapping become the default character (the page's, or
// `default_char` when given) and set *used_default.
int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR wide, int wide_length, LPSTR mb,
                        int mb_length, LPCSTR default_char, BOOL* used_default);

// src is the charset or code page itself cast to a pointer (TCI_SRCCHARSET,
// TCI_SRCCODEPAGE) or points at fsCsb[0] (TCI_SRCFONTSIG).
BOOL TranslateCharsetInfo(DWORD* src, CHARSETINFO* cs, DWORD flags);

namespace platform {

// The system's ANSI and OEM pages. At start they come from KRT_ANSI_CODE_PAGE
// and KRT_OEM_CODE_PAGE when those name a known page, else 932.
void set_ansi_code_page(UINT code_page);
void set_oem_code_page(UINT code_page);

// Whole-string conversions in one page (CP_ACP and friends allowed); no
// failure: unmapped characters become the page's default character.
std::u16string to_wide(std::string_view text, UINT code_page = CP_ACP);
std::string to_multibyte(std::u16string_view text, UINT code_page = CP_ACP,
                         bool* used_default = nullptr);

// The character one byte stands for on its own in a page (CP_ACP and friends
// allowed), as the page's decoder defines it; false for a lead byte, a byte
// the page leaves undefined, or an unknown page.
bool decode_single_byte(UINT code_page, BYTE b, char16_t* out);

// A narrow argument in the ANSI page carried to a wide call: null stays null.
class WideArg {
 public:
  explicit WideArg(LPCSTR s) : null_(s == nullptr), text_(s == nullptr ? u"" : to_wide(s)) {}
  LPCWSTR get() const { return null_ ? nullptr : text_.c_str(); }

 private:
  bool null_;
  std::u16string text_;
};

}  // namespace platform
