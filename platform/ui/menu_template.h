// Menu and accelerator templates as the resource file keeps them (resource
// types 4 and 9). Numbers little-endian, texts as a u16 count of UTF-16 units
// and the units:
//   menu:        "KMNU", u16 format 1, u16 item count, then the items in
//                order, each u16 flags, u16 0, u32 id, text; an item with
//                MF_POPUP is followed by its own items, and MF_END marks the
//                last item of a level.
//   accelerator: "KACC", u16 format 1, u16 entry count, then per entry
//                u8 flags (FVIRTKEY, FSHIFT, FCONTROL, FALT), u8 0, u16 key,
//                u16 command, u16 0.
// tools/rescomp writes both from a text form; every count, length and level
// is checked before use, and a template that does not fit is refused whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/win.h"

inline constexpr std::uint16_t kResTypeMenu = 4;
inline constexpr std::uint16_t kResTypeAccelerator = 9;

// Menu item flags (of templates, AppendMenuW and GetMenuState).
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_END = 0x0080;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;

// Accelerator flags.
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FNOINVERT = 0x02;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};
static_assert(sizeof(ACCEL) == 6 && offsetof(ACCEL, key) == 2 && offsetof(ACCEL, cmd) == 4);

namespace platform {

inline constexpr char kMenuMagic[4] = {'K', 'M', 'N', 'U'};
inline constexpr char kAcceleratorMagic[4] = {'K', 'A', 'C', 'C'};
inline constexpr std::size_t kMenuMaxItems = 1024;
inline constexpr std::size_t kMenuMaxDepth = 8;
inline constexpr std::size_t kMenuMaxText = 256;
inline constexpr std::size_t kAcceleratorMaxEntries = 1024;

// One item: a command (id, text), a separator, or a popup with its items.
struct MenuTemplateItem {
  UINT flags = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_SEPARATOR
  UINT id = 0;
  std::u16string text;
  std::vector<MenuTemplateItem> items;  // of a popup
};

struct MenuTemplate {
  std::vector<MenuTemplateItem> items;
};

// Reads a template; false (and the reason in `error` when given) for bytes
// that do not hold one exactly.
bool parse_menu_template(const std::uint8_t* bytes, std::size_t size, MenuTemplate* out,
                         std::string* error = nullptr);
// Writes a template; false when it is empty, has an empty popup, too many
// items or levels, or too long a text.
bool write_menu_template(const MenuTemplate& menu, std::vector<std::uint8_t>* out);

bool parse_accelerator_template(const std::uint8_t* bytes, std::size_t size,
                                std::vector<ACCEL>* out, std::string* error = nullptr);
bool write_accelerator_template(const std::vector<ACCEL>& table, std::vector<std::uint8_t>* out);

}  // namespace platform
