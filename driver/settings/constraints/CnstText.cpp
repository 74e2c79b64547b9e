/*
 * Builds and formats the wide texts of conflict messages in blocks from the tracked allocator.
 * CnstMsgFormat loads a format string with CnstLoadString, has CnstFormatTexts put the arguments
 * in, and frees the format again. CnstFormatTexts gathers its result in a CnstText, whose failure
 * flag it checks after the loop, and then copies the text into a block of the requested capacity.
 * The caller owns the texts handed out.
 */
#include "driver/settings/constraints/CnstText.h"

#include <cstring>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/base/Res.h"

namespace {

// The largest text a message is built to (characters).
constexpr std::size_t kMaxText = 1u << 20;
constexpr int kFormatLimit = 1024;

}  // namespace

CnstText::~CnstText() {
  if (data_ != nullptr) PSMEM_FREE(data_);
}

// Makes room for `length` characters plus a terminator by doubling from 64: a need of 200 gives a
// capacity of 256. The members change only once the growth has succeeded.
bool CnstText::reserve(std::size_t length) {
  if (failed_) return false;
  if (length > kMaxText) {
    failed_ = true;
    return false;
  }
  if (data_ != nullptr && length <= capacity_) return true;
  std::size_t capacity = capacity_ < 64 ? 64 : capacity_;
  while (capacity < length) capacity *= 2;
  const std::size_t oldBytes = data_ != nullptr ? (capacity_ + 1) * sizeof(WCHAR) : 0;
  auto* grown = static_cast<WCHAR*>(PSMEM_REALLOC(data_, oldBytes, (capacity + 1) * sizeof(WCHAR)));
  if (grown == nullptr) {
    failed_ = true;
    return false;
  }
  data_ = grown;
  capacity_ = capacity;
  return true;
}

void CnstText::append(const WCHAR* text) { append(text, CnstTextLength(text)); }

void CnstText::append(const WCHAR* text, std::size_t length) {
  if (text == nullptr || !reserve(length_ + length)) return;
  // `text` must not point into this object's own block, since reserve may just have moved it.
  std::memcpy(data_ + length_, text, length * sizeof(WCHAR));
  length_ += length;
  data_[length_] = 0;
}

WCHAR* CnstText::release() {
  if (failed_ || !reserve(length_)) return nullptr;
  WCHAR* out = data_;
  // With the members cleared, the destructor has nothing to free and the object can start a new
  // text.
  data_ = nullptr;
  length_ = capacity_ = 0;
  return out;
}

std::size_t CnstTextLength(const WCHAR* text) {
  std::size_t n = 0;
  if (text != nullptr) {
    while (text[n] != 0) ++n;
  }
  return n;
}

WCHAR* CnstTextCopy(const WCHAR* text) {
  const std::size_t n = CnstTextLength(text);
  auto* copy = static_cast<WCHAR*>(PSMEM_ALLOC((n + 1) * sizeof(WCHAR)));
  if (copy == nullptr) return nullptr;
  if (n > 0) std::memcpy(copy, text, n * sizeof(WCHAR));
  copy[n] = 0;
  return copy;
}

WCHAR* CnstFormatTexts(const WCHAR* format, int capacity, const WCHAR* const* args, int count) {
  if (format == nullptr || capacity <= 1) return nullptr;
  const auto limit = static_cast<std::size_t>(capacity) - 1;  // result must stay below this
  CnstText out;
  int next = 0;
  for (const WCHAR* p = format; *p != 0; ++p) {
    if (*p != u'%') {
      out.append(p, 1);
    } else if (p[1] == u'%') {
      out.append(u"%", 1);
      ++p;
    } else {
      const WCHAR* conversion = p + 1;
      if (*conversion == u'l') ++conversion;
      // A "%" at the very end of the format is refused here too, because `conversion` then stands
      // on the terminator.
      if (*conversion != u's' || next >= count) return nullptr;
      out.append(args[next] != nullptr ? args[next] : u"");
      ++next;
      p = conversion;
    }
    // With capacity 10 the limit is 9: a result of 8 characters passes, one of 9 fails.
    if (out.length() >= limit) return nullptr;
  }
  // A failed append leaves length() as it was, so the limit check in the loop does not notice it.
  if (!out.ok()) return nullptr;
  WCHAR* text = out.release();
  if (text == nullptr) return nullptr;
  // The caller owns a block of exactly `capacity` characters.
  auto* sized =
      static_cast<WCHAR*>(PSMEM_ALLOC(static_cast<std::size_t>(capacity) * sizeof(WCHAR)));
  if (sized != nullptr) std::memcpy(sized, text, (CnstTextLength(text) + 1) * sizeof(WCHAR));
  PSMEM_FREE(text);
  return sized;
}

WCHAR* CnstLoadString(const ResModule* module, UINT id, int capacity) {
  if (module == nullptr || capacity <= 1) return nullptr;
  auto* text = static_cast<WCHAR*>(PSMEM_ALLOC(static_cast<std::size_t>(capacity) * sizeof(WCHAR)));
  if (text == nullptr) return nullptr;
  if (ResLoadString(module, id, text, capacity) <= 0) {
    PSMEM_FREE(text);
    return nullptr;
  }
  return text;
}

bool CnstMsgFormat(const ResModule* module, WCHAR** text, int capacity, UINT id,
                   const WCHAR* const* args, int count) {
  if (text == nullptr) return false;
  *text = nullptr;
  if (capacity <= 0) capacity = kFormatLimit;
  WCHAR* format = CnstLoadString(module, id, capacity);
  if (format == nullptr) return false;
  *text = CnstFormatTexts(format, capacity, args, count);
  PSMEM_FREE(format);
  return *text != nullptr;
}

int CnstFormatCapacity(const WCHAR* const* args, int count) {
  // Two texts of 100 and 50 characters give 1024 + 150 = 1174; null texts add nothing, and the sum
  // is capped at kMaxText.
  std::size_t total = kFormatLimit;
  for (int i = 0; i < count; ++i) total += CnstTextLength(args[i]);
  return total > kMaxText ? static_cast<int>(kMaxText) : static_cast<int>(total);
}
