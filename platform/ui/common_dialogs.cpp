/*
 * Runs the file, colour and folder choosers without a native dialog. Each one checks the caller's
 * record, describes itself in a ShownChooser, and looks for a choice in the script first and then
 * on the display backend; with neither, the file and colour choosers fall back on their initial
 * values. The outcome is recorded with the ChooserAgent before results go to the caller. File and
 * colour faults are kept per thread for CommDlgExtendedError, while the folder chooser uses
 * SetLastError. Folder results are heap blocks listed in a locked set, which SHGetPathFromIDListW
 * consults and CoTaskMemFree updates.
 */
#include "platform/ui/common_dialogs.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/path_map.h"
#include "platform/text/wide_string.h"
#include "platform/ui/chooser_agent.h"
#include "platform/ui/display.h"
#include "platform/ui/user_agent.h"
#include "platform/ui/window.h"

// An item list made by the folder browser: a header, then the path's UTF-16
// units and a terminator.
struct ITEMIDLIST {
  std::uint32_t magic;
  std::uint32_t length;
};

namespace {

constexpr std::uint32_t kItemListMagic = 0x4449504B;  // "KPID"
constexpr std::size_t kMaxText = 32 * 1024;           // longest text read from a caller's record
constexpr std::size_t kMaxPath = 32 * 1024 - 1;       // longest path an answer may give

thread_local DWORD last_dialog_error = 0;

BOOL fail(DWORD code) {
  last_dialog_error = code;
  return FALSE;
}

// A caller's text, read at most up to `limit` units; empty for none.
std::u16string bounded(LPCWSTR text, std::size_t limit = kMaxText) {
  if (text == nullptr) return {};
  // The limit is tested before the next unit is read, so a buffer with no terminator is not read
  // past its end when limit is its size.
  std::size_t n = 0;
  while (n < limit && text[n] != 0) ++n;
  return std::u16string(text, n);
}

// The pairs of a filter list (texts ended by an empty text).
std::vector<std::u16string> filter_texts(LPCWSTR filter) {
  std::vector<std::u16string> out;
  std::size_t used = 0;
  // The limit covers the whole list, not one text, and each step skips a text and its terminator:
  // "Text" and "*.txt" move used to 5 and then 11, where the empty text ends the loop.
  while (filter != nullptr && *filter != 0 && used < kMaxText) {
    std::u16string text = bounded(filter, kMaxText - used);
    used += text.size() + 1;
    filter += text.size() + 1;
    out.push_back(std::move(text));
  }
  return out;
}

// The index just after the last separator of either kind: 0 for a bare name, and path.size() for a
// path ending in a separator. open_file relies on both results.
std::size_t name_offset(std::u16string_view path) {
  const std::size_t sep = path.find_last_of(u"\\/");
  return sep == std::u16string_view::npos ? 0 : sep + 1;
}

// The offset of the extension in a path whose name starts at `name`.
std::size_t extension_offset(std::u16string_view path, std::size_t name) {
  // The test against name ignores points in folder names: "C:\a.b\file" has its point at 4 and its
  // name at 7, so the result is the size, meaning no extension. A name ending in a point gives 0
  // instead, which keeps open_file from adding the default extension.
  const std::size_t dot = path.find_last_of(u'.');
  if (dot == std::u16string_view::npos || dot < name) return path.size();
  return dot + 1 == path.size() ? 0 : dot + 1;
}

// Whether the file (or, for a path only, its folder) exists where the file
// calls would find it.
bool exists(const std::u16string& path, bool file) {
  std::string posix;
  if (platform::resolve_path(std::u16string_view(path), &posix) != ERROR_SUCCESS) return false;
  struct stat st;
  if (file) return ::stat(posix.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  const std::size_t slash = posix.find_last_of('/');
  const std::string folder = slash == 0 ? "/" : posix.substr(0, slash);
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The scripted answer for a chooser of that kind, if any. After a step of
// the scripted run failed the user gives up: Cancel.
std::optional<platform::ChooserAnswer> scripted_answer(platform::ChooserKind kind) {
  // The queue is left untouched here; the forced Cancel counts as an answer, so neither the
  // display nor a fallback is asked.
  if (platform::UserAgent::instance().abandoned()) return platform::ChooserAnswer::cancel(kind);
  return platform::ChooserAgent::instance().take(kind);
}

// The user's choice on the display, when there is one.
std::optional<platform::ChooserAnswer> on_display(const platform::ShownChooser& shown) {
  platform::DisplayBackend* display = platform::display_backend();
  return display == nullptr ? std::nullopt : display->choose(shown);
}

struct ItemLists {
  std::mutex mutex;
  std::set<const ITEMIDLIST*> live;
};

ItemLists& item_lists() {
  static ItemLists lists;
  return lists;
}

BOOL open_file(LPOPENFILENAMEW ofn) {
  if (ofn == nullptr) return fail(CDERR_INITIALIZATION);
  // Both record sizes work because no member from pvReserved on is used here; the shorter layout
  // is 136 bytes, the full one 152.
  if (ofn->lStructSize != sizeof(OPENFILENAMEW) &&
      ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400W)
    return fail(CDERR_STRUCTSIZE);
  if (ofn->lpstrFile == nullptr || ofn->nMaxFile == 0) return fail(CDERR_INITIALIZATION);
  if (ofn->hwndOwner != nullptr && !IsWindow(ofn->hwndOwner)) return fail(CDERR_DIALOGFAILURE);

  platform::ShownChooser shown;
  shown.kind = platform::ChooserKind::kOpenFile;
  shown.owner = ofn->hwndOwner;
  shown.title = ofn->lpstrTitle == nullptr ? u"Open" : bounded(ofn->lpstrTitle);
  shown.initial = bounded(ofn->lpstrFile, ofn->nMaxFile);
  shown.filters = filter_texts(ofn->lpstrFilter);
  shown.flags = ofn->Flags;
  std::optional<platform::ChooserAnswer> answer = scripted_answer(platform::ChooserKind::kOpenFile);
  shown.scripted = answer.has_value();
  if (!answer) answer = on_display(shown);
  if (!answer) {
    answer = shown.initial.empty()
                 ? platform::ChooserAnswer::cancel(platform::ChooserKind::kOpenFile)
                 : platform::ChooserAnswer::file(shown.initial);
  }
  // An accepted answer with no path keeps the initial name; with neither, the choice is treated as
  // Cancel.
  std::u16string path = answer->path.empty() ? shown.initial : answer->path;
  shown.ok = answer->ok && !path.empty();
  if (!shown.ok) {
    platform::ChooserAgent::instance().record(std::move(shown));
    last_dialog_error = 0;
    return FALSE;
  }
  // A bare name is taken in the folder the dialog opened on.
  const std::u16string folder = bounded(ofn->lpstrInitialDir, MAX_PATH);
  if (name_offset(path) == 0 && !folder.empty())
    path = folder + (folder.back() == u'\\' || folder.back() == u'/' ? u"" : u"\\") + path;
  // Offsets are taken only after the folder is in front, since they index the final path:
  // "C:\data\a.txt" gives name 8 and ext 10.
  const std::size_t name = name_offset(path);
  std::size_t ext = extension_offset(path, name);
  const std::u16string def_ext = bounded(ofn->lpstrDefExt, 16);
  // With "report" and "txt", ext is 6, the path's size, so the path becomes "report.txt" and ext
  // becomes 10 - 3 = 7.
  if (ext == path.size() && !def_ext.empty()) {
    path += u'.';
    path += def_ext;
    ext = path.size() - def_ext.size();
  }
  shown.chosen = path;
  const bool must_be_file = (ofn->Flags & OFN_FILEMUSTEXIST) != 0;
  if ((ofn->Flags & (OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST)) != 0 && !exists(path, must_be_file)) {
    shown.ok = false;
    shown.refused = true;
    // A scripted choice of a file that is not there is a step that cannot
    // be done.
    if (shown.scripted)
      platform::UserAgent::instance().fail(platform::script_line(answer->line) +
                                           (must_be_file ? "no file \"" : "no folder for \"") +
                                           platform::utf16_to_utf8(path) + "\" (file dialog \"" +
                                           platform::utf16_to_utf8(shown.title) + "\")");
    platform::ChooserAgent::instance().record(std::move(shown));
    last_dialog_error = 0;
    return FALSE;
  }
  // Recorded before the buffer checks, so the record keeps the user's choice even if the call then
  // fails.
  platform::ChooserAgent::instance().record(shown);
  // The length limit keeps name and ext within the 16-bit offset fields and the needed count
  // within one WCHAR.
  if (path.size() > kMaxPath || name == path.size()) return fail(FNERR_INVALIDFILENAME);
  const std::size_t title_needed = path.size() - name + 1;
  if (path.size() + 1 > ofn->nMaxFile ||
      (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > 0 &&
       title_needed > ofn->nMaxFileTitle)) {
    if (path.size() + 1 > ofn->nMaxFile) ofn->lpstrFile[0] = static_cast<WCHAR>(path.size() + 1);
    return fail(FNERR_BUFFERTOOSMALL);
  }
  std::memcpy(ofn->lpstrFile, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
  if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > 0)
    std::memcpy(ofn->lpstrFileTitle, path.c_str() + name, title_needed * sizeof(WCHAR));
  ofn->nFileOffset = static_cast<WORD>(name);
  ofn->nFileExtension = static_cast<WORD>(ext);
  // An ext of 0 marks a name ending in a point; comparing from there would compare the whole path
  // with the extension.
  if (!def_ext.empty() && ext != 0 && path.compare(ext, std::u16string::npos, def_ext) != 0)
    ofn->Flags |= OFN_EXTENSIONDIFFERENT;
  if (answer->filter_index != 0) ofn->nFilterIndex = answer->filter_index;
  last_dialog_error = 0;
  return TRUE;
}

BOOL choose_color(LPCHOOSECOLORW cc) {
  if (cc == nullptr) return fail(CDERR_INITIALIZATION);
  if (cc->lStructSize != sizeof(CHOOSECOLORW)) return fail(CDERR_STRUCTSIZE);
  if (cc->lpCustColors == nullptr) return fail(CDERR_INITIALIZATION);
  if (cc->hwndOwner != nullptr && !IsWindow(cc->hwndOwner)) return fail(CDERR_DIALOGFAILURE);
  platform::ShownChooser shown;
  shown.kind = platform::ChooserKind::kColor;
  shown.owner = cc->hwndOwner;
  shown.title = u"Color";
  shown.flags = cc->Flags;
  // The mask keeps the low three bytes: 0x12ABCDEF becomes 0xABCDEF. rgbResult is read as input
  // only when CC_RGBINIT is set.
  shown.initial_color = (cc->Flags & CC_RGBINIT) != 0 ? cc->rgbResult & 0xFFFFFF : 0;
  shown.custom_colors.assign(cc->lpCustColors, cc->lpCustColors + 16);
  std::optional<platform::ChooserAnswer> answer = scripted_answer(platform::ChooserKind::kColor);
  shown.scripted = answer.has_value();
  if (!answer) answer = on_display(shown);
  if (!answer) answer = platform::ChooserAnswer::color_of(shown.initial_color);
  shown.ok = answer->ok;
  shown.color = answer->color & 0xFFFFFF;
  // Cancel is recorded too, and returns before rgbResult is written.
  platform::ChooserAgent::instance().record(shown);
  last_dialog_error = 0;
  if (!shown.ok) return FALSE;
  cc->rgbResult = shown.color;
  return TRUE;
}

PIDLIST_ABSOLUTE browse_folder(LPBROWSEINFOW bi) {
  if (bi == nullptr || (bi->hwndOwner != nullptr && !IsWindow(bi->hwndOwner))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  platform::ShownChooser shown;
  shown.kind = platform::ChooserKind::kFolder;
  shown.owner = bi->hwndOwner;
  shown.title = bounded(bi->lpszTitle);
  shown.flags = bi->ulFlags;
  std::optional<platform::ChooserAnswer> answer = scripted_answer(platform::ChooserKind::kFolder);
  shown.scripted = answer.has_value();
  if (!answer) answer = on_display(shown);
  shown.ok =
      answer.has_value() && answer->ok && !answer->path.empty() && answer->path.size() <= kMaxPath;
  if (shown.ok) shown.chosen = answer->path;
  platform::ChooserAgent::instance().record(shown);
  if (!shown.ok) return nullptr;
  const std::u16string& path = shown.chosen;
  // For "C:\data", 7 units, this is 8 + 8 * 2 = 24 bytes.
  const std::size_t bytes = sizeof(ITEMIDLIST) + (path.size() + 1) * sizeof(WCHAR);
  auto* list = static_cast<ITEMIDLIST*>(CoTaskMemAlloc(bytes));
  if (list == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  list->magic = kItemListMagic;
  list->length = static_cast<std::uint32_t>(path.size());
  std::memcpy(reinterpret_cast<BYTE*>(list) + sizeof(ITEMIDLIST), path.c_str(),
              (path.size() + 1) * sizeof(WCHAR));
  {
    std::lock_guard<std::mutex> lock(item_lists().mutex);
    item_lists().live.insert(list);
  }
  if (bi->pszDisplayName != nullptr) {
    // The folder's own name (the path without a closing separator).
    std::u16string_view view(path);
    while (view.size() > 1 && (view.back() == u'\\' || view.back() == u'/')) view.remove_suffix(1);
    // "C:\data\" has lost its closing separator by now, so name_offset gives 3 and the display
    // name is "data".
    std::u16string_view display = view.substr(name_offset(view));
    if (display.size() >= MAX_PATH) display = {};
    if (!display.empty())
      std::memcpy(bi->pszDisplayName, display.data(), display.size() * sizeof(WCHAR));
    bi->pszDisplayName[display.size()] = 0;
  }
  return list;
}

}  // namespace

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) {
  try {
    return open_file(ofn);
  } catch (const std::bad_alloc&) {
    return fail(CDERR_MEMALLOCFAILURE);
  }
}

DWORD CommDlgExtendedError() { return last_dialog_error; }

BOOL ChooseColorW(LPCHOOSECOLORW cc) {
  try {
    return choose_color(cc);
  } catch (const std::bad_alloc&) {
    return fail(CDERR_MEMALLOCFAILURE);
  }
}

PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW bi) {
  try {
    return browse_folder(bi);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR path) {
  if (path == nullptr) return FALSE;
  path[0] = 0;
  {
    std::lock_guard<std::mutex> lock(item_lists().mutex);
    // Membership is tested by address before pidl is dereferenced, so null or a block from
    // elsewhere is refused without being read.
    if (item_lists().live.count(pidl) == 0) return FALSE;
  }
  // A length of 259 is the longest that fits, since the terminator is copied too.
  if (pidl->length >= MAX_PATH) return FALSE;
  std::memcpy(path, reinterpret_cast<const BYTE*>(pidl) + sizeof(ITEMIDLIST),
              (pidl->length + 1) * sizeof(WCHAR));
  return TRUE;
}

// malloc(0) may return null, so one byte is asked for and null keeps meaning failure.
LPVOID CoTaskMemAlloc(SIZE_T size) { return std::malloc(size == 0 ? 1 : size); }

void CoTaskMemFree(LPVOID block) {
  if (block == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(item_lists().mutex);
    // The address must leave the set before the block is freed: otherwise malloc could hand it to
    // another thread at once, and this erase would drop that thread's new list. For blocks that
    // are not item lists the erase does nothing.
    item_lists().live.erase(static_cast<const ITEMIDLIST*>(block));
  }
  std::free(block);
}
