/*
 * Turns the text lines of a fax cover into a stream of tagged binary records, and the cover form's
 * path into a single record. FaxStreamSize and FaxWriteTextStream both build the lines anew and
 * apply the same tests for a changed font or size, so the first gives a capacity that is enough
 * for the second. For each line FaxLinePrepare looks up the device font, converts the text and
 * measures it into one reused FaxPreparedLine, which is then written out. Output goes through
 * FaxStreamWriter, whose failure flag stays set, so one check after the last write is enough.
 */
#include "driver/job/FaxStream.h"

#include <bit>
#include <cstring>

#include "driver/common/RenderRecords.h"
#include "driver/common/RenderServices.h"
#include "driver/common/RmPdev.h"
#include "driver/job/ComItemRead.h"
#include "driver/job/DAccess.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "platform/text/code_page.h"

namespace {

constexpr WORD kItemResolutionX = 20;
constexpr WORD kItemResolutionY = 21;
constexpr WORD kItemCoverForm = 378;
constexpr int kCoverFormPathChars = 129;

constexpr unsigned kFontKeyField = 27;
// Key 9 becomes font number 11, while key 6 has the bit already and stays 6.
constexpr WORD kFontNumberBit = 2;
// The device-font data starts this far into a font record's attributes.
constexpr DWORD kDeviceFontDataOffset = 6;
constexpr WORD kNoWidth = 0xFFFF;

// The fixed bytes that open every text stream: the head and the AM record.
constexpr BYTE kStreamHead[kFaxStreamHeadBytes] = {
    'A', 'R', 'A',  'K',  0x02, 'A',  'L',  0x01, 0x00, 0x00, 0x00, 0x0D,  // head
    'A', 'M', 0x02, 0x04, 0x00, 0x00, 0x00,                                // AM, form 4
};

// Record lengths with the two tag bytes: DA is 2 + 2, Db is 2 + 6 floats of 4, Dd without its text
// and advances is 2 + 4 + 4 + 1 + 2 + 2, and Eg without the name is 2 + 2 + 24 + 1. They must
// change together with the code that writes the records.
constexpr DWORD kDaBytes = 4;
constexpr DWORD kDbBytes = 26;
constexpr DWORD kDdFixedBytes = 15;
constexpr DWORD kEgFixedBytes = 29;

struct Resolution {
  int x;
  int y;
};

// The items are read as signed words, so a stored 0xFFFC is -4 and is refused like 0.
bool ReadResolution(const RmPdev* pdev, Resolution* r) {
  r->x = ComReadItemSigned16(pdev, kItemResolutionX);
  r->y = ComReadItemSigned16(pdev, kItemResolutionY);
  return r->x > 0 && r->y > 0;
}

// The font record of `key` among the font records of the driver data, read
// whole; null when none has it or a read fails.
DddRecord* FindFont(DddInstance* data, WORD key) {
  // Ordinals start at 1. The WORD counter wraps to 0 after 65535, which ends the search even if no
  // read ever fails.
  for (WORD n = 1; n != 0; ++n) {
    DddRecord* record = nullptr;
    const int code =
        DAccessReadRecordByOrdinal(FALSE, data->model, data->common, kDddFont, n, &record);
    // This first read only has to deliver the key, so code 1 is accepted here but not for the
    // whole record below.
    if ((code != 0 && code != 1) || record == nullptr) {
      if (record != nullptr) DAccessFreeRecord(reinterpret_cast<void**>(&record), kDddFont);
      return nullptr;
    }
    const bool found = record->head.key == key;
    DAccessFreeRecord(reinterpret_cast<void**>(&record), kDddFont);
    if (found) {
      DddRecord* full = nullptr;
      if (DAccessReadRecordByOrdinal(TRUE, data->model, data->common, kDddFont, n, &full) != 0) {
        if (full != nullptr) DAccessFreeRecord(reinterpret_cast<void**>(&full), kDddFont);
        return nullptr;
      }
      // The caller owns the returned record and must free it.
      return full;
    }
  }
  return nullptr;
}

// The ANSI text of a line with its advances from the font.
int MeasureLine(DevFontCursor* cursor, const FaxTextLine& line, const Resolution& r,
                FaxPreparedLine* out) {
  // The converted text gets no terminator from the call; its length is carried in `bytes`.
  const int bytes = FaxToCodePage(line.text, CP_ACP, out->text, kFaxAnsiLineBytes);
  out->bytes = static_cast<WORD>(bytes);
  WORD chars = 0;
  for (int i = 0; i < bytes;) {
    const auto lead = static_cast<BYTE>(out->text[i]);
    WORD code = lead;
    int step = 1;
    // A lead byte that ends the text has no partner and is measured as a single byte.
    if (IsDBCSLeadByteEx(CP_ACP, lead) && i + 1 < bytes) {
      // The lead byte goes into the low half of the code: the bytes 0x93 0xFA give 0xFA93.
      code = static_cast<WORD>(lead | static_cast<BYTE>(out->text[i + 1]) << 8);
      step = 2;
    }
    const WORD width = DevFontGetWidth(cursor, code);
    if (width == kNoWidth) return -1;
    // Sizes are tenths of a point: width 556 at size 140 and 300 dpi gives 556 x 140 / 1000 x 300
    // / 72 / 10 = 32.433 pixels.
    out->advance[chars++] =
        static_cast<float>(static_cast<double>(width) * line.size / 1000.0 * r.x / 72.0 / 10.0);
    i += step;
  }
  out->chars = chars;
  return 0;
}

// The divisor 720 is 72 points times the tenths of the size, so size 140 at 300 dpi gives 58.333.
// The vertical scale is written negative.
void WriteDb(FaxStreamWriter& w, const Resolution& r, WORD size) {
  w.tag("Db");
  w.f32(static_cast<float>(static_cast<double>(r.x) * size / 720.0));
  w.f32(0);
  w.f32(0);
  w.f32(-static_cast<float>(static_cast<double>(r.y) * size / 720.0));
  w.f32(0);
  w.f32(0);
}

// The advances are counted in characters and the text in bytes, so two double-byte characters give
// 2 advances and 4 bytes.
void WriteDd(FaxStreamWriter& w, const FaxPreparedLine& p) {
  w.tag("Dd");
  w.f32(p.x);
  w.f32(p.y);
  w.u8(2);
  w.u16(p.chars);
  for (WORD i = 0; i < p.chars; ++i) w.f32(p.advance[i]);
  w.u16(p.bytes);
  w.bytes(p.text, p.bytes);
}

// The cover form's file name without folder and extension, in the ANSI code
// page; its length (0 when empty).
int FormName(const RmPdev* pdev, char* out, int capacity) {
  WCHAR path[kCoverFormPathChars + 1];
  if (ComReadItemText(pdev, kItemCoverForm, path, kCoverFormPathChars + 1) == 0) return 0;
  std::size_t start = 0;
  std::size_t end = 0;
  for (std::size_t i = 0; path[i] != 0; ++i) {
    // The last separator wins, and a drive colon counts as one: "D:cover.frm" starts at index 2.
    if (path[i] == u'\\' || path[i] == u'/' || path[i] == u':') start = i + 1;
    end = i + 1;
  }
  // Searching back only as far as `start` leaves dots in folder names alone and drops just the
  // last extension: "q3.plan.frm" keeps "q3.plan".
  for (std::size_t i = end; i > start; --i) {
    if (path[i - 1] == u'.') {
      end = i - 1;
      break;
    }
  }
  WCHAR name[kCoverFormPathChars + 1];
  const std::size_t n = end - start;
  std::memcpy(name, path + start, n * sizeof(WCHAR));
  name[n] = 0;
  return FaxToCodePage(name, CP_ACP, out, capacity);
}

}  // namespace

void FaxStreamWriter::bytes(const void* data, DWORD length) {
  // position_ never passes capacity_, so the subtraction cannot wrap, whereas adding the length to
  // position_ could.
  if (failed_ || length > capacity_ - position_ || (data == nullptr && length > 0)) {
    failed_ = true;
    return;
  }
  if (length > 0) std::memcpy(buffer_ + position_, data, length);
  position_ += length;
}

void FaxStreamWriter::u16(WORD v) {
  const BYTE b[2] = {static_cast<BYTE>(v >> 8), static_cast<BYTE>(v)};
  bytes(b, 2);
}

void FaxStreamWriter::u32(DWORD v) {
  const BYTE b[4] = {static_cast<BYTE>(v >> 24), static_cast<BYTE>(v >> 16),
                     static_cast<BYTE>(v >> 8), static_cast<BYTE>(v)};
  bytes(b, 4);
}

void FaxStreamWriter::f32(float v) { u32(std::bit_cast<DWORD>(v)); }

int FaxLinePrepare(RmPdev* pdev, const FaxTextLine* line, FaxPreparedLine* out) {
  if (pdev == nullptr || line == nullptr || out == nullptr) return -1;
  // The caller reuses `out` from line to line, so nothing of the previous line may remain. The
  // contents count only when the result is 0.
  std::memset(out, 0, sizeof *out);
  Resolution r{};
  if (!ReadResolution(pdev, &r)) return -1;
  DddInstance* data = CdddOpen(pdev->printer);
  if (data == nullptr) return -1;
  int result = -1;
  // A key of 0 means that no font is named, and the search is skipped.
  const WORD key = static_cast<WORD>(
      DAccessGetHeaderInt(data->model, kFontKeyField, 2, line->font == 2 ? 1 : 0));
  DddRecord* font = key != 0 ? FindFont(data, key) : nullptr;
  if (font != nullptr) {
    DWORD bytes = 0;
    const BYTE* info = DAccessFontGetInfo(font, &bytes);
    // The font data lies after the attributes' first bytes, so it is
    // bounded by what remains of them.
    if (info != nullptr && DAccessGetFontDword56(font) != 0 && bytes > kDeviceFontDataOffset) {
      DevFontCursor cursor{};
      // The test for more than 6 bytes above keeps this subtraction from wrapping.
      if (DevFontOpen(info + kDeviceFontDataOffset, &cursor, bytes - kDeviceFontDataOffset) == 0 &&
          MeasureLine(&cursor, *line, r, out) == 0) {
        out->font = static_cast<WORD>(key | kFontNumberBit);
        // Positions are tenths of a millimetre, 254 to the inch: 680 at 300 dpi is 803.15 pixels.
        out->x = static_cast<float>(line->x * static_cast<double>(r.x) / 254.0);
        out->y = static_cast<float>(line->y * static_cast<double>(r.y) / 254.0);
        result = 0;
      }
    }
    // The cursor was opened on data obtained from this record, so the record is freed only after
    // measuring.
    DAccessFreeRecord(reinterpret_cast<void**>(&font), kDddFont);
  }
  CdddClose(data);
  return result;
}

int FaxStreamSize(const FaxDestinationRecord* destination, const FaxJobRecord* job,
                  const FaxDialPrefixes* prefixes) {
  FaxTextLine* lines = nullptr;
  DWORD count = 0;
  if (!FaxBuildTextLines(destination, job, prefixes, &lines, &count)) return -1;
  DWORD size = kFaxStreamHeadBytes;
  // No WORD equals -1, so the first line always counts a DA. These start values must match those
  // in FaxWriteTextStream.
  int font = -1;
  WORD lineSize = 0;
  for (DWORD i = 0; i < count; ++i) {
    const FaxTextLine& line = lines[i];
    if (line.font != font) size += kDaBytes;
    if (line.size != lineSize) size += kDbBytes;
    font = line.font;
    lineSize = line.size;
    // Each ANSI byte counts 5: itself and a 4-byte advance. That is exact for single-byte text,
    // while a double-byte character needs 6 but counts 10.
    size += kDdFixedBytes + 5 * static_cast<DWORD>(FaxCodePageLength(line.text, CP_ACP));
  }
  PSMEM_FREE(lines);
  return static_cast<int>(size);
}

int FaxWriteTextStream(const FaxDestinationRecord* destination, const FaxJobRecord* job,
                       const FaxDialPrefixes* prefixes, RmPdev* pdev, const JobPaperGeometry* paper,
                       BYTE* buffer, DWORD capacity) {
  if (pdev == nullptr || paper == nullptr || buffer == nullptr) return -1;
  Resolution r{};
  if (!ReadResolution(pdev, &r)) return -1;
  FaxTextLine* lines = nullptr;
  DWORD count = 0;
  if (!FaxBuildTextLines(destination, job, prefixes, &lines, &count)) return -1;
  auto* prepared = static_cast<FaxPreparedLine*>(PSMEM_ALLOC(sizeof(FaxPreparedLine)));
  FaxStreamWriter w(buffer, capacity);
  // A failed allocation passes through the common exit, because `lines` must still be freed.
  bool failed = prepared == nullptr;
  if (!failed) w.bytes(kStreamHead, sizeof kStreamHead);
  int font = -1;
  WORD size = 0;
  for (DWORD i = 0; i < count && !failed; ++i) {
    const FaxTextLine& line = lines[i];
    if (FaxLinePrepare(pdev, &line, prepared) != 0) {
      failed = true;
      break;
    }
    if (line.font != font) {
      w.tag("DA");
      w.u16(prepared->font);
    }
    if (line.size != size) WriteDb(w, r, line.size);
    font = line.font;
    size = line.size;
    WriteDd(w, *prepared);
  }
  if (prepared != nullptr) PSMEM_FREE(prepared);
  PSMEM_FREE(lines);
  if (failed || w.failed()) return -1;
  return static_cast<int>(w.length());
}

int FaxCoverFormNameSize(RmPdev* pdev) {
  if (pdev == nullptr) return -1;
  char name[kFaxAnsiLineBytes];
  const int length = FormName(pdev, name, kFaxAnsiLineBytes);
  return length > 0 ? length + static_cast<int>(kEgFixedBytes) : -1;
}

int FaxWriteFormName(RmPdev* pdev, BYTE* buffer, DWORD capacity) {
  if (pdev == nullptr || buffer == nullptr) return -1;
  char name[kFaxAnsiLineBytes];
  const int length = FormName(pdev, name, kFaxAnsiLineBytes);
  if (length <= 0) return -1;
  FaxStreamWriter w(buffer, capacity);
  w.tag("Eg");
  w.u16(static_cast<WORD>(length));
  w.bytes(name, static_cast<DWORD>(length));
  // The six floats and the zero byte make 25 bytes, which with the tag and the length word give
  // the 29 of kEgFixedBytes.
  for (float v : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) w.f32(v);
  w.u8(0);
  return w.failed() ? -1 : static_cast<int>(w.length());
}
