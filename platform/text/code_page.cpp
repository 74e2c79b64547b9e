/*
 * Converts text between UTF-16 and the Windows code pages, with iconv as the source of the
 * mappings. On first use a page is read through iconv one byte or byte pair at a time into a
 * PageTable, and conversions then only look up that table; UTF-8 goes through separate functions.
 * Public calls first turn aliases such as CP_ACP into a real page with resolve, then ask known
 * whether it can be converted, and only then use table_of, whose result may be null otherwise. The
 * two default pages are process-wide atomics.
 */
#include "platform/text/code_page.h"

#include <iconv.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/text/wide_string.h"

namespace {

constexpr char16_t kNoChar = 0xFFFF;        // no mapping (U+FFFF is a noncharacter)
constexpr std::uint16_t kNoBytes = 0xFFFF;  // no byte form (0xFF is never a lead byte)

// Describes one page: its number, two iconv names to try in turn, and its lead bytes. A first
// range of 0 marks a single-byte page.
struct PageSpec {
  UINT code_page;
  const char* iconv_name;
  const char* iconv_alias;
  std::array<BYTE, 4> lead_ranges;  // inclusive pairs; 0 ends
};

// A page's position here is also its index in the tables of table_of, so other code refers to
// pages by position.
constexpr PageSpec kPages[] = {
    {932, "CP932", "WINDOWS-31J", {0x81, 0x9F, 0xE0, 0xFC}},
    {936, "CP936", "GBK", {0x81, 0xFE, 0, 0}},
    {949, "CP949", "UHC", {0x81, 0xFE, 0, 0}},
    {950, "CP950", "BIG5", {0x81, 0xFE, 0, 0}},
    {874, "CP874", "WINDOWS-874", {}},
    {1250, "CP1250", "WINDOWS-1250", {}},
    {1251, "CP1251", "WINDOWS-1251", {}},
    {1252, "CP1252", "WINDOWS-1252", {}},
    {1253, "CP1253", "WINDOWS-1253", {}},
    {1254, "CP1254", "WINDOWS-1254", {}},
    {1255, "CP1255", "WINDOWS-1255", {}},
    {1256, "CP1256", "WINDOWS-1256", {}},
    {1257, "CP1257", "WINDOWS-1257", {}},
    {1258, "CP1258", "WINDOWS-1258", {}},
    {437, "CP437", "IBM437", {}},
    {850, "CP850", "IBM850", {}},
    {20127, "ASCII", "US-ASCII", {}},
    {28591, "ISO-8859-1", "LATIN1", {}},
};
constexpr std::size_t kPageCount = sizeof(kPages) / sizeof(kPages[0]);

// Forward and reverse tables of one single- or double-byte page.
struct PageTable {
  bool dbcs = false;
  std::array<bool, 256> lead{};
  std::array<char16_t, 256> single{};
  std::array<bool, 256> decoded{};     // the page's decoder itself defines the byte
  // Has 65536 entries on a double-byte page and is empty on a single-byte one. On page 932 the
  // bytes 82 A0 are entry 0x82A0, which holds U+3042.
  std::vector<char16_t> dbl;           // (lead << 8 | trail) -> UTF-16 unit
  std::vector<std::uint16_t> reverse;  // UTF-16 unit -> byte or (lead << 8 | trail)
  char16_t unicode_default = u'?';
};

// Owns one iconv descriptor and closes it once, hence no copies. ok() must be true before run is
// called.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Converts all of `in`; answers the output length, or 0 when any of the
  // input has no conversion.
  std::size_t run(const char* in, std::size_t in_len, char* out, std::size_t out_cap) {
    // Puts the descriptor back in its initial state, so that a failed earlier run cannot affect
    // this one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in);
    char* dst = out;
    std::size_t left = in_len;
    std::size_t room = out_cap;
    // An invalid or cut-off sequence and a full output buffer all end as 0 here, so callers see
    // one kind of failure.
    if (iconv(cd_, &src, &left, &dst, &room) == static_cast<std::size_t>(-1) || left != 0) return 0;
    // Some converters hold a character back until they see what follows; this call makes them
    // write it, so that it is counted.
    if (iconv(cd_, nullptr, nullptr, &dst, &room) == static_cast<std::size_t>(-1)) return 0;
    return out_cap - room;
  }

 private:
  iconv_t cd_;
};

// The UTF-16 unit of a conversion result, or kNoChar when it is not exactly one.
char16_t one_unit(const char* out, std::size_t n) {
  // `n` counts bytes: 0 is a failed conversion, and 4 is a surrogate pair or two characters, which
  // a table of single units cannot hold.
  if (n != 2) return kNoChar;
  // The casts to unsigned char matter where char is signed: a byte such as 0x82 would otherwise
  // extend its sign into the high half.
  char16_t u = static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                     (static_cast<unsigned char>(out[1]) << 8));
  return (u >= 0xD800 && u <= 0xDFFF) ? kNoChar : u;
}

// Fills the forward tables by decoding every possible byte, then derives the reverse table from
// them. Answers null when iconv knows the page by neither name.
std::unique_ptr<PageTable> build_table(const PageSpec& spec) {
  const char* name = spec.iconv_name;
  {
    Converter probe("UTF-16LE", name);
    if (!probe.ok()) name = spec.iconv_alias;
  }
  Converter decode("UTF-16LE", name);
  Converter encode(name, "UTF-16LE");
  if (!decode.ok() || !encode.ok()) return nullptr;
  auto t = std::make_unique<PageTable>();
  // Walks the pairs until a 0 or the end of the array: page 932 marks 0x81 to 0x9F and 0xE0 to
  // 0xFC.
  for (std::size_t i = 0; i + 1 < spec.lead_ranges.size() && spec.lead_ranges[i] != 0; i += 2)
    for (unsigned b = spec.lead_ranges[i]; b <= spec.lead_ranges[i + 1]; ++b) t->lead[b] = true;
  t->dbcs = spec.lead_ranges[0] != 0;
  t->unicode_default = t->dbcs ? u'\u30FB' : u'?';
  char out[8];
  for (unsigned b = 0; b < 256; ++b) {
    t->single[b] = kNoChar;
    // A lead byte has no meaning alone, so its single entry stays kNoChar.
    if (t->lead[b]) continue;
    char in = static_cast<char>(b);
    char16_t u = one_unit(out, decode.run(&in, 1, out, sizeof out));
    // Recorded before the fallback below, so that decode_single_byte can tell a defined byte from
    // one merely passed through.
    t->decoded[b] = u != kNoChar;
    // Single-byte pages pass bytes they leave undefined through as the
    // control characters of the same value.
    if (u == kNoChar && !t->dbcs) u = static_cast<char16_t>(b);
    t->single[b] = u;
  }
  if (t->dbcs) {
    t->dbl.assign(65536, kNoChar);
    for (unsigned l = 0; l < 256; ++l) {
      if (!t->lead[l]) continue;
      // Trail bytes start at 0x40; pairs with a lower second byte keep kNoChar and decode as
      // invalid.
      for (unsigned r = 0x40; r <= 0xFE; ++r) {
        char in[2] = {static_cast<char>(l), static_cast<char>(r)};
        t->dbl[(l << 8) | r] = one_unit(out, decode.run(in, 2, out, sizeof out));
      }
    }
  }
  // Where several byte forms decode to one character, the page's own encoder
  // decides which one is written.
  t->reverse.assign(65536, kNoBytes);
  // The first form seen for a character settles its entry. `bytes` is the form it was decoded from
  // and remains only when the encoder gives no usable answer: neither one byte nor a pair that
  // starts with a lead byte.
  auto add = [&](char16_t u, std::uint16_t bytes) {
    if (u == kNoChar || t->reverse[u] != kNoBytes) return;
    char in[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    std::size_t n = encode.run(in, 2, out, sizeof out);
    if (n == 1) bytes = static_cast<unsigned char>(out[0]);
    if (n == 2 && t->lead[static_cast<unsigned char>(out[0])])
      bytes = static_cast<std::uint16_t>((static_cast<unsigned char>(out[0]) << 8) |
                                         static_cast<unsigned char>(out[1]));
    t->reverse[u] = bytes;
  };
  // Single bytes go first, so a character with both forms falls back to the shorter one if the
  // encoder refuses it.
  for (unsigned b = 0; b < 256; ++b) add(t->single[b], static_cast<std::uint16_t>(b));
  for (std::size_t i = 0; i < t->dbl.size(); ++i) add(t->dbl[i], static_cast<std::uint16_t>(i));
  return t;
}

int page_index(UINT cp) {
  for (std::size_t i = 0; i < kPageCount; ++i)
    if (kPages[i].code_page == cp) return static_cast<int>(i);
  return -1;
}

// Builds a page's table once, even when several threads ask together, and keeps it until the
// process ends, so the pointer can be held. A failed build is remembered as null and not tried
// again. `index` must come from page_index and not be -1.
const PageTable* table_of(int index) {
  static std::array<std::once_flag, kPageCount> once;
  static std::array<std::unique_ptr<PageTable>, kPageCount> tables;
  std::call_once(once[static_cast<std::size_t>(index)],
                 [index] { tables[static_cast<std::size_t>(index)] = build_table(kPages[index]); });
  return tables[static_cast<std::size_t>(index)].get();
}

UINT page_from_env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return 932;
  // Text that is not a number parses as 0, which is no page in the list, so it ends as 932 like an
  // unset variable.
  UINT cp = static_cast<UINT>(std::strtoul(v, nullptr, 10));
  return (cp == CP_UTF8 || page_index(cp) >= 0) ? cp : 932;
}

// The environment is read at the first call only; later changes to it have no effect, and
// set_ansi_code_page is the way to change the page.
std::atomic<UINT>& ansi_page() {
  static std::atomic<UINT> cp{page_from_env("KRT_ANSI_CODE_PAGE")};
  return cp;
}

std::atomic<UINT>& oem_page() {
  static std::atomic<UINT> cp{page_from_env("KRT_OEM_CODE_PAGE")};
  return cp;
}

UINT resolve(UINT cp) {
  if (cp == CP_ACP || cp == CP_THREAD_ACP || cp == CP_MACCP) return ansi_page().load();
  if (cp == CP_OEMCP) return oem_page().load();
  return cp;
}

// A resolved page that can be converted: UTF-8, or a table that builds.
bool known(UINT cp) { return cp == CP_UTF8 || (page_index(cp) >= 0 && table_of(page_index(cp))); }

// Does not stop at bad input: each bad place becomes the page's default character and sets
// `*invalid`. The flag is never cleared here, so the caller starts it at false.
std::u16string decode_table(const PageTable& t, std::string_view s, bool* invalid) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    char16_t u;
    if (t.lead[b]) {
      u = i + 1 < s.size() ? t.dbl[(b << 8) | static_cast<unsigned char>(s[i + 1])] : kNoChar;
      // A bad pair is consumed whole and gives one default character, unless its second byte is 0.
      // So 81 00 gives the default character and then U+0000, and the terminator is not swallowed.
      if (u != kNoChar || (i + 1 < s.size() && s[i + 1] != 0)) ++i;
    } else {
      u = t.single[b];
    }
    if (u == kNoChar) {
      *invalid = true;
      u = t.unicode_default;
    }
    out.push_back(u);
  }
  return out;
}

std::string encode_table(const PageTable& t, std::u16string_view s, std::string_view fallback,
                         bool* used_default) {
  std::string out;
  // Each unit adds at most two bytes, the fallback included, so the string does not regrow and
  // leave an earlier copy of the text in freed memory.
  out.reserve(s.size() * 2);
  for (std::size_t i = 0; i < s.size(); ++i) {
    char16_t u = s[i];
    std::uint16_t bytes = kNoBytes;
    // A valid pair takes one step for two units and gives one default character. A lone surrogate
    // matches neither branch, keeps kNoBytes and also becomes the default.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
      ++i;  // a pair outside the plane: one default character
    else if (!(u >= 0xD800 && u <= 0xDFFF))
      bytes = t.reverse[u];
    if (bytes == kNoBytes) {
      *used_default = true;
      out.append(fallback);
    } else if (bytes > 0xFF) {
      // The lead byte is in the high half and goes out first: 0x82A0 is written as 82 A0.
      out.push_back(static_cast<char>(bytes >> 8));
      out.push_back(static_cast<char>(bytes & 0xFF));
    } else {
      out.push_back(static_cast<char>(bytes));
    }
  }
  return out;
}

// The default character as bytes: the caller's (one character) or '?'.
std::string default_bytes(const PageTable& t, LPCSTR given) {
  if (given == nullptr || given[0] == 0) return "?";
  unsigned char b = static_cast<unsigned char>(given[0]);
  // A double-byte default is taken as two bytes only when the second is not the terminator, so a
  // lone lead byte does not read past the string's end.
  if (t.lead[b] && given[1] != 0) return std::string(given, 2);
  return std::string(given, 1);
}

// Ties a font character set to its code page and to its bit in the first word of a font
// signature's code page mask.
struct CharsetEntry {
  UINT charset;
  UINT code_page;
  int csb_bit;
};
// Listed by rising bit, which decides the answer for a signature with several bits set: the first
// match, the lowest bit, wins. Pages 1361 and 42 can be answered here although kPages has no
// tables for them.
constexpr CharsetEntry kCharsets[] = {
    {ANSI_CHARSET, 1252, 0},    {EASTEUROPE_CHARSET, 1250, 1},  {RUSSIAN_CHARSET, 1251, 2},
    {GREEK_CHARSET, 1253, 3},   {TURKISH_CHARSET, 1254, 4},     {HEBREW_CHARSET, 1255, 5},
    {ARABIC_CHARSET, 1256, 6},  {BALTIC_CHARSET, 1257, 7},      {VIETNAMESE_CHARSET, 1258, 8},
    {THAI_CHARSET, 874, 16},    {SHIFTJIS_CHARSET, 932, 17},    {GB2312_CHARSET, 936, 18},
    {HANGEUL_CHARSET, 949, 19}, {CHINESEBIG5_CHARSET, 950, 20}, {JOHAB_CHARSET, 1361, 21},
    {SYMBOL_CHARSET, 42, 31},
};

}  // namespace

UINT GetACP() { return ansi_page().load(); }

UINT GetOEMCP() { return oem_page().load(); }

// The number is not resolved: an alias stands for another page and is not a valid page itself.
BOOL IsValidCodePage(UINT code_page) {
  return code_page != CP_ACP && code_page != CP_OEMCP && known(code_page) ? TRUE : FALSE;
}

BOOL GetCPInfo(UINT code_page, CPINFO* info) {
  UINT cp = resolve(code_page);
  if (info == nullptr || !known(cp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Clearing the whole record also ends the list of lead byte ranges, since zeros follow the pairs
  // copied below.
  std::memset(info, 0, sizeof *info);
  info->DefaultChar[0] = '?';
  if (cp == CP_UTF8) {
    info->MaxCharSize = 4;
    return TRUE;
  }
  const PageSpec& spec = kPages[page_index(cp)];
  info->MaxCharSize = spec.lead_ranges[0] != 0 ? 2 : 1;
  for (std::size_t i = 0; i < spec.lead_ranges.size(); ++i) info->LeadByte[i] = spec.lead_ranges[i];
  return TRUE;
}

BOOL IsDBCSLeadByteEx(UINT code_page, BYTE b) {
  UINT cp = resolve(code_page);
  if (!known(cp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // UTF-8 sequences are not lead and trail pairs, so no byte counts as a lead byte, whatever its
  // value.
  if (cp == CP_UTF8) return FALSE;
  return table_of(page_index(cp))->lead[b] ? TRUE : FALSE;
}

BOOL IsDBCSLeadByte(BYTE b) { return IsDBCSLeadByteEx(CP_ACP, b); }

// Converts the whole input into a working string first and only then looks at the caller's buffer.
// A size query thus gives the exact length, and a buffer that is too small is left untouched.
int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR mb, int mb_length, LPWSTR wide,
                        int wide_length) {
  UINT cp = resolve(code_page);
  if (mb == nullptr || mb_length == 0 || wide_length < 0 || (wide == nullptr && wide_length > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!known(cp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD allowed =
      cp == CP_UTF8 ? MB_ERR_INVALID_CHARS : (MB_PRECOMPOSED | MB_ERR_INVALID_CHARS | 6u);
  if ((flags & ~allowed) != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // A negative length means terminated text, and the terminator is converted and counted: "ab"
  // answers 3. With an explicit length a terminator is written only if the input holds one.
  std::size_t n = mb_length < 0 ? std::strlen(mb) + 1 : static_cast<std::size_t>(mb_length);
  bool invalid = false;
  std::u16string out = cp == CP_UTF8 ? platform::utf8_to_utf16({mb, n}, &invalid)
                                     : decode_table(*table_of(page_index(cp)), {mb, n}, &invalid);
  // Tested before the size query returns, so strict callers learn of bad text on their first call.
  if (invalid && (flags & MB_ERR_INVALID_CHARS) != 0) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (wide_length == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<std::size_t>(wide_length)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  out.copy(wide, out.size());
  return static_cast<int>(out.size());
}

int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR wide, int wide_length, LPSTR mb,
                        int mb_length, LPCSTR default_char, BOOL* used_default) {
  UINT cp = resolve(code_page);
  // Source and target may not be the same buffer, and UTF-8 takes neither a default character nor
  // a flag for its use, as it can write every valid character.
  if (wide == nullptr || wide_length == 0 || mb_length < 0 || (mb == nullptr && mb_length > 0) ||
      static_cast<const void*>(wide) == static_cast<const void*>(mb) || !known(cp) ||
      (cp == CP_UTF8 && (default_char != nullptr || used_default != nullptr))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD allowed =
      cp == CP_UTF8 ? WC_ERR_INVALID_CHARS : (WC_COMPOSITECHECK | WC_NO_BEST_FIT_CHARS | 0x70u);
  if ((flags & ~allowed) != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  std::size_t n =
      wide_length < 0 ? platform::view(wide).size() + 1 : static_cast<std::size_t>(wide_length);
  bool flagged = false;
  std::string out;
  // The text may be a secret (a held job's key): the working copy is wiped
  // before its memory is given back.
  struct Wipe {
    std::string& s;
    // Runs on every return, and before `out` is destroyed because `wipe` is declared after it.
    // Growing to the capacity allocates nothing and brings bytes past the current end under the
    // wipe; explicit_bzero is not optimized away as a plain memset might be.
    ~Wipe() {
      s.resize(s.capacity());
      explicit_bzero(s.data(), s.size());
    }
  } wipe{out};
  if (cp == CP_UTF8) {
    out = platform::utf16_to_utf8({wide, n}, &flagged);
    if (flagged && (flags & WC_ERR_INVALID_CHARS) != 0) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
  } else {
    const PageTable& t = *table_of(page_index(cp));
    out = encode_table(t, {wide, n}, default_bytes(t, default_char), &flagged);
    // Set before the length checks, so the caller also gets it from a size query or when the
    // buffer is too small.
    if (used_default != nullptr) *used_default = flagged ? TRUE : FALSE;
  }
  if (mb_length == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<std::size_t>(mb_length)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  out.copy(mb, out.size());
  return static_cast<int>(out.size());
}

BOOL TranslateCharsetInfo(DWORD* src, CHARSETINFO* cs, DWORD flags) {
  if (cs == nullptr || (flags == TCI_SRCFONTSIG && src == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // For a character set or code page search the number itself is passed in the pointer, as with
  // 128 for Shift-JIS, and must not be dereferenced. Only TCI_SRCFONTSIG passes a real address.
  UINT key = static_cast<UINT>(reinterpret_cast<UINT_PTR>(src));
  for (const CharsetEntry& e : kCharsets) {
    bool match = (flags == TCI_SRCCHARSET && key == e.charset) ||
                 (flags == TCI_SRCCODEPAGE && key == e.code_page) ||
                 (flags == TCI_SRCFONTSIG && (*src & (1u << e.csb_bit)) != 0);
    if (!match) continue;
    std::memset(cs, 0, sizeof *cs);
    cs->ciCharset = e.charset;
    cs->ciACP = e.code_page;
    // Only the matched bit is set, even if the source signature had several: Shift-JIS, bit 17,
    // gives 0x20000.
    cs->fs.fsCsb[0] = 1u << e.csb_bit;
    return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

namespace platform {

// The number is stored as given. With a page that known refuses, CP_ACP conversions fail with
// ERROR_INVALID_PARAMETER, while to_wide and to_multibyte treat the text as UTF-8.
void set_ansi_code_page(UINT code_page) { ansi_page().store(code_page); }

void set_oem_code_page(UINT code_page) { oem_page().store(code_page); }

// Has no failure result: bytes without a mapping become the page's default character, and
// `invalid` is there only because decode_table needs it.
std::u16string to_wide(std::string_view text, UINT code_page) {
  UINT cp = resolve(code_page);
  bool invalid = false;
  // A narrow text in UTF-8 may be a file name of other bytes: they cross
  // whole.
  if (cp == CP_UTF8 || !known(cp)) return name_to_utf16(text);
  return decode_table(*table_of(page_index(cp)), text, &invalid);
}

// The counterpart of to_wide: characters the page lacks become "?", and `used_default` may be null
// when the caller does not need to know.
std::string to_multibyte(std::u16string_view text, UINT code_page, bool* used_default) {
  UINT cp = resolve(code_page);
  bool flagged = false;
  std::string out;
  if (cp == CP_UTF8 || !known(cp)) {
    out = name_to_utf8(text, &flagged);
  } else {
    const PageTable& t = *table_of(page_index(cp));
    out = encode_table(t, text, "?", &flagged);
  }
  if (used_default != nullptr) *used_default = flagged;
  return out;
}

}  // namespace platform

namespace platform {

// Answers true only for a byte that is a whole character by itself; lead bytes and UTF-8 bytes
// from 0x80 are not. `*out` is left alone on false.
bool decode_single_byte(UINT code_page, BYTE b, char16_t* out) {
  UINT cp = resolve(code_page);
  if (cp == CP_UTF8) {
    if (b >= 0x80) return false;
    *out = b;
    return true;
  }
  if (!known(cp)) return false;
  const PageTable* t = table_of(page_index(cp));
  // `single` cannot be asked instead, because on single-byte pages it also holds control
  // characters for bytes the page leaves undefined.
  if (!t->decoded[b]) return false;
  *out = t->single[b];
  return true;
}

}  // namespace platform
