/*
 * Codes and decodes a stored text by chaining an XOR with a repeating key and Base64.
 * LibCodeStoredString converts the wide text to ANSI bytes, runs one of the two chains and
 * converts the result back. Each step reports a code of 0 or below, and the chains free their work
 * blocks on success and failure alike. The key is shared by the whole process, so a text decodes
 * properly only under the key that coded it.
 */
#include "driver/settings/base/LibCode.h"

#include <atomic>
#include <cstring>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"

namespace {

// Key byte 0 sits in the lowest 8 bits, the layout that the shift in LibScramble relies on.
std::atomic<DWORD> g_key{static_cast<DWORD>(kLibDefaultScrambleKey[0]) |
                         static_cast<DWORD>(kLibDefaultScrambleKey[1]) << 8 |
                         static_cast<DWORD>(kLibDefaultScrambleKey[2]) << 16 |
                         static_cast<DWORD>(kLibDefaultScrambleKey[3]) << 24};

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Must mirror the order of kAlphabet. "=" also gives -1, so the decoder handles padding before it
// asks here.
int Sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

void LibSetScrambleKey(const BYTE* key) {
  const BYTE* k = key != nullptr ? key : kLibDefaultScrambleKey;
  // Reads exactly four bytes. They are stored as one atomic value, so a scramble running at the
  // same time sees the old key or the new one, not a mixture.
  g_key.store(static_cast<DWORD>(k[0]) | static_cast<DWORD>(k[1]) << 8 |
              static_cast<DWORD>(k[2]) << 16 | static_cast<DWORD>(k[3]) << 24);
}

int LibScramble(const BYTE* source, LONG length, BYTE* destination, LONG* written, LONG capacity) {
  if (source == nullptr || destination == nullptr || written == nullptr) return -1;
  *written = 0;
  if (length <= 0 || capacity <= 0) return -2;
  // Loaded once, so a key change in the middle does not split the data between two keys.
  const DWORD key = g_key.load();
  const LONG done = length < capacity ? length : capacity;
  for (LONG i = 0; i < done; ++i) {
    // Byte 5 is combined with key byte 1, since 5 % 4 = 1.
    destination[i] = static_cast<BYTE>(source[i] ^ (key >> (8 * (i % 4))));
  }
  *written = done;
  return done < length ? -3 : 0;
}

LONG LibBase64Size(LONG length) {
  if (length < 0) return -10;
  // A length of 10 gives 12 / 3 * 4 + 1 = 17: 16 characters and the terminator.
  return static_cast<LONG>((static_cast<long long>(length) + 2) / 3 * 4 + 1);
}

int LibBase64Encode(const BYTE* source, LONG length, char* destination, LONG* written,
                    LONG capacity) {
  if (source == nullptr || destination == nullptr || written == nullptr) return -1;
  if (length <= 0 || capacity < 0) return -2;
  const long long needed = (static_cast<long long>(length) + 2) / 3 * 4;
  // A capacity of 0 serves as a size query; the needed size does not count the terminator.
  if (capacity == 0 || needed > capacity) {
    *written = static_cast<LONG>(needed);
    return -3;
  }
  char* out = destination;
  for (LONG i = 0; i < length; i += 3) {
    const LONG left = length - i;
    // Missing bytes of the last group count as zero. The single byte 0x41 gives the values 16 and
    // 16, then two pads: "QQ==".
    const DWORD group = static_cast<DWORD>(source[i]) << 16 |
                        (left > 1 ? static_cast<DWORD>(source[i + 1]) << 8 : 0) |
                        (left > 2 ? source[i + 2] : 0);
    *out++ = kAlphabet[group >> 18 & 63];
    *out++ = kAlphabet[group >> 12 & 63];
    *out++ = left > 1 ? kAlphabet[group >> 6 & 63] : '=';
    *out++ = left > 2 ? kAlphabet[group & 63] : '=';
  }
  // A buffer of exactly the needed size gets no terminator; LibBase64Size includes the place for
  // it.
  if (needed < capacity) *out = '\0';
  *written = static_cast<LONG>(needed);
  return 0;
}

int LibBase64Decode(const char* source, LONG length, BYTE* destination, LONG* written,
                    LONG capacity) {
  if (source == nullptr || destination == nullptr || written == nullptr) return -1;
  // White space counts toward this length, so text with blanks has to pass both this check and the
  // one on the gathered characters.
  if (length <= 0 || length % 4 != 0 || capacity < 0) return -2;
  // Gather the characters without white space; they must form whole groups.
  LONG characters = 0, padding = 0;
  // This first pass validates everything and yields the size, so the destination is untouched when
  // the input is bad or the room too small.
  for (LONG i = 0; i < length; ++i) {
    const char c = source[i];
    if (IsSpace(c)) continue;
    if (c == '=') {
      ++padding;
    } else if (Sextet(c) < 0 || padding > 0) {
      return -2;  // not of the alphabet, or data after the padding
    }
    ++characters;
  }
  if (characters == 0 || characters % 4 != 0 || padding > 2) return -2;
  // Eight characters with one "=" give 8 / 4 * 3 - 1 = 5 bytes.
  const LONG needed = characters / 4 * 3 - padding;
  if (needed > capacity) {
    *written = needed;
    return -3;
  }
  DWORD group = 0;
  int inGroup = 0;
  LONG out = 0;
  for (LONG i = 0; i < length; ++i) {
    const char c = source[i];
    if (IsSpace(c)) continue;
    group = group << 6 | static_cast<DWORD>(c == '=' ? 0 : Sextet(c));
    // Four characters of 6 bits fill the 24 bits that are then split into three bytes.
    if (++inGroup < 4) continue;
    const BYTE bytes[3] = {static_cast<BYTE>(group >> 16), static_cast<BYTE>(group >> 8),
                           static_cast<BYTE>(group)};
    for (BYTE b : bytes) {
      // The bound drops the zero bytes that padding adds: "QQ==" has needed = 1, so one of the
      // three bytes is kept.
      if (out < needed) destination[out++] = b;
    }
    group = 0;
    inGroup = 0;
  }
  *written = needed;
  return 0;
}

int LibScrambleEncode(const BYTE* source, LONG length, char** out, LONG* written) {
  if (source == nullptr || out == nullptr || written == nullptr) return -1;
  *out = nullptr;
  if (length <= 0) return -2;
  auto* work = static_cast<BYTE*>(PSMEM_ALLOC(static_cast<std::size_t>(length) + 1));
  if (work == nullptr) return -10;
  LONG scrambled = 0;
  int code = LibScramble(source, length, work, &scrambled, length + 1);
  char* coded = nullptr;
  if (code == 0) {
    // This size includes the terminator, so the encoder has room to write it.
    const LONG size = LibBase64Size(scrambled);
    coded = static_cast<char*>(PSMEM_ALLOC(static_cast<std::size_t>(size)));
    code = coded == nullptr ? -10 : LibBase64Encode(work, scrambled, coded, written, size);
  }
  PSMEM_FREE(work);
  // On failure the result block is freed here and `out` stays null, leaving the caller nothing to
  // release.
  if (code != 0) {
    if (coded != nullptr) PSMEM_FREE(coded);
    return code;
  }
  *out = coded;
  return 0;
}

int LibDecodeUnscramble(const char* source, LONG length, BYTE** out, LONG* written) {
  if (source == nullptr || out == nullptr || written == nullptr) return -1;
  *out = nullptr;
  if (length <= 0) return -2;
  // An upper bound, since padding and white space only shorten the result: 8 characters give 7,
  // six bytes and one spare.
  const std::size_t size = static_cast<std::size_t>(length) / 4 * 3 + 1;
  auto* work = static_cast<BYTE*>(PSMEM_ALLOC(size));
  if (work == nullptr) return -10;
  LONG decoded = 0;
  int code = LibBase64Decode(source, length, work, &decoded, static_cast<LONG>(size));
  BYTE* plain = nullptr;
  if (code == 0 && decoded <= 0) code = -2;
  if (code == 0) {
    // The spare byte is where LibCodeStoredString puts its terminating zero.
    plain = static_cast<BYTE*>(PSMEM_ALLOC(static_cast<std::size_t>(decoded) + 1));
    code = plain == nullptr ? -10 : LibScramble(work, decoded, plain, written, decoded + 1);
  }
  PSMEM_FREE(work);
  if (code != 0) {
    if (plain != nullptr) PSMEM_FREE(plain);
    return code;
  }
  *out = plain;
  return 0;
}

int LibCodeStoredString(int mode, const WCHAR* text, WCHAR** out) {
  if (out == nullptr) return 0;
  *out = nullptr;
  if (text == nullptr || text[0] == 0) return 0;
  char* ansi = nullptr;
  int ansiLength = 0;
  // Code page 0 selects the system ANSI code page, here and on the way back.
  if (LibWideToMultiByte(text, &ansi, &ansiLength, 0) == 0) return 0;
  char* result = nullptr;
  LONG resultLength = 0;
  int code;
  if (mode == 1) {
    code =
        LibScrambleEncode(reinterpret_cast<const BYTE*>(ansi), ansiLength, &result, &resultLength);
  } else {
    BYTE* plain = nullptr;
    code = LibDecodeUnscramble(ansi, ansiLength, &plain, &resultLength);
    result = reinterpret_cast<char*>(plain);
    // A decoded pass code ends at its first zero byte.
    if (code == 0) resultLength = static_cast<LONG>(::strnlen(result, resultLength));
  }
  PSMEM_FREE(ansi);
  // Both chains leave their output null on failure, so `result` needs no freeing here.
  if (code != 0) return 0;
  // Within the block in both modes, as each chain allocates at least one byte beyond its data; the
  // conversion below reads up to this zero.
  result[resultLength] = '\0';
  WCHAR* wide = nullptr;
  int wideLength = 0;
  const int converted = LibMultiByteToWide(result, &wide, &wideLength, 0);
  // The plain pass code is wiped before its block goes back.
  std::memset(result, 0, static_cast<std::size_t>(resultLength));
  PSMEM_FREE(result);
  // Tested after the block was wiped and freed, so a failed conversion releases it as well.
  if (converted == 0) return 0;
  *out = wide;
  return 1;
}
