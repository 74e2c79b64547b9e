/*
 * Reads single values of the driver data: header fields through the header readers, and record
 * fields by casting a DddRecord to the layout that belongs to its kind. Each record accessor tests
 * its pointers and the kind before the cast, so a record of another kind gives a code or 0 and
 * leaves the output unwritten. The later fields also depend on the current data level, which is
 * asked for at each call and does not come from the record passed in.
 */
#include "driver/job/DAccess.h"

#include "driver/settings/ddd/DFile.h"
#include "driver/settings/defaults/DAccess.h"

namespace {

constexpr unsigned kDependentFileField = 17;
constexpr int kDependentFileKinds = 6;
constexpr unsigned kFaxModeField = 23;
constexpr int kWrongRecord = 1;
constexpr int kNoSuchEntry = 2;

bool IsKind(const DddRecord* record, WORD kind) {
  return record != nullptr && record->head.kind == kind;
}

bool IsSource(const DddRecord* record) {
  return IsKind(record, kDddSource) || IsKind(record, kDddSource2);
}

bool HasExtraFields() { return DAccessCurrentDataLevel() >= kDAccessExtraFieldsLevel; }

const DddSourceRecord* AsSource(const DddRecord* record) {
  return reinterpret_cast<const DddSourceRecord*>(record);
}

}  // namespace

// The range keeps the reader on fields 17 to 22: kind 5 gives field 22, while kind 6 would reach
// field 23, the fax mode.
int DAccessGetDependentFileName(DddFile* dataFile, int kind, DddWideText* name) {
  if (kind < 0 || kind >= kDependentFileKinds) return kDddError;
  return DAccessReadHeaderString(dataFile, kDependentFileField + static_cast<unsigned>(kind), 0,
                                 name);
}

int DAccessGetHeader23Mode(DddFile* dataFile) {
  switch (DAccessGetHeaderInt(dataFile, kFaxModeField, 1, 0)) {
    case 0:
      return 1;
    case 1:
      return 2;
    default:
      return 0;
  }
}

int DAccessGetPseudoEntry(const DddRecord* record, WORD n, const WORD** entry) {
  if (entry == nullptr || !IsSource(record)) return kWrongRecord;
  const DddWordList& list = AsSource(record)->firstList;
  // Zero is refused before n - 1 is formed. With a count of 3, n = 3 gives items[2] and n = 4
  // gives code 2, as does a list without items.
  if (n == 0 || n > list.count || list.items == nullptr) return kNoSuchEntry;
  *entry = &list.items[n - 1];
  return 0;
}

int DAccessGetPseudoEntryWord(const DddRecord* record, WORD n, WORD* word) {
  if (word == nullptr || !IsSource(record)) return kWrongRecord;
  const DddWordList& list = AsSource(record)->secondList;
  if (n == 0 || n > list.count || list.items == nullptr) return kNoSuchEntry;
  *word = list.items[n - 1];
  return 0;
}

int DAccessGetKind5Word36(const DddRecord* record, WORD* word) {
  if (word == nullptr || !IsKind(record, kDddSource)) return kWrongRecord;
  *word = AsSource(record)->word;
  return 0;
}

int DAccessGetPseudoByte64(const DddRecord* record, BYTE* byte) {
  if (byte == nullptr || !IsSource(record) || !HasExtraFields()) return kWrongRecord;
  *byte = AsSource(record)->byte;
  return 0;
}

WORD DAccessGetPaperWord82(const DddRecord* record) {
  if (!IsKind(record, kDddPaper)) return 0;
  return reinterpret_cast<const DddPaperRecord*>(record)->word;
}

int DAccessGetPaperExtra(const DddRecord* record, BYTE* byte, const DddPair** a,
                         const DddPair** b) {
  // All tests precede the first write, so code 1 leaves all three outputs as they were.
  if (byte == nullptr || a == nullptr || b == nullptr || !IsKind(record, kDddPaper) ||
      !HasExtraFields())
    return kWrongRecord;
  const auto* paper = reinterpret_cast<const DddPaperRecord*>(record);
  *byte = paper->byte2;
  *a = &paper->fourth2;
  *b = &paper->fourth1;
  return 0;
}

DWORD DAccessGetFontDword56(const DddRecord* record) {
  // A font whose stored size is 0 gives the same answer as a record of another kind.
  if (!IsKind(record, kDddFont)) return 0;
  return reinterpret_cast<const DddFontRecord*>(record)->attributeBytes;
}

int DAccessGetKind19Byte16(const DddRecord* record, BYTE* byte) {
  if (byte == nullptr || !IsKind(record, kDddKind19) || !HasExtraFields()) return kWrongRecord;
  *byte = reinterpret_cast<const DddKind19Record*>(record)->byte;
  return 0;
}
