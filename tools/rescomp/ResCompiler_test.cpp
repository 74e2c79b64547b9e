/*
 * Runs source text through ResCompile and reads the resulting bytes back, either straight from
 * memory or through a file in a temporary folder that the platform's loading calls open. The
 * round-trip tests compare loaded strings, dialogs, menus, key tables and pictures with values
 * worked out by hand. The refusal tests compile one bad source at a time and check the error text,
 * which carries the source name, the line number and a message. Input files come from small
 * helpers that build bytes in memory, and no test depends on what another one left behind.
 */
#include "tools/rescomp/ResCompiler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "driver/settings/base/Res.h"
#include "platform/modules/module_loader.h"
#include "platform/text/wide_string.h"
#include "platform/ui/accelerator.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"

namespace {

// Two sources go into one module, with ids out of order within and across them, so lookup must
// work by id and not by position in the text.
TEST(ResCompiler, StringsRoundTripThroughTheModule) {
  const ResCompileResult r = ResCompile(
      {{"a", "# comment\n12 \"Custom Size\"\n7 \"caf\xC3\xA9 \\\"quoted\\\"\"  # note\n"},
       {"b", "65535 \"last\"\n3 \"\"\n"}});
  ASSERT_TRUE(r.ok) << r.error;
  ResModule* module = ResLoadModuleBytes(r.bytes.data(), r.bytes.size());
  ASSERT_NE(module, nullptr);
  struct Case {
    UINT id;
    std::u16string text;
    int length;
  };
  const Case cases[] = {
      {12, u"Custom Size", 11},
      {7, u"caf\u00e9 \"quoted\"", 13},
      {65535, u"last", 4},
      {3, u"", 0},
      {4, u"", 0},  // missing: empty and 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    WCHAR buffer[64];
    // Without this mark a call that returned 0 and wrote nothing might pass on leftover memory;
    // the empty and the missing string must both put a terminator here.
    buffer[0] = u'x';
    EXPECT_EQ(ResLoadString(module, c.id, buffer, 64), c.length);
    EXPECT_EQ(std::u16string(buffer), c.text);
  }
  WCHAR small[5];
  // Five units hold four characters and the terminator, and the return value counts the characters
  // alone.
  EXPECT_EQ(ResLoadString(module, 12, small, 5), 4);  // cut to the buffer
  EXPECT_EQ(std::u16string(small), u"Cust");
  ResFreeModule(module);
}

TEST(ResCompiler, RefusesBadSources) {
  struct Case {
    const char* text;
    const char* error;
  };
  // The line number is spelled out in two rows, which show that it counts from 1 and points at the
  // second definition of a duplicate. 0 and 70000 lie just outside and well outside the id range,
  // and the byte FF cannot occur in UTF-8.
  const Case cases[] = {
      {"x \"a\"\n", "s:1: string id 1-65535 expected"},
      {"0 \"a\"\n", "string id 1-65535 expected"},
      {"70000 \"a\"\n", "string id 1-65535 expected"},
      {"5 a\n", "text in quotes expected"},
      {"5 \"a\n", "unterminated text"},
      {"5 \"a\" b\n", "text after the string"},
      {"5 \"a\"\n5 \"b\"\n", "s:2: string 5 is defined twice"},
      {"5 \"\xFF\"\n", "text is not UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ResCompileResult r = ResCompile({{"s", c.text}});
    EXPECT_FALSE(r.ok);
    // A substring match is enough here, so most rows can leave out the source name and line.
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  }
}

TEST(ResModule, MalformedFilesAreRefused) {
  const ResCompileResult r = ResCompile({{"a", "1 \"one\"\n2 \"two\"\n"}});
  ASSERT_TRUE(r.ok);
  // Tries each proper prefix of a good file, from 0 bytes up to one byte short. The full length is
  // left out because that file loads.
  for (std::size_t length = 0; length < r.bytes.size(); ++length) {
    ResModule* module = ResLoadModuleBytes(r.bytes.data(), length);
    EXPECT_EQ(module, nullptr) << length;  // every entry must lie in the file
    // The pointer is null whenever the check above holds, so ResFreeModule has to accept null.
    ResFreeModule(module);
  }
  // The result is const, so the damage is done to a copy; changing the first byte alone must be
  // enough for a refusal.
  std::vector<std::uint8_t> bad = r.bytes;
  bad[0] = 'X';
  EXPECT_EQ(ResLoadModuleBytes(bad.data(), bad.size()), nullptr);
  EXPECT_EQ(ResLoadModule(u"/no/such/Ivrel.krs"), nullptr);
  // Even with no module the call must end the buffer with a zero, so that a caller who ignores the
  // return value still sees an empty string.
  WCHAR buffer[4];
  EXPECT_EQ(ResLoadString(nullptr, 1, buffer, 4), 0);
  EXPECT_EQ(buffer[0], 0);
}

}  // namespace

namespace {

// A BMP file of a 2 x 1 24-bit picture, and an ICO file of one 16 x 16 image.
std::vector<std::uint8_t> SmallBmp() {
  // The 14-byte file header gives the total size 62 and the pixel offset 54; the info header
  // starts after it with its own size, 40. SmallBmp's callers rely on these positions when they
  // cut off the header or damage the offset.
  std::vector<std::uint8_t> f = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                                 40,  0,   0,  0, 2, 0, 0, 0, 1, 0, 0,  0, 1, 0, 24, 0};
  // Two pixels take 6 bytes and the row is padded to 8, so the file ends at 54 + 8 = 62. The
  // resize also zeroes the rest of the info header.
  f.resize(62, 0);
  // Blue comes first in a 24-bit pixel, so the left pixel is pure blue and the right one stays
  // black.
  f[54] = 0xFF;
  return f;
}

std::vector<std::uint8_t> SmallIco() {
  // Six bytes of header and one 16-byte entry make 22, which is the image offset stored at byte
  // 18. The image size, 4, is stored at byte 14.
  std::vector<std::uint8_t> f = {0, 0,  1, 0, 1, 0, 16, 16, 0, 0, 1,
                                 0, 32, 0, 4, 0, 0, 0,  22, 0, 0, 0};
  // These four bytes are no real picture. The compiler must accept them, so it checks where the
  // image lies and not what it contains.
  f.insert(f.end(), {1, 2, 3, 4});
  return f;
}

// Serves files from a map in place of the disk. The lambda holds its own copy of the map, so it
// may outlive the argument.
ResFileReader Files(std::map<std::string, std::vector<std::uint8_t>> files) {
  return [files](const std::string& path, std::vector<std::uint8_t>* bytes) {
    // The path must match the key exactly, which makes the reader a check on how the compiler
    // joins folder and file name.
    auto it = files.find(path);
    if (it == files.end()) return false;
    *bytes = it->second;
    return true;
  };
}

// The styles are written with and without spaces around the bar, as a plain number, and with NOT,
// which takes away a style that controls get by default. The "|" and "#" signs here are read by
// the compiler; the raw string passes them on unchanged.
const char* kZoomDialog = R"src(# the zoom dialog
DIALOG 130 0 0 186 95
  CAPTION "Zoom setting"
  STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT
  FONT 9 "MS Shell Dlg"
  CONTROL 1075 "Button" "Zoom" BS_GROUPBOX 7 7 100 80
  CONTROL 1069 "Button" "25%(&1)" BS_AUTORADIOBUTTON|WS_GROUP|WS_TABSTOP 14 20 60 10
  CONTROL 1000 "Edit" "" ES_LEFT | WS_TABSTOP | 0x80 | NOT WS_VISIBLE 110 20 40 12
  CONTROL 1 "Button" "OK" BS_DEFPUSHBUTTON | WS_TABSTOP 129 74 50 14
END
)src";

TEST(ResCompiler, DialogTemplatesLoadWithTheirControls) {
  // The string has the same id as the dialog, 130. Both must load, since ids need to be unique
  // only within one resource type.
  const ResCompileResult r =
      ResCompile({{"d.txt", kZoomDialog}, {"s.txt", "130 \"a string of the same id\"\n"}});
  ASSERT_TRUE(r.ok) << r.error;
  // mkdtemp writes the final name over the X letters, so this must be a writable array and not a
  // pointer to a literal.
  char folder[] = "/tmp/krt_rescomp_XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/Ivrel.krs";
  // The stream is a temporary that closes at the end of this statement, so the bytes are in the
  // file before the module is loaded from it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(r.bytes.data()),
             static_cast<std::streamsize>(r.bytes.size()));
  HMODULE module = LoadLibraryExW(platform::utf8_to_utf16(path).c_str(), nullptr,
                                  LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(module, nullptr);
  WCHAR text[40];
  EXPECT_EQ(LoadStringW(module, 130, text, 40), 23);
  EXPECT_EQ(std::u16string(text), u"a string of the same id");
  // No parent and no dialog procedure are given, so what is checked below comes from the template
  // alone.
  HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(130), nullptr, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(platform::window_text(dialog), u"Zoom setting");
  struct Want {
    int id;
    std::u16string class_name;
    std::u16string text;
    DWORD style;
    RECT pixels;  // in the dialog's client area
  };
  // Dialog units become pixels as x * 6 / 4 and y * 13 / 8, rounded to the nearest. The edit box
  // at y 20, height 12 gives 32.5, so 33, and 19.5, so 20, and its bottom edge is 53. Position and
  // size are rounded separately; rounding the bottom edge itself, 32 * 13 / 8, would give 52. The
  // styles include WS_CHILD and WS_VISIBLE, which the source does not mention, except where NOT
  // WS_VISIBLE removed the latter.
  const Want want[] = {
      {1075, u"Button", u"Zoom", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, {11, 11, 161, 141}},
      {1069,
       u"Button",
       u"25%(&1)",
       WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP,
       {21, 33, 111, 49}},
      {1000, u"Edit", u"", WS_CHILD | ES_LEFT | WS_TABSTOP | 0x80, {165, 33, 225, 53}},
      {1,
       u"Button",
       u"OK",
       WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP,
       {194, 120, 269, 143}},
  };
  // Walks the child windows in sibling order, which must be the order of the CONTROL lines.
  HWND control = GetWindow(dialog, GW_CHILD);
  for (const Want& w : want) {
    SCOPED_TRACE(w.id);
    // Must stop the test, because the calls below would otherwise work on a null window.
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(GetDlgCtrlID(control), w.id);
    WCHAR name[32];
    ASSERT_GT(GetClassNameW(control, name, 32), 0);
    EXPECT_EQ(std::u16string(name), w.class_name);
    EXPECT_EQ(platform::window_text(control), w.text);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE)), w.style);
    RECT rc;
    GetWindowRect(control, &rc);
    // GetWindowRect answers in screen coordinates. Mapping both corners into the dialog makes the
    // numbers independent of where the window was placed.
    POINT corners[2] = {{rc.left, rc.top}, {rc.right, rc.bottom}};
    MapWindowPoints(nullptr, dialog, corners, 2);
    EXPECT_EQ(corners[0].x, w.pixels.left);
    EXPECT_EQ(corners[0].y, w.pixels.top);
    EXPECT_EQ(corners[1].x, w.pixels.right);
    EXPECT_EQ(corners[1].y, w.pixels.bottom);
    control = GetWindow(control, GW_HWNDNEXT);
  }
  // A control left over here would mean that the template holds more than the source described.
  EXPECT_EQ(control, nullptr);
  // The window goes before the module it was made from, and the file before its folder, since
  // rmdir removes only empty folders.
  DestroyWindow(dialog);
  FreeLibrary(module);
  ::unlink(path.c_str());
  ::rmdir(folder);
}

TEST(ResCompiler, BitmapsAndIconsComeFromTheirFiles) {
  // A relative name is looked up beside its source, so tool.bmp in res/pics.txt is read as
  // res/tool.bmp, while an absolute name is used as it stands.
  const ResCompileResult r =
      ResCompile({{"res/pics.txt", "BITMAP 134 \"tool.bmp\"\nICON 252 \"/abs/off.ico\"\n"}},
                 Files({{"res/tool.bmp", SmallBmp()}, {"/abs/off.ico", SmallIco()}}));
  ASSERT_TRUE(r.ok) << r.error;
  std::uint32_t count = 0;
  // The check also yields the number of entries, which find_resource needs, so it has to come
  // first.
  ASSERT_TRUE(platform::check_resource_file(r.bytes.data(), r.bytes.size(), &count));
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  ASSERT_TRUE(platform::find_resource(r.bytes.data(), count, kResTypeBitmap, 134, &data, &size));
  // A bitmap resource starts at the info header, so the 14-byte file header is dropped. The icon
  // below is kept whole, with its directory.
  const std::vector<std::uint8_t> bmp = SmallBmp();
  EXPECT_EQ(std::vector<std::uint8_t>(data, data + size),
            std::vector<std::uint8_t>(bmp.begin() + 14, bmp.end()));
  ASSERT_TRUE(platform::find_resource(r.bytes.data(), count, kResTypeIcon, 252, &data, &size));
  EXPECT_EQ(std::vector<std::uint8_t>(data, data + size), SmallIco());
}

TEST(ResCompiler, BinaryResourcesKeepTheirBytes) {
  // A zero in the middle and a 255 at the end would be lost or changed if the bytes were treated
  // as text.
  const std::vector<std::uint8_t> blob = {1, 2, 3, 0, 255};
  const ResCompileResult r = ResCompile({{"res/sets.txt", "RESOURCE 260 6 \"set.bin\"\n"}},
                                        Files({{"res/set.bin", blob}}));
  ASSERT_TRUE(r.ok) << r.error;
  std::uint32_t count = 0;
  ASSERT_TRUE(platform::check_resource_file(r.bytes.data(), r.bytes.size(), &count));
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  // The source line gives the type first and then the id: type 260, id 6.
  ASSERT_TRUE(platform::find_resource(r.bytes.data(), count, 260, 6, &data, &size));
  EXPECT_EQ(std::vector<std::uint8_t>(data, data + size), blob);
}

TEST(ResCompiler, MalformedLinesAreReportedWithTheirLine) {
  std::vector<std::uint8_t> bad_bmp = SmallBmp();
  // The offset says 200 in a file of 62 bytes.
  bad_bmp[10] = 200;  // bits beyond the file
  std::vector<std::uint8_t> bad_ico = SmallIco();
  // The entry now claims 64 bytes, but only 4 follow the 22 bytes of header and entry.
  bad_ico[14] = 0x40;  // image larger than the file
  const ResFileReader files =
      Files({{"ok.bmp", SmallBmp()}, {"bad.bmp", bad_bmp}, {"bad.ico", bad_ico}});
  struct Case {
    const char* text;
    const char* error;
  };
  // Blank lines count towards the line number. A block without END is reported at its opening
  // line, and a duplicate dialog at the END that completes it. The last four words of a CONTROL
  // line are its rectangle: with one number short, WS_TABSTOP 0 0 10 is taken for it and the
  // message complains about x, while with all four present the same two styles lack their bar.
  const Case cases[] = {
      {"DIALOG 5 0 0 10\nEND\n", "s:1: DIALOG needs more"},
      {"DIALOG 0 0 0 10 10\nEND\n", "s:1: dialog id 1-65535 expected"},
      {"DIALOG 5 0 0 10 10\n  CONTROL 1 \"Edit\" \"\" 0 0 10 10\nEND\n",
       "s:2: CONTROL needs an id, class, text, style and rectangle"},
      {"DIALOG 5 0 0 10 10\n\n  CONTROL 1 \"Edit\" \"\" WS_NOSUCH 0 0 10 10\nEND\n",
       "s:3: unknown style \"WS_NOSUCH\""},
      {"DIALOG 5 0 0 10 10\n  CONTROL 1 \"Edit\" \"\" WS_GROUP WS_TABSTOP 0 0 10\nEND\n",
       "s:2: control x expected"},
      {"DIALOG 5 0 0 10 10\n  CONTROL 1 \"Edit\" \"\" WS_GROUP WS_TABSTOP 0 0 10 10\nEND\n",
       "s:2: \"|\" expected between styles"},
      {"DIALOG 5 0 0 10 10\n  CONTROL 1 \"\" \"\" WS_GROUP 0 0 10 10\nEND\n",
       "s:2: control class expected"},
      {"DIALOG 5 0 0 10 10\n  CONTROL 1 \"Edit\" \"\" WS_GROUP | 0 0 10 10\nEND\n",
       "s:2: style expected after \"|\""},
      {"DIALOG 5 0 0 10 10\n  CONTROL 1 \"Edit\" \"\" WS_GROUP 0 0 -1 10\nEND\n",
       "s:2: control width expected"},
      {"DIALOG 5 0 0 10 10\n  FONT 0 \"x\"\nEND\n", "s:2: font size 1-72 expected"},
      {"DIALOG 5 0 0 10 10\n  CAPTION bare\nEND\n", "s:2: text in quotes expected"},
      {"DIALOG 5 0 0 10 10\n  MENU 3\nEND\n",
       "s:2: CAPTION, STYLE, EXSTYLE, FONT, CONTROL or END expected"},
      {"DIALOG 5 0 0 10 10\n  CAPTION \"x\"\n", "s:1: dialog without END"},
      {"DIALOG 5 0 0 10 10\nEND\nDIALOG 5 0 0 10 10\nEND\n", "s:4: dialog 5 is defined twice"},
      {"BITMAP 7 \"missing.bmp\"\n", "s:1: cannot read missing.bmp"},
      {"BITMAP 7 \"bad.bmp\"\n", "s:1: malformed BMP file"},
      {"BITMAP 7 \"bad.ico\"\n", "s:1: not a BMP file"},
      {"ICON 7 \"bad.ico\"\n", "s:1: malformed ICO file"},
      {"ICON 7 \"ok.bmp\"\n", "s:1: not an ICO file"},
      {"BITMAP 7 ok.bmp\n", "s:1: file name in quotes expected"},
      {"BITMAP 7 \"ok.bmp\"\nBITMAP 7 \"ok.bmp\"\n", "s:2: bitmap 7 is defined twice"},
      {"RESOURCE 6 1 \"ok.bmp\"\n", "s:1: resource type 256-65535 expected"},
      {"RESOURCE 260 1 ok.bmp\n", "s:1: file name in quotes expected"},
      {"RESOURCE 260 1 \"missing.bin\"\n", "s:1: cannot read missing.bin"},
      {"RESOURCE 260 1 \"ok.bmp\"\nRESOURCE 260 1 \"ok.bmp\"\n",
       "s:2: resource 1 is defined twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ResCompileResult r = ResCompile({{"s", c.text}}, files);
    EXPECT_FALSE(r.ok);
    // The whole message must match here, so a change of wording in the compiler has to be made in
    // this table too.
    EXPECT_EQ(r.error, c.error);
  }
}

}  // namespace

namespace {

// In this raw string \t is a backslash and a letter; the compiler has to turn it into the tab that
// the expected texts contain. The menu and the accelerator table share the id 128, which is
// allowed because their types differ.
const char* kFrameMenu = R"src(MENU 128
  POPUP "Display(&V)"
    MENUITEM "Toolbar(&L)" 59392 CHECKED
    MENUITEM SEPARATOR
    MENUITEM "First page(&H)\tHome" 32783
    MENUITEM "Specified page(&J)...\tCtrl+J" 32796 GRAYED
    POPUP "More"
      MENUITEM "Deeper" 40001
    END
  END
  POPUP "Print(&P)"
    MENUITEM "Start printing\tCtrl+P" 57607
  END
END
ACCELERATORS 128
  "M" 32776 VIRTKEY CONTROL
  "p" 57607 VIRTKEY CONTROL   # a letter is the key's upper case
  VK_HOME 32783 VIRTKEY
  VK_NEXT 32781 VIRTKEY SHIFT ALT
  0x7B 100 VIRTKEY
  "+" 101
END
)src";

TEST(ResCompiler, MenusAndAcceleratorTablesLoadThroughTheModule) {
  const ResCompileResult r = ResCompile({{"m.txt", kFrameMenu}});
  ASSERT_TRUE(r.ok) << r.error;
  char folder[] = "/tmp/krt_rescomp_XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/Frame.krs";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(r.bytes.data()),
             static_cast<std::streamsize>(r.bytes.size()));
  // Loaded as a data file this time, so menus and accelerators must be found in that mode as well.
  HMODULE module =
      LoadLibraryExW(platform::utf8_to_utf16(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  HMENU menu = LoadMenuW(module, MAKEINTRESOURCEW(128));
  ASSERT_NE(menu, nullptr);
  // The list is flat, with each popup followed by its own items one level deeper, so the nesting
  // is checked through the level numbers.
  const std::vector<platform::ShownMenuItem> items = platform::menu_items(menu);
  struct Want {
    int level;
    std::u16string text;
    UINT id;
    bool popup, separator, enabled, checked;
  };
  // Popups and separators have no command, so their id is 0, and a separator has no text either.
  const Want want[] = {
      {0, u"Display(&V)", 0, true, false, true, false},
      {1, u"Toolbar(&L)", 59392, false, false, true, true},
      {1, u"", 0, false, true, true, false},
      {1, u"First page(&H)\tHome", 32783, false, false, true, false},
      {1, u"Specified page(&J)...\tCtrl+J", 32796, false, false, false, false},
      {1, u"More", 0, true, false, true, false},
      {2, u"Deeper", 40001, false, false, true, false},
      {0, u"Print(&P)", 0, true, false, true, false},
      {1, u"Start printing\tCtrl+P", 57607, false, false, true, false},
  };
  // The loop below indexes both lists, so different lengths must end the test here.
  ASSERT_EQ(items.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i].level, want[i].level);
    EXPECT_EQ(items[i].text, want[i].text);
    EXPECT_EQ(items[i].id, want[i].id);
    EXPECT_EQ(items[i].popup, want[i].popup);
    EXPECT_EQ(items[i].separator, want[i].separator);
    EXPECT_EQ(items[i].enabled, want[i].enabled);
    EXPECT_EQ(items[i].checked, want[i].checked);
  }
  DestroyMenu(menu);
  HACCEL table = LoadAcceleratorsW(module, MAKEINTRESOURCEW(128));
  ASSERT_NE(table, nullptr);
  // There is room for two more entries than the source defines, so a surplus would show up in the
  // count.
  ACCEL entries[8];
  ASSERT_EQ(CopyAcceleratorTableW(table, entries, 8), 6);
  // Named keys arrive as their codes, VK_HOME as 0x24 and VK_NEXT as 0x22. The lower-case "p"
  // becomes 'P' because virtual keys use the upper-case letter, while "+" without VIRTKEY stays a
  // plain character with no flags.
  const ACCEL expected[] = {{FVIRTKEY | FCONTROL, 'M', 32776},
                            {FVIRTKEY | FCONTROL, 'P', 57607},
                            {FVIRTKEY, 0x24, 32783},
                            {FVIRTKEY | FSHIFT | FALT, 0x22, 32781},
                            {FVIRTKEY, 0x7B, 100},
                            {0, '+', 101}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].fVirt, expected[i].fVirt);
    EXPECT_EQ(entries[i].key, expected[i].key);
    EXPECT_EQ(entries[i].cmd, expected[i].cmd);
  }
  DestroyAcceleratorTable(table);
  FreeLibrary(module);
  ::unlink(path.c_str());
  ::rmdir(folder);
}

TEST(ResCompiler, MalformedMenusAndAcceleratorsAreReported) {
  struct Case {
    const char* text;
    const char* error;
  };
  // An empty menu or popup is found at its own END, a missing END is reported at the line that
  // opened the block, and a duplicate menu at its last line. The "%" row needs its own message
  // because its character code, 0x25, is the virtual key code of the left arrow and not of a
  // percent key.
  const Case cases[] = {
      {"MENU\nEND\n", "s:1: MENU needs more"},
      {"MENU 0\nEND\n", "s:1: id 1-65535 expected"},
      {"MENU 5\nEND\n", "s:2: empty menu or popup"},
      {"MENU 5\n  POPUP \"a\"\n  END\nEND\n", "s:3: empty menu or popup"},
      {"MENU 5\n  POPUP \"a\"\n    MENUITEM \"x\" 1\n  END\n", "s:1: menu without END"},
      {"MENU 5\n  MENUITEM \"x\"\nEND\n", "s:2: MENUITEM needs a text and an id"},
      {"MENU 5\n  MENUITEM \"x\" 0\nEND\n", "s:2: command id 1-65535 expected"},
      {"MENU 5\n  MENUITEM \"x\" 1 BOLD\nEND\n", "s:2: GRAYED or CHECKED expected"},
      {"MENU 5\n  MENUITEM x 1\nEND\n", "s:2: text in quotes expected"},
      {"MENU 5\n  CONTROL 1\nEND\n", "s:2: POPUP, MENUITEM or END expected"},
      {"MENU 5\n  MENUITEM \"x\" 1\nEND\nMENU 5\n  MENUITEM \"y\" 2\nEND\n",
       "s:6: menu 5 is defined twice"},
      {"ACCELERATORS 5\nEND\n", "s:2: empty or too large accelerator table"},
      {"ACCELERATORS 5\n  \"M\"\nEND\n", "s:2: accelerator needs a key and an id"},
      {"ACCELERATORS 5\n  \"MM\" 1 VIRTKEY\nEND\n", "s:2: one character expected as the key"},
      {"ACCELERATORS 5\n  \"%\" 1 VIRTKEY\nEND\n",
       "s:2: a letter or digit expected as the virtual key"},
      {"ACCELERATORS 5\n  \"m\" 1 CONTROL\nEND\n", "s:2: SHIFT and CONTROL need VIRTKEY"},
      {"ACCELERATORS 5\n  VK_HOME 1\nEND\n", "s:2: a named key needs VIRTKEY"},
      {"ACCELERATORS 5\n  VK_NOSUCH 1 VIRTKEY\nEND\n", "s:2: virtual key expected"},
      {"ACCELERATORS 5\n  \"M\" 1 VIRTKEY CTRL\nEND\n", "s:2: unknown accelerator flag \"CTRL\""},
      {"ACCELERATORS 5\n  \"M\" 1 VIRTKEY\n", "s:1: accelerator table without END"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ResCompileResult r = ResCompile({{"s", c.text}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
  }
}

// The pixels ImageMagick reads from a file, as 0xRRGGBB (grey images give
// equal channels); empty when it cannot read it.
std::vector<std::uint32_t> PixelsByImageMagick(const std::string& file,
                                               const std::string& options) {
  const std::string out = file + ".ppm";
  // A depth of 8 makes one byte per channel, which the reading loop below relies on.
  const std::string command =
      "convert-im6.q16 " + file + " " + options + " -depth 8 ppm:" + out + " 2>&1";
  // A non-zero status covers a missing program as well as an unreadable picture. Either way the
  // caller sees an empty list and fails on its size.
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream in(out, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  // Exactly one white-space byte separates the header from the binary pixels; >> would go on to
  // skip pixel bytes that look like spaces.
  in.get();
  std::vector<std::uint32_t> pixels;
  for (int i = 0; i < w * h && in; ++i) {
    unsigned char rgb[3] = {};
    in.read(reinterpret_cast<char*>(rgb), 3);
    pixels.push_back(std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | rgb[2]);
  }
  ::unlink(out.c_str());
  return pixels;
}

// Drawn pictures compile into bitmaps and icons that ImageMagick reads back
// pixel for pixel: 24-bit and colour-table bitmaps, the icon's mask where
// magenta was drawn.
TEST(ResCompiler, DrawnPicturesReadBackThroughImageMagick) {
  // The order of the commands matters, since later ones paint over earlier ones: the line crosses
  // the frame and the box, and the row then replaces the line's end at the lower left. The first
  // colour, w, is the background, and the dot in the row leaves it showing.
  const char* kShapes =
      "  COLOUR w FFFFFF\n"
      "  COLOUR k 000000\n"
      "  COLOUR r C01020 AT 3\n"
      "  COLOUR m FF00FF\n"
      "  FRAME 0 0 6 5 k\n"
      "  BOX 2 2 2 2 r\n"
      "  LINE 5 0 0 5 m\n"
      "  ROW 5 \"r.k\"\n"
      "END\n";
  // The same picture by hand: x across, y down.
  const char* kExpected[] = {"kkkkkm", "kwwwmk", "kwrmwk", "kwmrwk", "kmkkkk", "rwkwww"};
  const std::map<char, std::uint32_t> colour = {
      {'w', 0xFFFFFF}, {'k', 0}, {'r', 0xC01020}, {'m', 0xFF00FF}};
  std::string plain = kShapes;
  // AT is an error in a picture without a colour table, so the two 24-bit pictures get the text
  // without it.
  plain.erase(plain.find(" AT 3"), 5);
  // With five entries, w and k take 0 and 1, r asks for 3, and m gets 2, the first one free. Entry
  // 4 stays unused.
  const ResCompileResult r =
      ResCompile({{"p", "PICTURE BITMAP 10 6 6\n" + plain + "PICTURE BITMAP 11 6 6 COLOURS 5\n" +
                            kShapes + "PICTURE ICON 12 6 6\n" + plain}});
  ASSERT_TRUE(r.ok) << r.error;
  std::uint32_t count = 0;
  ASSERT_TRUE(platform::check_resource_file(r.bytes.data(), r.bytes.size(), &count));
  char folder[] = "/tmp/krt_rescomp_XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  struct Case {
    std::uint16_t type;
    std::uint32_t id;
    const char* options;
    bool mask;
  };
  // The icon is read twice, once for its colours with the transparency ignored and once for the
  // transparency alone.
  const Case cases[] = {{kResTypeBitmap, 10, "", false},
                        {kResTypeBitmap, 11, "", false},
                        {kResTypeIcon, 12, "-alpha off", false},
                        {kResTypeIcon, 12, "-alpha extract", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << c.options);
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    ASSERT_TRUE(platform::find_resource(r.bytes.data(), count, c.type, c.id, &data, &size));
    std::vector<std::uint8_t> file;
    if (c.type == kResTypeBitmap) {
      // Bytes 32 and 33 of the info header hold the low half of the colour count, which is enough
      // for at most 256 entries.
      const std::uint32_t colours = std::uint32_t(data[32]) | std::uint32_t(data[33]) << 8;
      // The pixels follow both headers and the table: 14 + 40 + 4 * 5 = 74 for the picture with
      // five colours, and 54 for the one without a table.
      const std::uint32_t total = std::uint32_t(14 + size), offset = 14 + 40 + 4 * colours;
      file = {'B', 'M'};
      // Puts back the file header that bitmap resources lack: the total size, a reserved zero and
      // the pixel offset, low byte first. With the two letters that makes 14 bytes.
      for (std::uint32_t v : {total, 0u, offset})
        for (int i = 0; i < 4; ++i) file.push_back(std::uint8_t(v >> (8 * i)));
    }
    file.insert(file.end(), data, data + size);
    const std::string path = std::string(folder) + "/p" + std::to_string(c.id) +
                             (c.type == kResTypeBitmap ? ".bmp" : ".ico");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    const std::vector<std::uint32_t> pixels = PixelsByImageMagick(path, c.options);
    ::unlink(path.c_str());
    // Must stop the test before the loops index 6 * 6 pixels.
    ASSERT_EQ(pixels.size(), 36u);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) {
        const char key = kExpected[y][x];
        // In the mask, magenta is transparent and reads as 0, the rest as white. In the icon's
        // colours magenta has been stored as black, but in a bitmap it remains an ordinary colour.
        std::uint32_t want = colour.at(key);
        if (c.mask)
          want = key == 'm' ? 0 : 0xFFFFFF;
        else if (c.type == kResTypeIcon && key == 'm')
          want = 0;
        EXPECT_EQ(pixels[std::size_t(y * 6 + x)], want) << x << "," << y;
      }
  }
  ::rmdir(folder);
}

TEST(ResCompiler, MalformedPicturesAreReported) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Sides and colour count on the PICTURE line are refused in other words than the ResPicture
  // constructor uses, so they are checked before it runs. Errors in drawing lines name that line,
  // and a picture without colours is noticed at its END. In the row with a.bmp the id is already
  // taken, yet the unreadable file is what gets reported, so reading comes before the duplicate
  // check.
  const Case cases[] = {
      {"PICTURE BITMAP 5 4\nEND\n",
       "s:1: PICTURE BITMAP|ICON ID WIDTH HEIGHT [COLOURS N] expected"},
      {"PICTURE IMAGE 5 4 4\nEND\n", "s:1: BITMAP or ICON expected"},
      {"PICTURE BITMAP 5 0 4\nEND\n", "s:1: width 1-256 expected"},
      {"PICTURE BITMAP 5 4 257\nEND\n", "s:1: height 1-256 expected"},
      {"PICTURE BITMAP 5 4 4 COLOURS 1\nEND\n", "s:1: colour count 2-256 expected"},
      {"PICTURE ICON 5 4 4 COLOURS 4\nEND\n",
       "s:1: a colour table of 2-256 entries (bitmaps only) expected"},
      {"PICTURE BITMAP 5 4 4\nEND\n", "s:2: a picture without colours"},
      {"PICTURE BITMAP 5 4 4\n  FILL k\nEND\n", "s:2: colour \"k\" is not named"},
      {"PICTURE BITMAP 5 4 4\n  COLOUR k 00000\nEND\n", "s:2: RRGGBB expected"},
      {"PICTURE BITMAP 5 4 4\n  COLOUR kk 000000\nEND\n", "s:2: one colour character expected"},
      {"PICTURE BITMAP 5 4 4\n  COLOUR k 000000\n  COLOUR k 111111\nEND\n",
       "s:3: colour k named twice"},
      {"PICTURE BITMAP 5 4 4\n  COLOUR k 000000 AT 1\nEND\n", "s:2: AT needs a colour table"},
      {"PICTURE BITMAP 5 4 4 COLOURS 2\n  COLOUR k 000000 AT 2\nEND\n",
       "s:2: a colour table entry expected"},
      {"PICTURE BITMAP 5 4 4 COLOURS 2\n  COLOUR k 000000 AT 1\n  COLOUR j 111111 AT 1\nEND\n",
       "s:3: colour table entry 1 is taken"},
      {"PICTURE BITMAP 5 4 4 COLOURS 2\n  COLOUR a 000000\n  COLOUR b 111111\n"
       "  COLOUR c 222222\nEND\n",
       "s:4: the colour table is full"},
      {"PICTURE BITMAP 5 4 4\n  COLOUR k 000000\n  BOX 2 2 3 1 k\nEND\n",
       "s:3: a width inside the picture expected"},
      {"PICTURE BITMAP 5 4 4\n  COLOUR k 000000\n  LINE 0 0 4 0 k\nEND\n",
       "s:3: x inside the picture expected"},
      {"PICTURE BITMAP 5 4 4\n  COLOUR k 000000\n  ROW 0 \"kkkkk\"\nEND\n",
       "s:3: row wider than the picture"},
      {"PICTURE BITMAP 5 4 4\n  COLOUR k 000000\n  ROW 0 kk\nEND\n",
       "s:3: pixels in quotes expected"},
      {"PICTURE BITMAP 5 4 4\n  COLOUR k 000000\n  CIRCLE 1 1 1 k\nEND\n",
       "s:3: COLOUR, FILL, BOX, FRAME, LINE, ROW or END expected"},
      {"PICTURE BITMAP 5 4 4\n  COLOUR k 000000\n", "s:1: picture without END"},
      {"PICTURE BITMAP 5 2 2\n  COLOUR k 000000\nEND\nBITMAP 5 \"a.bmp\"\n",
       "s:4: cannot read a.bmp"},
      {"PICTURE ICON 5 2 2\n  COLOUR k 000000\nEND\nPICTURE ICON 5 2 2\n  COLOUR k 000000\nEND\n",
       "s:6: icon 5 is defined twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ResCompileResult r = ResCompile({{"s", c.text}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
  }
}

}  // namespace
