// Texts of the conflict messages: a growable wide text in tracked memory and
// the bounded substitution of wide texts into the format strings of the
// resource file.
#pragma once

#include <cstddef>

#include "platform/win/win_types.h"

struct ResModule;

// A wide text that grows as lines are added; a failed growth marks it failed
// and every later step is ignored. The block comes from the tracked
// allocator.
class CnstText {
 public:
  CnstText() = default;
  ~CnstText();
  CnstText(const CnstText&) = delete;
  CnstText& operator=(const CnstText&) = delete;

  void append(const WCHAR* text);
  void append(const WCHAR* text, std::size_t length);
  bool ok() const { return !failed_; }
  bool empty() const { return length_ == 0; }
  std::size_t length() const { return length_; }
  // The text so far (an empty text when nothing was added).
  const WCHAR* c_str() const { return data_ != nullptr ? data_ : u""; }
  // Hands the block over (null after a failure); the caller frees it with
  // PsMemFree. An empty text is handed over as a block of one terminator.
  WCHAR* release();

 private:
  bool reserve(std::size_t length);

  WCHAR* data_ = nullptr;
  std::size_t length_ = 0;
  std::size_t capacity_ = 0;  // characters, without the terminator
  bool failed_ = false;
};

std::size_t CnstTextLength(const WCHAR* text);
// A new tracked copy of a text (null when memory is short).
WCHAR* CnstTextCopy(const WCHAR* text);

// Substitutes the texts of `args` in order for the "%s" (also "%ls") of
// `format`; "%%" gives "%". Any other conversion, more placeholders than
// arguments, or a result of `capacity` - 1 characters or more fails. The
// answer is a new tracked text of `capacity` characters, or null.
WCHAR* CnstFormatTexts(const WCHAR* format, int capacity, const WCHAR* const* args, int count);

// Loads string `id` of the resource module as a new tracked text of at most
// `capacity` - 1 characters; null when it is missing or empty.
WCHAR* CnstLoadString(const ResModule* module, UINT id, int capacity = 1024);

// Loads the format string `id` (capacity characters, 1024 when 0 or less)
// and formats it with the texts: true with a new text in `text`, false with
// `text` null when the string is missing or the result does not fit.
bool CnstMsgFormat(const ResModule* module, WCHAR** text, int capacity, UINT id,
                   const WCHAR* const* args, int count);
// The capacity that holds the format string and the texts substituted into
// it: the format's limit plus the lengths of the texts.
int CnstFormatCapacity(const WCHAR* const* args, int count);
