/*
 * Works out where a job's output file goes. JobChooseOutputFile fetches a folder and base name,
 * checks both, composes the path, deals with a file already there, and leaves the path and an
 * error value in per-thread state that the Out functions read and set. JobOpenFolderOutput serves
 * output-to-folder mode: it builds its path from two setting items and opens the file on the job's
 * channel itself. Both run the same name and folder checks before they create or delete anything,
 * an order that must be kept.
 */
#include "driver/job/JobOutputName.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "driver/common/ComSettings.h"
#include "driver/common/JobServices.h"
#include "driver/common/RmPdev.h"
#include "driver/job/JobData.h"
#include "driver/settings/base/Res.h"
#include "driver/settings/items/Item.h"
#include "platform/files/files.h"
#include "platform/system/system_root.h"
#include "platform/text/code_page.h"
#include "platform/text/wide_string.h"
#include "platform/text/wsprintf.h"
#include "platform/ui/message_box.h"

namespace {

constexpr int kMessageChars = 264;         // 263 characters and the terminator
constexpr int kFolderBoxChars = 256;       // string 2: 255 characters
constexpr int kOutputFolderChars = 128;    // item 337: 127 characters
constexpr int kOutputBaseChars = 9;        // item 338: 8 characters
// 258 characters and the joining backslash make 259, which with the terminator fill MAX_PATH (260)
// exactly.
constexpr std::size_t kJoinedLimit = 258;  // folder and base name together
constexpr WORD kItemOutputFolder = 337;
constexpr WORD kItemOutputBaseName = 338;
constexpr WCHAR kForbidden[] = u"\\/:*?\"<>|";
// The caption of the folder message: the word for warning.
constexpr WCHAR kWarningCaption[] = {0x8B66, 0x544A, 0};

// The output state of the job on this thread.
struct OutState {
  LONG error = 0;
  WCHAR fileName[MAX_PATH] = {};
  LONG previewCancelled = 0;
};
// One copy per thread: the name and error must be read on the thread that made the choice, or the
// reader sees the initial values.
thread_local OutState tOut;

std::size_t Length(const WCHAR* text) {
  return text != nullptr ? std::u16string_view(text).size() : 0;
}

// Copies a text that must fit `capacity` characters with its terminator.
bool CopyFits(const std::u16string& text, WCHAR* out, std::size_t capacity) {
  if (text.size() + 1 > capacity) return false;
  std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  return true;
}

bool Exists(const WCHAR* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// A text setting item of the PDEV, cut to `capacity` characters.
bool ReadTextItem(RmPdev* pdev, WORD id, WCHAR* out, int capacity) {
  out[0] = 0;
  WORD type = 0;
  DWORD size = 0;
  std::uintptr_t slot = 0;
  if (ItemGetValue(id, &pdev->settings, pdev->deviceBlock, &type, &size, &slot) != kItemOk ||
      type != kItemTypeText || slot == 0)
    return false;
  // The field is terminated within its size (the read checks it).
  const auto* field = reinterpret_cast<const BYTE*>(slot);
  int n = 0;
  // Stops one short of the capacity to leave room for the terminator: a capacity of 9 keeps 8
  // characters. Copying with memcpy avoids relying on the field's alignment.
  for (; n + 1 < capacity; ++n) {
    WCHAR c;
    std::memcpy(&c, field + n * sizeof(WCHAR), sizeof c);
    if (c == 0) break;
    out[n] = c;
  }
  out[n] = 0;
  return true;
}

// Shows `textId` under caption 5139 and fails the choice.
void FailChoice(const RmPdev* pdev, UINT textId) {
  const ResModule* module = pdev->jobData != nullptr ? pdev->jobData->owner : nullptr;
  JobMessageBox(module, kJobStringPrintToFile, textId, MB_ICONWARNING | MB_OK);
  tOut.error = -1;
}

const WCHAR* ExtensionOf(const RmPdev* pdev) {
  // Type 1 wins even in page file mode. TIFF is left for type 0 with page file mode off.
  const LONG type = ComGetSaveFileType(pdev);
  if (type == 1) return kJobExtensionPjl;
  if (ComIsPageFileMode(pdev) != 0 || type != 0) return kJobExtensionRaster;
  return kJobExtensionTiff;
}

}  // namespace

// ------------------------------------------------------------ output state

void OutSetError(LONG value) { tOut.error = value; }
LONG OutGetError() { return tOut.error; }

int OutGetFileName(WCHAR* buffer) {
  if (buffer == nullptr) return -1;
  // Copies the whole array whatever the name's length, so the buffer must hold MAX_PATH
  // characters.
  std::memcpy(buffer, tOut.fileName, sizeof tOut.fileName);
  return 0;
}

void OutSetPreviewCancelled(LONG value) { tOut.previewCancelled = value; }
LONG OutGetPreviewCancelled() { return tOut.previewCancelled; }

// ------------------------------------------------------------------ names

int JobCheckBaseName(const WCHAR* text) {
  if (text == nullptr) return 0;
  char ansi[MAX_PATH] = {};
  // A failed conversion, which includes a result longer than the buffer, refuses the name. An
  // empty name converts to its terminator alone, a count of 1, and passes.
  if (WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, MAX_PATH, nullptr, nullptr) == 0) return 0;
  for (std::size_t i = 0; ansi[i] != 0; ++i) {
    const auto byte = static_cast<BYTE>(ansi[i]);
    // The second byte of a double-byte character can equal a forbidden one, such as 0x5C for the
    // backslash in Japanese text, so lead and trail byte are skipped together.
    if (IsDBCSLeadByte(byte)) {
      if (ansi[i + 1] == 0) break;
      ++i;
      continue;
    }
    for (const WCHAR* bad = kForbidden; *bad != 0; ++bad)
      if (byte == *bad) return 0;
  }
  return 1;
}

int JobCheckFolder(const WCHAR* folder) {
  if (folder == nullptr || folder[0] == 0) return 0;
  std::string resolved;
  if (platform::resolve_path(folder, &resolved) != ERROR_SUCCESS) return 0;
  // Only the system root: the module and driver folders the platform also
  // lets file calls reach are not places for a job's output.
  std::error_code e1, e2;
  // Both sides are canonical so that ".." and symbolic links cannot hide where the folder really
  // is. The weak form accepts a folder that does not exist yet.
  const std::filesystem::path root = std::filesystem::weakly_canonical(platform::system_root(), e1);
  const std::filesystem::path real = std::filesystem::weakly_canonical(resolved, e2);
  if (e1 || e2) return 0;
  const std::string r = root.string(), p = real.string();
  // The character after the prefix must be a slash: with root /r, /r and /r/a pass but /rb does
  // not.
  return p.compare(0, r.size(), r) == 0 && (p.size() == r.size() || p[r.size()] == '/') ? 1 : 0;
}

int JobComposeOutputPath(const WCHAR* folder, const WCHAR* baseName, WCHAR* out) {
  if (folder == nullptr || baseName == nullptr || out == nullptr) return 0;
  const std::u16string_view f(folder), b(baseName);
  if (f.size() + b.size() > kJoinedLimit) return 0;
  const std::size_t slash = f.rfind(u'\\');
  // Whatever follows the last backslash is dropped, so "C:\out\" and "C:\out\x" both give
  // "C:\out". The folder is expected to end in a backslash.
  std::u16string path(slash == std::u16string_view::npos ? f : f.substr(0, slash));
  path += u'\\';
  path += b.substr(!b.empty() && b[0] == u'\\' ? 1 : 0);
  return CopyFits(path, out, MAX_PATH) ? 1 : 0;
}

int JobFindNumberedName(const WCHAR* folder, const WCHAR* baseName, const WCHAR* extension,
                        WCHAR* out) {
  if (extension == nullptr || out == nullptr) return 0;
  WCHAR stem[MAX_PATH];
  if (!JobComposeOutputPath(folder, baseName, stem)) return 0;
  int found = 0;
  // Searches from the top so that the new number follows the highest one in use and gaps stay
  // unfilled: with -001 and -003 present the result is -004, with none it is -001.
  for (int n = 999; n >= 1; --n) {
    WCHAR candidate[MAX_PATH + 16];
    wnsprintfW(candidate, MAX_PATH + 16, u"%s-%03d%s", stem, n, extension);
    if (Exists(candidate)) {
      found = n;
      break;
    }
  }
  // The number has three digits, so nothing can follow 999.
  if (found == 999) return 0;
  WCHAR name[MAX_PATH + 16];
  wnsprintfW(name, MAX_PATH + 16, u"%s-%03d%s", stem, found + 1, extension);
  // The working buffer is 16 characters larger than the caller's, so an overlong name is noticed
  // here before anything is copied to out.
  if (Length(name) >= MAX_PATH) return 0;
  std::memcpy(out, name, (Length(name) + 1) * sizeof(WCHAR));
  return 1;
}

int JobMessageBox(const ResModule* module, UINT captionId, UINT textId, UINT style) {
  WCHAR caption[kMessageChars] = {};
  WCHAR text[kMessageChars] = {};
  // Without a module the box still appears, with empty texts, and its answer still counts.
  if (module != nullptr) {
    ResLoadString(module, captionId, caption, kMessageChars);
    ResLoadString(module, textId, text, kMessageChars);
  }
  return MessageBoxW(GetActiveWindow(), text, caption, style);
}

int JobChooseOutputFile(RmPdev* pdev) {
  tOut.fileName[0] = 0;
  // Stays 1 when the choice succeeds. Every path returns 1, so the outcome has to be read from
  // OutGetError, where -1 means failed or cancelled.
  tOut.error = 1;
  if (pdev == nullptr) {
    tOut.error = -1;
    return 1;
  }
  WCHAR folder[MAX_PATH] = {};
  WCHAR base[MAX_PATH] = {};
  ComGetSaveFolder(pdev, folder, MAX_PATH);
  ComGetSaveBaseName(pdev, base, MAX_PATH);
  const LONG overwrite = ComGetOverwriteMode(pdev);
  const bool preview = ComIsPreviewMode(pdev) != 0;
  // The stored name as well as the document's: neither may name another
  // folder, and the folder must be one the driver may write.
  if (!JobCheckBaseName(base) || !JobCheckFolder(folder)) {
    FailChoice(pdev, kJobStringBadName);
    return 1;
  }
  const WCHAR* extension = ExtensionOf(pdev);
  WCHAR name[MAX_PATH];
  // The extension is counted before it is appended below, since name has no room beyond MAX_PATH.
  if (!JobComposeOutputPath(folder, base, name) || Length(name) + Length(extension) >= MAX_PATH) {
    tOut.error = -1;
    return 1;
  }
  std::char_traits<WCHAR>::copy(name + Length(name), extension, Length(extension) + 1);
  if (Exists(name)) {
    if (overwrite == 2) {
      // Composes afresh from folder and base, replacing the plain name: if "a.pjl" exists and
      // "a-004.pjl" is the highest, name becomes "a-005.pjl". When the plain name is free, mode 2
      // uses it unnumbered.
      if (!JobFindNumberedName(folder, base, extension, name)) {
        FailChoice(pdev, kJobStringNoNumberedName);
        return 1;
      }
    } else if (overwrite != 1) {
      // Any mode but "overwrite" and "numbered" asks before a file is lost.
      const ResModule* module = pdev->jobData != nullptr ? pdev->jobData->owner : nullptr;
      if (JobMessageBox(module, kJobStringPrintToFile, kJobStringFileExists,
                        MB_ICONWARNING | MB_OKCANCEL) == IDCANCEL) {
        tOut.error = -1;
        return 1;
      }
    }
  }
  // Deleted by its wide name: an ANSI form could name another file.
  if (!preview && overwrite != 2) DeleteFileW(name);
  // Stored only once everything has passed, so each failed or cancelled choice leaves the name
  // empty.
  std::memcpy(tOut.fileName, name, (Length(name) + 1) * sizeof(WCHAR));
  return 1;
}

int JobOpenFolderOutput(RmPdev* pdev) {
  if (pdev == nullptr || pdev->jobData == nullptr) return -1;
  WCHAR folder[kOutputFolderChars] = {};
  WCHAR base[kOutputBaseChars] = {};
  // If the item cannot be read, the folder stays empty and JobCheckFolder refuses it below.
  ReadTextItem(pdev, kItemOutputFolder, folder, kOutputFolderChars);
  ReadTextItem(pdev, kItemOutputBaseName, base, kOutputBaseChars);
  if (!JobCheckBaseName(base) || !JobCheckFolder(folder)) return -1;
  // Creates the last level only; a missing parent folder ends in the message. A folder already
  // there is the normal case for later jobs.
  if (!CreateDirectoryW(folder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    WCHAR text[kFolderBoxChars] = {};
    if (pdev->jobData->owner != nullptr)
      ResLoadString(pdev->jobData->owner, kJobStringFolderFailed, text, kFolderBoxChars);
    const int answer = MessageBoxW(GetActiveWindow(), text, kWarningCaption,
                                   MB_ICONWARNING | MB_OKCANCEL | MB_SETFOREGROUND);
    // OK lets the job go on without an output file, so a result of 0 does not prove that one is
    // open.
    return answer == IDOK ? 0 : -1;
  }
  std::u16string path = folder;
  if (path.empty() || path.back() != u'\\') path += u'\\';
  path += base;
  path += kJobExtensionFolder;
  // Succeeds only while the channel is in output state 1, so the channel must have been opened
  // first.
  return JobOutputFileOpen(pdev->jobData, path.c_str()) == 0 ? 0 : -1;
}
