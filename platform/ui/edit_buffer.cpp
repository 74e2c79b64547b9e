/*
 * Edits a text that the caller owns, keeping only the selection and the limit between calls.
 * Offsets count UTF-16 units, and an empty selection is the caret. Typed characters pass the
 * style's rules first, then change the text through replace_selection.
 */
#include "platform/ui/edit_buffer.h"

#include "platform/ui/control_messages.h"

namespace platform::detail {

void EditBuffer::select(long start, long end, std::size_t length) {
  if (start < 0) {
    start_ = end_ = end_ < length ? end_ : length;
    return;
  }
  std::size_t s = static_cast<std::size_t>(start);
  std::size_t e = end < 0 ? length : static_cast<std::size_t>(end);
  if (s > length) s = length;
  if (e > length) e = length;
  // Keeps start_ at or below end_: select(5, 2, 10) stores 2 and 5.
  if (s > e) std::swap(s, e);
  start_ = s;
  end_ = e;
}

void EditBuffer::replace_selection(std::u16string* text, const std::u16string& with) {
  if (start_ > text->size()) start_ = text->size();
  if (end_ > text->size()) end_ = text->size();
  text->replace(start_, end_ - start_, with);
  start_ = end_ = start_ + with.size();
}

EditBuffer::Typed EditBuffer::type(std::u16string* text, WCHAR c, DWORD style) {
  if ((style & ES_READONLY) != 0) return Typed::kIgnored;
  if (c == VK_BACK) {
    // Without a selection, the unit before the caret is selected and then deleted.
    if (start_ == end_) {
      if (start_ == 0) return Typed::kIgnored;
      --start_;
    }
    replace_selection(text, u"");
    return Typed::kChanged;
  }
  if (c < 0x20) return Typed::kIgnored;
  if ((style & ES_NUMBER) != 0 && (c < u'0' || c > u'9')) return Typed::kIgnored;
  if ((style & ES_UPPERCASE) != 0 && c >= u'a' && c <= u'z') c = static_cast<WCHAR>(c - 32);
  if ((style & ES_LOWERCASE) != 0 && c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c + 32);
  // Selected text is about to go, so it does not count: 10 units with 3 selected keep 7.
  const std::size_t kept = text->size() - (end_ - start_);
  if (kept + 1 > limit_) return Typed::kFull;
  replace_selection(text, std::u16string(1, c));
  return Typed::kChanged;
}

}  // namespace platform::detail
