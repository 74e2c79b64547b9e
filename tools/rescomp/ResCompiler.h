// The resource compiler: builds the driver's resource file (layout in
// platform/modules/resource_file.h) from text sources. "#" starts a comment.
// A source line is one of
//   ID "text"                      a string (UTF-8; "\"", "\\" and "\n" escaped)
//   BITMAP ID "file.bmp"           a bitmap from a BMP file
//   ICON ID "file.ico"             an icon from an ICO file
//   RESOURCE TYPE ID "file"        the bytes of a file as they stand, under a
//                                  type of the driver's own (256-65535)
//   PICTURE BITMAP|ICON ID W H ... a drawn bitmap or icon, up to its END
//                                  (the lines of the block: ResPicture.h)
//   DIALOG ID X Y WIDTH HEIGHT     a dialog template (dialog units), then
//     CAPTION "text"
//     STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | 0x80
//     EXSTYLE WS_EX_CONTROLPARENT
//     FONT 9 "MS Shell Dlg"
//     CONTROL ID "class" "text" STYLE X Y WIDTH HEIGHT
//   END
//   MENU ID                        a menu template, then
//     POPUP "text"                 a popup, up to its END
//       MENUITEM "text" ID [GRAYED] [CHECKED]   ("\t" before a key label)
//       MENUITEM SEPARATOR
//     END
//   END
//   ACCELERATORS ID                an accelerator table, then per line
//     "M" ID VIRTKEY CONTROL       a virtual key (a letter or digit, or VK_HOME,
//     VK_HOME ID VIRTKEY           VK_PRIOR, VK_F1, ... or a number) with
//     "p" ID                       SHIFT, CONTROL, ALT; or a character
//   END
// Control styles get WS_CHILD and WS_VISIBLE; "NOT WS_VISIBLE" takes a style
// away. Files are named relative to the source that names them. Every id
// appears once per kind over all sources.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ResCompileResult {
  bool ok = false;
  std::string error;  // "source:line: message"
  std::vector<std::uint8_t> bytes;
};

struct ResSource {
  std::string name;
  std::string text;
};

// Reads a file a source names; false when it cannot be read.
using ResFileReader =
    std::function<bool(const std::string& path, std::vector<std::uint8_t>* bytes)>;
bool ResReadFile(const std::string& path, std::vector<std::uint8_t>* bytes);

ResCompileResult ResCompile(const std::vector<ResSource>& sources,
                            const ResFileReader& read = ResReadFile);
