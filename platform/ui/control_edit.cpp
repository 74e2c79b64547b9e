// Single-line and multi-line edit controls: text limit, read-only, password
// character, selection; EN_CHANGE for every change of the text (typed or
// set), EN_SETFOCUS and EN_KILLFOCUS with the focus, EN_MAXTEXT at the limit.
#include <memory>

#include "platform/text/wide_string.h"
#include "platform/ui/controls.h"
#include "platform/ui/edit_buffer.h"
#include "platform/ui/window_table.h"

namespace platform::detail {
namespace {

// The text itself stays in the window; the state holds what goes with it, such as selection, limit
// and modified flag. An edit reads the window text into a copy, lets EditBuffer change the copy,
// stores it back and only then notifies the parent, whose EN_CHANGE handler thus reads the new
// text. Read-only and password modes live in the window style, which is read afresh when needed.
struct EditState : ControlState {
  EditBuffer buffer;
  WCHAR password = 0;
  bool modified = false;
};

// Calls the default handler directly instead of sending WM_SETTEXT, because edit_proc would answer
// that by resetting the selection, clearing the modified flag and notifying a second time.
void store_text(HWND window, const std::u16string& text) {
  DefWindowProcW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  InvalidateRect(window, nullptr, TRUE);
}

// Callers use this as their last step: a handler may change the text again or destroy the control,
// so the state must not be used afterwards.
void changed(HWND window) {
  notify_parent(window, EN_UPDATE);
  notify_parent(window, EN_CHANGE);
}

LRESULT edit_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // State exists only from WM_CREATE on, so cases that can arrive earlier have to cope with null.
  EditState* s = message == WM_NCCREATE ? nullptr : control_state<EditState>(window);
  switch (message) {
    case WM_CREATE: {
      auto state = std::make_unique<EditState>();
      if ((style_of(window) & ES_PASSWORD) != 0) state->password = u'*';
      // The selection starts from the length of the text given at creation, 3 for "abc".
      state->buffer.collapse(window_text(window).size());
      set_control_state(window, std::move(state));
      return 0;
    }
    case WM_SETTEXT: {
      DefWindowProcW(window, WM_SETTEXT, 0, lparam);
      if (s != nullptr) {
        // Old positions may lie beyond the new text, so the selection goes back to the start. Text
        // set by a program does not count as a user's modification.
        s->buffer.select(0, 0, 0);
        s->modified = false;
      }
      InvalidateRect(window, nullptr, TRUE);
      changed(window);
      return TRUE;
    }
    case WM_CHAR: {
      if (s == nullptr) return 0;
      std::u16string text = window_text(window);
      // The buffer works on the local copy, so a refused or ignored character leaves the window
      // text as it was.
      switch (s->buffer.type(&text, static_cast<WCHAR>(wparam), style_of(window))) {
        case EditBuffer::Typed::kChanged:
          s->modified = true;
          store_text(window, text);
          changed(window);
          break;
        case EditBuffer::Typed::kFull:
          notify_parent(window, EN_MAXTEXT);
          break;
        case EditBuffer::Typed::kIgnored:
          break;
      }
      return 0;
    }
    case WM_KEYDOWN: {
      if (s == nullptr || wparam != VK_DELETE || (style_of(window) & ES_READONLY) != 0) return 0;
      std::u16string text = window_text(window);
      // With nothing selected, Delete first selects the character after the caret. In "abcd" with
      // the caret at 1 it selects 1 to 2, and the replacement leaves "acd". At the end of the text
      // there is nothing to delete and no notice is sent.
      if (s->buffer.start() == s->buffer.end()) {
        if (s->buffer.end() >= text.size()) return 0;
        s->buffer.select(static_cast<long>(s->buffer.start()),
                         static_cast<long>(s->buffer.end() + 1), text.size());
      }
      s->buffer.replace_selection(&text, u"");
      s->modified = true;
      store_text(window, text);
      changed(window);
      return 0;
    }
    case EM_REPLACESEL: {
      if (s == nullptr) return 0;
      std::u16string text = window_text(window);
      const auto* with = reinterpret_cast<LPCWSTR>(lparam);
      // A null pointer counts as empty text and so deletes the selection. The read-only style is
      // not consulted, so a program can still edit.
      s->buffer.replace_selection(&text,
                                  with == nullptr ? std::u16string() : std::u16string(view(with)));
      store_text(window, text);
      changed(window);
      return 0;
    }
    case EM_SETSEL:
      if (s != nullptr)
        s->buffer.select(static_cast<long>(static_cast<int>(wparam)),
                         static_cast<long>(static_cast<int>(lparam)), window_text(window).size());
      return 0;
    case EM_GETSEL: {
      if (s == nullptr) return 0;
      if (wparam != 0) *reinterpret_cast<DWORD*>(wparam) = static_cast<DWORD>(s->buffer.start());
      if (lparam != 0) *reinterpret_cast<DWORD*>(lparam) = static_cast<DWORD>(s->buffer.end());
      // The return value has 16 bits per position: 2 to 5 gives 0x00050002. Positions above 65535
      // come back whole only through the pointers, either of which may be null.
      return MAKELONG(static_cast<WORD>(s->buffer.start()), static_cast<WORD>(s->buffer.end()));
    }
    case EM_LIMITTEXT:
      // Only the limit changes; text already in the window is not cut.
      if (s != nullptr) s->buffer.set_limit(wparam);
      return 0;
    case EM_GETLIMITTEXT:
      return s == nullptr ? 0 : static_cast<LRESULT>(s->buffer.limit());
    case EM_SETREADONLY: {
      const DWORD style = style_of(window);
      // The style bit is the only record of this mode. Typing and Delete read it each time, so it
      // applies from the next key.
      SetWindowLongPtrW(
          window, GWL_STYLE,
          static_cast<LONG>(wparam != 0 ? style | ES_READONLY : style & ~ES_READONLY));
      return TRUE;
    }
    case EM_SETPASSWORDCHAR: {
      if (s == nullptr) return 0;
      // The character and the ES_PASSWORD bit change together; zero clears both.
      s->password = static_cast<WCHAR>(wparam);
      const DWORD style = style_of(window);
      SetWindowLongPtrW(
          window, GWL_STYLE,
          static_cast<LONG>(wparam != 0 ? style | ES_PASSWORD : style & ~ES_PASSWORD));
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    }
    case EM_GETPASSWORDCHAR:
      return s == nullptr ? 0 : s->password;
    case EM_GETMODIFY:
      return s != nullptr && s->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
      if (s != nullptr) s->modified = wparam != 0;
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
      const DWORD style = style_of(window);
      // Only a multi-line edit with ES_WANTRETURN claims all keys; otherwise the dialog keeps
      // Enter for its default button.
      if ((style & ES_MULTILINE) != 0 && (style & ES_WANTRETURN) != 0) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETFOCUS:
      notify_parent(window, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      notify_parent(window, EN_KILLFOCUS);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

void register_edit() { register_system_class({WC_EDITW, edit_proc, nullptr, 0, false}); }

// A combo box with an edit part gives false, since it carries a ListState.
bool is_edit(HWND window) { return control_state<EditState>(window) != nullptr; }

}  // namespace platform::detail
