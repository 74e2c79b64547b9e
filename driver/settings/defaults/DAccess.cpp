/*
 * Gives the settings code access to a model file and the optional common file it names. Opening
 * loads and version-checks the files, after which callers read header fields or records. An item
 * id is first mapped to a record kind and key; item records lead on to their entries, while
 * sources and papers are counted directly by ordinal. Many lookups take both files, because a
 * record may be found in either one. Results come back as new copies the caller must release, or
 * as pointers into a record that last only as long as it does. One process-wide data level, set by
 * each successful open, decides whether the preset accessors answer.
 */
#include "driver/settings/defaults/DAccess.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/ddd/DddFormat.h"
#include "driver/settings/defaults/DdmDescriptors.h"
#include "platform/text/code_page.h"

// Leaves the enclosing function at once with the failing code, so it belongs only where no local
// still owns memory. Functions that hold a record or text keep the code in a variable instead and
// clean up before returning. The do/while makes the macro one statement.
#define DACCESS_TRY(expression)        \
  do {                                 \
    const int code_ = (expression);    \
    if (code_ != kDddOk) return code_; \
  } while (0)

namespace {

// The data level of the model file last opened; only the preset accessors
// read it. Jobs printing at once in one process open files side by side,
// so the level is kept without tearing (no lock: the last open wins, as it
// always did).
std::atomic<DWORD> g_currentDataLevel{0};

// Item and entry kinds come in two parallel pairs: a flag item lists flag entries, and a plain
// item lists plain entries.
bool IsItemKind(unsigned kind) { return kind == kDddFlagItem || kind == kDddItem; }
bool IsEntryKind(unsigned kind) { return kind == kDddFlagEntry || kind == kDddEntry; }
// Callers test IsItemKind first, since every kind other than kDddFlagItem yields kDddEntry here.
unsigned EntryKindOf(unsigned itemKind) {
  return itemKind == kDddFlagItem ? kDddFlagEntry : kDddEntry;
}

// Copies the bytes instead of dereferencing a cast pointer, so the source needs neither the
// alignment nor the declared type of T.
template <typename T>
T Load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// A new wide text of `length` characters.
int NewText(const WCHAR* chars, std::size_t length, DddWideText* out) {
  // The byte count, terminator included, must fit the WORD in DddWideText. With two-byte
  // characters the longest text is 32766: (32766 + 1) * 2 = 65534 passes, while one character more
  // gives 65536 and is refused.
  if ((length + 1) * sizeof(WCHAR) > 0xFFFF) return kDddError;
  auto* copy = static_cast<WCHAR*>(PSMEM_ALLOC((length + 1) * sizeof(WCHAR)));
  if (copy == nullptr) return kDddNoMemory;
  // An empty text may arrive with a null pointer, which must not reach memcpy.
  if (length > 0) std::memcpy(copy, chars, length * sizeof(WCHAR));
  out->text = copy;
  out->bytes = static_cast<WORD>((length + 1) * sizeof(WCHAR));
  return kDddOk;
}

std::size_t TextLength(const WCHAR* text) {
  // A null text counts as empty, so callers can measure a DddWideText that was never filled.
  std::size_t n = 0;
  while (text != nullptr && text[n] != 0) ++n;
  return n;
}

// Converts a zero-padded ANSI header field into a new wide text.
int AnsiFieldToWide(const BYTE* bytes, std::size_t width, DddWideText* out) {
  // A field may fill its whole width without a terminator, so the scan is bounded by the width as
  // well as by the first zero.
  std::size_t length = 0;
  while (length < width && bytes[length] != 0) ++length;
  // MultiByteToWideChar treats a length of zero as an error, so an empty field is handled here and
  // becomes an empty text, not a failure.
  if (length == 0) return NewText(nullptr, 0, out);
  const auto* mb = reinterpret_cast<const char*>(bytes);
  // The first call only measures and the second converts into a buffer of that size. Because the
  // length is passed explicitly, the count has no terminator in it; NewText adds the room for one.
  // CP_ACP makes the result depend on the system's ANSI code page.
  const int wide = MultiByteToWideChar(CP_ACP, 0, mb, static_cast<int>(length), nullptr, 0);
  if (wide <= 0) return kDddNoMemory;
  std::vector<WCHAR> chars(static_cast<std::size_t>(wide));
  if (MultiByteToWideChar(CP_ACP, 0, mb, static_cast<int>(length), chars.data(), wide) != wide)
    return kDddNoMemory;
  return NewText(chars.data(), chars.size(), out);
}

// The folder part of a path (up to and including its last separator).
std::size_t FolderLength(const WCHAR* path) {
  // Holds the index just past the last separator seen. For C:\a\m.ddd that is 5, the length of
  // C:\a\. A path without separators gives 0, and the common file name is then used on its own.
  std::size_t folder = 0;
  for (std::size_t i = 0; path[i] != 0; ++i) {
    if (path[i] == u'\\' || path[i] == u'/') folder = i + 1;
  }
  return folder;
}

// A common-file name is a plain file name in the model file's folder.
bool IsPlainFileName(const DddWideText& name) { return DAccessIsPlainFileName(name.text); }

bool ExtensionIsDdd(const WCHAR* path) {
  const WCHAR* dot = nullptr;
  for (const WCHAR* p = path; *p != 0; ++p) {
    if (*p == u'.') dot = p;
    // A dot before a separator belongs to a folder name, so x.ddd\file counts as having no
    // extension.
    if (*p == u'\\' || *p == u'/') dot = nullptr;
  }
  if (dot == nullptr) return false;
  const WCHAR* ext = dot + 1;
  static constexpr char16_t kExt[] = u"ddd";
  // A shorter extension stops at its terminator, which matches no letter, so the loop does not
  // read past the end. Only A to Z are folded, which keeps the test independent of locale.
  for (int i = 0; i < 3; ++i) {
    WCHAR c = ext[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c - u'A' + u'a');
    if (c != kExt[i]) return false;
  }
  // Without this test a longer extension such as dddx would pass.
  return ext[3] == 0;
}

// Any value other than kDddModelFile selects the common file.
DddFile* FileOf(DddFile* model, DddFile* common, BYTE named) {
  return named == kDddModelFile ? model : common;
}

// Compares an entry's held value with a value slot by the entry's type.
bool ValueMatches(const DddValue& held, const void* slot) {
  // The slot carries no size, so the caller must supply at least as many bytes as the entry's type
  // needs. The held side is checked through heldSize before each read.
  if (held.data == nullptr || slot == nullptr) return false;
  switch (held.type) {
    case kDddFlag:
    case kDddI32:
    case kDddU32:
    case kDddI32Member:
      // Signed, unsigned and flag values share one comparison, because equality of the 32 bits
      // does not depend on sign.
      return held.heldSize >= 4 && Load<std::uint32_t>(held.data) == Load<std::uint32_t>(slot);
    case kDddI16:
    case kDddU16:
      return held.heldSize >= 2 && Load<std::uint16_t>(held.data) == Load<std::uint16_t>(slot);
    case kDddByte:
      return held.heldSize >= 1 && Load<std::uint8_t>(held.data) == Load<std::uint8_t>(slot);
    case kDddFloat:
      // This is an exact comparison with no tolerance: 0.1f matches only the same float, and a NaN
      // matches nothing.
      return held.heldSize >= 4 && Load<float>(held.data) == Load<float>(slot);
    case kDddText: {
      const auto* a = static_cast<const WCHAR*>(held.data);
      // For text the slot holds a pointer to the characters, not the characters themselves.
      const auto* b = Load<const WCHAR*>(slot);
      if (b == nullptr) return false;
      // The scan stays within the held bytes, and a match needs the terminator to lie among them.
      // If the caller's text is shorter, its zero differs from the held character and ends the
      // loop. Case matters.
      const std::size_t units = held.heldSize / sizeof(WCHAR);
      for (std::size_t i = 0; i < units; ++i) {
        if (a[i] != b[i]) return false;
        if (a[i] == 0) return true;
      }
      return false;
    }
    default:
      return false;
  }
}

int CopyValue(const DddValue& from, DddValue* to) {
  *to = DddValue{};
  to->type = from.type;
  // A value without data still passes on its type and counts as success, so callers must test the
  // data pointer as well as the code.
  if (from.data == nullptr || from.heldSize == 0) return kDddOk;
  void* data = PSMEM_ALLOC(from.heldSize);
  if (data == nullptr) return kDddNoMemory;
  std::memcpy(data, from.data, from.heldSize);
  to->data = data;
  to->heldSize = from.heldSize;
  // The block is copied as a whole and counted as one value, whatever count the source had.
  to->count = 1;
  return kDddOk;
}

int CopyText(const DddWideText& from, DddWideText* to) {
  *to = DddWideText{};
  // A null text stays null instead of becoming an empty one, so the difference between no text and
  // an empty text survives the copy.
  if (from.text == nullptr) return kDddOk;
  return NewText(from.text, TextLength(from.text), to);
}

int SkipStored(DddFile* file, std::uint64_t n) {
  // The seek takes a long, which has 32 bits on Windows. The 64-bit parameter lets callers
  // multiply without wrapping before this limit is applied.
  if (n > 0x7FFFFFFF) return kDddError;
  return DFileSeek(file, TRUE, static_cast<long>(n));
}

// Stored text starts with a WORD that counts bytes, not characters, so it is skipped without
// scaling.
int SkipText(DddFile* file) {
  WORD n = 0;
  DACCESS_TRY(DFileReadWord(file, &n));
  return SkipStored(file, n);
}

// Gives null for a null record and for every other kind, so each paper accessor needs a single
// test before it reads paper fields.
const DddPaperRecord* Paper(const DddRecord* record) {
  if (record == nullptr || record->head.kind != kDddPaper) return nullptr;
  return reinterpret_cast<const DddPaperRecord*>(record);
}

}  // namespace

// ------------------------------------------------------------ opening, header

int DAccessCheckVersion(DddFile* file) {
  // The size must be checked first, because the version and data level are read at fixed offsets
  // in the header.
  if (file == nullptr || file->size < kDddHeaderSize) return kDddError;
  std::uint16_t major = 0, minor = 0, patch = 0;
  if (!DddParseVersion(reinterpret_cast<const char*>(file->data + kDddVersionOffset),
                       kDddVersionSize, &major, &minor, &patch))
    return kDddError;
  const BYTE* level = file->data + kDddDataLevelOffset;
  // Version and level are stored before the version is judged, so a file refused with
  // kDddBadVersion still shows what it contained. A version that cannot be parsed gives kDddError
  // and leaves both fields alone.
  file->version = DddPackVersion(major, minor, patch);
  // The level is stored with its high byte first: the bytes 00 00 02 01 give 0x201.
  // DAccessGetHeaderInt uses the opposite order.
  file->dataLevel =
      (DWORD{level[0]} << 24) | (DWORD{level[1]} << 16) | (DWORD{level[2]} << 8) | DWORD{level[3]};
  return DddVersionAccepted(file->version) ? kDddOk : kDddBadVersion;
}

// Relaxed order is enough, since the level is a single number and no other data is published
// through it.
DWORD DAccessCurrentDataLevel() { return g_currentDataLevel.load(std::memory_order_relaxed); }

// Builds a head record that the caller owns on success. The version must parse but is not tested
// for acceptance here; that is left to DAccessCheckVersion.
int DAccessReadHead(DddFile* file, DddHeadRecord** head) {
  if (head == nullptr) return kDddError;
  *head = nullptr;
  if (file == nullptr || file->size < kDddHeaderSize) return kDddError;
  auto* h = reinterpret_cast<DddHeadRecord*>(DAllocRecord(kDddHead));
  if (h == nullptr) return kDddNoMemory;
  std::uint16_t major = 0, minor = 0, patch = 0;
  int code = DddParseVersion(reinterpret_cast<const char*>(file->data + kDddVersionOffset),
                             kDddVersionSize, &major, &minor, &patch)
                 ? kDddOk
                 : kDddError;
  // Each step runs only if the previous ones succeeded, so a failure anywhere reaches the single
  // clean-up below, which releases the half-built head.
  if (code == kDddOk)
    code = AnsiFieldToWide(file->data + kDddIdentificationOffset, kDddIdentificationSize,
                           &h->identification);
  if (code == kDddOk)
    code = AnsiFieldToWide(file->data + kDddModelNameOffset, kDddModelNameSize, &h->modelName);
  if (code == kDddOk)
    code = AnsiFieldToWide(file->data + kDddCommonNameOffset, kDddCommonNameSize, &h->commonName);
  if (code != kDddOk) {
    DFreeRecord(reinterpret_cast<DddRecord*>(h), kDddHead);
    return code;
  }
  const BYTE* level = file->data + kDddDataLevelOffset;
  h->major = major;
  h->minor = minor;
  h->patch = patch;
  h->dataLevel =
      (DWORD{level[0]} << 24) | (DWORD{level[1]} << 16) | (DWORD{level[2]} << 8) | DWORD{level[3]};
  *head = h;
  return kDddOk;
}

// Opens both files or neither: after a failure the model file loaded here has been released again.
// On success the caller ends the use of both with DAccessCloseFiles.
int DAccessOpenFiles(const WCHAR* path, DddFile* model, DddFile* common) {
  if (path == nullptr || model == nullptr || common == nullptr) return kDddError;
  if (!ExtensionIsDdd(path)) return kDddError;
  // The reason for a failed model load is not passed on; it becomes kDddError. A failed load of
  // the common file keeps its own code.
  if (DFileLoad(path, model, nullptr) != kDddOk) return kDddError;
  model->role = kDddModelFile;
  int code = DAccessCheckVersion(model);
  DddWideText name{};
  if (code == kDddOk)
    code = AnsiFieldToWide(model->data + kDddCommonNameOffset, kDddCommonNameSize, &name);
  if (code != kDddOk) {
    DFileRelease(model);
    return code;
  }
  common->role = kDddCommonFile;
  // A model without a common file is valid. The common object is then reset and linked to the
  // model, so later calls can still take the pair.
  if (TextLength(name.text) == 0) {
    DddFreeText(&name);
    *common = DddFile{};
    common->role = kDddCommonFile;
    common->parent = model;
    // The level is published only once the open has succeeded, so a failed open leaves the
    // previous level in force. The level is the model file's, not the common file's.
    g_currentDataLevel.store(model->dataLevel, std::memory_order_relaxed);
    return kDddOk;
  }
  // The common file lies beside the model file; its name never reaches
  // another folder.
  if (!IsPlainFileName(name)) {
    DddFreeText(&name);
    DFileRelease(model);
    return kDddError;
  }
  const std::size_t folder = FolderLength(path);
  // Joins the model's folder and the common name: C:\a\m.ddd with base.ddd gives C:\a\base.ddd.
  // The terminator is added by hand because the vector does not supply one. The name can be freed
  // afterwards, as its characters are now in the vector.
  std::vector<WCHAR> commonPath(path, path + folder);
  commonPath.insert(commonPath.end(), name.text, name.text + TextLength(name.text));
  commonPath.push_back(0);
  DddFreeText(&name);
  code = DFileLoad(commonPath.data(), common, model);
  common->role = kDddCommonFile;
  if (code != kDddOk) {
    DFileRelease(model);
    return code;
  }
  // The common file must pass the same version test as the model. By now both files are loaded, so
  // a failure has to release both.
  code = DAccessCheckVersion(common);
  if (code != kDddOk) {
    DFileRelease(common);
    DFileRelease(model);
    return code;
  }
  g_currentDataLevel.store(model->dataLevel, std::memory_order_relaxed);
  return kDddOk;
}

bool DAccessIsPlainFileName(const WCHAR* name) {
  if (name == nullptr) return false;
  const std::size_t n = TextLength(name);
  if (n == 0) return false;
  // These two names stand for folders, the current one and its parent. Dots elsewhere are
  // accepted, so a..b is a plain name.
  if ((n == 1 && name[0] == u'.') || (n == 2 && name[0] == u'.' && name[1] == u'.')) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const WCHAR c = name[i];
    // Either slash would lead into another folder, and in Windows paths a colon marks a drive or a
    // stream. Control characters are not valid in Windows file names.
    if (c == u'\\' || c == u'/' || c == u':' || c < 0x20) return false;
  }
  return true;
}

// Reports success in every case, so the result tells nothing about the files.
int DAccessCloseFiles(DddFile* model, DddFile* common) {
  DFileRelease(model);
  DFileRelease(common);
  return kDddOk;
}

int DAccessReadHeaderField(DddFile* file, unsigned k, unsigned size, unsigned i,
                           void* destination) {
  if (file == nullptr || destination == nullptr || file->size == 0) return kDddError;
  const DddHeaderFieldShape* row = nullptr;
  if (DFileFindHeaderField(file, k, &row) != kDddOk || row == nullptr) return kDddError;
  // The caller's size must equal the element size in the field's shape, which keeps the final read
  // within the destination buffer.
  if (row->size == 0 || row->size != size) return kDddError;
  WORD count = 0;
  DACCESS_TRY(DFileReadFieldCount(file, row, &count));
  // The index counts from 0, so with a count of 3 the last valid i is 2.
  if (i >= count) return kDddError;
  // Reading the count leaves the position at the first element. For i = 3 and size = 2 this skips
  // 6 bytes. The product is taken in 64 bits so that it cannot wrap.
  DACCESS_TRY(SkipStored(file, std::uint64_t{i} * size));
  return DFileRead(file, destination, size);
}

// Returns 0 for a failed read as well as for a stored 0; use DAccessReadHeaderField where the two
// must be told apart.
DWORD DAccessGetHeaderInt(DddFile* file, unsigned k, unsigned size, unsigned i) {
  if (size == 0 || size > 4) return 0;
  BYTE bytes[4] = {};
  if (DAccessReadHeaderField(file, k, size, i, bytes) != kDddOk) return 0;
  // The low byte comes first, and bytes beyond size stay 0: the bytes 34 12 with size 2 give
  // 0x1234.
  return DWORD{bytes[0]} | DWORD{bytes[1]} << 8 | DWORD{bytes[2]} << 16 | DWORD{bytes[3]} << 24;
}

int DAccessGetRegistryKey(DddFile* file, int which, DddWideText* text) {
  if (text == nullptr) return kDddError;
  *text = DddWideText{};
  if (file == nullptr || (which != 0 && which != 1)) return kDddError;
  // The two keys are separate header fields, and the first string of the chosen field is taken.
  return DFileReadHeaderText(file, which == 0 ? 31 : 34, 0, text);
}

int DAccessTestFlagItemMask(DddFile* model, DddFile* /*common*/, WORD id) {
  // The result works like a status code: 0 means the item's bit is set in the header mask, and 1
  // covers a clear bit, an id with no bit and a mask that cannot be read.
  const DWORD bit = DdmDeviceFlagMask(id);
  if (bit == 0) return 1;
  DWORD mask = 0;
  if (DAccessReadHeaderField(model, 12, 4, 0, &mask) != kDddOk) return 1;
  return (mask & bit) != 0 ? 0 : 1;
}

// -------------------------------------------------------------------- records

int DAccessGetRecordCount(DddFile* file, unsigned kind) { return DFileRecordCount(file, kind); }

int DAccessReadRecordByOrdinal(BOOL full, DddFile* model, DddFile* common, unsigned kind, WORD n,
                               DddRecord** record) {
  // Ordinals count from 1, and 0 is taken to mean the first record.
  if (n == 0) n = 1;
  return DFileReadRecordByOrdinal(full, model, common, kind, n, record);
}

int DAccessReadRecord(BOOL full, DddFile* model, DddFile* common, unsigned kind, WORD key,
                      WORD entryNumber, DddRecord** record) {
  return DFileReadRecord(full, model, common, kind, key, entryNumber, record);
}

// Each record type keeps its name in its own place, so the kind picks the cast. The result points
// into the record and must be copied before the record is freed. Kinds outside the list give null.
const DddWideText* DAccessRecordName(const DddRecord* record) {
  if (record == nullptr) return nullptr;
  switch (record->head.kind) {
    case kDddFlagItem:
    case kDddItem:
      return &reinterpret_cast<const DddItemRecord*>(record)->name;
    case kDddSource:
    case kDddSource2:
      return &reinterpret_cast<const DddSourceRecord*>(record)->name;
    case kDddPaper:
      return &reinterpret_cast<const DddPaperRecord*>(record)->name;
    case kDddFont:
      return &reinterpret_cast<const DddFontRecord*>(record)->name;
    case kDddFlagEntry:
    case kDddEntry:
      return &reinterpret_cast<const DddValueEntry*>(record)->name;
    default:
      return nullptr;
  }
}

int DAccessReadLinkedRecord(BOOL full, DddFile* model, DddFile* common, const DddRecord* entry,
                            WORD* kind, DddRecord** record) {
  if (record == nullptr) return kDddError;
  *record = nullptr;
  // Only entries carry a link, so the kind is checked before the link fields are read.
  if (entry == nullptr || !IsEntryKind(entry->head.kind)) return kDddError;
  const auto* e = reinterpret_cast<const DddValueEntry*>(entry);
  DACCESS_TRY(DFileReadRecord(full, model, common, e->linkedKind, e->linkedKey, 0, record));
  // Reports the kind stamped on the record that was read, not the kind named by the link.
  if (kind) *kind = (*record)->head.kind;
  return kDddOk;
}

// Returns 0 when the record was released and 1 otherwise, the reverse of DFreeRecord, where 1 is
// success. The caller's pointer is cleared first, so a second call with the same variable does
// nothing.
int DAccessFreeRecord(void** record, int kind) {
  if (record == nullptr) return 1;
  void* object = *record;
  *record = nullptr;
  if (object == nullptr) return 1;
  const WORD stamped = static_cast<DddRecord*>(object)->head.kind;
  // A kind of -1 means the kind stamped in the record itself, which suits callers that no longer
  // know what they read.
  const unsigned k = kind == -1 ? stamped : static_cast<unsigned>(kind);
  // These kinds are released through DFreeRecord, which needs the right kind to know the layout;
  // hence the check of the stamp below. Other kinds are freed as one plain block.
  const bool ownRelease = k == kDddHead || (k >= kDddFlagItem && k <= kDddPreset) ||
                          k == kDddConditionKind || k == kDddBlobKind || k == kDddEntryCopyKind;
  if (!ownRelease) {
    PSMEM_FREE(object);
    return 0;
  }
  if (stamped != k) return 1;
  return DFreeRecord(static_cast<DddRecord*>(object), k) == 1 ? 0 : 1;
}

// ------------------------------------------------------------ items and values

int DAccessFindValueEntry(BOOL full, DddFile* model, DddFile* common, const DddRecord* itemRecord,
                          const void* value, WORD* kind, DddRecord** entry) {
  if (entry == nullptr) return kDddError;
  *entry = nullptr;
  if (itemRecord == nullptr || value == nullptr || !IsItemKind(itemRecord->head.kind))
    return kDddError;
  const auto* item = reinterpret_cast<const DddItemRecord*>(itemRecord);
  const unsigned entryKind = EntryKindOf(item->head.kind);
  // Entries are tried in list order and the first match wins, so with duplicate values the earlier
  // entry is returned. The caller owns that entry.
  for (WORD i = 0; i < item->values.count; ++i) {
    DddRecord* candidate = nullptr;
    DACCESS_TRY(DFileReadRecordByOrdinal(full, model, common, entryKind, item->values.items[i],
                                         &candidate));
    if (ValueMatches(reinterpret_cast<DddValueEntry*>(candidate)->value, value)) {
      if (kind) *kind = static_cast<WORD>(entryKind);
      *entry = candidate;
      return kDddOk;
    }
    // Each entry that does not match is freed before the next is read, so the early return on a
    // failed read has nothing to release.
    DFreeRecord(candidate, entryKind);
  }
  return kDddNotFound;
}

int DAccessFindItemRecord(BOOL full, DddFile* model, DddFile* common, WORD item, const void* value,
                          WORD* kind, void** record) {
  // What comes back depends on the mapping: the model name for the head, the matching entry for an
  // item with a value, and otherwise the mapped record itself.
  if (record == nullptr) return kDddError;
  *record = nullptr;
  WORD mapped = 0, key = 0;
  DdmItemToDddRecord(item, value, &mapped, &key);
  // Without a value a zero key means the item has no record, which is an error; with a value it
  // only means that no record fits it.
  if (key == 0) return value == nullptr ? kDddError : kDddNotFound;
  if (mapped == kDddHead) {
    if (model == nullptr || model->size < kDddHeaderSize) return kDddError;
    DddWideText name{};
    DACCESS_TRY(AnsiFieldToWide(model->data + kDddModelNameOffset, kDddModelNameSize, &name));
    *record = name.text;
    return kDddOk;
  }
  if (IsItemKind(mapped) && value != nullptr) {
    DddRecord* itemRecord = nullptr;
    // The item is read in full whatever the caller asked for, because its value list is needed for
    // the search. The caller's choice applies to the entry.
    DACCESS_TRY(DFileReadRecord(TRUE, model, common, mapped, key, 0, &itemRecord));
    DddRecord* entry = nullptr;
    const int code = DAccessFindValueEntry(full, model, common, itemRecord, value, kind, &entry);
    DFreeRecord(itemRecord, mapped);
    *record = entry;
    return code;
  }
  DddRecord* found = nullptr;
  DACCESS_TRY(DFileReadRecord(full, model, common, mapped, key, 0, &found));
  if (kind) *kind = mapped;
  *record = found;
  return kDddOk;
}

int DAccessReadListEntry(BOOL full, BOOL useDefault, DddFile* model, DddFile* common,
                         const DddRecord* itemRecord, WORD n, WORD* kind, DddRecord** entry) {
  if (entry == nullptr) return kDddError;
  *entry = nullptr;
  if (itemRecord == nullptr || !IsItemKind(itemRecord->head.kind)) return kDddError;
  const auto* item = reinterpret_cast<const DddItemRecord*>(itemRecord);
  // With useDefault set, the caller's n is ignored and the item's own default number takes its
  // place.
  if (useDefault) {
    n = item->defaultEntry;
    if (n == 0 || n > item->values.count) return kDddError;
  } else {
    if (n == 0) return kDddError;
    // A number past the end gives kDddNotFound, so a caller can count up from 1 until the list
    // ends. A default number outside the list is kDddError instead, as the record then contradicts
    // itself.
    if (n > item->values.count) return kDddNotFound;
  }
  const unsigned entryKind = EntryKindOf(item->head.kind);
  DACCESS_TRY(DFileReadRecord(full, model, common, entryKind, item->values.items[n - 1], 0, entry));
  if (kind) *kind = static_cast<WORD>(entryKind);
  return kDddOk;
}

int DAccessReadItemEntry(BOOL full, DddFile* model, DddFile* common, WORD item, WORD n, WORD* kind,
                         DddRecord** record) {
  if (record == nullptr) return kDddError;
  *record = nullptr;
  // Numbers count from 1 here, unlike in DAccessReadRecordByOrdinal, which accepts 0 as the first.
  if (n == 0) return kDddError;
  WORD mapped = 0, key = 0;
  DdmItemToDddRecord(item, nullptr, &mapped, &key);
  if (IsItemKind(mapped)) {
    DddRecord* itemRecord = nullptr;
    DACCESS_TRY(DFileReadRecord(TRUE, model, common, mapped, key, 0, &itemRecord));
    const int code = DAccessReadListEntry(full, FALSE, model, common, itemRecord, n, kind, record);
    DFreeRecord(itemRecord, mapped);
    return code;
  }
  // Sources and papers have no value list of their own, so n counts the records of that kind in
  // the files.
  if (mapped == kDddSource || mapped == kDddSource2 || mapped == kDddPaper) {
    DACCESS_TRY(DFileReadRecordByOrdinal(full, model, common, mapped, n, record));
    if (kind) *kind = mapped;
    return kDddOk;
  }
  return kDddNotFound;
}

int DAccessGetItemDefault(DddFile* model, DddFile* common, WORD item, void** value, WORD* type) {
  if (value == nullptr) return kDddError;
  *value = nullptr;
  WORD mapped = 0, key = 0;
  DdmItemToDddRecord(item, nullptr, &mapped, &key);
  if (!IsItemKind(mapped)) return kDddError;
  if (key == 0) return kDddNotFound;
  // The item record, read in place: length, key, name, value type, default
  // entry number, range key, then the value list.
  BYTE named = 0;
  // Finds the record and tells which file holds it; the steps that follow must use that file.
  // Their order and sizes follow the stored layout, so one wrong skip shifts everything read after
  // it.
  DACCESS_TRY(DFileLocate(FALSE, model, common, kDddModelFile, mapped, key, &named));
  DddFile* file = FileOf(model, common, named);
  WORD defaultEntry = 0, count = 0, entryKey = 0;
  DACCESS_TRY(SkipStored(file, 6));
  DACCESS_TRY(SkipText(file));
  DACCESS_TRY(SkipStored(file, 1));
  DACCESS_TRY(DFileReadWord(file, &defaultEntry));
  DACCESS_TRY(SkipStored(file, 2 + 4));
  DACCESS_TRY(DFileReadWord(file, &count));
  // This check must come before the subtraction below, which would wrap for 0, and it keeps the
  // skip inside the list.
  if (defaultEntry == 0 || defaultEntry > count) return kDddError;
  // Each list element is a WORD. A default of 3 skips (3 - 1) * 2 = 4 bytes and so reads the third
  // element.
  DACCESS_TRY(SkipStored(file, (defaultEntry - 1u) * 2u));
  DACCESS_TRY(DFileReadWord(file, &entryKey));
  // The entry, read in place up to its typed value.
  DACCESS_TRY(
      DFileLocate(FALSE, model, common, kDddModelFile, EntryKindOf(mapped), entryKey, &named));
  file = FileOf(model, common, named);
  DACCESS_TRY(SkipStored(file, 6));
  DACCESS_TRY(SkipText(file));
  DACCESS_TRY(SkipStored(file, 2 + 2 + 2));
  // Both lists vary in length, so they can only be passed by reading their stored size, not by a
  // fixed skip.
  DACCESS_TRY(DFileSkipList(file));
  DACCESS_TRY(DFileSkipList(file));
  DddValue held{};
  DACCESS_TRY(DFileReadTypedValue(file, &held));
  if (held.data == nullptr) return kDddNotFound;
  *value = held.data;
  if (type) *type = held.type;
  return kDddOk;
}

// Fills name, value and type with copies that outlive the record. An item record has a name but no
// value of its own, so its value stays empty and its type 0.
int DAccessCopyRecordValue(DddFile* /*model*/, DddFile* /*common*/, const DddRecord* record,
                           DddWideText* name, DddValue* value, WORD* type) {
  if (name == nullptr || value == nullptr || type == nullptr) return kDddError;
  *name = DddWideText{};
  *value = DddValue{};
  *type = 0;
  if (record == nullptr) return kDddError;
  const WORD kind = record->head.kind;
  const DddWideText* held = DAccessRecordName(record);
  if (held == nullptr) return kDddError;
  int code = CopyText(*held, name);
  if (code == kDddOk) {
    if (kind == kDddSource || kind == kDddSource2 || kind == kDddPaper) {
      const WORD key = record->head.key;
      // Sources and papers are identified by their key, which is handed out as a two-byte value: a
      // paper with key 9 gives the U16 value 9. The local is only borrowed, as CopyValue makes its
      // own block.
      DddValue keyValue{kDddU16, 2, const_cast<WORD*>(&key), 1};
      code = CopyValue(keyValue, value);
      *type = kDddU16;
    } else if (IsEntryKind(kind)) {
      const DddValue& entryValue = reinterpret_cast<const DddValueEntry*>(record)->value;
      code = CopyValue(entryValue, value);
      *type = entryValue.type;
    } else if (!IsItemKind(kind)) {
      code = kDddError;
    }
  }
  // The name may already have been copied when the value fails, so both are released and the
  // caller is left with nothing to free.
  if (code != kDddOk) {
    DddFreeText(name);
    DddFreeValue(value);
    *type = 0;
  }
  return code;
}

int DAccessReadExtraData(DddFile* model, DddFile* common, const DddRecord* record, DddBlob** blob) {
  if (blob == nullptr) return kDddError;
  *blob = nullptr;
  if (record == nullptr) return kDddError;
  WORD extraKey = 0;
  if (IsItemKind(record->head.kind)) {
    extraKey = reinterpret_cast<const DddItemRecord*>(record)->extraKey;
  } else if (IsEntryKind(record->head.kind)) {
    extraKey = reinterpret_cast<const DddValueEntry*>(record)->extraKey;
  } else {
    return kDddError;
  }
  // A zero key means the record has no extra data, which is kept apart from a failed read so that
  // callers can carry on.
  if (extraKey == 0) return kDddNotFound;
  DddRecord* extra = nullptr;
  DACCESS_TRY(DFileReadRecord(TRUE, model, common, kDddExtra, extraKey, 0, &extra));
  const DddBytes& bytes = reinterpret_cast<DddBlobRecord*>(extra)->blob;
  // The bytes move into a blob record of its own kind, so the caller can keep it after the record
  // they came from is released below.
  auto* copy = reinterpret_cast<DddBlob*>(DAllocRecord(kDddBlobKind));
  int code = copy == nullptr ? kDddNoMemory : kDddOk;
  // Empty extra data still succeeds and yields a blob without bytes.
  if (code == kDddOk && bytes.count > 0) {
    copy->blob.bytes = static_cast<BYTE*>(PSMEM_ALLOC(bytes.count));
    if (copy->blob.bytes == nullptr) {
      code = kDddNoMemory;
    } else {
      std::memcpy(copy->blob.bytes, bytes.bytes, bytes.count);
      copy->blob.count = bytes.count;
    }
  }
  DFreeRecord(extra, kDddExtra);
  if (code != kDddOk) {
    if (copy != nullptr) DFreeRecord(reinterpret_cast<DddRecord*>(copy), kDddBlobKind);
    return code;
  }
  *blob = copy;
  return kDddOk;
}

int DAccessReadItemEntryCopy(DddFile* model, DddFile* common, WORD item, WORD n,
                             DddEntryCopy** copy) {
  if (copy == nullptr) return kDddError;
  *copy = nullptr;
  void* found = nullptr;
  WORD kind = 0;
  int code = kDddOk;
  // An n of 0 asks for the item's own record, and larger numbers ask for that entry of the item.
  if (n == 0) {
    code = DAccessFindItemRecord(TRUE, model, common, item, nullptr, &kind, &found);
    // These two item ids are the ones treated as giving the head's name, which the record code
    // below must not touch.
    if (code == kDddOk && (item == 1 || item == 259)) {
      PSMEM_FREE(found);  // the head gives a name, not a record
      return kDddError;
    }
  } else {
    DddRecord* entry = nullptr;
    code = DAccessReadItemEntry(TRUE, model, common, item, n, &kind, &entry);
    found = entry;
  }
  if (code != kDddOk) return code;
  auto* record = static_cast<DddRecord*>(found);
  auto* out = reinterpret_cast<DddEntryCopy*>(DAllocRecord(kDddEntryCopyKind));
  code = out == nullptr ? kDddNoMemory
                        : DAccessCopyRecordValue(model, common, record, &out->name, &out->value,
                                                 &out->valueType);
  // Only items and entries can have extra data. For a source or paper DAccessReadExtraData returns
  // kDddError, which would wrongly fail the whole copy.
  if (code == kDddOk && (IsItemKind(kind) || IsEntryKind(kind))) {
    const int extra = DAccessReadExtraData(model, common, record, &out->extra);
    // Having no extra data is normal, so kDddNotFound is not passed on.
    if (extra != kDddOk && extra != kDddNotFound) code = extra;
  }
  // The copy shares no memory with the record, so the record is released here on success and
  // failure alike.
  DFreeRecord(record, kind);
  if (code != kDddOk) {
    if (out != nullptr) DFreeRecord(reinterpret_cast<DddRecord*>(out), kDddEntryCopyKind);
    return code;
  }
  *copy = out;
  return kDddOk;
}

// ------------------------------------------------------------------- papers

int DAccessPaperGetSize(const DddRecord* paper, DddPair* size) {
  const DddPaperRecord* p = Paper(paper);
  if (p == nullptr || size == nullptr) return kDddError;
  *size = p->size;
  return kDddOk;
}

int DAccessPaperGetAltSize(const DddRecord* paper, DddPair* size) {
  const DddPaperRecord* p = Paper(paper);
  if (p == nullptr || size == nullptr) return kDddError;
  *size = p->size2;
  return kDddOk;
}

int DAccessPaperGetMinSize(const DddRecord* paper, DddPair* size) {
  const DddPaperRecord* p = Paper(paper);
  if (p == nullptr || size == nullptr) return kDddError;
  *size = p->minSize;
  return kDddOk;
}

int DAccessPaperGetMaxSize(const DddRecord* paper, DddPair* size) {
  const DddPaperRecord* p = Paper(paper);
  if (p == nullptr || size == nullptr) return kDddError;
  *size = p->maxSize;
  return kDddOk;
}

int DAccessPaperGetMargins(const DddRecord* paper, DddPair* leftTop, DddPair* rightBottom) {
  const DddPaperRecord* p = Paper(paper);
  // All pointers are checked before the first write, so the caller gets both margin pairs or
  // neither.
  if (p == nullptr || leftTop == nullptr || rightBottom == nullptr) return kDddError;
  *leftTop = p->leftTop;
  *rightBottom = p->rightBottom;
  return kDddOk;
}

// ------------------------------------------------------------ more header

DWORD DAccessGetHeaderCount(DddFile* file, unsigned k) {
  if (file == nullptr || file->size == 0) return 0;
  const DddHeaderFieldShape* row = nullptr;
  if (DFileFindHeaderField(file, k, &row) != kDddOk || row == nullptr) return 0;
  WORD count = 0;
  if (DFileReadFieldCount(file, row, &count) != kDddOk) return 0;
  return count;
}

int DAccessReadHeaderString(DddFile* file, unsigned k, unsigned i, DddWideText* text) {
  if (text == nullptr) return kDddError;
  *text = DddWideText{};
  // An unknown field has a count of 0, so this one test also refuses it for every index.
  if (file == nullptr || i >= DAccessGetHeaderCount(file, k)) return kDddError;
  const int code = DFileReadHeaderText(file, k, i, text);
  if (code != kDddOk) DddFreeText(text);
  return code;
}

namespace {

// A new copy of the packed bitmap of a picture-data record.
BYTE* PictureBits(DddFile* model, DddFile* common, WORD key, WORD* word1, WORD* word2,
                  DWORD* bytes) {
  DddRecord* record = nullptr;
  if (DFileReadRecord(TRUE, model, common, kDddPictureData, key, 0, &record) != kDddOk)
    return nullptr;
  const auto* data = reinterpret_cast<const DddPictureData*>(record);
  BYTE* copy = nullptr;
  // The words and the byte count are written only once the copy exists, so outputs the caller
  // cleared stay clear when null is returned. The caller frees the copy with PSMEM_FREE.
  if (data->bitmap != nullptr && data->bitmapBytes > 0) {
    copy = static_cast<BYTE*>(PSMEM_ALLOC(data->bitmapBytes));
    if (copy != nullptr) {
      std::memcpy(copy, data->bitmap, data->bitmapBytes);
      if (word1) *word1 = data->word1;
      if (word2) *word2 = data->word2;
      if (bytes) *bytes = data->bitmapBytes;
    }
  }
  DFreeRecord(record, kDddPictureData);
  return copy;
}

}  // namespace

BYTE* DAccessGetModelPicture(DddFile* model, DddFile* common, WORD* word1, WORD* word2,
                             DWORD* bytes) {
  // The outputs are cleared before any check, so they read 0 whenever no picture is returned.
  if (word1) *word1 = 0;
  if (word2) *word2 = 0;
  if (bytes) *bytes = 0;
  if (model == nullptr || common == nullptr || model->size == 0) return nullptr;
  // The picture's key is a two-byte header field, so the cast to WORD loses nothing. A key of 0,
  // also the result of a failed read, means there is no picture.
  const WORD key = static_cast<WORD>(DAccessGetHeaderInt(model, 1, 2, 0));
  if (key == 0) return nullptr;
  return PictureBits(model, common, key, word1, word2, bytes);
}

int DAccessGetBitmapBits(DddFile* model, DddFile* common, const DddRecord* pictureHeader,
                         WORD* word1, WORD* word2, BYTE** bits, DWORD* bytes) {
  if (bits == nullptr) return kDddError;
  *bits = nullptr;
  if (bytes) *bytes = 0;
  if (pictureHeader == nullptr || pictureHeader->head.kind != kDddPictureHeader) return kDddError;
  const auto* h = reinterpret_cast<const DddPictureHeader*>(pictureHeader);
  if (word1) *word1 = h->word1;
  if (word2) *word2 = h->word2;
  *bits = PictureBits(model, common, h->dataKey, nullptr, nullptr, bytes);
  return *bits != nullptr ? kDddOk : kDddError;
}

// ----------------------------------------------------------- names and values

int DAccessGetRecordName(DddFile* model, DddFile* common, unsigned kind, WORD key, WORD entryNumber,
                         DddWideText* text) {
  if (text == nullptr) return kDddError;
  *text = DddWideText{};
  // These are the kinds DAccessRecordName can handle. Refusing the others here avoids reading a
  // record whose name could not be returned.
  switch (kind) {
    case kDddFlagItem:
    case kDddItem:
    case kDddSource:
    case kDddSource2:
    case kDddPaper:
    case kDddFont:
    case kDddFlagEntry:
    case kDddEntry:
      break;
    default:
      return kDddError;
  }
  if (key == 0) return kDddError;
  DddRecord* record = nullptr;
  DACCESS_TRY(DFileReadRecord(FALSE, model, common, kind, key, entryNumber, &record));
  const DddWideText* name = DAccessRecordName(record);
  // The name points into the record, so it must be copied before the release that follows. A null
  // name gives kDddNotFound, while an empty one is copied as it is.
  int code = name == nullptr || name->text == nullptr ? kDddNotFound : CopyText(*name, text);
  DAccessFreeRecord(reinterpret_cast<void**>(&record), -1);
  return code;
}

int DAccessGetItemText(DddFile* model, DddFile* common, WORD item, const void* value,
                       DddWideText* text) {
  if (text == nullptr) return kDddError;
  *text = DddWideText{};
  // For these items DAccessFindItemRecord can return bare characters, which would be misread as a
  // record below.
  if (item == 1 || item == 259) return kDddError;
  void* found = nullptr;
  WORD kind = 0;
  // With a null value the text is the name of the item's own record; with a value it is the name
  // of the entry that matches it.
  DACCESS_TRY(DAccessFindItemRecord(FALSE, model, common, item, value, &kind, &found));
  const DddWideText* name = DAccessRecordName(static_cast<DddRecord*>(found));
  const int code = name == nullptr || name->text == nullptr ? kDddNotFound : CopyText(*name, text);
  DAccessFreeRecord(&found, -1);
  return code;
}

int DAccessReadEntryValue(DddFile* model, DddFile* common, WORD item, WORD n, DddWideText* name,
                          DddValue* value, WORD* type) {
  if (name == nullptr || value == nullptr || type == nullptr) return kDddError;
  *name = DddWideText{};
  *value = DddValue{};
  *type = 0;
  if (n == 0) return kDddError;
  DddRecord* entry = nullptr;
  WORD kind = 0;
  // The entry is read in full because its value is copied as well as its name. Both copies remain
  // valid after the entry is released.
  DACCESS_TRY(DAccessReadItemEntry(TRUE, model, common, item, n, &kind, &entry));
  const int code = DAccessCopyRecordValue(model, common, entry, name, value, type);
  DAccessFreeRecord(reinterpret_cast<void**>(&entry), -1);
  return code;
}

// ------------------------------------------------------- sources, fonts, presets

int DAccessSourceGetFirstPair(const DddRecord* source, DddPair* pair) {
  // Both source kinds share one record layout, so either may be passed.
  if (source == nullptr || pair == nullptr ||
      (source->head.kind != kDddSource && source->head.kind != kDddSource2))
    return kDddError;
  *pair = reinterpret_cast<const DddSourceRecord*>(source)->first;
  return kDddOk;
}

int DAccessSourceGetSecondPair(const DddRecord* source, DddPair* pair) {
  if (source == nullptr || pair == nullptr ||
      (source->head.kind != kDddSource && source->head.kind != kDddSource2))
    return kDddError;
  *pair = reinterpret_cast<const DddSourceRecord*>(source)->second;
  return kDddOk;
}

int DAccessFontGetSubstName(const DddRecord* font, WORD n, const WCHAR** text) {
  if (text == nullptr) return kDddError;
  *text = nullptr;
  if (font == nullptr || font->head.kind != kDddFont || n == 0) return kDddError;
  const DddTextList& names = reinterpret_cast<const DddFontRecord*>(font)->names1;
  if (n > names.count) return kDddNotFound;
  *text = names.items[n - 1].text;
  return kDddOk;
}

const BYTE* DAccessFontGetInfo(const DddRecord* font, DWORD* bytes) {
  if (bytes) *bytes = 0;
  if (font == nullptr || font->head.kind != kDddFont) return nullptr;
  const auto* f = reinterpret_cast<const DddFontRecord*>(font);
  // The size belongs to the attribute bytes returned below, which stay owned by the font record.
  if (bytes) *bytes = f->attributeBytes;
  return f->attributes;
}

int DAccessPresetGetCount(const DddRecord* preset, WORD* count) {
  if (count == nullptr) return kDddError;
  *count = 0;
  if (preset == nullptr || preset->head.kind != kDddPreset) return kDddError;
  // The level tested is that of the last successful open, not one kept in the preset. Below
  // kDddPresetDataLevel the call fails and the count stays 0.
  if (g_currentDataLevel.load(std::memory_order_relaxed) < kDddPresetDataLevel) return kDddError;
  *count = reinterpret_cast<const DddPresetRecord*>(preset)->count;
  return kDddOk;
}

int DAccessPresetGetSetting(const DddRecord* preset, WORD n, WORD* itemId, WORD* size, WORD* type,
                            const void** data) {
  if (preset == nullptr || preset->head.kind != kDddPreset || n == 0) return kDddError;
  if (g_currentDataLevel.load(std::memory_order_relaxed) < kDddPresetDataLevel) return kDddError;
  const auto* p = reinterpret_cast<const DddPresetRecord*>(preset);
  // Settings count from 1: with a count of 4, n = 4 reads settings[3], 5 gives kDddNotFound, and 0
  // was already refused as an error.
  if (n > p->count) return kDddNotFound;
  const DddPresetSetting& setting = p->settings[n - 1];
  // Each output is optional, and none is written on failure. The data pointer refers to memory
  // held by the preset, so it is valid only while the preset is.
  if (itemId) *itemId = setting.itemId;
  if (size) *size = setting.value.heldSize;
  if (type) *type = setting.value.type;
  if (data) *data = setting.value.data;
  return kDddOk;
}
