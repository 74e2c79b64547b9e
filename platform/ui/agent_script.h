// The text form of user-agent scripts, one command a line, "#" to the end of
// a line is a comment, texts in double quotes (UTF-8; \" \\ and \n escaped):
//   answer IDYES                  next message box answer (a name or a number)
//   file "C:\\forms\\logo.bmp"      next file dialog's choice (optionally #N: the
//   file cancel                   filter chosen), or its Cancel
//   color 0x0000FF | color cancel next colour dialog's COLORREF, or its Cancel
//   folder "C:\\out" | folder cancel  next folder browser's choice, or its Cancel
//   dialog 130                    steps for the next dialog with template 130,
//   dialog "Zoom setting"         or with that caption, up to "end":
//     set 1000 "150"              set a control's text
//     type 1000 "150"             type it, one character at a time
//     focus 1000 | click 1074
//     choose 1032 "Letter"        a list or combo line by text, or
//     choose 1032 #2              by index
//     dblclick 1032 #2
//     key 1032 DOWN | key TAB     a key (on a control, or on the focus)
//     checked 1031 1              a button's check state is 1 (0, 2), else
//                                 the step fails
//     spin 1010 -2                up-down steps
//     track 1020 35 | track 1020 PAGEDOWN
//     scroll 1030 LINEDOWN | scroll 1030 THUMB 5
//     enter | escape | tab | backtab
//   end
//   window                        steps for the program's window, or
//   window "Output preview"       for the one with that caption, up to "end":
//     command 57607               a menu command
//     key CTRL+P | key HOME       a key, with CTRL+, SHIFT+, ALT+
//     button 32823                a toolbar button
//     type 32826 "150%"           type into a control (by id, anywhere in it)
//     choose 32826 #1 | focus 0   a list or combo line; the focus (0: the window)
//     scroll 0 VERT LINEDOWN | scroll 0 HORZ THUMB 40
//     drop 0 "a.tif" "b.tif"      files dropped on a control (0: the window)
//     drag 4 20 10 200            left button down at (4, 20) of the window's
//                                 client area, up at (10, 200)
//     close
//   end
// A step that cannot be done, a step left when its dialog or window has
// gone, and a block, answer or choice nothing took fail the run, told by
// their line: "script line N: ..." (user_agent.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/chooser_agent.h"
#include "platform/ui/user_agent.h"
#include "platform/ui/window_agent.h"

namespace platform {

// False with "line N: message" in `error` for a malformed script.
// `choices` receives the chooser answers (they are refused when it is null);
// window blocks need `windows` (without it they are an error). Each step,
// block and choice keeps the number of its line (`line`), and
// `answer_lines` receives those of the answers, so that a step that cannot
// be done is told by its line.
bool parse_agent_script(std::string_view text, std::vector<DialogScript>* dialogs,
                        std::vector<int>* answers, std::string* error,
                        std::vector<ChooserAnswer>* choices = nullptr,
                        std::vector<WindowScript>* windows = nullptr,
                        std::vector<int>* answer_lines = nullptr);

}  // namespace platform
