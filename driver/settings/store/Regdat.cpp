/*
 * Stores blobs of up to 76032 bytes as spooler printer data, cut into numbered chunks behind a
 * size value, and builds the font substitution table that is kept this way. The functions that
 * take an index look up a name and pass on to RegdatWriteChunkedValue and RegdatReadChunkedValue,
 * which share the naming and the chunk size. Ensuring the font table goes read, build, write, and
 * a stored table that passes the checks is left alone. Buffers returned from here are tracked ones
 * that the caller frees.
 */
#include "driver/settings/store/Regdat.h"

#include <cstring>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "platform/registry/registry_api.h"
#include "platform/spooler/spooler.h"
#include "platform/text/wide_string.h"
#include "platform/text/wsprintf.h"

namespace {

// The position is the blob index of the kRegdat constants. RegdatBlobName compares with a literal
// 3, so a new name needs that changed too.
constexpr const WCHAR* kBlobNames[] = {u"FontSubTable", u"SysTTFontList", u"PrinterData"};

// Room for a value name, "Size" or a chunk number.
constexpr int kNameCapacity = 64;

// wnsprintfW returns a negative number when the text does not fit, so a cut name counts as a
// failure.
bool MakeName(const WCHAR* name, const WCHAR* suffix, WCHAR* out) {
  return wnsprintfW(out, kNameCapacity, u"%s%s", name, suffix) >= 0;
}

bool MakeChunkName(const WCHAR* name, DWORD n, WCHAR* out) {
  return wnsprintfW(out, kNameCapacity, u"%s%u", name, n) >= 0;
}

// Rounds up: 768 bytes give 1535 / 768 = 1 chunk, 769 give 1536 / 768 = 2.
DWORD ChunkCount(DWORD size) { return (size + kRegdatChunkSize - 1) / kRegdatChunkSize; }

// Font pairs are appended into a growing buffer; it grows in steps of this.
constexpr DWORD kFontTableStart = 1279;
constexpr DWORD kFontTableStep = 1280;

}  // namespace

const WCHAR* RegdatBlobName(int index) {
  return index >= 0 && index < 3 ? kBlobNames[index] : nullptr;
}

int RegdatWriteChunkedValue(HANDLE printer, const WCHAR* name, const void* data, DWORD size) {
  if (printer == nullptr || name == nullptr || data == nullptr || size == 0 ||
      size > kRegdatMaxSize)
    return 0;
  WCHAR valueName[kNameCapacity];
  // A name of at most 56 characters leaves room for "Size" and the terminator (56 + 4 + 1 = 61 of
  // 64) and for a two-digit chunk number, so the result of MakeChunkName needs no check below.
  if (lstrlenW(name) > kNameCapacity - 8 || !MakeName(name, u"Size", valueName)) return 0;
  if (SetPrinterDataW(printer, valueName, REG_DWORD, reinterpret_cast<const BYTE*>(&size),
                      sizeof size) != ERROR_SUCCESS)
    return 0;
  const auto* bytes = static_cast<const BYTE*>(data);
  // For 3504 bytes this writes chunks 1 to 4 with 768 bytes each and chunk 5 with the remaining
  // 432.
  for (DWORD n = 1, at = 0; at < size; ++n, at += kRegdatChunkSize) {
    const DWORD length = size - at < kRegdatChunkSize ? size - at : kRegdatChunkSize;
    MakeChunkName(name, n, valueName);
    if (SetPrinterDataW(printer, valueName, REG_BINARY, bytes + at, length) != ERROR_SUCCESS)
      return 0;
  }
  return 1;
}

int RegdatReadChunkedValue(HANDLE printer, const WCHAR* name, DWORD* size, void** buffer,
                           BOOL useGiven) {
  // Comes first because the failures below clear *buffer.
  if (size == nullptr || buffer == nullptr) return 0;
  if (printer == nullptr || name == nullptr || (useGiven && *buffer == nullptr)) {
    *buffer = nullptr;
    return 0;
  }
  // *size is input and output: the capacity is taken here, and the variable is written only on
  // success.
  const DWORD capacity = useGiven ? *size : 0;
  WCHAR valueName[kNameCapacity];
  if (lstrlenW(name) > kNameCapacity - 8 || !MakeName(name, u"Size", valueName)) {
    *buffer = nullptr;
    return 0;
  }
  DWORD stored = 0, type = 0, needed = 0;
  if (GetPrinterDataW(printer, valueName, &type, reinterpret_cast<BYTE*>(&stored), sizeof stored,
                      &needed) != ERROR_SUCCESS ||
      needed != sizeof stored || stored == 0 || ChunkCount(stored) > kRegdatMaxChunks ||
      (useGiven && stored > capacity)) {
    // The caller's buffer holds `capacity` bytes: a larger blob is refused
    // rather than copied past it.
    *buffer = nullptr;
    return 0;
  }
  BYTE* out = useGiven ? static_cast<BYTE*>(*buffer) : static_cast<BYTE*>(PSMEM_ALLOC(stored));
  if (out == nullptr) return 0;
  for (DWORD n = 1, at = 0; at < stored; ++n, at += kRegdatChunkSize) {
    const DWORD length = stored - at < kRegdatChunkSize ? stored - at : kRegdatChunkSize;
    MakeChunkName(name, n, valueName);
    // A chunk larger or smaller than its share of the size is damage: the
    // larger one would not fit, the smaller one would leave a gap.
    if (GetPrinterDataW(printer, valueName, &type, out + at, length, &needed) != ERROR_SUCCESS ||
        needed != length) {
      // A buffer given by the caller is not freed and may already hold the earlier chunks.
      if (!useGiven) PSMEM_FREE(out);
      *buffer = nullptr;
      return 0;
    }
  }
  *size = stored;
  *buffer = out;
  return 1;
}

int RegdatWriteChunked(HANDLE printer, const void* data, DWORD size, int index) {
  const WCHAR* name = RegdatBlobName(index);
  return name ? RegdatWriteChunkedValue(printer, name, data, size) : 0;
}

int RegdatReadChunked(HANDLE printer, DWORD* size, int index, void** buffer, BOOL useGiven) {
  const WCHAR* name = RegdatBlobName(index);
  return name ? RegdatReadChunkedValue(printer, name, size, buffer, useGiven) : 0;
}

namespace {

// Bytes of a table read within its first `units` code units; 0 when no final
// empty text comes before that.
DWORD MeasureTable(const WCHAR* table, DWORD units) {
  // On each pass i stands at the start of a text. For "A", "B" and the empty text the starts are
  // 0, 2 and 4, and the result is (4 + 1) * 2 = 10 bytes. A text that reaches the limit
  // unterminated moves i past it and gives 0.
  for (DWORD i = 0; i < units;) {
    if (table[i] == 0) return (i + 1) * sizeof(WCHAR);  // the final empty text
    while (i < units && table[i] != 0) ++i;
    ++i;  // past the text's terminator
  }
  return 0;
}

}  // namespace

DWORD RegdatMeasureFontSubTable(const WCHAR* table) {
  return table ? MeasureTable(table, kRegdatMaxSize / sizeof(WCHAR)) : 0;
}

WCHAR* RegdatReadFontSubTable(HANDLE printer) {
  DWORD size = 0;
  void* buffer = nullptr;
  if (!RegdatReadChunked(printer, &size, kRegdatFontSubTable, &buffer, FALSE)) return nullptr;
  auto* table = static_cast<WCHAR*>(buffer);
  // Readers walk the table up to its empty text, so it must end with one.
  if (size % sizeof(WCHAR) != 0 || MeasureTable(table, size / sizeof(WCHAR)) != size) {
    // Equal sizes are required, so bytes after the final empty text are refused as well as a
    // missing end.
    PSMEM_FREE(buffer);
    return nullptr;
  }
  return table;
}

int RegdatWriteFontSubTable(HANDLE printer, const WCHAR* table) {
  // An empty table measures 2 bytes and is written; 0 stands for a null table or one without an
  // end.
  const DWORD size = RegdatMeasureFontSubTable(table);
  return size != 0 && RegdatWriteChunked(printer, table, size, kRegdatFontSubTable);
}

WCHAR* RegdatBuildFontSubTable(DddInstance* dataFile) {
  if (dataFile == nullptr) return nullptr;
  DWORD capacity = kFontTableStart;
  DWORD used = 0;  // bytes
  BYTE* table = static_cast<BYTE*>(PSMEM_ALLOC(capacity));
  if (table == nullptr) return nullptr;
  // Appends one text with its terminator, growing the buffer in steps until
  // the text and the table's final terminator fit.
  auto append = [&](const WCHAR* text) {
    const DWORD bytes = static_cast<DWORD>(lstrlenW(text) + 1) * sizeof(WCHAR);
    while (static_cast<unsigned long long>(used) + bytes + sizeof(WCHAR) > capacity) {
      if (capacity > kRegdatMaxSize) return false;
      BYTE* grown =
          static_cast<BYTE*>(PSMEM_REALLOC(table, capacity, capacity + kFontTableStep));
      // table still points at the old block, which the failure exit at the end frees.
      if (grown == nullptr) return false;
      table = grown;
      capacity += kFontTableStep;
    }
    std::memcpy(table + used, text, bytes);
    used += bytes;
    return true;
  };
  bool ok = true;
  // Ordinals start at 1 and the first one not found ends the list; another error discards what was
  // built so far.
  for (WORD n = 1; ok; ++n) {
    DddRecord* font = nullptr;
    const int read =
        DAccessReadRecordByOrdinal(TRUE, dataFile->model, dataFile->common, kDddFont, n, &font);
    if (read == kDddNotFound) break;
    if (read != kDddOk || font == nullptr) {
      ok = false;
      break;
    }
    const DddWideText* own = DAccessRecordName(font);
    const WCHAR* ownName = own && own->text ? own->text : u"";
    for (WORD k = 1; ok; ++k) {
      const WCHAR* listed = nullptr;
      const int got = DAccessFontGetSubstName(font, k, &listed);
      if (got == kDddNotFound) break;
      // The listed name goes first, then the record's own name, which is therefore repeated for
      // every name the record lists.
      ok = got == kDddOk && listed != nullptr && append(listed) && append(ownName);
    }
    // Runs after a failed append too, since that only clears ok and ends the inner loop.
    DAccessFreeRecord(reinterpret_cast<void**>(&font), kDddFont);
    // A WORD would wrap from 0xFFFF to 0 and the walk would not end here.
    if (n == 0xFFFF) break;
  }
  if (!ok) {
    PSMEM_FREE(table);
    return nullptr;
  }
  std::memset(table + used, 0, sizeof(WCHAR));  // room is kept by append
  return reinterpret_cast<WCHAR*>(table);
}

int RegdatEnsureFontSubTable(HANDLE printer, DddInstance* dataFile) {
  // The copy is read only to learn that the stored table is usable, then freed. One that fails the
  // checks is replaced by a newly built table.
  if (WCHAR* stored = RegdatReadFontSubTable(printer)) {
    PSMEM_FREE(stored);
    return 1;
  }
  WCHAR* built = RegdatBuildFontSubTable(dataFile);
  if (built == nullptr) return 0;
  const int written = RegdatWriteFontSubTable(printer, built);
  PSMEM_FREE(built);
  return written;
}

namespace {

template <typename Query>
void* ReadRecord(Query query) {
  DWORD needed = 0;
  // The first call passes no buffer and is meant to fail: only ERROR_INSUFFICIENT_BUFFER with a
  // length tells how much to allocate. GetLastError is read right after the query, before another
  // call can change it.
  if (query(nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
    return nullptr;
  BYTE* buffer = static_cast<BYTE*>(PSMEM_ALLOC(needed));
  if (buffer == nullptr) return nullptr;
  if (!query(buffer, needed, &needed)) {
    PSMEM_FREE(buffer);
    return nullptr;
  }
  return buffer;
}

}  // namespace

void* RegdatGetPrinterInfo(HANDLE printer, DWORD level) {
  return ReadRecord([&](BYTE* buffer, DWORD size, DWORD* needed) {
    return GetPrinterW(printer, level, buffer, size, needed);
  });
}

void* RegdatGetDriverInfo(HANDLE printer, DWORD level) {
  return ReadRecord([&](BYTE* buffer, DWORD size, DWORD* needed) {
    return GetPrinterDriverW(printer, nullptr, level, buffer, size, needed);
  });
}
