// Dialog templates as the resource file keeps them (resource type 5). The
// layout, numbers little-endian, texts as a u16 count of UTF-16 units and the
// units:
//   "KDLG", u16 format 1, u16 control count,
//   u32 style, u32 extended style, i16 x, y, width, height (dialog units),
//   u16 font point size, text font face, text caption,
//   per control: i32 id, u32 style, u32 extended style,
//                i16 x, y, width, height (dialog units), text class, text title.
// tools/rescomp writes it from a text form; every count, length and offset is
// checked before use, and a template that does not fit is refused whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/win.h"

namespace platform {

inline constexpr char kDialogMagic[4] = {'K', 'D', 'L', 'G'};
inline constexpr std::size_t kDialogMaxControls = 1024;
inline constexpr std::size_t kDialogMaxText = 4096;

struct DialogItem {
  int id = 0;
  DWORD style = 0;
  DWORD ex_style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::u16string class_name;
  std::u16string text;
};

struct DialogTemplate {
  DWORD style = 0;
  DWORD ex_style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  WORD font_size = 0;
  std::u16string font_face;
  std::u16string caption;
  std::vector<DialogItem> items;
};

// Reads a template; false (and the reason in `error` when given) for bytes
// that do not hold one exactly.
bool parse_dialog_template(const std::uint8_t* bytes, std::size_t size, DialogTemplate* out,
                           std::string* error = nullptr);
// Writes a template in the layout above; false when it has too many controls
// or too long a text.
bool write_dialog_template(const DialogTemplate& dialog, std::vector<std::uint8_t>* out);

}  // namespace platform
