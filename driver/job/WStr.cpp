/*
 * Fills caller-supplied wide buffers from wide or ANSI text; the two string copies cut what is too
 * long and terminate it, while the sized conversion adds no terminator.
 */
#include "driver/job/WStr.h"

#include <cstring>
#include <string>

#include "platform/text/code_page.h"

void WStrCopyN(WCHAR* out, const WCHAR* in, int count) {
  if (out == nullptr || count <= 0) return;
  int n = 0;
  if (in != nullptr)
    for (; n < count - 1 && in[n] != 0; ++n) out[n] = in[n];
  for (; n < count; ++n) out[n] = 0;
}

int WStrConvertAnsi(WCHAR* out, int outBytes, int* outCount, const char* in, int inBytes) {
  int bytes = 0;
  if (out != nullptr && outBytes >= 2 && in != nullptr && inBytes > 0) {
    // Too small a buffer makes the call return 0, so the answer is 0 bytes, not a partial size.
    const int characters = MultiByteToWideChar(CP_ACP, 0, in, inBytes, out, outBytes / 2);
    bytes = characters > 0 ? characters * static_cast<int>(sizeof(WCHAR)) : 0;
  }
  if (outCount != nullptr) *outCount = bytes;
  return bytes;
}

WCHAR* WStrFromAnsi(WCHAR* out, const char* in, int count) {
  if (out == nullptr) return out;
  if (in == nullptr) in = "";
  if (count < 1) count = static_cast<int>(std::strlen(in)) + 1;
  const std::u16string wide = platform::to_wide(in);
  // `count` is at least 1 here, so the cast cannot wrap.
  const std::size_t n = wide.size() < static_cast<std::size_t>(count - 1) ? wide.size() : count - 1;
  wide.copy(out, n);
  out[n] = 0;
  return out;
}
