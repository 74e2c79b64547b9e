/*
 * Compiles line-based text sources into one binary resource file. Each line is split into tokens
 * and handled by the block that is open, or else as a one-line resource or the start of a block.
 * Block state gathers until END, when it is serialised and stored in a map keyed by type and id
 * that spans the sources. After the last source the map is written out as a header, an entry table
 * and the data. A CompileError from any helper ends the run, and ResCompile turns it into a
 * message with its position.
 */
#include "tools/rescomp/ResCompiler.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "platform/modules/resource_file.h"
#include "platform/text/line_tokens.h"
#include "platform/text/wide_string.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/menu_template.h"
#include "tools/rescomp/ResPicture.h"

namespace {

// Carries only the message. The helpers do not know the source position; ResCompile adds it when
// it catches the error.
struct CompileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Writes the low n bytes of v, lowest first, whatever the byte order of the host. Higher bytes are
// dropped silently, so callers must check ranges beforehand.
void Put(std::vector<std::uint8_t>& b, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Does no bounds check: the caller must have made sure that at + 4 does not pass the end. The
// bytes are widened before shifting so that a top byte of 0x80 or more does not land in the sign
// bit of an int.
std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

using Token = platform::LineToken;

// Splits a line into words, quoted texts and "|"; "#" outside a text ends it.
std::vector<Token> Split(const std::string& line) {
  std::vector<Token> out;
  if (!platform::split_line(line, "|", &out)) throw CompileError("unterminated text");
  return out;
}

// Accepts an unquoted number that fills the whole token and lies within low and high. Base 0 means
// that "0x10" is 16 and "010" is octal 8. A value too big for long is clamped by strtol and then
// fails the range check for the limits used here.
long Number(const Token& t, long low, long high, const char* what) {
  char* end = nullptr;
  const long v = t.quoted || t.text.empty() ? 0 : std::strtol(t.text.c_str(), &end, 0);
  // The quoted and empty tests must come first: in those cases strtol was not called and `end` is
  // still null.
  if (t.quoted || t.text.empty() || *end != 0 || v < low || v > high)
    throw CompileError(std::string(what) + " expected");
  return v;
}

// Insists on quotes, so a bare word is never taken for text, and rejects malformed UTF-8 rather
// than storing a damaged string.
std::u16string Wide(const Token& t) {
  if (!t.quoted) throw CompileError("text in quotes expected");
  bool malformed = false;
  std::u16string w = platform::utf8_to_utf16(t.text, &malformed);
  if (malformed) throw CompileError("text is not UTF-8");
  return w;
}

struct StyleName {
  const char* name;
  DWORD value;
};

// Takes the spelling and the value from the same identifier, so a table entry cannot pair a name
// with another style's bits.
#define KRT_STYLE(name) \
  { #name, name }
// Names match exactly, including case. A style that is not listed can still be written as a
// number.
constexpr StyleName kStyles[] = {
    KRT_STYLE(WS_OVERLAPPED),
    KRT_STYLE(WS_POPUP),
    KRT_STYLE(WS_CHILD),
    KRT_STYLE(WS_VISIBLE),
    KRT_STYLE(WS_DISABLED),
    KRT_STYLE(WS_CLIPSIBLINGS),
    KRT_STYLE(WS_CLIPCHILDREN),
    KRT_STYLE(WS_CAPTION),
    KRT_STYLE(WS_BORDER),
    KRT_STYLE(WS_DLGFRAME),
    KRT_STYLE(WS_VSCROLL),
    KRT_STYLE(WS_HSCROLL),
    KRT_STYLE(WS_SYSMENU),
    KRT_STYLE(WS_THICKFRAME),
    KRT_STYLE(WS_GROUP),
    KRT_STYLE(WS_TABSTOP),
    KRT_STYLE(WS_EX_DLGMODALFRAME),
    KRT_STYLE(WS_EX_NOPARENTNOTIFY),
    KRT_STYLE(WS_EX_CLIENTEDGE),
    KRT_STYLE(WS_EX_CONTROLPARENT),
    KRT_STYLE(DS_ABSALIGN),
    KRT_STYLE(DS_SYSMODAL),
    KRT_STYLE(DS_SETFONT),
    KRT_STYLE(DS_MODALFRAME),
    KRT_STYLE(DS_3DLOOK),
    KRT_STYLE(DS_FIXEDSYS),
    KRT_STYLE(DS_CONTROL),
    KRT_STYLE(DS_CENTER),
    KRT_STYLE(DS_SHELLFONT),
    KRT_STYLE(SS_LEFT),
    KRT_STYLE(SS_CENTER),
    KRT_STYLE(SS_RIGHT),
    KRT_STYLE(SS_ICON),
    KRT_STYLE(SS_OWNERDRAW),
    KRT_STYLE(SS_BITMAP),
    KRT_STYLE(SS_NOTIFY),
    KRT_STYLE(BS_PUSHBUTTON),
    KRT_STYLE(BS_DEFPUSHBUTTON),
    KRT_STYLE(BS_CHECKBOX),
    KRT_STYLE(BS_AUTOCHECKBOX),
    KRT_STYLE(BS_RADIOBUTTON),
    KRT_STYLE(BS_3STATE),
    KRT_STYLE(BS_AUTO3STATE),
    KRT_STYLE(BS_GROUPBOX),
    KRT_STYLE(BS_USERBUTTON),
    KRT_STYLE(BS_AUTORADIOBUTTON),
    KRT_STYLE(BS_OWNERDRAW),
    KRT_STYLE(BS_NOTIFY),
    KRT_STYLE(ES_LEFT),
    KRT_STYLE(ES_MULTILINE),
    KRT_STYLE(ES_UPPERCASE),
    KRT_STYLE(ES_LOWERCASE),
    KRT_STYLE(ES_PASSWORD),
    KRT_STYLE(ES_AUTOHSCROLL),
    KRT_STYLE(ES_READONLY),
    KRT_STYLE(ES_WANTRETURN),
    KRT_STYLE(ES_NUMBER),
    KRT_STYLE(LBS_NOTIFY),
    KRT_STYLE(LBS_SORT),
    KRT_STYLE(LBS_NOREDRAW),
    KRT_STYLE(LBS_MULTIPLESEL),
    KRT_STYLE(LBS_OWNERDRAWFIXED),
    KRT_STYLE(LBS_OWNERDRAWVARIABLE),
    KRT_STYLE(LBS_HASSTRINGS),
    KRT_STYLE(LBS_USETABSTOPS),
    KRT_STYLE(LBS_NOINTEGRALHEIGHT),
    KRT_STYLE(LBS_WANTKEYBOARDINPUT),
    KRT_STYLE(LBS_EXTENDEDSEL),
    KRT_STYLE(CBS_SIMPLE),
    KRT_STYLE(CBS_DROPDOWN),
    KRT_STYLE(CBS_DROPDOWNLIST),
    KRT_STYLE(CBS_OWNERDRAWFIXED),
    KRT_STYLE(CBS_OWNERDRAWVARIABLE),
    KRT_STYLE(CBS_AUTOHSCROLL),
    KRT_STYLE(CBS_SORT),
    KRT_STYLE(CBS_HASSTRINGS),
    KRT_STYLE(SBS_HORZ),
    KRT_STYLE(SBS_VERT),
    KRT_STYLE(UDS_WRAP),
    KRT_STYLE(UDS_SETBUDDYINT),
    KRT_STYLE(UDS_ALIGNRIGHT),
    KRT_STYLE(UDS_ALIGNLEFT),
    KRT_STYLE(UDS_AUTOBUDDY),
    KRT_STYLE(UDS_ARROWKEYS),
    KRT_STYLE(UDS_HORZ),
    KRT_STYLE(UDS_NOTHOUSANDS),
    KRT_STYLE(TBS_HORZ),
    KRT_STYLE(TBS_VERT),
    KRT_STYLE(TBS_AUTOTICKS),
};
#undef KRT_STYLE

// Tries the names first, then a number in any base strtoul recognises. A leading minus is refused
// because strtoul would wrap "-1" to a huge value, and the upper limit matters where unsigned long
// has 64 bits.
DWORD StyleValue(const Token& t) {
  if (!t.quoted) {
    for (const StyleName& s : kStyles)
      if (t.text == s.name) return s.value;
    char* end = nullptr;
    const unsigned long v = t.text.empty() ? 0 : std::strtoul(t.text.c_str(), &end, 0);
    if (!t.text.empty() && *end == 0 && v <= 0xFFFFFFFFul && t.text[0] != '-')
      return static_cast<DWORD>(v);
  }
  throw CompileError("unknown style \"" + t.text + "\"");
}

// A style expression: names or numbers joined by "|"; "NOT name" takes one
// away from `base`.
DWORD Style(const std::vector<Token>& t, std::size_t first, std::size_t end, DWORD base) {
  if (first >= end) throw CompileError("style expected");
  // Terms apply from left to right. With a base of WS_CHILD | WS_VISIBLE (0x50000000), "NOT
  // WS_VISIBLE | WS_TABSTOP" first gives 0x40000000 and then 0x40010000.
  DWORD style = base;
  bool want_term = true;
  for (std::size_t i = first; i < end; ++i) {
    if (!want_term) {
      if (t[i].quoted || t[i].text != "|") throw CompileError("\"|\" expected between styles");
      want_term = true;
      continue;
    }
    if (!t[i].quoted && t[i].text == "NOT") {
      if (++i >= end) throw CompileError("style expected after NOT");
      // Clears every bit of the named value, so NOT WS_CAPTION also removes WS_BORDER, which is
      // one of its two bits.
      style &= ~StyleValue(t[i]);
    } else {
      style |= StyleValue(t[i]);
    }
    want_term = false;
  }
  // The flag is still set here only if the last token was a "|", since an empty expression was
  // refused at the start.
  if (want_term) throw CompileError("style expected after \"|\"");
  return style;
}

// Demands exactly n tokens, the keyword included, so callers can index t[1] to t[n - 1] without
// further checks.
void Need(const std::vector<Token>& t, std::size_t n, const char* what) {
  if (t.size() < n) throw CompileError(std::string(what) + " needs more");
  if (t.size() > n) throw CompileError(std::string("text after the ") + what);
}

// The bytes kept of a BMP file: the bitmap without its 14-byte file header.
std::vector<std::uint8_t> BitmapResource(const std::vector<std::uint8_t>& f) {
  // 26 bytes are the file header plus the smallest bitmap header (14 + 12), which also keeps both
  // reads below in bounds.
  if (f.size() < 26 || f[0] != 'B' || f[1] != 'M') throw CompileError("not a BMP file");
  // The bitmap header starts with its own size at offset 14, and the pixel data offset is at 10.
  // Both are held in 64 bits so that 14 + header cannot wrap for a huge value in the file.
  const std::uint64_t header = Get32(f, 14);
  const std::uint64_t bits = Get32(f, 10);
  const bool known = header == 12 || header == 40 || header == 52 || header == 56 ||
                     header == 108 || header == 124;
  if (!known || 14 + header > f.size() || bits < 14 + header || bits > f.size())
    throw CompileError("malformed BMP file");
  // The pixel offset goes away with the file header; what is kept begins at the bitmap header's
  // size field.
  return {f.begin() + 14, f.end()};
}

// An icon is kept as its whole ICO file, checked.
std::vector<std::uint8_t> IconResource(const std::vector<std::uint8_t>& f) {
  // The six-byte ICO head is a zero word, the type word 1 for icons (cursors use 2) and the image
  // count.
  if (f.size() < 6 || f[0] != 0 || f[1] != 0 || f[2] != 1 || f[3] != 0)
    throw CompileError("not an ICO file");
  const std::uint64_t count = static_cast<std::uint64_t>(f[4] | f[5] << 8);
  if (count == 0 || 6 + count * 16 > f.size()) throw CompileError("malformed ICO file");
  for (std::uint64_t i = 0; i < count; ++i) {
    // Directory entries are 16 bytes each and follow the head. With two images the directory ends
    // at 6 + 2 * 16 = 38, so an image offset below 38 would overlap it and is refused.
    const std::size_t e = static_cast<std::size_t>(6 + i * 16);
    // Size and offset are 64-bit so that their sum cannot wrap past the file-size check.
    const std::uint64_t size = Get32(f, e + 8), offset = Get32(f, e + 12);
    if (size == 0 || offset < 6 + count * 16 || offset + size > f.size())
      throw CompileError("malformed ICO file");
  }
  return f;
}

// Keeps the trailing slash so a file name can be appended directly: "res/app.txt" gives "res/". A
// name without a slash gives an empty folder, which leaves the path relative to the working
// directory.
std::string FolderOf(const std::string& source) {
  const std::size_t slash = source.find_last_of('/');
  return slash == std::string::npos ? std::string() : source.substr(0, slash + 1);
}

// Virtual keys an accelerator may name.
struct KeyName {
  const char* name;
  WORD key;
};
// Keys missing from this table can be given by number, and letters and digits as quoted
// characters.
constexpr KeyName kVirtualKeys[] = {
    {"VK_BACK", 0x08},  {"VK_TAB", 0x09},    {"VK_RETURN", 0x0D}, {"VK_ESCAPE", 0x1B},
    {"VK_SPACE", 0x20}, {"VK_PRIOR", 0x21},  {"VK_NEXT", 0x22},   {"VK_END", 0x23},
    {"VK_HOME", 0x24},  {"VK_LEFT", 0x25},   {"VK_UP", 0x26},     {"VK_RIGHT", 0x27},
    {"VK_DOWN", 0x28},  {"VK_INSERT", 0x2D}, {"VK_DELETE", 0x2E}, {"VK_F1", 0x70},
    {"VK_F2", 0x71},    {"VK_F3", 0x72},     {"VK_F4", 0x73},     {"VK_F5", 0x74},
    {"VK_F6", 0x75},    {"VK_F7", 0x76},     {"VK_F8", 0x77},     {"VK_F9", 0x78},
    {"VK_F10", 0x79},   {"VK_F11", 0x7A},    {"VK_F12", 0x7B},
};

// One accelerator line: KEY ID [VIRTKEY] [SHIFT] [CONTROL] [ALT] [NOINVERT].
ACCEL Accelerator(const std::vector<Token>& t) {
  if (t.size() < 2) throw CompileError("accelerator needs a key and an id");
  ACCEL a{};
  a.cmd = static_cast<WORD>(Number(t[1], 1, 65535, "command id 1-65535"));
  for (std::size_t i = 2; i < t.size(); ++i) {
    const std::string& f = t[i].text;
    if (t[i].quoted) throw CompileError("accelerator flag expected");
    if (f == "VIRTKEY") {
      a.fVirt |= FVIRTKEY;
    } else if (f == "SHIFT") {
      a.fVirt |= FSHIFT;
    } else if (f == "CONTROL") {
      a.fVirt |= FCONTROL;
    } else if (f == "ALT") {
      a.fVirt |= FALT;
    } else if (f == "NOINVERT") {
      a.fVirt |= FNOINVERT;
    } else {
      throw CompileError("unknown accelerator flag \"" + f + "\"");
    }
  }
  // The flags are read before the key because VIRTKEY decides how the key token is interpreted.
  const bool virtual_key = (a.fVirt & FVIRTKEY) != 0;
  if (t[0].quoted) {
    const std::u16string k = Wide(t[0]);
    // The size counts UTF-16 units, so a character outside the basic plane, which takes two, is
    // refused.
    if (k.size() != 1) throw CompileError("one character expected as the key");
    a.key = k[0];
    if (virtual_key) {
      // Virtual key codes of letters equal their capitals: "m" (0x6D) becomes 0x4D. Without
      // VIRTKEY the case is kept, since the key is then a character.
      if (a.key >= u'a' && a.key <= u'z') a.key = static_cast<WORD>(a.key - u'a' + u'A');
      if (!((a.key >= u'A' && a.key <= u'Z') || (a.key >= u'0' && a.key <= u'9')))
        throw CompileError("a letter or digit expected as the virtual key");
    } else if ((a.fVirt & (FSHIFT | FCONTROL)) != 0) {
      throw CompileError("SHIFT and CONTROL need VIRTKEY");
    }
    return a;
  }
  if (!virtual_key) throw CompileError("a named key needs VIRTKEY");
  for (const KeyName& k : kVirtualKeys)
    if (t[0].text == k.name) {
      a.key = k.key;
      return a;
    }
  // Reached by numbers and by unknown names alike; a misspelt name fails in Number.
  a.key = static_cast<WORD>(Number(t[0], 1, 254, "virtual key"));
  return a;
}

// The menu level the source is in: the bar, or the popup on the path.
std::vector<platform::MenuTemplateItem>* MenuLevel(platform::MenuTemplate& menu,
                                                   const std::vector<std::size_t>& path) {
  // The path holds indices rather than pointers because adding an item can reallocate a vector and
  // move the popups in it. For the same reason the returned pointer should not be kept once an
  // enclosing level has grown.
  std::vector<platform::MenuTemplateItem>* level = &menu.items;
  for (std::size_t i : path) level = &(*level)[i].items;
  return level;
}

using Key = std::pair<std::uint16_t, std::uint32_t>;

// A second resource with the same type and id is an error instead of replacing the first.
void Add(std::map<Key, std::vector<std::uint8_t>>& out, std::uint16_t type, std::uint32_t id,
         std::vector<std::uint8_t> bytes, const char* kind) {
  if (!out.emplace(Key{type, id}, std::move(bytes)).second)
    throw CompileError(std::string(kind) + " " + std::to_string(id) + " is defined twice");
}

}  // namespace

// Reads the whole file before checking its size and leaves *bytes untouched on failure. An empty
// file counts as read, so callers that need content must test for it.
bool ResReadFile(const std::string& path, std::vector<std::uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  if (s.size() > platform::kResMaxFileSize) return false;
  bytes->assign(s.begin(), s.end());
  return true;
}

// Reports CompileError through the result instead of throwing it; other exceptions, such as a
// failed allocation, pass through to the caller.
ResCompileResult ResCompile(const std::vector<ResSource>& sources, const ResFileReader& read) {
  ResCompileResult result;
  std::string where;
  try {
    // Lives outside the source loop so that duplicates are found across sources, while the block
    // state below starts afresh for each one.
    std::map<Key, std::vector<std::uint8_t>> resources;
    for (const ResSource& source : sources) {
      std::istringstream in(source.text);
      std::string line;
      int number = 0;
      platform::DialogTemplate dialog;
      std::uint32_t dialog_id = 0;
      bool in_dialog = false;
      // Position of the line that opened the current block, whatever its kind, for reporting a
      // missing END.
      std::string dialog_where;
      // A menu or accelerator block being read; `menu_path` leads to the
      // open popup.
      bool in_menu = false, in_accelerators = false;
      platform::MenuTemplate menu;
      std::vector<std::size_t> menu_path;
      std::vector<ACCEL> accelerators;
      std::uint32_t block_id = 0;
      // A drawn picture being read, and its kind.
      std::unique_ptr<ResPicture> picture;
      bool picture_icon = false;
      while (std::getline(in, line)) {
        // The position is updated before the line is parsed, so an error thrown while handling it
        // names this line.
        ++number;
        where = source.name + ":" + std::to_string(number);
        const std::vector<Token> t = Split(line);
        if (t.empty()) continue;
        // Only an accelerator line may begin with quoted text, namely its key character.
        if (t[0].quoted && !in_accelerators) throw CompileError("an id or a keyword expected");
        const std::string& word = t[0].text;
        if (picture != nullptr) {
          if (t[0].quoted) throw CompileError("a picture keyword expected");
          // Picture errors are rethrown as CompileError so that the outer handler can add the
          // position.
          try {
            if (word == "END") {
              Need(t, 1, "END");
              if (picture_icon) {
                Add(resources, kResTypeIcon, block_id, picture->Bytes(), "icon");
              } else {
                Add(resources, kResTypeBitmap, block_id, picture->Bytes(), "bitmap");
              }
              // The null pointer is what marks the picture block as closed, so this must follow
              // the use of Bytes() above.
              picture.reset();
            } else {
              picture->Add(t);
            }
          } catch (const ResPictureError& e) {
            throw CompileError(e.what());
          }
          continue;
        }
        if (in_dialog) {
          if (word == "END") {
            Need(t, 1, "END");
            std::vector<std::uint8_t> bytes;
            // Nothing is stored until END, so the template is serialised with its final caption,
            // font, styles and controls.
            if (!platform::write_dialog_template(dialog, &bytes))
              throw CompileError("dialog too large");
            Add(resources, kResTypeDialog, dialog_id, std::move(bytes), "dialog");
            in_dialog = false;
          } else if (word == "CAPTION") {
            Need(t, 2, "CAPTION");
            dialog.caption = Wide(t[1]);
          } else if (word == "STYLE" || word == "EXSTYLE") {
            (word == "STYLE" ? dialog.style : dialog.ex_style) = Style(t, 1, t.size(), 0);
          } else if (word == "FONT") {
            Need(t, 3, "FONT");
            dialog.font_size = static_cast<WORD>(Number(t[1], 1, 72, "font size 1-72"));
            dialog.font_face = Wide(t[2]);
          } else if (word == "CONTROL") {
            // CONTROL ID "class" "text" STYLE... X Y WIDTH HEIGHT
            if (t.size() < 9)
              throw CompileError("CONTROL needs an id, class, text, style and rectangle");
            platform::DialogItem item;
            // -1 is accepted alongside the 16-bit range, being the customary id for static
            // controls.
            item.id = static_cast<int>(Number(t[1], -1, 65535, "control id -1-65535"));
            item.class_name = Wide(t[2]);
            if (item.class_name.empty()) throw CompileError("control class expected");
            item.text = Wide(t[3]);
            // The rectangle is located from the end because the style expression varies in length.
            // `CONTROL 1 "Button" "OK" BS_DEFPUSHBUTTON | WS_TABSTOP 10 20 50 14` has 11 tokens,
            // so rect is 7 and the style is tokens 4 to 6.
            const std::size_t rect = t.size() - 4;
            // Controls start from these two styles, whereas STYLE and EXSTYLE of a dialog start
            // from 0 and replace an earlier line of the same kind.
            item.style = Style(t, 4, rect, WS_CHILD | WS_VISIBLE);
            item.x = static_cast<short>(Number(t[rect], -32768, 32767, "control x"));
            item.y = static_cast<short>(Number(t[rect + 1], -32768, 32767, "control y"));
            item.cx = static_cast<short>(Number(t[rect + 2], 0, 32767, "control width"));
            item.cy = static_cast<short>(Number(t[rect + 3], 0, 32767, "control height"));
            if (dialog.items.size() >= platform::kDialogMaxControls)
              throw CompileError("too many controls");
            dialog.items.push_back(std::move(item));
          } else {
            throw CompileError("CAPTION, STYLE, EXSTYLE, FONT, CONTROL or END expected");
          }
          continue;
        }
        if (in_menu) {
          // Looked up again for each line, as the previous one may have opened or closed a popup
          // or moved the items.
          std::vector<platform::MenuTemplateItem>* level = MenuLevel(menu, menu_path);
          if (word == "END") {
            Need(t, 1, "END");
            if (level->empty()) throw CompileError("empty menu or popup");
            // Inside a popup, END only steps back one level; the menu is written when the bar
            // itself is closed.
            if (!menu_path.empty()) {
              menu_path.pop_back();
              continue;
            }
            std::vector<std::uint8_t> bytes;
            if (!platform::write_menu_template(menu, &bytes)) throw CompileError("menu too large");
            Add(resources, kResTypeMenu, block_id, std::move(bytes), "menu");
            in_menu = false;
          } else if (word == "POPUP") {
            Need(t, 2, "POPUP");
            // The bar counts as a level: the path length plus one is the current depth, and the
            // popup would add one more. With a limit of 3, a popup is allowed on a path of length
            // 0 or 1.
            if (menu_path.size() + 1 >= platform::kMenuMaxDepth)
              throw CompileError("menu nested too deep");
            platform::MenuTemplateItem popup;
            popup.flags = MF_POPUP;
            popup.text = Wide(t[1]);
            level->push_back(std::move(popup));
            // The index is taken after the push, so it refers to the new popup and the following
            // lines fill it.
            menu_path.push_back(level->size() - 1);
          } else if (word == "MENUITEM") {
            platform::MenuTemplateItem item;
            // Only the bare word makes a separator; in quotes it is an ordinary item text and
            // needs an id.
            if (t.size() == 2 && !t[1].quoted && t[1].text == "SEPARATOR") {
              item.flags = MF_SEPARATOR;
            } else {
              if (t.size() < 3) throw CompileError("MENUITEM needs a text and an id");
              item.text = Wide(t[1]);
              item.id = static_cast<UINT>(Number(t[2], 1, 65535, "command id 1-65535"));
              for (std::size_t i = 3; i < t.size(); ++i) {
                if (!t[i].quoted && t[i].text == "GRAYED") {
                  item.flags |= MF_GRAYED;
                } else if (!t[i].quoted && t[i].text == "CHECKED") {
                  item.flags |= MF_CHECKED;
                } else {
                  throw CompileError("GRAYED or CHECKED expected");
                }
              }
            }
            if (item.text.size() > platform::kMenuMaxText) throw CompileError("text too long");
            level->push_back(std::move(item));
          } else {
            throw CompileError("POPUP, MENUITEM or END expected");
          }
          continue;
        }
        if (in_accelerators) {
          // The quoting test keeps a quoted key from closing the table.
          if (word == "END" && !t[0].quoted) {
            Need(t, 1, "END");
            std::vector<std::uint8_t> bytes;
            // An empty table is caught here, whereas an empty menu is refused before its writer is
            // called.
            if (!platform::write_accelerator_template(accelerators, &bytes))
              throw CompileError("empty or too large accelerator table");
            Add(resources, kResTypeAccelerator, block_id, std::move(bytes), "accelerator table");
            in_accelerators = false;
          } else {
            accelerators.push_back(Accelerator(t));
          }
          continue;
        }
        if (word == "MENU" || word == "ACCELERATORS") {
          Need(t, 2, word.c_str());
          block_id = static_cast<std::uint32_t>(Number(t[1], 1, 65535, "id 1-65535"));
          // Exactly one of the two flags is set, and they share block_id and the reset below. The
          // reset is needed because an earlier block leaves its contents in these variables.
          in_menu = word == "MENU";
          in_accelerators = !in_menu;
          menu = platform::MenuTemplate{};
          menu_path.clear();
          accelerators.clear();
          dialog_where = where;
        } else if (word == "DIALOG") {
          Need(t, 6, "DIALOG");
          // Starts from defaults so that the caption, font and controls of an earlier dialog in
          // this source do not carry over.
          dialog = platform::DialogTemplate{};
          dialog_id = static_cast<std::uint32_t>(Number(t[1], 1, 65535, "dialog id 1-65535"));
          dialog.x = static_cast<short>(Number(t[2], -32768, 32767, "dialog x"));
          dialog.y = static_cast<short>(Number(t[3], -32768, 32767, "dialog y"));
          dialog.cx = static_cast<short>(Number(t[4], 0, 32767, "dialog width"));
          dialog.cy = static_cast<short>(Number(t[5], 0, 32767, "dialog height"));
          in_dialog = true;
          dialog_where = where;
        } else if (word == "PICTURE") {
          if (t.size() != 5 && t.size() != 7)
            throw CompileError("PICTURE BITMAP|ICON ID WIDTH HEIGHT [COLOURS N] expected");
          if (t[1].quoted || (t[1].text != "BITMAP" && t[1].text != "ICON"))
            throw CompileError("BITMAP or ICON expected");
          // Remembered until END, where it selects the resource type the picture is stored under.
          picture_icon = t[1].text == "ICON";
          block_id = static_cast<std::uint32_t>(Number(t[2], 1, 65535, "id 1-65535"));
          const int width = static_cast<int>(Number(t[3], 1, ResPicture::kMaxSide, "width 1-256"));
          const int height =
              static_cast<int>(Number(t[4], 1, ResPicture::kMaxSide, "height 1-256"));
          // Stays 0 when COLOURS is absent; an explicit count is at least 2, so the two cases
          // remain distinct.
          int colours = 0;
          if (t.size() == 7) {
            if (t[5].quoted || t[5].text != "COLOURS") throw CompileError("COLOURS expected");
            colours = static_cast<int>(Number(t[6], 2, 256, "colour count 2-256"));
          }
          try {
            picture = std::make_unique<ResPicture>(picture_icon, width, height, colours);
          } catch (const ResPictureError& e) {
            throw CompileError(e.what());
          }
          dialog_where = where;
        } else if (word == "RESOURCE") {
          Need(t, 4, word.c_str());
          const auto type =
              static_cast<std::uint16_t>(Number(t[1], 256, 65535, "resource type 256-65535"));
          const auto id = static_cast<std::uint32_t>(Number(t[2], 1, 65535, "id 1-65535"));
          if (!t[3].quoted) throw CompileError("file name in quotes expected");
          // A leading slash marks an absolute path. Otherwise "logo.bin" named in "res/app.txt" is
          // read from "res/logo.bin".
          const std::string path = !t[3].text.empty() && t[3].text[0] == '/'
                                       ? t[3].text
                                       : FolderOf(source.name) + t[3].text;
          std::vector<std::uint8_t> file;
          if (!read(path, &file)) throw CompileError("cannot read " + path);
          // The bytes are stored unexamined, so emptiness is tested here; bitmaps and icons fail
          // their own size checks instead.
          if (file.empty()) throw CompileError("empty resource " + path);
          Add(resources, type, id, std::move(file), "resource");
        } else if (word == "BITMAP" || word == "ICON") {
          Need(t, 3, word.c_str());
          const auto id = static_cast<std::uint32_t>(Number(t[1], 1, 65535, "id 1-65535"));
          if (!t[2].quoted) throw CompileError("file name in quotes expected");
          const std::string path = !t[2].text.empty() && t[2].text[0] == '/'
                                       ? t[2].text
                                       : FolderOf(source.name) + t[2].text;
          std::vector<std::uint8_t> file;
          if (!read(path, &file)) throw CompileError("cannot read " + path);
          if (word == "BITMAP") {
            Add(resources, kResTypeBitmap, id, BitmapResource(file), "bitmap");
          } else {
            Add(resources, kResTypeIcon, id, IconResource(file), "icon");
          }
        } else {
          // Any line without a known keyword ends up here, so a misspelt keyword is reported as a
          // missing string id.
          const auto id = static_cast<std::uint32_t>(Number(t[0], 1, 65535, "string id 1-65535"));
          if (t.size() < 2 || !t[1].quoted) throw CompileError("text in quotes expected");
          if (t.size() > 2) throw CompileError("text after the string");
          std::vector<std::uint8_t> bytes;
          // Stored as little-endian UTF-16 units with no terminator or length prefix; the length
          // follows from the byte count in the entry table.
          for (char16_t c : Wide(t[1])) Put(bytes, c, 2);
          if (resources.count(Key{kResTypeString, id}) != 0)
            throw CompileError("string " + std::to_string(id) + " is defined twice");
          resources.emplace(Key{kResTypeString, id}, std::move(bytes));
        }
      }
      // A block cannot continue into the next source. The error points at its opening line, since
      // the last line read says little about which END is missing.
      if (in_dialog || in_menu || in_accelerators || picture != nullptr) {
        where = dialog_where;
        throw CompileError(in_dialog            ? "dialog without END"
                           : in_menu            ? "menu without END"
                           : picture != nullptr ? "picture without END"
                                                : "accelerator table without END");
      }
    }
    std::vector<std::uint8_t>& b = result.bytes;
    b.insert(b.end(), platform::kResMagic, platform::kResMagic + 4);
    Put(b, 1, 2);
    Put(b, 0, 2);
    Put(b, resources.size(), 4);
    // Data begins right after the header and one entry per resource. Kept in 64 bits so that an
    // oversized total is still seen by the check after the loop.
    std::uint64_t offset = platform::kResHeaderSize + resources.size() * platform::kResEntrySize;
    for (const auto& [key, bytes] : resources) {  // sorted by type and id
      Put(b, key.first, 2);
      Put(b, 0, 2);
      Put(b, key.second, 4);
      // If the data starts at S and the first two resources have 10 and 6 bytes, their offsets are
      // S and S + 10, and the next free one is S + 16.
      Put(b, offset, 4);
      Put(b, bytes.size(), 4);
      offset += bytes.size();
    }
    // Offsets cut to 4 bytes in the table do no harm, because such a file exceeds the limit and
    // its bytes are discarded.
    if (offset > platform::kResMaxFileSize) {
      where = "output";
      throw CompileError("resource file too large");
    }
    // Must walk the map in the same order as the table and add no padding, or the offsets already
    // written would be wrong.
    for (const auto& [key, bytes] : resources) b.insert(b.end(), bytes.begin(), bytes.end());
    result.ok = true;
  } catch (const CompileError& e) {
    // Drops any partly built output, so a failed result holds only the error text.
    result = ResCompileResult{};
    result.error = where + ": " + e.what();
  }
  return result;
}
