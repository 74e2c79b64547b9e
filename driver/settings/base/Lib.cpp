/*
 * Keeps one process-wide record of the module, its folder and its resource file, and offers
 * helpers for custom paper slots and user names. LibInitModule has to come first, since it sets
 * the paths from which the resource file is later loaded on demand. The user count decides when
 * that file is freed again. The paper names draw on the same resource file and fall back to a
 * built-in text.
 */
#include "driver/settings/base/Lib.h"

#include <cstring>
#include <string>

#include "driver/settings/base/Res.h"
#include "platform/modules/module_loader.h"
#include "platform/text/code_page.h"
#include "platform/text/wide_string.h"

namespace {

struct ModuleState {
  int users = 0;
  HINSTANCE module = nullptr;
  std::u16string path;
  std::u16string folder;
  std::u16string resourcePath;       // empty when it did not fit
  HMODULE resourceModule = nullptr;  // the resource file loaded as data
  ResModule* resource = nullptr;     // the settings core's reader over its bytes
};

ModuleState& State() {
  static ModuleState state;
  return state;
}

// The check adds the name to the full module path, not to the folder; with the 9-character name,
// module paths up to 251 characters pass. Otherwise resourcePath stays empty and no load is tried.
void BuildResourcePath(ModuleState& s) {
  const std::u16string name = LibOwnString(kLibStringResourceFile);
  if (name.size() + s.path.size() <= MAX_PATH) s.resourcePath = s.folder + name;
}

}  // namespace

// The texts are literals that live as long as the module, so callers must not free them.
const WCHAR* LibOwnString(UINT id) {
  switch (id) {
    case kLibStringFaxLibrary:
      return u"Hesket.dll";
    case kLibStringResourceFile:
      return u"Ivrel.krs";
    default:
      return nullptr;
  }
}

void LibInitModule(HINSTANCE module, const WCHAR* path) {
  ModuleState& s = State();
  // Later calls raise the count but their module and path are ignored.
  if (s.users++ > 0) return;
  s.module = module;
  s.path.clear();
  if (path != nullptr) {
    s.path = path;
  } else {
    // The module's own file; a path that does not fit is not taken cut.
    WCHAR own[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(module, own, MAX_PATH);
    // On a cut path the call returns the full buffer size, so a length of MAX_PATH means the name
    // did not fit.
    if (length > 0 && length < MAX_PATH) s.path.assign(own, length);
  }
  // The separator stays in the folder, so names can be appended directly; a path without one
  // leaves the folder empty.
  const std::size_t cut = s.path.find_last_of(u"\\/");
  s.folder = cut == std::u16string::npos ? std::u16string() : s.path.substr(0, cut + 1);
  s.resourcePath.clear();
  if (!s.folder.empty()) BuildResourcePath(s);
}

int LibReleaseModule() {
  ModuleState& s = State();
  if (s.users <= 0) return 0;
  if (s.users == 1) {
    // The reader works over the module's bytes, so it goes before the library is unloaded. Both
    // pointers are cleared so that a later request loads afresh.
    ResFreeModule(s.resource);
    s.resource = nullptr;
    if (s.resourceModule != nullptr) FreeLibrary(s.resourceModule);
    s.resourceModule = nullptr;
  }
  return --s.users;
}

void LibResetModule() {
  ModuleState& s = State();
  if (s.users > 0) {
    // Dropping the count to 1 makes the release below free the resource file however many users
    // were left.
    s.users = 1;
    LibReleaseModule();
  }
}

int LibGetModuleFolder(WCHAR* buffer, DWORD bytes) {
  const ModuleState& s = State();
  // 520 bytes are 260 two-byte characters.
  if (buffer == nullptr || bytes < 520 || s.folder.empty()) return 0;
  // One character is kept for the terminator: 520 bytes leave room for 259, and a longer folder is
  // cut.
  const std::size_t room = bytes / 2 - 1;
  const std::size_t length = s.folder.size() < room ? s.folder.size() : room;
  std::memcpy(buffer, s.folder.data(), length * sizeof(WCHAR));
  buffer[length] = 0;
  return 1;
}

HINSTANCE LibGetResourceInstance() {
  ModuleState& s = State();
  // Answers the cached handle, or null when there is no path to load from.
  if (s.resourceModule != nullptr || s.resourcePath.empty()) return s.resourceModule;
  // Loaded as data: nothing of the file runs, its bytes serve the resource
  // calls of the platform and the settings core's reader alike.
  HMODULE module = LoadLibraryExW(s.resourcePath.c_str(), nullptr,
                                  LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
  if (module == nullptr) return nullptr;
  const BYTE* bytes = nullptr;
  std::size_t size = 0;
  ResModule* reader = nullptr;
  if (platform::module_data(module, &bytes, &size)) reader = ResViewModuleBytes(bytes, size);
  if (reader == nullptr) {  // no resource file
    FreeLibrary(module);
    return nullptr;
  }
  // Handle and reader are stored together and after both succeeded, so a failed attempt leaves the
  // state as it was.
  s.resourceModule = module;
  s.resource = reader;
  return module;
}

ResModule* LibGetResourceModule() {
  // Called for its effect of filling the state; after a failure the reader is still null.
  LibGetResourceInstance();
  return State().resource;
}

// ------------------------------------------------------ custom paper slots

bool LibIsCustomPaperId(int id) { return LibCustomPaperIndex(id) >= 0; }

bool LibIsCustomPaperItem(int item) { return item >= 5407 && item <= 5426; }

// The ids form two separate runs of five: 264 is slot 2 and 289 is slot 7.
int LibCustomPaperIndex(int id) {
  if (id >= 262 && id <= 266) return id - 262;
  if (id >= 287 && id <= 291) return id - 287 + 5;
  return -1;
}

int LibCustomPaperIdFromIndex(int slot) {
  if (slot < 0 || slot > 9) return -1;
  return slot < 5 ? 262 + slot : 287 + slot - 5;
}

namespace {

// Slots count from 0 but names from 1, so slot 2 with "Custom Size" gives "Custom Size3". A name
// that is too long is cut to the capacity and still answers 1.
int ComposeCustomPaperName(const std::u16string& prefix, int slot, WCHAR* buffer, int capacity) {
  if (buffer == nullptr || capacity <= 0) return 0;
  std::u16string name = prefix;
  for (char c : std::to_string(slot + 1)) name += static_cast<char16_t>(c);
  lstrcpynW(buffer, name.c_str(), capacity);
  return 1;
}

}  // namespace

int LibFormatCustomPaperName(int slot, WCHAR* buffer, int capacity) {
  return ComposeCustomPaperName(u"Custom Size", slot, buffer, capacity);
}

int LibLoadCustomPaperName(int slot, WCHAR* buffer, int capacity) {
  WCHAR prefix[33] = {};
  // The buffer of 33 takes 32 characters and the terminator.
  if (ResLoadString(LibGetResourceModule(), 12, prefix, 33) > 0) {
    return ComposeCustomPaperName(prefix, slot, buffer, capacity);
  }
  return LibFormatCustomPaperName(slot, buffer, capacity);
}

int LibParseInt(const WCHAR* text) { return text != nullptr ? _wtoi(text) : 0; }

// ------------------------------------------------------------- user name

void LibCheckJobUserName(const WCHAR* name, int byteLimit, WCHAR* out, int outChars) {
  if (out == nullptr || outChars <= 0) return;
  const char16_t kUnknown[] = u"UnknownUser";
  // The fallback is written first, so each early return below leaves it in place.
  lstrcpynW(out, kUnknown, outChars);
  if (name == nullptr || byteLimit <= 1) return;
  // A character the code page cannot hold would turn into the default
  // character; such a name is not the user's and is refused.
  bool replaced = false;
  const std::string ansi = platform::to_multibyte(name, CP_ACP, &replaced);
  if (replaced) return;
  std::size_t taken = 0;  // bytes of whole characters within the limit
  bool blanksOnly = true;
  // The loop checks the whole name, even past the cut, so a bad byte at the end still refuses it.
  // `taken` grows while it equals `i`; once a character does not fit, it stops for good. With a
  // limit of 3, a single byte followed by a pair keeps 1 byte, because the pair would end at 3 and
  // 2 is the most allowed.
  for (std::size_t i = 0; i < ansi.size();) {
    const auto b = static_cast<BYTE>(ansi[i]);
    std::size_t width = 1;
    if (IsDBCSLeadByte(b)) {
      // A lead byte at the very end has no trail byte, and the name is refused.
      if (b < 0x81 || b > 0xFC || i + 1 >= ansi.size()) return;
      const auto trail = static_cast<BYTE>(ansi[i + 1]);
      if (trail < 0x40 || trail > 0xFC) return;
      // The pair 0x81 0x40 counts as a blank, like 0x20.
      if (!(b == 0x81 && trail == 0x40)) blanksOnly = false;
      width = 2;
    } else {
      if (!((b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF))) return;
      if (b != 0x20) blanksOnly = false;
    }
    // A name longer than the limit is cut after its last whole character.
    if (i + width <= static_cast<std::size_t>(byteLimit) - 1 && taken == i) taken = i + width;
    i += width;
  }
  // `taken` is 0 when not even the first character fits, such as a pair with a limit of 2.
  if (ansi.empty() || blanksOnly || taken == 0) return;
  const std::u16string wide = platform::to_wide(ansi.substr(0, taken), CP_ACP);
  lstrcpynW(out, wide.c_str(), outChars);
}
