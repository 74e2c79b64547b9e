/*
 * Turns stored settings items into the answers the render code asks for: paper families and roll
 * pairs, zooms, margins in pixels, temp paths, and whether a text fits a character set. The paper
 * answers run in a chain: a devmode paper size is looked up as a form, a custom paper is replaced
 * by the roll of its short side, and the result is matched against constant tables. Form look-ups
 * are the one shared state; they sit in the job data until ComForgetPageForms empties them, which
 * has to happen at each new page. Hexadecimal lists go from resource strings to a counted byte
 * block that the caller frees. Failures come back as return values, often 0 or -1.
 */
#include "driver/common/ComServices.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "driver/common/ComSettings.h"
#include "driver/common/RmPdev.h"
#include "driver/job/ComItemRead.h"
#include "driver/job/ComTables.h"
#include "driver/job/RmJobData.h"
#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/base/Res.h"
#include "driver/settings/defaults/DmVerUp.h"
#include "driver/settings/defaults/LibForm.h"
#include "driver/settings/store/Regdat.h"
#include "platform/files/file_api.h"
#include "platform/files/profile.h"
#include "platform/spooler/spooler_api.h"
#include "platform/text/code_page.h"
#include "platform/text/wide_string.h"

namespace {

// Goes with __LINE__ into each PsMemAlloc and PsMemFree call here.
constexpr const char* kSource = "ComServices.cpp";
constexpr WORD kItemRollSeries = 390;
constexpr WORD kItemLevel = 404;
constexpr WORD kItemPaperSize = 9;  // dmPaperSize
constexpr WORD kItemYResolution = 21;
constexpr WORD kItemOutputPaper = 262;

std::size_t WideLength(const WCHAR* s) {
  std::size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// The driver's paper id of a devmode paper size: the form of that index
// mapped through the printer's driver data, or the value itself.
int MapFormToPaper(const RmPdev* pdev, int paperSize) {
  // Zero and negative sizes are no form numbers and skip the look-up. Any code other than 1 also
  // leaves the size as it came.
  WORD id = 0;
  if (paperSize > 0 && ComFormToPaperId(pdev, static_cast<DWORD>(paperSize), &id) == 1)
    return id;
  return paperSize;
}

// The size is read signed, so a stored 0xFFFF arrives as -1 and MapFormToPaper returns it without
// a look-up.
int DocumentPaper(const RmPdev* pdev) {
  return MapFormToPaper(pdev, ComReadItemSigned16(pdev, kItemPaperSize));
}

// The short side of a custom paper's form, or the default short side.
int CustomShortSide(const RmPdev* pdev, int paperId) {
  // Reads pdev->printer for a custom paper, so pdev must not be null; ComCustomToSeriesPaper
  // checks that before it calls.
  if (!LibIsCustomPaperId(paperId) || pdev->printer == nullptr)
    return com_tables::kDefaultShortSide;
  const int slot = LibCustomPaperIndex(paperId);
  if (slot < 0) return com_tables::kDefaultShortSide;
  WCHAR name[40] = {};
  if (LibFormatCustomPaperName(slot, name, 40) == 0) return com_tables::kDefaultShortSide;
  DWORD needed = 0;
  // The first call has no buffer and only asks for the size. For a form the printer does not have,
  // needed stays too small for the structure and the default side is used.
  GetFormW(pdev->printer, name, 1, nullptr, 0, &needed);
  if (needed < sizeof(FORM_INFO_1W)) return com_tables::kDefaultShortSide;
  std::vector<BYTE> buffer(needed);
  if (!GetFormW(pdev->printer, name, 1, buffer.data(), needed, &needed))
    return com_tables::kDefaultShortSide;
  // Copied out because a byte buffer promises no alignment for the structure. Its pointers still
  // lead into buffer, so only the plain numbers may be used once buffer is gone.
  FORM_INFO_1W form;
  std::memcpy(&form, buffer.data(), sizeof form);
  // Thousandths of a millimetre to tenths.
  return static_cast<int>(std::min(form.Size.cx, form.Size.cy) / 100);
}

// Custom papers stand for the roll paper of their width.
int MapCustom(const RmPdev* pdev, int paperId) {
  // Papers that are not custom must bypass ComCustomToSeriesPaper, which would give them a roll of
  // the default short side.
  return LibIsCustomPaperId(paperId) ? ComCustomToSeriesPaper(pdev, paperId) : paperId;
}

// The common table is searched first and does not depend on fine; only a paper found in the split
// table gets different answers. 339, for one, is family 4 coarse and 5 fine. 0 means no family.
int FamilyOf(int paperId, bool fine) {
  for (const auto& f : com_tables::kFamilyCommon) {
    if (f.paperId == paperId) return f.family;
  }
  for (const auto& f : com_tables::kFamilySplit) {
    if (f.paperId == paperId) return fine ? f.fine : f.coarse;
  }
  return 0;
}

// The zoom paper is tested before the tables because it counts as family 1 only when it is the
// output paper; asked for as an ordinary paper, 345 has family 0.
int OutputFamily(const RmPdev* pdev, bool fine) {
  if (pdev == nullptr) return 0;
  const int output = static_cast<int>(ComReadItem(pdev, kItemOutputPaper));
  if (output == com_tables::kZoomToA3Paper) return 1;
  return FamilyOf(MapCustom(pdev, output), fine);
}

// The item's own value stands when flag 1281 is set or the table has no entry for this pair of
// document and output paper. Both axes share one table, so a fixed zoom is the same for X and Y.
LONG Zoom(const RmPdev* pdev, WORD item) {
  const LONG own = static_cast<LONG>(ComReadItem(pdev, item));
  if (pdev == nullptr || ComIsItem1281(pdev) != 0) return own;
  const int paper = DocumentPaper(pdev);
  const DWORD output = ComReadItem(pdev, kItemOutputPaper);
  WORD zoom = 0;
  // The range test comes before the cast: a paper of -1 would otherwise turn into 65535 and be
  // looked up as a real id.
  if (paper >= 0 && paper <= 0xFFFF &&
      DmVerUpFindZoom(static_cast<WORD>(paper), static_cast<WORD>(output), &zoom)) {
    return zoom;
  }
  return own;
}

// The entries of a hexadecimal list up to its first zero entry (pairs and
// quads end at a zero first byte).
bool InRanges(const std::vector<BYTE>& list, unsigned code, std::size_t width) {
  // An entry is two bytes (first, last) or four (first and last code, high byte first), with both
  // ends included. In 20,7E,0,0,0,0 at width 2, the first pair covers 0x20 to 0x7E and the second
  // ends the list. A tail shorter than one entry is ignored.
  for (std::size_t k = 0; k + width <= list.size(); k += width) {
    if (list[k] == 0) break;
    unsigned first = 0;
    unsigned last = 0;
    if (width == 2) {
      first = list[k];
      last = list[k + 1];
    } else {
      first = (list[k] << 8) | list[k + 1];
      last = (list[k + 2] << 8) | list[k + 3];
    }
    if (code >= first && code <= last) return true;
  }
  return false;
}

// A list loaded from its strings; false when it cannot be loaded.
bool LoadList(const UINT* ids, std::vector<BYTE>* out) {
  // The bytes move into a vector and the block is freed at once, so ComTextInCharset can return
  // early without losing memory.
  std::size_t count = 0;
  BYTE* bytes = ComLoadHexList(ids, &count);
  if (bytes == nullptr) return false;
  out->assign(bytes, bytes + count);
  PsMemFree(bytes, kSource, __LINE__);
  return true;
}

// Leaves value unchanged when c is no digit.
bool IsHexDigit(WCHAR c, unsigned* value) {
  if (c >= u'0' && c <= u'9') {
    *value = c - u'0';
  } else if (c >= u'a' && c <= u'f') {
    *value = c - u'a' + 10;
  } else if (c >= u'A' && c <= u'F') {
    *value = c - u'A' + 10;
  } else {
    return false;
  }
  return true;
}

// Accepts one to three ASCII letters or digits. A fourth character fails at n == 3 whatever it is,
// and an empty prefix fails at the end.
bool IsPlainPrefix(const WCHAR* prefix) {
  std::size_t n = 0;
  for (; prefix[n] != 0; ++n) {
    const WCHAR c = prefix[n];
    const bool plain =
        (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    if (!plain || n >= 3) return false;
  }
  return n > 0;
}

// A margin or offset item (tenths of a millimetre) at the vertical
// resolution, which all four use.
LONG MarginPixels(const RmPdev* pdev, WORD item) {
  return ComTenthMmToPixels(static_cast<LONG>(ComReadItem(pdev, item)),
                            ComReadItemSigned16(pdev, kItemYResolution));
}

}  // namespace

// Returns -1 when there is no PDEV or no printer information, 0 when there is nothing to report, 1
// for held printing, 2 for user details and 3 for both. PJL mode is tested first, so without it
// the printer is not queried.
int ComCheckFilePort(const RmPdev* pdev) {
  if (pdev == nullptr) return -1;
  if (ComIsPjlMode(pdev) == 0) return 0;
  void* info = RegdatGetPrinterInfo(pdev->printer, 2);
  if (info == nullptr) return -1;
  const auto* printer = static_cast<const PRINTER_INFO_2W*>(info);
  // The comparison respects case, so a port called "file:" does not count. The result is kept in a
  // bool because the port name lies inside the block freed next.
  const bool filePort =
      printer->pPortName != nullptr && std::u16string_view(printer->pPortName) == u"FILE:";
  PsMemFree(info, kSource, __LINE__);
  if (!filePort) return 0;
  const bool hold = ComReadItem(pdev, 334) == 1;
  const bool details = ComReadItem(pdev, 4644) != 0;
  if (hold) return details ? 3 : 1;
  return details ? 2 : 0;
}

// Returns 1 when the value was written, 0 when the key already has one, and -1 for a missing
// argument or a failed write.
int ComIniSetDefault(const WCHAR* section, const WCHAR* key, int value, const WCHAR* file) {
  if (section == nullptr || key == nullptr || file == nullptr) return -1;
  // The read gets kComIniMissing as its default, so getting that number back is the sign of an
  // absent key.
  if (GetPrivateProfileIntW(section, key, kComIniMissing, file) !=
      static_cast<UINT>(kComIniMissing)) {
    return 0;
  }
  const std::u16string text = platform::utf8_to_utf16(std::to_string(value));
  return WritePrivateProfileStringW(section, key, text.c_str(), file) ? 1 : -1;
}

// Only builds the name: neither folder nor file is created, and ComGetTempDir is what makes the
// folder. out needs room for MAX_PATH characters and is empty after a failure.
int ComGetTuningIniPath(WCHAR* out) {
  if (out == nullptr) return 0;
  out[0] = 0;
  WCHAR temp[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, temp);
  // A result of MAX_PATH or more is the size that would have been needed, and temp then holds no
  // path.
  if (n == 0 || n >= MAX_PATH) return 0;
  std::u16string path(temp, n);
  while (!path.empty() && (path.back() == u'/' || path.back() == u'\\')) path.pop_back();
  path += u"\\MARLET\\Marlet.ini";
  if (path.size() + 1 > MAX_PATH) return 0;
  std::memcpy(out, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
  return 1;
}

// Creates the folder on first use and gives its path without a trailing separator. out needs
// MAX_PATH bytes and is empty after a failure.
int ComGetTempDir(char* out) {
  if (out == nullptr) return 0;
  out[0] = 0;
  char temp[MAX_PATH];
  const DWORD n = GetTempPathA(MAX_PATH, temp);
  if (n == 0 || n >= MAX_PATH) return 0;
  std::string folder(temp, n);
  // GetTempPathA ends its path with a separator, so the name can be appended directly.
  folder += "MARLET";
  if (folder.size() + 1 > MAX_PATH) return 0;
  if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
    CreateDirectoryA(folder.c_str(), nullptr);
  // The attributes are read again instead of trusting the create call. This accepts a folder that
  // another process made in between, and refuses a plain file of the same name.
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return 0;
  std::memcpy(out, folder.c_str(), folder.size() + 1);
  return 1;
}

// On success the file already exists, empty, and belongs to the caller, who has to delete it.
int ComMakeTempFile(const WCHAR* prefix, char* out) {
  if (out == nullptr) return 0;
  out[0] = 0;
  // A prefix with separators or dots could name a file outside the folder.
  if (prefix == nullptr || !IsPlainPrefix(prefix)) return 0;
  char folder[MAX_PATH];
  if (ComGetTempDir(folder) == 0) return 0;
  WCHAR wideFolder[MAX_PATH];
  if (ComToWide(wideFolder, folder, MAX_PATH) == 0) return 0;
  WCHAR name[MAX_PATH];
  // With 0 as the number, GetTempFileNameW looks for an unused name and creates the file, so two
  // calls cannot be given the same one.
  if (GetTempFileNameW(wideFolder, prefix, 0, name) == 0) return 0;
  if (ComToAnsi(name, out, MAX_PATH) == 0) {
    // The caller never learns the name in this case, so the new file would stay behind if it were
    // not deleted here.
    DeleteFileW(name);
    out[0] = 0;
    return 0;
  }
  return 1;
}

// Gives the largest length up to n that does not split a double-byte character, judged by the
// system's ANSI code page.
int ComDbcsSafeLength(const char* text, int n) {
  if (text == nullptr || n < 0) return 0;
  const std::size_t length = std::strlen(text);
  if (length <= static_cast<std::size_t>(n)) return static_cast<int>(length);
  // Walk from the start: a trail byte may look like a lead byte.
  int i = 0;
  // The text is longer than n here, so text[i + 1] is still inside it. With n = 5 and a lead byte
  // at index 4, the pair would end at 6 and the answer is 4.
  while (i < n) {
    if (IsDBCSLeadByte(static_cast<BYTE>(text[i])) && text[i + 1] != 0) {
      if (i + 2 > n) return i;
      i += 2;
    } else {
      ++i;
    }
  }
  return n;
}

// The product is formed in 64 bits, since 2^30 times 600 overflows a LONG, and the result is
// clamped. Division drops the fraction: 2970 at 600 dpi is 7015.7 and gives 7015.
LONG ComTenthMmToPixels(LONG length, LONG dpi) {
  const std::int64_t pixels = static_cast<std::int64_t>(length) * dpi / 254;
  return static_cast<LONG>(std::clamp<std::int64_t>(pixels, INT32_MIN, INT32_MAX));
}

// In these four a null PDEV reads as length 0 and so gives 0 pixels.
LONG ComGetTopMarginPixels(const RmPdev* pdev) { return MarginPixels(pdev, 351); }
LONG ComGetUnderMarginPixels(const RmPdev* pdev) { return MarginPixels(pdev, 352); }
LONG ComGetOffsetXPixels(const RmPdev* pdev) { return MarginPixels(pdev, 353); }
LONG ComGetOffsetYPixels(const RmPdev* pdev) { return MarginPixels(pdev, 354); }

// Item 1302 wins over everything else. After it, either flag 1285 or a zero in item 373 is enough
// for 1; the whole "or" is the condition of the last choice.
LONG ComGetClipMode(const RmPdev* pdev) {
  if (ComIsItem1302(pdev) != 0) return 2;
  return ComReadFlag(pdev, 1285) != 0 || ComReadItem(pdev, 373) == 0 ? 1 : 0;
}

LONG ComIsVectorPaths(const RmPdev* pdev) {
  return ComIsItem1311(pdev) != 0 && ComReadFlag(pdev, 1345) != 0 ? 1 : 0;
}

// The model picks the table and the item picks the entry: index 0 gives 22 for model 2817 and 33
// for model 2820. An index past the end gives 0.
LONG ComGetLevelValue(const RmPdev* pdev) {
  const DWORD level = ComReadItem(pdev, kItemLevel);
  // The item is a byte; the tables hold eight entries.
  if (level >= com_tables::kLevels.size()) return 0;
  const WORD model = static_cast<WORD>(ComGetModelCode(pdev));
  const auto& low = com_tables::kLowLevelModels;
  const bool lowTable = std::find(low.begin(), low.end(), model) != low.end();
  return lowTable ? com_tables::kLowLevels[level] : com_tables::kLevels[level];
}

// The first row with the item's series and a range holding the short side wins, both limits
// included. In series 7, a side of 2500 gives roll 342, while 2499 fits no row and falls back to
// 277.
int ComCustomToSeriesPaper(const RmPdev* pdev, int paperId) {
  if (pdev == nullptr) return com_tables::kRollFallbackPaper;
  const int shortSide = CustomShortSide(pdev, paperId);
  const DWORD series = ComReadItem(pdev, kItemRollSeries);
  for (const auto& row : com_tables::kRollWidths) {
    if (row.series == series && shortSide >= row.shortest && shortSide <= row.longest)
      return row.paperId;
  }
  return com_tables::kRollFallbackPaper;
}

int ComGetPaperFamily(const RmPdev* pdev, int paperId) {
  return FamilyOf(MapCustom(pdev, paperId), false);
}
int ComGetPaperFamilyFine(const RmPdev* pdev, int paperId) {
  return FamilyOf(MapCustom(pdev, paperId), true);
}
int ComGetOutputPaperFamily(const RmPdev* pdev) { return OutputFamily(pdev, false); }
int ComGetOutputPaperFamilyFine(const RmPdev* pdev) { return OutputFamily(pdev, true); }

bool ComIsRollPaper(int paperId) {
  for (const auto& r : com_tables::kRollPapers) {
    if (paperId >= r.first && paperId <= r.last) return true;
  }
  return false;
}

// Outputs 267 and 305 count like rolls only when the paper itself is a roll: 274 with 267 is kind
// 3, but 9 with 267 is kind 0.
int ComGetRollPairKind(const RmPdev* pdev, int paperId, int outputPaperId) {
  const bool paper = ComIsRollPaper(MapCustom(pdev, paperId));
  const int output = MapCustom(pdev, outputPaperId);
  const bool outputRoll = ComIsRollPaper(output);
  if (paper && (outputRoll || output == 267 || output == 305)) return 3;
  if (paper) return 1;
  return outputRoll ? 2 : 0;
}

int ComGetPaperSizeCode(const RmPdev* pdev) {
  if (pdev == nullptr) return 0;
  return ComGetRollPairKind(pdev, DocumentPaper(pdev),
                            static_cast<int>(ComReadItem(pdev, kItemOutputPaper)));
}

// Answers from the job's page list when it can, and otherwise asks FormToPaperId and keeps the
// answer. Without job data, or without a place for the id, nothing is kept.
int ComFormToPaperId(const RmPdev* pdev, DWORD form, WORD* paperId) {
  if (pdev == nullptr) return FormToPaperId(nullptr, form, paperId);
  RmJobData* job = pdev->jobData;
  if (job == nullptr || paperId == nullptr) return FormToPaperId(pdev->printer, form, paperId);
  for (INT i = 0; i < job->pageFormCount; ++i) {
    if (job->pageForms[i].form != form) continue;
    // Failures are kept too, so a form that is no paper is not looked up again. Their id is not
    // handed out.
    if (job->pageForms[i].code == 1) *paperId = job->pageForms[i].paperId;
    return job->pageForms[i].code;
  }
  // A failed look-up leaves the caller's id as it was: so does its answer
  // from the list.
  WORD id = 0;
  const int code = FormToPaperId(pdev->printer, form, &id);
  if (code == 1) *paperId = id;
  const INT capacity = static_cast<INT>(std::size(job->pageForms));
  // With the list full the answer is still right; it is just looked up again next time.
  if (job->pageFormCount < capacity) job->pageForms[job->pageFormCount++] = {form, code, id};
  return code;
}

void ComForgetPageForms(const RmPdev* pdev) {
  // Resetting the count is enough, because the search never goes past it and new answers overwrite
  // the old entries.
  if (pdev != nullptr && pdev->jobData != nullptr) pdev->jobData->pageFormCount = 0;
}

// Without bit 4 the mode is 0, whatever else is set. 4 alone is mode 1; with bit 1 added it is
// mode 2, as for 5 and 7; any other addition, such as 6, is mode 3.
int ComGetJobPaperMode(const RmPdev* pdev) {
  if (pdev == nullptr) return 0;
  const DWORD word = pdev->job.state.jobPaperWord;
  if ((word & 4) == 0) return 0;
  if (word == 4) return 1;
  return (word & 1) != 0 ? 2 : 3;
}

int ComGetJobPaperId(const RmPdev* pdev) {
  if (pdev == nullptr) return 0;
  int paper = ComReadItemSigned16(pdev, kItemPaperSize);
  const int mode = ComGetJobPaperMode(pdev);
  // Modes 0 and 1 replace the paper with items 478 and 479. Modes 2 and 3 keep the devmode paper
  // size.
  if (mode == 0) paper = ComReadItemSigned16(pdev, 478);
  if (mode == 1) paper = ComReadItemSigned16(pdev, 479);
  return MapFormToPaper(pdev, paper);
}

int ComGetJobPaperFamily(const RmPdev* pdev) {
  return ComGetPaperFamily(pdev, ComGetJobPaperId(pdev));
}
int ComGetJobPaperFamilyFine(const RmPdev* pdev) {
  return ComGetPaperFamilyFine(pdev, ComGetJobPaperId(pdev));
}
int ComGetJobRollPairKind(const RmPdev* pdev) {
  return ComGetRollPairKind(pdev, ComGetJobPaperId(pdev),
                            static_cast<int>(ComReadItem(pdev, kItemOutputPaper)));
}

LONG ComGetZoomY(const RmPdev* pdev) { return Zoom(pdev, 263); }
LONG ComGetZoomX(const RmPdev* pdev) { return Zoom(pdev, 480); }

// With a null out it only counts and ignores capacity; with an array it stops once capacity bytes
// are written. Returns the number of values counted or stored.
int ComParseHexList(const WCHAR* text, BYTE* out, std::size_t capacity) {
  if (text == nullptr) return 0;
  std::size_t count = 0;
  const WCHAR* p = text;
  for (;;) {
    while (*p == u',' || *p == u' ' || *p == u'\t') ++p;
    unsigned digit = 0;
    if (!IsHexDigit(*p, &digit)) break;  // the end, or text that is no number
    unsigned value = 0;
    while (IsHexDigit(*p, &digit)) {
      // The mask keeps a long run of digits from overflowing. Only the low byte is stored later,
      // so 1FF becomes FF.
      value = ((value << 4) | digit) & 0xFFFF;
      ++p;
    }
    if (out != nullptr) {
      if (count >= capacity) break;
      out[count] = static_cast<BYTE>(value & 0xFF);
    }
    ++count;
  }
  return static_cast<int>(count);
}

// stringIds ends at a zero id. The block comes from PsMemAlloc, so the caller must release it with
// PsMemFree; null means that nothing was loaded.
BYTE* ComLoadHexList(const UINT* stringIds, std::size_t* count) {
  if (stringIds == nullptr || count == nullptr) return nullptr;
  *count = 0;
  ResModule* module = LibGetResourceModule();
  if (module == nullptr) return nullptr;
  std::u16string joined;
  for (const UINT* id = stringIds; *id != 0; ++id) {
    WCHAR piece[256];
    ResLoadString(module, *id, piece, 256);
    joined.append(piece, WideLength(piece));
    // Without this comma, the last number of one string and the first of the next would run
    // together, 7E and 22 becoming 7E22.
    joined += u',';
  }
  // Four zeros are enough to end a list of single bytes, pairs or quads.
  joined += u"0,0,0,0";
  // The first pass sizes the block and the second parses the same text into it, so both find the
  // same number of values.
  const int n = ComParseHexList(joined.c_str(), nullptr, 0);
  auto* bytes = static_cast<BYTE*>(PsMemAlloc(static_cast<std::size_t>(n), kSource, __LINE__));
  if (bytes == nullptr) return nullptr;
  *count =
      static_cast<std::size_t>(ComParseHexList(joined.c_str(), bytes, static_cast<std::size_t>(n)));
  return bytes;
}

// Returns 1 when every character passes, 0 when one is refused, and -1 when the text cannot be
// converted or a list cannot be loaded. A null list switches its check off.
int ComTextInCharset(const WCHAR* text, const UINT* singleRanges, const UINT* doubleRanges,
                     const UINT* excludedSingles, const UINT* excludedPairs) {
  if (text == nullptr) return -1;
  const int needed = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return -1;
  std::string ansi(static_cast<std::size_t>(needed), '\0');
  if (WideCharToMultiByte(CP_ACP, 0, text, -1, ansi.data(), needed, nullptr, nullptr) <= 0)
    return -1;
  // The converted length includes the terminator, which would otherwise be checked as a character.
  ansi.resize(std::strlen(ansi.c_str()));

  std::vector<BYTE> singles, doubles, exSingles, exPairs;
  if ((singleRanges != nullptr && !LoadList(singleRanges, &singles)) ||
      (doubleRanges != nullptr && !LoadList(doubleRanges, &doubles)) ||
      (excludedSingles != nullptr && !LoadList(excludedSingles, &exSingles)) ||
      (excludedPairs != nullptr && !LoadList(excludedPairs, &exPairs))) {
    return -1;
  }
  const bool pairsGiven = excludedPairs != nullptr && !exPairs.empty() && exPairs[0] != 0;

  for (std::size_t i = 0; i < ansi.size();) {
    const auto b = static_cast<BYTE>(ansi[i]);
    if (IsDBCSLeadByte(b)) {
      if (i + 1 >= ansi.size()) return 0;  // a lead byte without its trail
      const unsigned code = (b << 8) | static_cast<BYTE>(ansi[i + 1]);
      if (doubleRanges != nullptr && !InRanges(doubles, code, 4)) return 0;
      if (pairsGiven) {
        for (std::size_t k = 0; k + 2 <= exPairs.size() && exPairs[k] != 0; k += 2) {
          if (code == ((unsigned{exPairs[k]} << 8) | exPairs[k + 1])) return 0;
        }
      }
      // Steps over the trail byte as well, which might otherwise be refused as a single-byte
      // character.
      i += 2;
      continue;
    }
    if (singleRanges != nullptr && !InRanges(singles, b, 2)) return 0;
    if (excludedSingles != nullptr) {
      // Stops at the first zero, so the zeros added by ComLoadHexList exclude nothing.
      for (std::size_t k = 0; k < exSingles.size() && exSingles[k] != 0; ++k) {
        if (exSingles[k] == b) return 0;
      }
    }
    ++i;
  }
  return 1;
}

// out needs kJobSpoolNameChars + 1 characters. It receives the name even when the check refuses
// it, so the return value has to be consulted.
int ComCopyCheckedJobText(const RmPdev* pdev, WCHAR* out) {
  if (pdev == nullptr || out == nullptr) return 0;
  const WCHAR* text = pdev->job.names.spoolName;
  std::size_t n = 0;
  while (n < kJobSpoolNameChars && text[n] != 0) ++n;
  std::memcpy(out, text, n * sizeof(WCHAR));
  out[n] = 0;
  if (n == 0) return 0;
  static constexpr UINT kSingle[] = {kComStringJobTextSingle, 0};
  static constexpr UINT kDouble[] = {kComStringJobTextDouble, 0};
  static constexpr UINT kExcluded[] = {kComStringJobTextExcluded, 0};
  // Both a refused text and a failed check (-1) become 0.
  return ComTextInCharset(out, kSingle, kDouble, kExcluded, nullptr) == 1 ? 1 : 0;
}
