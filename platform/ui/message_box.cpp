/*
 * Gets an answer for a message box and works out which button stands for Enter or for closing it.
 * MessageBoxA widens its texts and goes through MessageBoxW, which tries three sources in turn:
 * the closing answer once modal loops have ended, the display, and then the user agent. An answer
 * from the display is recorded with the agent as well.
 */
#include "platform/ui/message_box.h"

#include "platform/text/code_page.h"
#include "platform/text/wide_string.h"
#include "platform/ui/display.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/user_agent.h"

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  std::u16string body(platform::view(text));
  std::u16string title =
      caption == nullptr ? std::u16string(u"Error") : std::u16string(platform::view(caption));
  // The program is ending: the box is not shown.
  if (platform::modal_loops_ended()) return platform::closed_answer(type);
  if (platform::DisplayBackend* display = platform::display_backend()) {
    const int answer = display->message_box(owner, body, title, type);
    // No button has the id 0, so 0 means that the display gave no answer. The texts are moved only
    // inside this branch and are still whole for the agent below.
    if (answer != 0) {
      // Kept with the boxes the agent answered: what a program was told.
      platform::UserAgent::instance().record_message_box(owner, std::move(body), std::move(title),
                                                         type, answer);
      return answer;
    }
  }
  return platform::UserAgent::instance().answer_message_box(owner, std::move(body),
                                                            std::move(title), type);
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  platform::WideArg wt(text), wc(caption);
  return MessageBoxW(owner, wt.get(), wc.get(), type);
}

HWND GetActiveWindow() { return platform::UserAgent::instance().active_window(); }

namespace platform {

// Rows follow the box kinds 0 to 6, with 0 for a button the box lacks. MB_YESNO with MB_DEFBUTTON3
// starts at index 2, finds 0 there and steps back to IDNO.
int default_button(UINT type) {
  static const int kButtons[][3] = {{IDOK, 0, 0},
                                    {IDOK, IDCANCEL, 0},
                                    {IDABORT, IDRETRY, IDIGNORE},
                                    {IDYES, IDNO, IDCANCEL},
                                    {IDYES, IDNO, 0},
                                    {IDRETRY, IDCANCEL, 0},
                                    {IDCANCEL, IDTRYAGAIN, IDCONTINUE}};
  UINT kind = type & MB_TYPEMASK;
  // The mask lets through values up to 15, which would index past the seven rows.
  if (kind > MB_CANCELTRYCONTINUE) kind = MB_OK;
  UINT index = (type & MB_DEFMASK) >> 8;
  const int* buttons = kButtons[kind];
  while (index > 0 && (index > 2 || buttons[index] == 0)) --index;
  return buttons[index];
}

int closed_answer(UINT type) {
  UINT kind = type & MB_TYPEMASK;
  if (kind > MB_CANCELTRYCONTINUE) kind = MB_OK;
  if (kind == MB_OKCANCEL || kind == MB_YESNOCANCEL || kind == MB_RETRYCANCEL ||
      kind == MB_CANCELTRYCONTINUE)
    return IDCANCEL;
  // MB_YESNO and MB_ABORTRETRYIGNORE end here, so their answer depends on the default button bits.
  return kind == MB_OK ? IDOK : default_button(type);
}

}  // namespace platform
