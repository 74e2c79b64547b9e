/*
 * Loads a site's colour tiles from an ini file into the job and looks them up by colour while
 * drawing. CmdLoadUserPatterns drives the loading: it builds the path, checks that the file
 * exists, has the table read, and records the outcome in the page's userPatternState and
 * userPatternCount. CmdUserPattern consults the table only when that state is 1, so the state, the
 * count and the table pointer have to change together. The job owns the table, which
 * CmdFreeUserPatterns releases.
 */
#include "driver/render/CmdUserPattern.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/common/RmPdev.h"
#include "driver/render/Pdev.h"
#include "platform/files/file_api.h"
#include "platform/files/profile.h"
#include "platform/text/code_page.h"
#include "platform/ui/message_box.h"

namespace {

constexpr WORD kYResolutionItem = 21;
// A 600 dpi list written as two digits and a comma per byte takes 128 * 3 - 1 = 383 characters,
// which leaves some room for spaces.
constexpr int kValueChars = 512;
// The sizes follow the tile layout that CmdUserPattern reports: 16 rows of 2 bytes make 32, and 32
// rows of 4 bytes make 128.
constexpr int kBytes400 = 32;
constexpr int kBytes600 = 128;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// An ini colour component: -1 when missing or above 255.
int Component(const char* section, const char* key, const char* iniPath) {
  // The function returns an unsigned value, and the cast turns the default for a missing key back
  // into -1. A component of 256 is refused in the same way.
  const int v = static_cast<int>(GetPrivateProfileIntA(section, key, -1, iniPath));
  return v < 0 || v > 255 ? -1 : v;
}

}  // namespace

// One pointer walks the text once, item by item. Bytes are stored as they are parsed, so after a 0
// the start of `out` may already be overwritten.
int CmdParseUserPatternValue(const char* value, int needed, BYTE* out) {
  if (value == nullptr || out == nullptr || needed <= 0) return 0;
  const char* p = value;
  for (int i = 0; i < needed; ++i) {
    unsigned accumulated = 0;
    bool digits = false;
    while (*p != '\0' && *p != ',') {
      if (*p != ' ') {
        const int d = HexDigit(*p);
        if (d < 0) return 0;
        // The mask bounds the value however many digits an item has. Only the low byte is stored
        // later, so "1a2" ends as A2.
        accumulated = (accumulated << 4 | static_cast<unsigned>(d)) & 0xFFFFu;
        digits = true;
      }
      ++p;
    }
    if (!digits) return 0;  // an empty item, or the list ended early
    out[i] = static_cast<BYTE>(accumulated & 0xFF);
    // The terminator is not stepped over, so a list that ends early leaves the next round without
    // digits and fails there.
    if (*p == ',') ++p;
  }
  return 1;
}

int CmdParseUserPattern(const char* section, const char* iniPath, int resolution, BYTE* out) {
  const bool fine = resolution == 600;
  char value[kValueChars + 1] = {};
  GetPrivateProfileStringA(section, fine ? "PATTERN_600" : "PATTERN_400", "", value, sizeof value,
                           iniPath);
  // A missing key yields the empty default and is treated like an empty value.
  if (value[0] == '\0') return 0;
  return CmdParseUserPatternValue(value, fine ? kBytes600 : kBytes400, out);
}

// The new table is filled completely before the job sees it, so a failure leaves the job's earlier
// table in place. State and count are not set here; the caller has to do that.
int CmdReadUserPatterns(RmPdev* pdev, const char* iniPath) {
  if (pdev == nullptr || pdev->jobData == nullptr || iniPath == nullptr) return -1;
  RmJobData& job = *pdev->jobData;
  const int resolution = PdevGetItemWord(pdev, kYResolutionItem);
  // A missing count reads as -1 and is handled as a malformed file, unlike an explicit 0.
  const int n = static_cast<int>(GetPrivateProfileIntA("DEFAULT_INFO", "PTTNNUM", -1, iniPath));
  if (n == 0) return 0;
  // The count comes from the file: checked before the table is allocated.
  if (n < 0 || n > kCmdMaxUserPatterns) return -1;
  auto* table = static_cast<CmdUserPatternEntry*>(
      std::calloc(static_cast<size_t>(n), sizeof(CmdUserPatternEntry)));
  if (table == nullptr) return -2;
  for (int i = 0; i < n; ++i) {
    char section[32];
    // Sections are numbered from 1, so table[0] comes from USERPTTNINFO_1.
    std::snprintf(section, sizeof section, "USERPTTNINFO_%d", i + 1);
    const int r = Component(section, "RED", iniPath);
    const int g = Component(section, "GREEN", iniPath);
    const int b = Component(section, "BLUE", iniPath);
    if (r < 0 || g < 0 || b < 0 ||
        CmdParseUserPattern(section, iniPath, resolution, table[i].data) == 0) {
      std::free(table);
      return -1;
    }
    // Red goes into the low byte: pure red is 0xFF and pure blue 0xFF0000. CmdUserPattern compares
    // the whole DWORD, so the drawing colour must use the same layout with a zero top byte.
    table[i].colour =
        static_cast<DWORD>(r) | static_cast<DWORD>(g) << 8 | static_cast<DWORD>(b) << 16;
  }
  std::free(job.userPatterns);
  job.userPatterns = table;
  return n;
}

int CmdUserPatternPath(char* out, DWORD size) {
  if (out == nullptr || size == 0) return 0;
  WCHAR wide[MAX_PATH + 32] = {};
  const UINT n = GetWindowsDirectoryW(wide, MAX_PATH);
  // A result of MAX_PATH or more is the size needed, not a length written. Below that, the 32
  // extra characters hold the 22 of the tail and the terminator.
  if (n == 0 || n >= MAX_PATH) return 0;
  const char16_t* tail = u"\\SRDrvPtn\\SRDrvPtn.ini";
  std::size_t at = n;
  for (const char16_t* t = tail; *t != 0; ++t) wide[at++] = *t;
  wide[at] = 0;
  const int written =
      WideCharToMultiByte(CP_ACP, 0, wide, -1, out, static_cast<int>(size), nullptr, nullptr);
  return written > 0 ? 1 : 0;
}

int CmdLoadUserPatterns(RmPdev* pdev) {
  if (pdev == nullptr || pdev->jobData == nullptr) return 1;
  PageOutputParams& page = pdev->jobData->page;
  // Cleared before the early returns, so a table from an earlier load is not used when this one
  // stops short.
  page.userPatternState = 0;
  if (page.blackHalftone != 1) return 1;
  char path[MAX_PATH * 2] = {};
  if (CmdUserPatternPath(path, sizeof path) == 0) return 0;
  if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // A missing file or folder is the normal case of a site without patterns; other errors are
    // reported.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 1 : -3;
  }
  const int n = CmdReadUserPatterns(pdev, path);
  // Failure codes are negative and must not be stored as a count.
  page.userPatternCount = n > 0 ? n : 0;
  if (n == 0) return 1;
  if (n == -1) {
    page.userPatternState = -1;
    return -1;
  }
  if (n == -2) return -2;
  page.userPatternState = 1;
  return 1;
}

void CmdShowPatternMessage(int code) {
  const char16_t* caption = nullptr;
  const char16_t* text = nullptr;
  switch (code) {
    case -1:
      caption = u"iniファイルの記述ミス";
      text =
          u"パターンファイルを読み込みできませんでした。\nパターンファイルの書式が正しくありません"
          u"。";
      break;
    case -2:
      caption = u"メモリー領域の確保エラー";
      text = u"メモリが不足しています。\nWindowsを再起動して、もう一度実行してください。";
      break;
    case -3:
      caption = u"iniファイルの読込みエラー";
      text =
          u"パターンファイルを開くことができませんでした。\nファイルが壊れているおそれがあります。";
      break;
    default:
      // Other codes, such as the 1 for success, show nothing, so a caller can pass on the result
      // of CmdLoadUserPatterns unfiltered.
      return;
  }
  MessageBoxW(GetActiveWindow(), text, caption, MB_OK | MB_ICONWARNING);
}

int CmdFreeUserPatterns(RmPdev* pdev) {
  if (pdev == nullptr || pdev->jobData == nullptr) return 1;
  RmJobData& job = *pdev->jobData;
  std::free(job.userPatterns);
  // With the pointer cleared, a second call passes null to free, which does nothing.
  job.userPatterns = nullptr;
  job.page.userPatternState = 0;
  job.page.userPatternCount = 0;
  return 1;
}

const BYTE* CmdUserPattern(const RmJobData* job, DWORD colour, int* rowBytes, int* rows) {
  if (job == nullptr || job->page.userPatternState != 1 || job->userPatterns == nullptr) {
    return nullptr;
  }
  const int n = job->page.userPatternCount;
  // When two entries have the same colour, the first one wins.
  for (int i = 0; i < n && i < kCmdMaxUserPatterns; ++i) {
    if (job->userPatterns[i].colour == colour) {
      // The tile was filled according to the device's resolution item, while its shape is taken
      // from the page, so the two must agree on whether the resolution is 600.
      const bool fine = job->page.resolution == 600;
      *rowBytes = fine ? 4 : 2;
      *rows = fine ? 32 : 16;
      return job->userPatterns[i].data;
    }
  }
  return nullptr;
}
