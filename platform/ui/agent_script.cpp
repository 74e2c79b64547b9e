/*
 * Reads a line-based script into lists of dialog scripts, window scripts, message box answers and
 * chooser answers. parse_agent_script cuts the text into lines and split cuts each into tokens;
 * the first token, the verb, picks a parser according to whether a dialog block, a window block or
 * neither is open. The small helpers check one token each and throw ScriptError, which
 * parse_agent_script catches and turns into a message with the line number. Results collect in
 * local lists and reach the caller only when the whole script is good.
 */
#include "platform/ui/agent_script.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/text/line_tokens.h"
#include "platform/text/wide_string.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"

namespace platform {
namespace {

// Carries only the reason; the line number is added where it is caught, so the helpers need not
// know their line.
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Token = LineToken;

std::vector<Token> split(const std::string& line) {
  std::vector<Token> out;
  if (!split_line(line, "", &out)) throw ScriptError("unterminated text");
  return out;
}

// Base 0 lets strtol read "0x10" as 16 and "010" as 8. The whole text must be a number ("12x"
// fails at the x), and *v is left alone on failure.
bool to_int(const std::string& s, int* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  const long n = std::strtol(s.c_str(), &end, 0);
  if (*end != 0 || n < -2147483647L || n > 2147483647L) return false;
  *v = static_cast<int>(n);
  return true;
}

int number(const Token& t, const char* what) {
  int v;
  // Quotes make a token text, so "12" in quotes is not accepted as a number.
  if (t.quoted || !to_int(t.text, &v)) throw ScriptError(std::string(what) + " expected");
  return v;
}

std::u16string wide(const Token& t) {
  bool malformed = false;
  std::u16string w = utf8_to_utf16(t.text, &malformed);
  // Refuses the script rather than letting U+FFFD slip into a text that is to be typed or
  // compared.
  if (malformed) throw ScriptError("text is not UTF-8");
  return w;
}

struct Name {
  const char* name;
  int value;
};

// Accepts a bare number or a bare name from the table, with exact case. A number is returned as it
// is, without a check that the table holds it, so codes without a name can still be given.
int named(const Token& t, const Name* table, std::size_t n, const char* what) {
  int v;
  if (!t.quoted && to_int(t.text, &v)) return v;
  for (std::size_t i = 0; i < n; ++i)
    if (!t.quoted && t.text == table[i].name) return table[i].value;
  throw ScriptError(std::string("unknown ") + what + " \"" + t.text + "\"");
}

constexpr Name kAnswers[] = {
    {"IDOK", IDOK},       {"IDCANCEL", IDCANCEL},     {"IDABORT", IDABORT},
    {"IDRETRY", IDRETRY}, {"IDIGNORE", IDIGNORE},     {"IDYES", IDYES},
    {"IDNO", IDNO},       {"IDTRYAGAIN", IDTRYAGAIN}, {"IDCONTINUE", IDCONTINUE}};
// Several names share a value: RETURN and ENTER, PRIOR and PAGEUP, NEXT and PAGEDOWN. Dialog steps
// and window key presses both use this table.
constexpr Name kKeys[] = {{"TAB", VK_TAB},       {"RETURN", VK_RETURN}, {"ENTER", VK_RETURN},
                          {"ESCAPE", VK_ESCAPE}, {"SPACE", VK_SPACE},   {"PRIOR", VK_PRIOR},
                          {"PAGEUP", VK_PRIOR},  {"NEXT", VK_NEXT},     {"PAGEDOWN", VK_NEXT},
                          {"END", VK_END},       {"HOME", VK_HOME},     {"LEFT", VK_LEFT},
                          {"UP", VK_UP},         {"RIGHT", VK_RIGHT},   {"DOWN", VK_DOWN},
                          {"DELETE", VK_DELETE}, {"BACK", VK_BACK},     {"F1", VK_F1}};
constexpr Name kScrollCodes[] = {{"LINEUP", SB_LINEUP},    {"LINEDOWN", SB_LINEDOWN},
                                 {"PAGEUP", SB_PAGEUP},    {"PAGEDOWN", SB_PAGEDOWN},
                                 {"THUMB", SB_THUMBTRACK}, {"TOP", SB_TOP},
                                 {"BOTTOM", SB_BOTTOM}};

// The limits count the verb too, so a step with two arguments asks for 3, 3. The list must not be
// empty, since the messages quote t[0].
void need(const std::vector<Token>& t, std::size_t low, std::size_t high) {
  if (t.size() < low) throw ScriptError("\"" + t[0].text + "\" needs more arguments");
  if (t.size() > high) throw ScriptError("too many arguments to \"" + t[0].text + "\"");
}

// A line given as #N (an index) or as a text.
void line_arg(const Token& t, AgentStep* step) {
  // Sets either number or text and leaves the other field as it was. A bare "#" and a negative
  // index such as "#-1" are refused; "#0" is the lowest index.
  int v;
  if (!t.quoted && t.text.size() > 1 && t.text[0] == '#' && to_int(t.text.substr(1), &v) &&
      v >= 0) {
    step->number = v;
  } else if (t.quoted) {
    step->text = wide(t);
  } else {
    throw ScriptError("a line as #N or as a text expected");
  }
}

// Turns one line inside a dialog block into a step. Each branch calls need before it touches an
// argument, which is what makes the indexing into t valid; a new verb must keep that order.
AgentStep parse_step(const std::vector<Token>& t) {
  const std::string& verb = t[0].text;
  AgentStep s;
  if (verb == "enter" || verb == "escape" || verb == "tab" || verb == "backtab") {
    need(t, 1, 1);
    if (verb == "enter") return AgentStep::enter();
    if (verb == "escape") return AgentStep::escape();
    return AgentStep::tab(verb == "backtab");
  }
  if (verb == "set" || verb == "type") {
    need(t, 3, 3);
    if (!t[2].quoted) throw ScriptError("text in quotes expected");
    return verb == "set" ? AgentStep::set_text(number(t[1], "control id"), wide(t[2]))
                         : AgentStep::type(number(t[1], "control id"), wide(t[2]));
  }
  if (verb == "focus" || verb == "click") {
    need(t, 2, 2);
    return verb == "focus" ? AgentStep::focus(number(t[1], "control id"))
                           : AgentStep::click(number(t[1], "control id"));
  }
  if (verb == "choose" || verb == "dblclick") {
    need(t, 3, 3);
    // Filled in by hand, since the line may be an index or a text and line_arg decides which field
    // it sets.
    s.kind = verb == "choose" ? StepKind::kChoose : StepKind::kDoubleClick;
    s.control = number(t[1], "control id");
    line_arg(t[2], &s);
    return s;
  }
  if (verb == "key") {
    // With three tokens the control comes first, as in "key 5 TAB"; with two, as in "key TAB",
    // control 0 is passed.
    need(t, 2, 3);
    if (t.size() == 3)
      return AgentStep::key(number(t[1], "control id"),
                            static_cast<UINT>(named(t[2], kKeys, std::size(kKeys), "key")));
    return AgentStep::key(0, static_cast<UINT>(named(t[1], kKeys, std::size(kKeys), "key")));
  }
  if (verb == "checked") {
    need(t, 3, 3);
    return AgentStep::checked(number(t[1], "control id"), number(t[2], "check state"));
  }
  if (verb == "spin") {
    need(t, 3, 3);
    return AgentStep::spin(number(t[1], "control id"), number(t[2], "step count"));
  }
  if (verb == "track") {
    need(t, 3, 3);
    int v;
    // A bare number is a thumb position and must be tried before named, which would take the same
    // number for a scroll code. So "track 7 30" moves control 7 to 30, and "track 7 PAGEUP" passes
    // a code with position 0.
    if (!t[2].quoted && to_int(t[2].text, &v))
      return AgentStep::track(number(t[1], "control id"), TB_THUMBTRACK, v);
    const int code = named(t[2], kScrollCodes, std::size(kScrollCodes), "trackbar move");
    return AgentStep::track(number(t[1], "control id"), static_cast<WORD>(code), 0);
  }
  if (verb == "scroll") {
    need(t, 3, 4);
    const int code = named(t[2], kScrollCodes, std::size(kScrollCodes), "scroll code");
    // True when exactly one of the two holds, so it catches both THUMB without a position and
    // another code with one.
    if ((code == SB_THUMBTRACK) != (t.size() == 4))
      throw ScriptError(code == SB_THUMBTRACK ? "THUMB needs a position"
                                              : "only THUMB takes a position");
    return AgentStep::scroll(number(t[1], "control id"), static_cast<WORD>(code),
                             t.size() == 4 ? number(t[3], "position") : 0);
  }
  throw ScriptError("unknown step \"" + verb + "\"");
}

// "file", "color" or "folder" with its choice, or "cancel".
ChooserAnswer parse_choice(const std::vector<Token>& t) {
  const std::string& verb = t[0].text;
  const ChooserKind kind = verb == "file"    ? ChooserKind::kOpenFile
                           : verb == "color" ? ChooserKind::kColor
                                             : ChooserKind::kFolder;
  // Only a file choice may have a third token, the filter.
  need(t, 2, kind == ChooserKind::kOpenFile ? 3 : 2);
  if (!t[1].quoted && t[1].text == "cancel") {
    // The check above allows a file choice three tokens, so "file cancel #2" has to be refused
    // here. Only a bare cancel counts; in quotes it is a path.
    need(t, 2, 2);
    return ChooserAnswer::cancel(kind);
  }
  if (kind == ChooserKind::kColor) {
    const int color = number(t[1], "colour");
    if (color < 0 || color > 0xFFFFFF) throw ScriptError("colour 0 to 0xFFFFFF expected");
    return ChooserAnswer::color_of(static_cast<COLORREF>(color));
  }
  if (!t[1].quoted || t[1].text.empty()) throw ScriptError("a path in quotes expected");
  if (kind == ChooserKind::kFolder) return ChooserAnswer::folder(wide(t[1]));
  AgentStep index;
  if (t.size() == 3) {
    line_arg(t[2], &index);
    if (index.number <= 0) throw ScriptError("a filter as #N from 1 expected");
  }
  // Filters count from 1, so 0 is free to mean that the script named none.
  return ChooserAnswer::file(wide(t[1]), t.size() == 3 ? static_cast<DWORD>(index.number) : 0);
}

// A key as NAME, a letter or digit, with CTRL+, SHIFT+ and ALT+ before it.
WindowStep parse_key_press(const Token& t) {
  if (t.quoted) throw ScriptError("a key expected");
  unsigned modifiers = 0;
  std::string rest = t.text;
  for (;;) {
    const std::size_t plus = rest.find('+');
    // Stops when no plus is left or the only one found is the last character. "CTRL+SHIFT+F1"
    // sheds CTRL, then SHIFT, and leaves F1; "CTRL+" stays whole and is reported as an unknown
    // key.
    if (plus == std::string::npos || plus + 1 == rest.size()) break;
    const std::string name = rest.substr(0, plus);
    if (name == "CTRL") {
      modifiers |= kKeyCtrl;
    } else if (name == "SHIFT") {
      modifiers |= kKeyShift;
    } else if (name == "ALT") {
      modifiers |= kKeyAlt;
    } else {
      throw ScriptError("unknown modifier \"" + name + "\"");
    }
    rest = rest.substr(plus + 1);
  }
  // For capital letters and digits the virtual-key code equals the ASCII code, so the character is
  // used directly. A lower-case letter matches nothing and ends as an unknown key.
  if (rest.size() == 1 &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= '0' && rest[0] <= '9')))
    return WindowStep::key_press(static_cast<UINT>(rest[0]), modifiers);
  for (const Name& n : kKeys)
    if (rest == n.name) return WindowStep::key_press(static_cast<UINT>(n.value), modifiers);
  throw ScriptError("unknown key \"" + rest + "\"");
}

// The counterpart of parse_step for lines inside a window block. Some verbs appear in both with
// different arguments: "key" here takes modifiers but no control, and "scroll" also names the bar.
WindowStep parse_window_step(const std::vector<Token>& t) {
  const std::string& verb = t[0].text;
  if (verb == "command" || verb == "button") {
    need(t, 2, 2);
    const int id = number(t[1], verb == "command" ? "command id" : "button id");
    return verb == "command" ? WindowStep::command(id) : WindowStep::button(id);
  }
  if (verb == "key") {
    need(t, 2, 2);
    return parse_key_press(t[1]);
  }
  if (verb == "type") {
    need(t, 3, 3);
    if (!t[2].quoted) throw ScriptError("text in quotes expected");
    return WindowStep::type(number(t[1], "control id"), wide(t[2]));
  }
  if (verb == "choose") {
    need(t, 3, 3);
    AgentStep line;
    line_arg(t[2], &line);
    const int id = number(t[1], "control id");
    return line.number >= 0 ? WindowStep::choose(id, line.number)
                            : WindowStep::choose(id, line.text);
  }
  if (verb == "focus") {
    need(t, 2, 2);
    return WindowStep::focus(number(t[1], "control id"));
  }
  if (verb == "scroll") {
    // scroll ID VERT|HORZ CODE [POSITION]
    need(t, 4, 5);
    if (t[2].quoted || (t[2].text != "VERT" && t[2].text != "HORZ"))
      throw ScriptError("VERT or HORZ expected");
    const int code = named(t[3], kScrollCodes, std::size(kScrollCodes), "scroll code");
    // The same pairing rule as in the dialog form, one token later because of VERT or HORZ.
    if ((code == SB_THUMBTRACK) != (t.size() == 5))
      throw ScriptError(code == SB_THUMBTRACK ? "THUMB needs a position"
                                              : "only THUMB takes a position");
    return WindowStep::scroll(number(t[1], "control id"), t[2].text == "VERT",
                              static_cast<WORD>(code),
                              t.size() == 5 ? number(t[4], "position") : 0);
  }
  if (verb == "drop") {
    // At least one file name must follow the control id.
    need(t, 3, 1 + 64);
    std::vector<std::u16string> files;
    for (std::size_t i = 2; i < t.size(); ++i) {
      if (!t[i].quoted) throw ScriptError("file names in quotes expected");
      files.push_back(wide(t[i]));
    }
    return WindowStep::drop(number(t[1], "control id"), std::move(files));
  }
  if (verb == "drag") {
    // drag X Y X2 Y2: in the window's client area
    need(t, 5, 5);
    return WindowStep::drag(POINT{number(t[1], "x"), number(t[2], "y")},
                            POINT{number(t[3], "x"), number(t[4], "y")});
  }
  if (verb == "close") {
    need(t, 1, 1);
    return WindowStep::close();
  }
  throw ScriptError("unknown window step \"" + verb + "\"");
}

}  // namespace

bool parse_agent_script(std::string_view text, std::vector<DialogScript>* dialogs,
                        std::vector<int>* answers, std::string* error,
                        std::vector<ChooserAnswer>* choices, std::vector<WindowScript>* windows,
                        std::vector<int>* answer_lines) {
  // Everything is parsed into locals, so a script that fails on its last line leaves the caller's
  // lists untouched.
  std::vector<DialogScript> out_dialogs;
  std::vector<WindowScript> out_windows;
  WindowScript* open_window = nullptr;
  std::vector<int> out_answers;
  std::vector<int> out_answer_lines;
  std::vector<ChooserAnswer> out_choices;
  // Declared outside the try so that the handler can read it. It counts blank lines too and starts
  // at 1 for the first line, as an editor shows it.
  int number_of_line = 0;
  try {
    DialogScript* open = nullptr;
    std::size_t at = 0;
    // The <= lets a last line without a line break be read. After a final line break it gives one
    // more, empty line, which is skipped; at then passes size() and the loop ends.
    while (at <= text.size()) {
      std::size_t eol = text.find('\n', at);
      if (eol == std::string_view::npos) eol = text.size();
      const std::string line(text.substr(at, eol - at));
      at = eol + 1;
      ++number_of_line;
      const std::vector<Token> t = split(line);
      if (t.empty()) continue;
      if (t[0].quoted) throw ScriptError("a command expected");
      const std::string& verb = t[0].text;
      // Open blocks are tested before the top-level verbs, because words like "end" or "key" mean
      // something only inside one. At most one of open_window and open is set at a time.
      if (open_window != nullptr) {
        if (verb == "end") {
          need(t, 1, 1);
          open_window = nullptr;
        } else {
          open_window->steps.push_back(parse_window_step(t));
          open_window->steps.back().line = number_of_line;
        }
      } else if (open == nullptr) {
        if (verb == "window") {
          need(t, 1, 2);
          WindowScript w;
          w.line = number_of_line;
          if (t.size() == 2) {
            if (!t[1].quoted) throw ScriptError("window caption in quotes expected");
            w.caption = wide(t[1]);
          }
          out_windows.push_back(std::move(w));
          // Points into the vector, which is sound because out_windows grows only while no block
          // is open: a "window" line inside a block goes to the step parser and fails there.
          open_window = &out_windows.back();
        } else if (verb == "answer") {
          need(t, 2, 2);
          out_answers.push_back(named(t[1], kAnswers, std::size(kAnswers), "answer"));
          // Pushed together with the answer, so the same index in both lists belongs to the same
          // script line.
          out_answer_lines.push_back(number_of_line);
        } else if (choices != nullptr && (verb == "file" || verb == "color" || verb == "folder")) {
          // Reached only when the caller passed a choices list; without one, these verbs end in
          // the error for an unexpected command.
          out_choices.push_back(parse_choice(t));
          out_choices.back().line = number_of_line;
        } else if (verb == "dialog") {
          need(t, 2, 2);
          DialogScript d;
          d.line = number_of_line;
          // Quotes decide how the dialog is matched: a bare 12 is a template id, while 12 in
          // quotes is a caption.
          if (t[1].quoted) {
            d.caption = wide(t[1]);
          } else {
            d.template_id = number(t[1], "dialog id or caption");
            if (d.template_id <= 0) throw ScriptError("dialog id above 0 expected");
          }
          out_dialogs.push_back(std::move(d));
          open = &out_dialogs.back();
        } else {
          throw ScriptError("\"answer\", \"dialog\" or \"window\" expected");
        }
      } else if (verb == "end") {
        need(t, 1, 1);
        open = nullptr;
      } else {
        open->steps.push_back(parse_step(t));
        open->steps.back().line = number_of_line;
      }
    }
    if (open != nullptr || open_window != nullptr) {
      // The fault belongs to no single line, and 0 makes the handler leave out the "line N: "
      // prefix.
      number_of_line = 0;
      throw ScriptError("\"end\" missing at the end of the script");
    }
  } catch (const ScriptError& e) {
    if (error != nullptr)
      *error = number_of_line > 0 ? "line " + std::to_string(number_of_line) + ": " + e.what()
                                  : e.what();
    return false;
  }
  // Window blocks are refused when the caller has no list for them, while dialogs and answers
  // without a list are silently dropped. The test comes after parsing, so a syntax error is
  // reported first.
  if (!out_windows.empty() && windows == nullptr) {
    if (error != nullptr) *error = "window scripts are not taken here";
    return false;
  }
  // Nothing can be refused from here on; each list replaces the caller's old contents, even when
  // it is empty.
  if (windows != nullptr) *windows = std::move(out_windows);
  if (dialogs != nullptr) *dialogs = std::move(out_dialogs);
  if (answers != nullptr) *answers = std::move(out_answers);
  if (answer_lines != nullptr) *answer_lines = std::move(out_answer_lines);
  if (choices != nullptr) *choices = std::move(out_choices);
  return true;
}

}  // namespace platform
