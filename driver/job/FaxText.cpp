/*
 * Lays out the text of a fax cover page as a list of placed lines. FaxBuildTextLines walks the
 * layout tables of the job's variant; for each row RowText chooses the text from the destination,
 * the job or the labels, and FaxPlaceTextItem splits it, fits its size and appends it to one
 * buffer of fixed size. Splitting and right alignment count OEM bytes. The finished buffer passes
 * to the caller, who frees it with PSMEM_FREE.
 */
#include "driver/job/FaxText.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/base/Res.h"
#include "platform/text/code_page.h"
#include "platform/text/wide_string.h"

namespace {

// Indexed by the mark less 1, so only the marks 1 and 2 may reach these tables.
constexpr WORD kLabelMark1807[] = {1770, 1771};
constexpr WORD kLabelMark1808[] = {1772, 1773};

// The longest text a row shows: the second job text of the fax block.
constexpr std::size_t kRowTextChars = 671;

// A text of the fax number that makes its line smaller: 52 OEM bytes or more
// are set to fit 107 mm.
constexpr int kNumberFitBytes = 52;
constexpr double kNumberFitWidthMm = 107.0;
// One point is 25.4 / 72 mm.
constexpr double kMmPerPoint = 0.35277777777777775;

// lstrcpynW counts the terminator in the capacity, so a longer text is cut to capacity - 1
// characters.
void Copy(const WCHAR* from, WCHAR* out, std::size_t capacity) {
  lstrcpynW(out, from, static_cast<int>(capacity));
}

// OEM bytes back to a line of wide text, cut to kFaxLineChars characters.
void FromOem(const char* bytes, int length, FaxSplitLine* line) {
  WCHAR wide[kFaxSplitBytes + 1];
  int chars = 0;
  if (length > 0) chars = MultiByteToWideChar(CP_OEMCP, 0, bytes, length, wide, kFaxSplitBytes);
  if (chars < 0) chars = 0;
  if (chars > kFaxLineChars) chars = kFaxLineChars;
  std::memcpy(line->text, wide, static_cast<std::size_t>(chars) * sizeof(WCHAR));
  line->text[chars] = 0;
  // The length before any cut is kept, because right alignment works from the OEM bytes.
  line->oemBytes = static_cast<WORD>(length);
}

// The text stays empty without a resource module, and its row then adds no line.
void Label(WORD id, WCHAR* out, std::size_t capacity) {
  out[0] = 0;
  const ResModule* module = LibGetResourceModule();
  if (module == nullptr) return;
  const int limit = capacity < kFaxLabelChars + 1 ? static_cast<int>(capacity) : kFaxLabelChars + 1;
  ResLoadString(module, id, out, limit);
}

// The text a row shows; empty when the row shows nothing.
void RowText(int table, const FaxLayoutRow& row, const FaxDestinationRecord& destination,
             const FaxJobRecord& job, const FaxDialPrefixes& prefixes, WCHAR* out,
             std::size_t capacity) {
  out[0] = 0;
  if (row.kind == kFaxRowLabel) {
    Label(row.label, out, capacity);
    return;
  }
  // A common text replaces the recipient's name and hides the company, the marks and the number.
  const bool common = job.commonText == 1;
  const bool noNumber =
      common || FaxEntryWord(&destination, kFaxEntryKind) == kFaxDestinationNoNumber;
  // The table counts from 1, so case 208 is row kind 8 of table 2.
  switch (table * 100 + row.kind) {
    case 100:
      Copy(job.pageCount, out, capacity);
      break;
    case 202:
      if (common) {
        Copy(job.commonName, out, capacity);
      } else {
        FaxEntryText(&destination, kFaxEntryName, 41, out, capacity);
      }
      break;
    case 203:
      if (!common && (job.mark1807 == 1 || job.mark1807 == 2))
        Label(kLabelMark1807[job.mark1807 - 1], out, capacity);
      break;
    case 204:
      if (!common)
        FaxEntryText(&destination, kFaxEntryCompany, (kFaxRecordSize - kFaxEntryCompany) / 2, out,
                     capacity);
      break;
    case 205:
      if (!common && (job.mark1808 == 1 || job.mark1808 == 2))
        Label(kLabelMark1808[job.mark1808 - 1], out, capacity);
      break;
    case 207:
      if (!noNumber) Label(row.label, out, capacity);
      break;
    case 208:
      if (!noNumber) {
        if (job.prefixSwitch == 1) {
          switch (FaxEntryWord(&destination, kFaxEntryLineType)) {
            case 2:
              Copy(prefixes.lineType2, out, capacity);
              break;
            case 1:
              Copy(prefixes.lineType1, out, capacity);
              break;
            default:
              break;
          }
        }
        // The number is appended after the dialling prefix within the capacity that is left.
        // Without a prefix `out` is still empty and the number starts at 0.
        const auto prefix = static_cast<std::size_t>(lstrlenW(out));
        FaxEntryText(&destination, kFaxEntryNumber, 129, out + prefix, capacity - prefix);
      }
      break;
    case 302:
      Copy(job.senderName, out, capacity);
      break;
    case 304:
      Copy(job.senderAddress, out, capacity);
      break;
    case 306:
      Copy(job.senderPhone, out, capacity);
      break;
    case 308:
      Copy(job.senderFax, out, capacity);
      break;
    case 409:
      Copy(destination.headerText1, out, capacity);
      break;
    case 410:
      Copy(destination.headerText2, out, capacity);
      break;
    default:
      break;
  }
}

// Fractions are dropped, so 42.9 gives 42. The limits come first because converting a value
// outside the range of a WORD is undefined.
WORD ClampWord(double v) {
  if (v < 0) return 0;
  if (v > 0xFFFF) return 0xFFFF;
  return static_cast<WORD>(v);
}

}  // namespace

int FaxCodePageLength(const WCHAR* text, UINT codePage) {
  if (text == nullptr || text[0] == 0) return 0;
  // A length of -1 makes the count include the terminator, which is taken off again below.
  const int bytes = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
  return bytes > 0 ? bytes - 1 : 0;
}

// Converts one character at a time, so the capacity never cuts a double-byte character or a
// surrogate pair in half. It stops at the first character that fails or does not fit, and writes
// no terminator.
int FaxToCodePage(const WCHAR* text, UINT codePage, char* out, int capacity) {
  if (text == nullptr || out == nullptr) return 0;
  int n = 0;
  for (std::size_t i = 0; text[i] != 0;) {
    // Reading text[i + 1] stays inside the string, since text[i] is not the terminator.
    const bool pair =
        text[i] >= 0xD800 && text[i] <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    const int units = pair ? 2 : 1;
    char one[8];
    const int bytes =
        WideCharToMultiByte(codePage, 0, text + i, units, one, sizeof one, nullptr, nullptr);
    if (bytes <= 0 || n + bytes > capacity) break;
    std::memcpy(out + n, one, static_cast<std::size_t>(bytes));
    n += bytes;
    i += static_cast<std::size_t>(units);
  }
  return n;
}

// Cuts by bytes and not at words: "abcdefg" with 3 bytes per line gives "abc", "def" and "g".
DWORD FaxSplitText(const WCHAR* text, WORD bytesPerLine, WORD maxLines, FaxSplitLine* out,
                   DWORD capacity) {
  if (text == nullptr || out == nullptr) return 0;
  const DWORD most = maxLines < capacity ? maxLines : capacity;
  if (most == 0) return 0;
  char oem[kFaxSplitBytes];
  const int n = FaxToCodePage(text, CP_OEMCP, oem, kFaxSplitBytes);
  DWORD lines = 0;
  int start = 0;
  int i = 0;
  while (i < n) {
    // Two breaks in a row give an empty line between them, but a break at the very end adds none.
    if (oem[i] == '\r' && i + 1 < n && oem[i + 1] == '\n') {
      FromOem(oem + start, i - start, &out[lines++]);
      i += 2;
      start = i;
      if (lines == most) return lines;
      continue;
    }
    const int width = IsDBCSLeadByteEx(CP_OEMCP, static_cast<BYTE>(oem[i])) && i + 1 < n ? 2 : 1;
    // `i > start` puts at least one character on each line, so a character wider than the line
    // cannot stall the loop. A double-byte character that does not fit moves whole to the next
    // line.
    if (i > start && i - start + width > bytesPerLine) {
      FromOem(oem + start, i - start, &out[lines++]);
      start = i;
      if (lines == most) return lines;
      continue;
    }
    i += width;
  }
  if (start < n) FromOem(oem + start, n - start, &out[lines++]);
  return lines;
}

int FaxPlaceTextItem(const FaxLayoutRow* row, int table, const WCHAR* text, FaxTextLine* lines,
                     DWORD* count) {
  if (row == nullptr || text == nullptr || lines == nullptr || count == nullptr) return 0;
  // An empty text or a full buffer counts as success and adds nothing; 0 is returned for null
  // arguments alone.
  if (text[0] == 0 || *count >= kFaxLineBufferLines) return 1;
  FaxSplitLine split[kFaxLineBufferLines];
  DWORD n = 1;
  if (row->maxLines < 2) {
    Copy(text, split[0].text, std::size(split[0].text));
    split[0].oemBytes = static_cast<WORD>(FaxCodePageLength(split[0].text, CP_OEMCP));
  } else {
    // The capacity is what remains in the buffer, so the loop below cannot run past its end.
    n = FaxSplitText(text, row->bytesPerLine, row->maxLines, split, kFaxLineBufferLines - *count);
  }
  WORD size = row->size;
  if (table == 2 && row->kind == 8) {
    const int whole = FaxCodePageLength(text, CP_OEMCP);
    if (whole >= kNumberFitBytes)
      size = ClampWord(std::trunc(kNumberFitWidthMm / whole * 2 / kMmPerPoint * 10));
  }
  // The offsets below use the row's own size, not the fitted one.
  const float s = static_cast<float>(row->size / 10.0);
  for (DWORD i = 0; i < n; ++i) {
    FaxTextLine& line = lines[(*count)++];
    double y = row->y + static_cast<double>(i) * row->lineStep;
    // A baseline row moves up by 0.86 em: at size 140 that is 42.47 tenths of a millimetre, cut to
    // 42.
    if (row->anchor == kFaxAnchorBaseline) y -= std::trunc(s * 25.4 / 72 * 860 / 1000 * 10);
    double x = row->x;
    if (row->align == kFaxAlignRight)
      x -= std::trunc(s * 25.4 / 72 * (split[i].oemBytes * 0.5) * 10);
    line.x = ClampWord(x);
    line.y = ClampWord(y);
    line.size = size;
    line.font = row->font;
    // Copies the whole destination field, so the text field of FaxSplitLine must not be the
    // smaller one.
    std::memcpy(line.text, split[i].text, sizeof line.text);
  }
  return 1;
}

int FaxBuildTextLines(const FaxDestinationRecord* destination, const FaxJobRecord* job,
                      const FaxDialPrefixes* prefixes, FaxTextLine** lines, DWORD* count) {
  if (destination == nullptr || job == nullptr || prefixes == nullptr || lines == nullptr ||
      count == nullptr)
    return 0;
  *lines = nullptr;
  *count = 0;
  auto* buffer = static_cast<FaxTextLine*>(PSMEM_ALLOC(sizeof(FaxTextLine) * kFaxLineBufferLines));
  if (buffer == nullptr) return 0;
  // Any variant other than 0 uses the second set of tables.
  const int variant = job->layoutVariant == 0 ? 0 : 1;
  DWORD n = 0;
  for (int t = 0; t < kFaxLayoutTables; ++t) {
    for (const FaxLayoutRow& row : *kFaxLayoutTable[variant][t]) {
      // The end row closes a table before its array is used up.
      if (row.kind == kFaxRowEnd) break;
      WCHAR text[kRowTextChars];
      RowText(t + 1, row, *destination, *job, *prefixes, text, kRowTextChars);
      FaxPlaceTextItem(&row, t + 1, text, buffer, &n);
    }
  }
  *lines = buffer;
  *count = n;
  // The buffer is handed over even when no line was made, so the caller must free it for a count
  // of 0 too.
  return 1;
}
