/*
 * Gathers error flags while a job runs and appends one dated line for the job to a log file in the
 * work folder. The calls go in the order begin, set flag, write, end. Begin clears the flags and
 * turns recording on for page-file mode alone; write leaves the flags set, so end is what clears
 * them. Flags and switch belong to the calling thread, so one job must stay on one thread for all
 * four steps.
 */
#include "driver/common/ErrLog.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "driver/common/ComServices.h"
#include "driver/common/ComSettings.h"
#include "driver/common/RmPdev.h"
#include "platform/files/file_api.h"
#include "platform/system/system_info.h"
#include "platform/text/code_page.h"

namespace {

struct ErrorCode {
  DWORD flag;
  const char* code;
};
// Codes appear in the line in this order, joined by commas. A flag without a row here still causes
// a line, but one without a code for it.
constexpr ErrorCode kErrorCodes[] = {{kErrLogDrawFailed, "E00001"}};

// The longest document name the line carries, in ANSI bytes.
constexpr int kDocumentNameBytes = 260;

thread_local DWORD tFlags = 0;
thread_local DWORD tSwitch = 0;

// Shared by all threads, unlike the flags; null means the local time.
ErrLogClock gClock = nullptr;

// The document name in the ANSI code page, cut on a character boundary,
// with control characters made blanks.
std::string DocumentName(const RmPdev* pdev) {
  const WCHAR* name = pdev->job.names.documentName;
  std::u16string wide(name, std::char_traits<char16_t>::length(name) <= kJobDocumentNameChars
                                ? std::char_traits<char16_t>::length(name)
                                : kJobDocumentNameChars);
  // The name is cut twice, first in UTF-16 units and then in bytes, because one character can take
  // two bytes in the code page.
  std::string ansi = platform::to_multibyte(wide);
  ansi.resize(static_cast<std::size_t>(ComDbcsSafeLength(ansi.c_str(), kDocumentNameBytes)));
  for (std::size_t i = 0; i < ansi.size(); ++i) {
    const auto b = static_cast<BYTE>(ansi[i]);
    if (IsDBCSLeadByte(b) && i + 1 < ansi.size()) {
      ++i;  // trail bytes are never control bytes
    } else if (b < 0x20 || b == 0x7F) {
      // A line break kept in the name would split the job's entry over several lines.
      ansi[i] = ' ';
    }
  }
  return ansi;
}

}  // namespace

DWORD ErrLogBegin(const RmPdev* pdev) {
  tFlags = 0;
  tSwitch = ComIsPageFileMode(pdev) != 0 ? 1 : 0;
  return tSwitch;
}

void ErrLogSetFlag(DWORD flag) {
  if (tSwitch != 0) tFlags |= flag;
}

DWORD ErrLogGetFlags() { return tFlags; }

void ErrLogEnd() {
  tFlags = 0;
  tSwitch = 0;
}

void ErrLogSetClock(ErrLogClock clock) { gClock = clock; }

int ErrLogFormatLine(const RmPdev* pdev, DWORD flags, char* buffer, std::size_t size) {
  if (pdev == nullptr || buffer == nullptr || size == 0) return 0;
  buffer[0] = 0;
  SYSTEMTIME t{};
  if (gClock != nullptr) {
    gClock(&t);
  } else {
    GetLocalTime(&t);
  }
  // Six fields of at most 5 digits (a WORD ends at 65535) and 5 separators make 35 characters, so
  // the stamp always fits.
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay,
                t.wHour, t.wMinute, t.wSecond);
  std::string codes;
  for (const ErrorCode& e : kErrorCodes) {
    if ((flags & e.flag) == 0) continue;
    if (!codes.empty()) codes += ',';
    codes += e.code;
  }
  const std::string line = std::string(stamp) + " " + DocumentName(pdev) + " " + codes + "\n";
  // A line that does not fit with its terminator is refused whole, and the buffer stays an empty
  // string.
  if (line.size() + 1 > size) return 0;
  std::memcpy(buffer, line.c_str(), line.size() + 1);
  return 1;
}

int ErrLogWrite(const RmPdev* pdev) {
  // Nothing to record counts as success, and this is decided before the PDEV is looked at.
  if (tSwitch == 0 || tFlags == 0) return 1;
  if (pdev == nullptr) return 0;
  char folder[MAX_PATH];
  if (ComGetTempDir(folder) == 0) return 0;
  char path[MAX_PATH];
  const int n = std::snprintf(path, sizeof path, "%s\\%s", folder, kErrLogFileName);
  if (n < 0 || n >= static_cast<int>(sizeof path)) return 0;
  if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
    HANDLE created =
        CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE) return 0;
    CloseHandle(created);
  }
  char line[kErrLogLineBytes];
  if (ErrLogFormatLine(pdev, tFlags, line, sizeof line) == 0) return 0;
  // Others may read the log meanwhile, but a second writer cannot open it.
  HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  const DWORD length = static_cast<DWORD>(std::strlen(line));
  DWORD written = 0;
  // A partial write counts as failure too; the file is closed either way.
  const bool ok = SetFilePointer(file, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
                  WriteFile(file, line, length, &written, nullptr) && written == length;
  CloseHandle(file);
  return ok ? 1 : 0;
}
