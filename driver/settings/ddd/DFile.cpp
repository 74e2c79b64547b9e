/*
 * Loads driver data files and decodes their header fields and indexed records into newly allocated
 * structures. The readers share the file object's one read position, so their order of calls
 * follows the stored layout, and bounds are checked before bytes are copied. A record is found
 * through its kind's index, whose entry names the model or the common file and an offset there;
 * that file is then positioned and the kind's reader runs. Files loaded by path share
 * reference-counted images across the process, while the position and the resource module belong
 * to each file object. Stored texts are either references into a resource module or scrambled ANSI
 * bytes, and both come out as wide text.
 */
#include "driver/settings/ddd/DFile.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/LibPath.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/base/Res.h"
#include "platform/text/code_page.h"

// Leaves the enclosing function at the first code other than kDddOk, kDddNotFound included. A
// block held only in a local pointer would be lost on that path, so readers store a block in the
// record before using this, or test the code by hand.
#define DDD_TRY(expression)                    \
  do {                                         \
    const int ddd_code_ = (expression);        \
    if (ddd_code_ != kDddOk) return ddd_code_; \
  } while (0)

namespace {

// The longest string read from a resource module, in characters.
constexpr int kResourceStringBuffer = 1024;

// Values are put together byte by byte, low byte first, so neither alignment nor the host's byte
// order matters: 34 12 gives 0x1234.
WORD Get16(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }
// Each byte is widened before its shift, because a top byte of 0x80 or more shifted by 24 as an
// int would run into the sign bit.
DWORD Get32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

// Comparing n with what is left, and not offset + n with the size, keeps the test free of
// wraparound. With size 10 and offset 8, n = 2 passes and n = 3 fails. A file without data fails
// even for n = 0.
bool Fits(const DddFile* file, std::uint64_t offset, std::uint64_t n) {
  return file->data != nullptr && offset <= file->size && n <= file->size - offset;
}

// Keeps a file's read position across a nested read.
class KeepPosition {
 public:
  // A null file is accepted because ReadSizePairs guards both files before anything has checked
  // them.
  explicit KeepPosition(DddFile* file) : file_(file), position_(file ? file->position : 0) {}
  ~KeepPosition() {
    if (file_ != nullptr) file_->position = position_;
  }
  KeepPosition(const KeepPosition&) = delete;
  KeepPosition& operator=(const KeepPosition&) = delete;

 private:
  DddFile* file_;
  DWORD position_;
};

// A new wide text of `length` characters (terminated).
int NewWideText(const WCHAR* chars, std::size_t length, DddWideText* text) {
  // The terminator counts too: 32766 characters take 65534 bytes and pass, 32767 would take 65536
  // and are refused.
  if ((length + 1) * 2 > 0xFFFF) return kDddError;  // byte count must fit its u16
  // The block passes to the caller, who frees it with DddFreeText. The output is filled in only on
  // success.
  auto* copy = static_cast<WCHAR*>(PSMEM_ALLOC((length + 1) * sizeof(WCHAR)));
  if (copy == nullptr) return kDddNoMemory;
  // Empty texts arrive with a null pointer, which memcpy must not be given even for zero bytes.
  if (length > 0) std::memcpy(copy, chars, length * sizeof(WCHAR));
  copy[length] = 0;
  text->text = copy;
  text->bytes = static_cast<WORD>((length + 1) * 2);
  return kDddOk;
}

// Converts ANSI bytes (system code page, double-byte lead bytes honoured) to a
// new wide text.
int AnsiToWide(const char* bytes, std::size_t length, DddWideText* text) {
  // MultiByteToWideChar reports failure for a zero length, so the empty text is made here: a lone
  // terminator, 2 bytes.
  if (length == 0) return NewWideText(nullptr, 0, text);
  // The first call only measures. Because the length is passed explicitly, no terminator is
  // converted, and NewWideText adds its own.
  const int wide = MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(length), nullptr, 0);
  if (wide <= 0) return kDddError;
  std::vector<WCHAR> chars(static_cast<std::size_t>(wide));
  if (MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(length), chars.data(), wide) != wide) {
    return kDddError;
  }
  return NewWideText(chars.data(), chars.size(), text);
}

// Loads a resource module named by a wide file name in the driver's folder.
ResModule* LoadModuleFromDriverFolder(const WCHAR* name) {
  WCHAR folder[MAX_PATH * 2] = {};
  if (name == nullptr || LibGetModuleFolder(folder, sizeof folder) == 0) return nullptr;
  std::u16string path(folder);
  // Nothing is put between the two parts, so the folder text has to end with its separator.
  path += name;
  return ResLoadModule(path.c_str());
}

int StringFromModule(const ResModule* module, WORD id, DddWideText* text) {
  std::vector<WCHAR> buffer(kResourceStringBuffer);
  // A length of zero or less becomes an empty text with kDddOk, so ResolveReference then reports
  // success and the stored bytes are not used as a fallback.
  const int length = ResLoadString(module, id, buffer.data(), kResourceStringBuffer);
  return NewWideText(buffer.data(), static_cast<std::size_t>(length > 0 ? length : 0), text);
}

// Declared early because the calls form a circle: ResolveReference reads a module name through
// ReadHeaderText, which decodes it through DecodeText, which may call ResolveReference. Passing
// false for references breaks the circle.
int ReadHeaderText(DddFile* file, unsigned k, unsigned i, DddWideText* text, bool references);

// Tries a stored text as a string-resource reference; answers kDddNotFound
// when the fallback text must be used instead.
int ResolveReference(DddFile* file, const BYTE* bytes, WORD n, DddWideText* text) {
  // A reference fills the last five bytes, tested as stored and before any unscrambling: module
  // number, string id, zero byte. With n = 8 the module is at bytes 3 and 4, the id at 5 and 6 and
  // the zero at 7. At least one more byte must come before them.
  if (n < 6 || bytes[n - 1] != 0) return kDddNotFound;
  const WORD module = Get16(bytes + n - 5);
  const WORD id = Get16(bytes + n - 3);
  if (module == 0 || id == 0) return kDddNotFound;
  // Module 1 is the one kept loaded with the file. Higher numbers are loaded for this one string
  // and freed again.
  if (module == 1) {
    if (DFileLoadResourceModule(file) != kDddOk) return kDddNotFound;
    // The load has left the module in the parent when there is one, so a child and its parent use
    // the same module.
    DddFile* owner = file->parent != nullptr ? file->parent : file;
    return StringFromModule(owner->resource, id, text);
  }
  DddWideText name{};
  // Module 1 stands for text 0 of field 36, so module 2 is text 1 and so on. The read puts the
  // file's position back, which the caller has already moved past its own text.
  if (ReadHeaderText(file, 36, module - 1u, &name, false) != kDddOk) return kDddNotFound;
  ResModule* loaded = LoadModuleFromDriverFolder(name.text);
  DddFreeText(&name);
  // A module that cannot be loaded is no error here; the text stored before the reference is shown
  // in its place.
  if (loaded == nullptr) return kDddNotFound;
  const int code = StringFromModule(loaded, id, text);
  // The string has been copied into its own block by now, so the module can go.
  ResFreeModule(loaded);
  return code;
}

// Element sizes of the stored and held forms of a list element.
std::size_t HeldElementSize(WORD form) {
  switch (form) {
    case kDddWordForm:
      return sizeof(WORD);
    case kDddPairForm:
      return sizeof(DddPair);
    case kDddTripleForm:
      return sizeof(DddTriple);
    case kDddConditionForm:
      return sizeof(DddCondition);
    case kDddChainForm:
      return sizeof(DddChainedCondition);
    default:
      // Zero marks an unknown form, which DFileReadList refuses before it reads anything.
      return 0;
  }
}

// Lower bounds, not exact sizes: a condition's value may add bytes of its own. DFileReadList uses
// them to refuse a count that its list could not hold before it allocates.
std::size_t SmallestStoredElement(WORD form) {
  switch (form) {
    case kDddWordForm:
      return 2;
    case kDddPairForm:
      return 4;
    case kDddTripleForm:
      return 6;
    case kDddConditionForm:
      return 8;  // word, byte, word, type, length
    case kDddChainForm:
      // A condition's eight bytes and the connector byte after it.
      return 9;
    default:
      return 0;
  }
}

// Fields are read one at a time in stored order, so padding in the held structure has no effect on
// the layout in the file.
int ReadCondition(DddFile* file, DddCondition* c) {
  DDD_TRY(DFileReadWord(file, &c->first));
  DDD_TRY(DFileReadByte(file, &c->op));
  DDD_TRY(DFileReadWord(file, &c->item));
  return DFileReadTypedValue(file, &c->value);
}

// Conditions may own a value block each, so they go through their list's free function. Words,
// pairs and triples own nothing beyond the array itself. The count must cover just the elements
// that were read into.
void FreeListArray(WORD form, WORD count, void* array) {
  if (array == nullptr) return;
  if (form == kDddConditionForm) {
    DddConditionList list{count, static_cast<DddCondition*>(array)};
    DddFreeConditionList(&list);
  } else if (form == kDddChainForm) {
    DddChainList list{count, static_cast<DddChainedCondition*>(array)};
    DddFreeChainList(&list);
  } else {
    PSMEM_FREE(array);
  }
}

int ReadWordList(DddFile* file, DddWordList* list) {
  // A separate void pointer receives the array, since the address of a typed pointer is not a
  // void**. If the list fails, items is left as it was.
  void* array = nullptr;
  DDD_TRY(DFileReadList(kDddWordForm, file, &list->count, &array));
  list->items = static_cast<WORD*>(array);
  return kDddOk;
}

int ReadChainList(DddFile* file, DddChainList* list) {
  void* array = nullptr;
  DDD_TRY(DFileReadList(kDddChainForm, file, &list->count, &array));
  list->items = static_cast<DddChainedCondition*>(array);
  return kDddOk;
}

int ReadConditionList(DddFile* file, DddConditionList* list) {
  void* array = nullptr;
  DDD_TRY(DFileReadList(kDddConditionForm, file, &list->count, &array));
  list->items = static_cast<DddCondition*>(array);
  return kDddOk;
}

// {u16 count; count bytes} into a new block.
int ReadBytes16(DddFile* file, DddBytes* bytes) {
  WORD count = 0;
  DDD_TRY(DFileReadWord(file, &count));
  if (!Fits(file, file->position, count)) return kDddError;
  // DFileRead treats a length of zero as an error, so an empty block is left null and not read.
  if (count > 0) {
    // The block is stored in the record before it is filled, so that freeing the record after a
    // failed read also frees the block.
    bytes->bytes = static_cast<BYTE*>(PSMEM_ALLOC(count));
    if (bytes->bytes == nullptr) return kDddNoMemory;
    DDD_TRY(DFileRead(file, bytes->bytes, count));
  }
  bytes->count = count;
  return kDddOk;
}

// Reads the two pairs of the size record `key`.
int ReadSizePairs(DddFile* model, DddFile* common, WORD key, DddPair* first, DddPair* second) {
  // The caller is in the middle of a record in one of these files, and the lookup moves the
  // position of both. Without the guards it would go on reading from inside an index or the size
  // record.
  KeepPosition keepModel(model);
  KeepPosition keepCommon(common);
  DddRecord* record = nullptr;
  // DFileReadRecord refuses key 0, so a caller with an optional size has to test its key first.
  DDD_TRY(DFileReadRecord(TRUE, model, common, kDddSize, key, 0, &record));
  const auto* size = reinterpret_cast<DddSizeRecord*>(record);
  *first = size->first;
  *second = size->second;
  // Only the two pairs are copied out; the record itself does not outlive this call.
  DFreeRecord(record, kDddSize);
  return kDddOk;
}

// Font name lists: u16 count n, n u16 byte counts, then the n texts' bytes.
int ReadTextList(DddFile* file, DddTextList* list) {
  WORD count = 0;
  DDD_TRY(DFileReadWord(file, &count));
  if (count == 0) return kDddOk;
  if (!Fits(file, file->position, std::uint64_t{count} * 2)) return kDddError;
  // The byte counts stand together ahead of the texts, so they must all be read before the first
  // text can be.
  std::vector<WORD> lengths(count);
  for (WORD& length : lengths) DDD_TRY(DFileReadWord(file, &length));
  list->items = static_cast<DddWideText*>(PSMEM_ALLOC(sizeof(DddWideText) * count));
  if (list->items == nullptr) return kDddNoMemory;
  for (WORD i = 0; i < count; ++i) {
    DDD_TRY(DFileReadText(file, lengths[i], &list->items[i]));
    // The count grows with each finished text, so after a failure the list covers just the texts
    // that were decoded.
    list->count = static_cast<WORD>(i + 1);
  }
  return kDddOk;
}

// Unlike DFileRead this accepts zero, and it may stop exactly at the end of the file. The 64-bit
// length lets callers add up sizes without wrapping.
int SkipBytes(DddFile* file, std::uint64_t n) {
  if (!Fits(file, file->position, n)) return kDddError;
  file->position += static_cast<DWORD>(n);
  return kDddOk;
}

// Skips the u32 length and reads the key at the start of every record.
int ReadRecordStart(DddFile* file, DddRecord* record) {
  // The length is not used to bound the record: the fields that follow carry their own sizes and
  // are checked against the file's end.
  DDD_TRY(SkipBytes(file, 4));
  return DFileReadWord(file, &record->head.key);
}

// DFileLocateRecord steps over this same layout by hand to reach the value keys, so a change in
// the order or size of the fields up to the first list must be made there too.
int ReadItem(BOOL full, DddFile* file, DddItemRecord* r) {
  DDD_TRY(DFileReadStoredText(file, &r->name));
  DDD_TRY(DFileReadByte(file, &r->valueType));
  DDD_TRY(DFileReadWord(file, &r->defaultEntry));
  DDD_TRY(DFileReadWord(file, &r->rangeKey));
  // The short form ends here, leaving the three lists and the last key as DAllocRecord set them.
  if (!full) return kDddOk;
  DDD_TRY(ReadWordList(file, &r->values));
  DDD_TRY(ReadWordList(file, &r->firstRules));
  DDD_TRY(ReadWordList(file, &r->secondRules));
  return DFileReadWord(file, &r->extraKey);
}

int ReadSource(DddFile* file, DddFile* model, DddFile* common, DddSourceRecord* r) {
  DDD_TRY(DFileReadStoredText(file, &r->name));
  WORD sizeKey = 0;
  DDD_TRY(DFileReadWord(file, &sizeKey));
  // The stored record has only a key for its size. The pairs are looked up now and the key is not
  // kept.
  DDD_TRY(ReadSizePairs(model, common, sizeKey, &r->first, &r->second));
  DDD_TRY(DFileReadWord(file, &r->word));
  DDD_TRY(ReadWordList(file, &r->firstList));
  DDD_TRY(ReadWordList(file, &r->secondList));
  return DFileReadByte(file, &r->byte);
}

int ReadRule(DddFile* file, DddRuleRecord* r) {
  DDD_TRY(ReadCondition(file, &r->trigger));
  DDD_TRY(DFileReadWord(file, &r->mode));
  DDD_TRY(DFileReadStoredText(file, &r->message));
  DDD_TRY(ReadChainList(file, &r->conditions));
  return ReadConditionList(file, &r->actions);
}

int ReadPictureHeader(DddFile* file, DddPictureHeader* r) {
  DDD_TRY(ReadChainList(file, &r->conditions));
  DddTriple words{};
  DDD_TRY(DFileReadTriple(file, &words));
  r->word1 = words.a;
  r->word2 = words.b;
  r->dataKey = words.c;
  return kDddOk;
}

int ReadPaper(DddFile* file, DddFile* model, DddFile* common, DddPaperRecord* r) {
  DDD_TRY(DFileReadStoredText(file, &r->name));
  DDD_TRY(DFileReadByte(file, &r->byte1));
  // These keys are not kept in the record. They are gathered while the stored fields are read in
  // order, then exchanged for the pairs they stand for.
  WORD sizeKey = 0, rangeKey = 0, marginKey = 0, fourthKey = 0;
  DDD_TRY(DFileReadWord(file, &sizeKey));
  DDD_TRY(DFileReadWord(file, &rangeKey));
  DDD_TRY(DFileReadWord(file, &marginKey));
  DDD_TRY(DFileReadWord(file, &r->paperCode));
  DDD_TRY(DFileReadWord(file, &r->word));
  DDD_TRY(DFileReadByte(file, &r->byte2));
  DDD_TRY(DFileReadWord(file, &fourthKey));
  DDD_TRY(ReadSizePairs(model, common, sizeKey, &r->size, &r->size2));
  DDD_TRY(ReadSizePairs(model, common, marginKey, &r->leftTop, &r->rightBottom));
  DDD_TRY(ReadSizePairs(model, common, rangeKey, &r->minSize, &r->maxSize));
  // Only this size is optional. A zero in any of the other three keys makes the whole record fail,
  // because key 0 is never looked up.
  if (fourthKey != 0) DDD_TRY(ReadSizePairs(model, common, fourthKey, &r->fourth1, &r->fourth2));
  return kDddOk;
}

int ReadFont(BOOL full, DddFile* file, DddFontRecord* r) {
  DDD_TRY(DFileReadStoredText(file, &r->name));
  DDD_TRY(DFileReadStoredText(file, &r->name2));
  DDD_TRY(ReadTextList(file, &r->names1));
  DDD_TRY(ReadTextList(file, &r->names2));
  WORD skipped = 0;
  DDD_TRY(DFileReadWord(file, &skipped));
  // A block with its own u16 length lies here; it is not kept, but must be passed to reach the
  // attributes.
  DDD_TRY(SkipBytes(file, skipped));
  DWORD attributes = 0;
  DDD_TRY(DFileReadDword(file, &attributes));
  // The length is a u32 from the file, so it is held against the bytes left before it sizes an
  // allocation.
  if (!Fits(file, file->position, attributes)) return kDddError;
  if (full && attributes > 0) {
    r->attributes = static_cast<BYTE*>(PSMEM_ALLOC(attributes));
    if (r->attributes == nullptr) return kDddNoMemory;
    DDD_TRY(DFileRead(file, r->attributes, attributes));
    r->attributeBytes = attributes;
  } else {
    // Taken for the short form and for an empty block alike. The bytes must still be passed, since
    // one more word follows them.
    DDD_TRY(SkipBytes(file, attributes));
  }
  return DFileReadWord(file, &r->word);
}

// The bitmap file header that the reader drops from stored pictures.
constexpr DWORD kBitmapFileHeader = 14;

int ReadPictureData(BOOL full, DddFile* file, DddPictureData* r) {
  BYTE format = 0;
  DDD_TRY(DFileReadByte(file, &format));
  DDD_TRY(DFileReadWord(file, &r->word1));
  DDD_TRY(DFileReadWord(file, &r->word2));
  // The short form returns before the format is tested, so a picture of another format still gives
  // its two words.
  if (!full) return kDddOk;
  if (format != 1 && format != 2) return kDddError;
  WORD skipped = 0;
  DDD_TRY(DFileReadWord(file, &skipped));
  DDD_TRY(SkipBytes(file, skipped));
  DWORD stored = 0;
  DDD_TRY(DFileReadDword(file, &stored));
  // The stored size includes the file header, so anything smaller than 14 is refused; otherwise
  // the subtraction below would wrap to a huge length.
  if (stored < kBitmapFileHeader || !Fits(file, file->position, stored)) return kDddError;
  DDD_TRY(SkipBytes(file, kBitmapFileHeader));
  // A stored size of 1078 leaves 1064 bytes to hold.
  const DWORD bytes = stored - kBitmapFileHeader;
  if (bytes > 0) {
    r->bitmap = static_cast<BYTE*>(PSMEM_ALLOC(bytes));
    if (r->bitmap == nullptr) return kDddNoMemory;
    DDD_TRY(DFileRead(file, r->bitmap, bytes));
  }
  r->bitmapBytes = bytes;
  return kDddOk;
}

int ReadEntry(BOOL full, DddFile* file, DddValueEntry* r) {
  DDD_TRY(DFileReadStoredText(file, &r->name));
  DDD_TRY(DFileReadWord(file, &r->linkedKind));
  DDD_TRY(DFileReadWord(file, &r->linkedKey));
  // Both forms need the typed value that follows, so the short form steps over the same three
  // fields: a two-byte key and two lists.
  if (full) {
    DDD_TRY(DFileReadWord(file, &r->rangeKey));
    DDD_TRY(ReadWordList(file, &r->firstRules));
    DDD_TRY(ReadWordList(file, &r->secondRules));
  } else {
    DDD_TRY(SkipBytes(file, 2));
    DDD_TRY(DFileSkipList(file));
    DDD_TRY(DFileSkipList(file));
  }
  DDD_TRY(DFileReadTypedValue(file, &r->value));
  return DFileReadWord(file, &r->extraKey);
}

int ReadValueTable(BOOL full, DddFile* file, DddValueTable* r) {
  DDD_TRY(DFileReadWord(file, &r->word));
  DDD_TRY(DFileReadByte(file, &r->valueType));
  DDD_TRY(DFileReadWord(file, &r->elementSize));
  DWORD rest = 0;
  DDD_TRY(DFileReadDword(file, &rest));
  if (!Fits(file, file->position, rest)) return kDddError;
  // The short form knows the type and the element size, but its count stays unread.
  if (!full) return SkipBytes(file, rest);
  WORD count = 0;
  DDD_TRY(DFileReadWord(file, &count));
  // Widened first, because 65535 * 65535 does not fit the int that two words would be promoted to.
  const std::uint64_t bytes = std::uint64_t{count} * r->elementSize;
  // The length covers the count word and the elements exactly: 3 elements of 4 bytes need 14. A
  // mismatch in either direction is an error.
  if (rest != 2 + bytes) return kDddError;
  if (bytes > 0) {
    r->elements = static_cast<BYTE*>(PSMEM_ALLOC(static_cast<std::size_t>(bytes)));
    if (r->elements == nullptr) return kDddNoMemory;
    DDD_TRY(DFileRead(file, r->elements, static_cast<DWORD>(bytes)));
  }
  // The count is set only once the elements are in place.
  r->count = count;
  return kDddOk;
}

int ReadPreset(DddFile* file, DddPresetRecord* r) {
  DDD_TRY(DFileReadStoredText(file, &r->name));
  DDD_TRY(SkipBytes(file, 4));
  WORD count = 0;
  DDD_TRY(DFileReadWord(file, &count));
  if (count == 0) return kDddOk;
  // Each setting takes at least five stored bytes (item id, type, length).
  if (!Fits(file, file->position, std::uint64_t{count} * 5)) return kDddError;
  r->settings = static_cast<DddPresetSetting*>(PSMEM_ALLOC(sizeof(DddPresetSetting) * count));
  if (r->settings == nullptr) return kDddNoMemory;
  for (WORD i = 0; i < count; ++i) {
    DddPresetSetting& s = r->settings[i];
    r->count = i;  // the settings read so far are released on failure
    DDD_TRY(DFileReadWord(file, &s.itemId));
    // A failed typed value holds no block, so leaving setting i out of the count loses nothing.
    const int code = DFileReadTypedValue(file, &s.value);
    if (code != kDddOk) return code;
  }
  r->count = count;
  return kDddOk;
}

// The casts are valid only because DAllocRecord was given the same kind, so allocating, reading
// and freeing a record must agree on it. Sources and papers are the kinds that also need both
// files, for their size records. Kinds whose reader takes no full flag are read whole in either
// form.
int ReadKind(BOOL full, DddFile* file, DddFile* model, DddFile* common, unsigned kind,
             DddRecord* record) {
  switch (kind) {
    case kDddFlagItem:
    case kDddItem:
      return ReadItem(full, file, reinterpret_cast<DddItemRecord*>(record));
    case kDddSource:
    case kDddSource2:
      return ReadSource(file, model, common, reinterpret_cast<DddSourceRecord*>(record));
    case kDddRule1:
    case kDddRule2:
      return ReadRule(file, reinterpret_cast<DddRuleRecord*>(record));
    case kDddPictureHeader:
      return ReadPictureHeader(file, reinterpret_cast<DddPictureHeader*>(record));
    case kDddPaper:
      return ReadPaper(file, model, common, reinterpret_cast<DddPaperRecord*>(record));
    case kDddFont:
      return ReadFont(full, file, reinterpret_cast<DddFontRecord*>(record));
    case kDddPictureData:
      return ReadPictureData(full, file, reinterpret_cast<DddPictureData*>(record));
    case kDddFlagEntry:
    case kDddEntry:
      return ReadEntry(full, file, reinterpret_cast<DddValueEntry*>(record));
    case kDddKind15: {
      auto* r = reinterpret_cast<DddKind15Record*>(record);
      DDD_TRY(DFileReadWord(file, &r->word));
      DDD_TRY(ReadChainList(file, &r->conditions));
      DDD_TRY(DFileReadStoredText(file, &r->text1));
      return DFileReadStoredText(file, &r->text2);
    }
    case kDddKind16: {
      auto* r = reinterpret_cast<DddKind16Record*>(record);
      DDD_TRY(ReadChainList(file, &r->conditions));
      DDD_TRY(DFileReadByte(file, &r->byte1));
      DDD_TRY(DFileReadByte(file, &r->byte2));
      return ReadBytes16(file, &r->block);
    }
    case kDddSize: {
      auto* r = reinterpret_cast<DddSizeRecord*>(record);
      DDD_TRY(DFileReadPair(file, &r->first));
      return DFileReadPair(file, &r->second);
    }
    case kDddExtra:
      return ReadBytes16(file, &reinterpret_cast<DddBlobRecord*>(record)->blob);
    case kDddKind19: {
      auto* r = reinterpret_cast<DddKind19Record*>(record);
      DDD_TRY(DFileReadStoredText(file, &r->name));
      return DFileReadByte(file, &r->byte);
    }
    case kDddValueTable:
      return ReadValueTable(full, file, reinterpret_cast<DddValueTable*>(record));
    case kDddPreset:
      return ReadPreset(file, reinterpret_cast<DddPresetRecord*>(record));
    default:
      return kDddError;
  }
}

}  // namespace

// ---------------------------------------------------------------- file level

// The bytes of one driver data file as read from disk, with the file's stamp
// at that time. An image is never written after it is read, so any number of
// file objects on any threads read it at once; it lives while the process's
// table or a file object holds it.
struct DddImage {
  // Starts with the hold of whoever creates the image, which Take hands on to its caller.
  std::atomic<long> holds{1};
  LibFileStamp stamp;
  std::vector<BYTE> bytes;
};

namespace {

// Counted before the bytes are read, so a read that fails is counted as well.
std::atomic<long> g_diskReads{0};
std::atomic<long> g_liveImages{0};

DddImage* NewImage() {
  // A shortage shows as null here and becomes kDddNoMemory in Take, instead of an exception.
  auto* image = new (std::nothrow) DddImage;
  if (image != nullptr) g_liveImages.fetch_add(1, std::memory_order_relaxed);
  return image;
}

// Relaxed order is enough: a hold already exists, either the caller's or the table's under its
// lock, so the count cannot reach zero meanwhile.
void HoldImage(DddImage* image) { image->holds.fetch_add(1, std::memory_order_relaxed); }

void DropImage(DddImage* image) {
  // fetch_sub gives the count before the drop, so 1 means this was the last hold. The acquire and
  // release order makes what other threads did with the image happen before its deletion.
  if (image->holds.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  delete image;
  g_liveImages.fetch_sub(1, std::memory_order_relaxed);
}

// The process's images, one per path: the latest one read of each file.
// Freed when the process ends (or the library holding it is unloaded); file
// objects still open then keep theirs until they are released.
class ImageTable {
 public:
  ImageTable() = default;
  ImageTable(const ImageTable&) = delete;
  ImageTable& operator=(const ImageTable&) = delete;
  ~ImageTable() {
    for (auto& [path, image] : images_) DropImage(image);
  }

  // The image of the file at `path`, held for the caller: the table's own
  // while the file's stamp is unchanged, else one read now. 1 when the file
  // cannot be opened or read, 4 when memory is short.
  int Take(const WCHAR* path, DddImage** out) {
    // The file is opened even when its image is already held, because its current stamp decides
    // whether that image still counts.
    const LibReadableFile file(path, kDddMaxFileSize);
    if (!file.IsOpen()) return kDddError;
    std::string key;
    try {
      key = LibNativePath(path);
    } catch (const std::bad_alloc&) {
      return kDddNoMemory;
    }
    // One reader at a time: jobs that start together read a file once.
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = images_.find(key);
    if (found != images_.end() && found->second->stamp == file.Stamp()) {
      // Taken while the lock is held; otherwise another thread could replace the entry and drop
      // the last hold before this one is added.
      HoldImage(found->second);
      *out = found->second;
      return kDddOk;
    }
    DddImage* image = NewImage();
    if (image == nullptr) return kDddNoMemory;
    image->stamp = file.Stamp();
    try {
      // Sized from the stamp taken at opening, which is the length ReadAll is expected to fill.
      image->bytes.resize(static_cast<std::size_t>(image->stamp.size));
    } catch (const std::bad_alloc&) {
      DropImage(image);
      return kDddNoMemory;
    }
    g_diskReads.fetch_add(1, std::memory_order_relaxed);
    if (!file.ReadAll(image->bytes.data())) {
      DropImage(image);
      return kDddError;
    }
    // A file that changed while it was read is handed out, never kept: its
    // bytes need not be those of its stamp. Nor is one changed in the tick
    // its read began (at the file system's time granularity): a change
    // during the read could have left its stamp as it was, and the bytes
    // read would stand for a file that never was.
    if (file.Unchanged() && file.SettledBeforeOpen()) Keep(found, std::move(key), image);
    *out = image;
    return kDddOk;
  }

 private:
  // Must be called with the lock held. It adds a hold for the table, apart from the one that goes
  // to the caller, so a newly kept image leaves Take with two.
  void Keep(std::map<std::string, DddImage*>::iterator found, std::string key, DddImage* image) {
    if (found != images_.end()) {
      // Only the table's hold on the older image ends. File objects opened from it go on reading
      // it until they are released.
      DropImage(found->second);
      found->second = image;
    } else {
      try {
        images_.emplace(std::move(key), image);
      } catch (const std::bad_alloc&) {
        return;  // not kept: the next load reads the file again
      }
    }
    HoldImage(image);
  }

  std::mutex lock_;
  std::map<std::string, DddImage*> images_;
};

ImageTable& Images() {
  // Built on first use, which the language makes safe for threads that arrive together, and
  // destroyed at process exit.
  static ImageTable table;
  return table;
}

// Overwrites the file object without freeing what it held, so an object in use has to go through
// DFileRelease first.
void Attach(const BYTE* data, std::size_t size, DddImage* image, DddFile* file, DddFile* parent) {
  // An empty file gets null data, which makes each later Fits test fail.
  file->data = size > 0 ? data : nullptr;
  file->size = static_cast<DWORD>(size);
  file->position = 0;
  file->parent = parent;
  file->resource = nullptr;
  file->ownsResource = false;
  // A null image tells DFileRelease that the data is a private block to be freed.
  file->image = image;
}

}  // namespace

long DFileDiskReadsForTest() { return g_diskReads.load(); }
long DFileLiveImagesForTest() { return g_liveImages.load(); }

int DFileLoadBytes(const void* bytes, std::size_t size, DddFile* file, DddFile* parent) {
  if (file == nullptr || (bytes == nullptr && size > 0)) return kDddError;
  if (size > kDddMaxFileSize) return kDddError;
  BYTE* data = nullptr;
  if (size > 0) {
    // The bytes are copied, so the caller may free or change its own as soon as this returns.
    data = static_cast<BYTE*>(PSMEM_ALLOC(size));
    if (data == nullptr) return kDddNoMemory;
    std::memcpy(data, bytes, size);
  }
  Attach(data, size, nullptr, file, parent);
  return kDddOk;
}

int DFileLoad(const WCHAR* path, DddFile* file, DddFile* parent) {
  if (path == nullptr || path[0] == 0 || file == nullptr) return kDddError;
  DddImage* image = nullptr;
  // The hold taken here passes to the file object and lasts until DFileRelease. If the load fails,
  // the file object is left untouched.
  const int code = Images().Take(path, &image);
  if (code != kDddOk) return code;
  Attach(image->bytes.data(), image->bytes.size(), image, file, parent);
  return kDddOk;
}

int DFileRelease(DddFile* file) {
  if (file == nullptr) return kDddOk;
  // A child only borrows its parent's module, so just the owner frees it. The parent therefore has
  // to outlive the use of its children.
  if (file->ownsResource && file->resource != nullptr) ResFreeModule(file->resource);
  file->resource = nullptr;
  file->ownsResource = false;
  // Data from an image points into the image's own vector and must not be freed by itself; only
  // the hold is given up.
  if (file->image != nullptr) {
    DropImage(file->image);
  } else if (file->data != nullptr) {
    PSMEM_FREE(const_cast<BYTE*>(file->data));
  }
  // With these cleared, a second release finds nothing to free.
  file->image = nullptr;
  file->data = nullptr;
  file->size = 0;
  file->position = 0;
  return kDddOk;
}

int DFileSeek(DddFile* file, BOOL relative, long n) {
  if (file == nullptr) return kDddError;
  // Worked out in 64 bits, so a step back past the start shows as a negative number: position 10
  // with n = -11 gives -1. The end itself is a valid target, and a refused seek does not move the
  // position.
  const std::int64_t target = (relative ? std::int64_t{file->position} : 0) + n;
  if (target < 0 || target > std::int64_t{file->size}) return kDddError;
  file->position = static_cast<DWORD>(target);
  return kDddOk;
}

// Zero bytes count as an error, so callers with a possibly empty block must test for it. On
// failure nothing is copied and the position stays.
int DFileRead(DddFile* file, void* destination, DWORD n) {
  if (file == nullptr || destination == nullptr || n == 0) return kDddError;
  if (!Fits(file, file->position, n)) return kDddError;
  std::memcpy(destination, file->data + file->position, n);
  file->position += n;
  return kDddOk;
}

// Counts n from the start of the header fields, not from the start of the file.
int DFileSeekHeader(DddFile* file, DWORD n) {
  return DFileSeek(file, FALSE, static_cast<long>(kDddFieldsOffset + n));
}

int DFileReadByte(DddFile* file, BYTE* value) { return DFileRead(file, value, 1); }

int DFileReadWord(DddFile* file, WORD* value) {
  // Read into a buffer first, so a failed read leaves the caller's value alone.
  BYTE b[2];
  DDD_TRY(DFileRead(file, b, 2));
  *value = Get16(b);
  return kDddOk;
}

int DFileReadDword(DddFile* file, DWORD* value) {
  BYTE b[4];
  DDD_TRY(DFileRead(file, b, 4));
  *value = Get32(b);
  return kDddOk;
}

int DFileReadPair(DddFile* file, DddPair* pair) {
  DDD_TRY(DFileReadWord(file, &pair->a));
  return DFileReadWord(file, &pair->b);
}

int DFileReadTriple(DddFile* file, DddTriple* triple) {
  DDD_TRY(DFileReadWord(file, &triple->a));
  DDD_TRY(DFileReadWord(file, &triple->b));
  return DFileReadWord(file, &triple->c);
}

namespace {

// Decodes n stored text bytes at the position. Resource references are tried
// only when allowed: the names of the resource modules themselves are plain.
int DecodeText(DddFile* file, WORD n, DddWideText* text, bool references) {
  if (file == nullptr || text == nullptr) return kDddError;
  // Cleared before anything can fail, so the caller never sees an old pointer after an error.
  text->text = nullptr;
  text->bytes = 0;
  // A length of zero gives a null text of 0 bytes, which differs from an empty string: that one
  // has a block with a terminator, 2 bytes.
  if (n == 0) return kDddOk;  // no text
  if (!Fits(file, file->position, n)) return kDddError;
  // Unscrambling works in place, and the file's bytes may belong to an image that other threads
  // are reading, so it is done on a copy.
  auto* scratch = static_cast<BYTE*>(PSMEM_ALLOC(n));
  if (scratch == nullptr) return kDddNoMemory;
  std::memcpy(scratch, file->data + file->position, n);
  // Moved before the reference is tried, so that the guarded reads inside ResolveReference return
  // to the place just after this text.
  file->position += n;
  int code = references ? ResolveReference(file, scratch, n, text) : kDddNotFound;
  // Only kDddNotFound leads to the stored text. Other codes, such as a lack of memory, go back to
  // the caller.
  if (code == kDddNotFound) {
    std::size_t length = 0;
    for (; length < n; ++length) {
      scratch[length] = DddUnscrambleByte(scratch[length]);
      // The zero is looked for after unscrambling. If byte 4 of 10 turns into zero, the text is 4
      // bytes long and the rest is ignored.
      if (scratch[length] == 0) break;
    }
    code = AnsiToWide(reinterpret_cast<const char*>(scratch), length, text);
  }
  // Both paths meet here so that the copy is freed whatever the code; an early return above would
  // leak it.
  PSMEM_FREE(scratch);
  return code;
}

int ReadHeaderText(DddFile* file, unsigned k, unsigned i, DddWideText* text, bool references) {
  if (file == nullptr || text == nullptr) return kDddError;
  *text = DddWideText{};
  KeepPosition keep(file);
  const DddHeaderFieldShape* row = nullptr;
  DDD_TRY(DFileFindHeaderField(file, k, &row));
  // In the field table a size of 0 means that each element carries its own u16 length, as texts
  // do.
  if (row->size != 0) return kDddError;  // not a text field
  WORD count = 0;
  DDD_TRY(DFileReadFieldCount(file, row, &count));
  // Here an index past the end is kDddNotFound, while DFileReadHeaderInt answers kDddError for it.
  if (i >= count) return kDddNotFound;
  // Texts differ in length, so the ones before the wanted text can only be passed one after
  // another.
  for (unsigned skip = 0; skip < i; ++skip) {
    WORD size = 0;
    DDD_TRY(DFileReadWord(file, &size));
    DDD_TRY(SkipBytes(file, size));
  }
  WORD n = 0;
  DDD_TRY(DFileReadWord(file, &n));
  return DecodeText(file, n, text, references);
}

}  // namespace

int DFileReadText(DddFile* file, WORD n, DddWideText* text) {
  return DecodeText(file, n, text, true);
}

int DFileReadStoredText(DddFile* file, DddWideText* text) {
  WORD n = 0;
  DDD_TRY(DFileReadWord(file, &n));
  return DFileReadText(file, n, text);
}

int DFileReadTypedValue(DddFile* file, DddValue* value) {
  if (file == nullptr || value == nullptr) return kDddError;
  *value = DddValue{};
  BYTE type = 0;
  WORD n = 0;
  DDD_TRY(DFileReadByte(file, &type));
  DDD_TRY(DFileReadWord(file, &n));
  value->type = type;
  // An empty value is valid: it keeps its type, with null data and a count of 0.
  if (n == 0) return kDddOk;
  if (!Fits(file, file->position, n)) return kDddError;
  // Numbers must have their type's size, so that every later read of the held
  // value stays inside its block.
  std::size_t fixed = 0;
  switch (type) {
    case kDddFlag:
    case kDddByte:
      fixed = 1;
      break;
    case kDddI16:
    case kDddU16:
    case kDddTableRef:
      fixed = 2;
      break;
    case kDddI32:
    case kDddU32:
    case kDddFloat:
    case kDddI32Member:
      fixed = 4;
      break;
    default:
      break;
  }
  // Types without a fixed size, text and unlisted ones, keep fixed at 0 and may have a length of
  // their own.
  if (fixed != 0 && n != fixed) return kDddError;
  if (type == kDddText) {
    DddWideText text{};
    DDD_TRY(DFileReadText(file, n, &text));
    value->data = text.text;
    // The held size is that of the wide text with its terminator, not the stored length n.
    value->heldSize = text.bytes;
    value->count = 1;
    return kDddOk;
  }
  // A flag is widened from one stored byte to a four-byte number that is 0 or 1, so a stored 5 is
  // held as 1. Other types keep their stored bytes and size.
  const std::size_t held = type == kDddFlag ? 4 : n;
  auto* data = static_cast<BYTE*>(PSMEM_ALLOC(held));
  if (data == nullptr) return kDddNoMemory;
  if (type == kDddFlag) {
    const DWORD on = file->data[file->position] != 0 ? 1 : 0;
    std::memcpy(data, &on, 4);
    file->position += 1;
  } else {
    std::memcpy(data, file->data + file->position, n);
    file->position += n;
  }
  value->data = data;
  value->heldSize = static_cast<WORD>(held);
  value->count = 1;
  return kDddOk;
}

int DFileReadList(WORD form, DddFile* file, WORD* count, void** array) {
  if (file == nullptr || count == nullptr || array == nullptr) return kDddError;
  *count = 0;
  *array = nullptr;
  const std::size_t held = HeldElementSize(form);
  if (held == 0) return kDddError;
  DWORD length = 0;
  WORD n = 0;
  DDD_TRY(DFileReadDword(file, &length));
  // The length covers the two-byte count as well as the elements, so less than 2 cannot be right.
  if (length < 2 || !Fits(file, file->position, length)) return kDddError;
  const std::uint64_t end = std::uint64_t{file->position} + length;
  DDD_TRY(DFileReadWord(file, &n));
  // For chained conditions in a list of length 20 there are 18 bytes for elements: a count of 2
  // needs at least 18 and passes, 3 needs 27 and fails. This also keeps a false count from causing
  // a large allocation.
  if (std::uint64_t{n} * SmallestStoredElement(form) > length - 2) return kDddError;
  // An empty list must have a length of exactly 2, and its array stays null.
  if (n == 0) return file->position == end ? kDddOk : kDddError;
  void* items = PSMEM_ALLOC(held * n);
  if (items == nullptr) return kDddNoMemory;
  int code = kDddOk;
  WORD done = 0;
  for (; done < n && code == kDddOk; ++done) {
    switch (form) {
      case kDddWordForm:
        code = DFileReadWord(file, static_cast<WORD*>(items) + done);
        break;
      case kDddPairForm:
        code = DFileReadPair(file, static_cast<DddPair*>(items) + done);
        break;
      case kDddTripleForm:
        code = DFileReadTriple(file, static_cast<DddTriple*>(items) + done);
        break;
      case kDddConditionForm:
        code = ReadCondition(file, static_cast<DddCondition*>(items) + done);
        break;
      // Only chained conditions get here, since unknown forms were turned away when their held
      // size came out as 0.
      default: {
        auto* chained = static_cast<DddChainedCondition*>(items) + done;
        code = ReadCondition(file, &chained->condition);
        if (code == kDddOk) code = DFileReadByte(file, &chained->connector);
        break;
      }
    }
  }
  // The elements must fill the list exactly.
  if (code == kDddOk && file->position != end) code = kDddError;
  if (code != kDddOk) {
    FreeListArray(form, done, items);
    return code;
  }
  *count = n;
  *array = items;
  return kDddOk;
}

// The stored length is enough to pass a list, so its form need not be known and its elements are
// not checked.
int DFileSkipList(DddFile* file) {
  DWORD length = 0;
  DDD_TRY(DFileReadDword(file, &length));
  return SkipBytes(file, length);
}

// ------------------------------------------------------------- header fields

int DFileFindHeaderField(DddFile* file, unsigned k, const DddHeaderFieldShape** row) {
  if (file == nullptr) return kDddError;
  // Fields have no table of offsets, so each search starts at the first field and steps over those
  // before the wanted one. It leaves the position at the field's count, or at its first element
  // when the table fixes the count. Callers that need their old position must save it.
  DDD_TRY(DFileSeekHeader(file, 0));
  // The table's order must be the order of the fields in the file; a misplaced row would shift
  // each field after it.
  for (const DddHeaderFieldShape& shape : kDddHeaderFieldTable) {
    if (shape.field == kDddHeaderFieldEnd) break;
    if (shape.field == k) {
      // The row points into the table itself and so stays valid after the call.
      if (row != nullptr) *row = &shape;
      return kDddOk;
    }
    WORD count = 0;
    DDD_TRY(DFileReadFieldCount(file, &shape, &count));
    for (WORD i = 0; i < count; ++i) {
      WORD size = shape.size;
      if (size == 0) DDD_TRY(DFileReadWord(file, &size));
      DDD_TRY(SkipBytes(file, size));
    }
  }
  return kDddNotFound;
}

int DFileReadFieldCount(DddFile* file, const DddHeaderFieldShape* row, WORD* count) {
  // A fixed count comes from the table and takes no bytes in the file, so the position does not
  // move.
  if (row->count != 0) {
    *count = row->count;
    return kDddOk;
  }
  return DFileReadWord(file, count);
}

int DFileReadHeaderText(DddFile* file, unsigned k, unsigned i, DddWideText* text) {
  return ReadHeaderText(file, k, i, text, true);
}

int DFileReadHeaderInt(DddFile* file, unsigned k, unsigned size, unsigned i, DWORD* value) {
  if (file == nullptr || value == nullptr) return kDddError;
  *value = 0;
  if (size == 0 || size > 4) return kDddError;
  KeepPosition keep(file);
  const DddHeaderFieldShape* row = nullptr;
  DDD_TRY(DFileFindHeaderField(file, k, &row));
  // The size asked for must be the field's own. It also keeps length-prefixed fields out, since
  // their size is 0 and was refused above.
  if (row->size != size) return kDddError;
  WORD count = 0;
  DDD_TRY(DFileReadFieldCount(file, row, &count));
  if (i >= count) return kDddError;
  DDD_TRY(SkipBytes(file, std::uint64_t{i} * size));
  // Zeroed so that short numbers are extended with zeros: two bytes 34 12 read as 0x00001234.
  BYTE bytes[4] = {};
  DDD_TRY(DFileRead(file, bytes, size));
  *value = Get32(bytes);
  return kDddOk;
}

int DFileReadDataLevel(DddFile* file, DWORD* level) {
  if (file == nullptr || level == nullptr) return kDddError;
  *level = 0;
  if (!Fits(file, kDddDataLevelOffset, 4)) return kDddError;
  // This number is stored high byte first, unlike those read through Get32: 01 02 03 04 gives
  // 0x01020304. It is taken from a fixed offset, so the read position is not used or moved.
  const BYTE* p = file->data + kDddDataLevelOffset;
  *level = static_cast<DWORD>(p[0]) << 24 | static_cast<DWORD>(p[1]) << 16 |
           static_cast<DWORD>(p[2]) << 8 | p[3];
  return kDddOk;
}

// ------------------------------------------------------------ index, records

int DFileSeekDirectory(DddFile* file) {
  if (file == nullptr) return kDddError;
  DDD_TRY(DFileSeek(file, FALSE, static_cast<long>(kDddFieldsOffset)));
  // The first four bytes of the header fields give the distance to the directory, counted from
  // kDddDirectoryBase.
  DWORD fields = 0;
  DDD_TRY(DFileReadDword(file, &fields));
  const std::uint64_t directory = kDddDirectoryBase + std::uint64_t{fields};
  // The whole directory is checked at once, because DFileSeekKindIndex then reads its entry
  // straight from the data.
  if (!Fits(file, directory, kDddDirectorySize)) return kDddError;
  file->position = static_cast<DWORD>(directory);
  return kDddOk;
}

int DFileSeekKindIndex(DddFile* file, unsigned kind) {
  const int slot = DddDirectorySlot(kind);
  // A kind without a directory slot has no index, which is reported as kDddNotFound and not as
  // damage.
  if (slot < 0) return kDddNotFound;
  DDD_TRY(DFileSeekDirectory(file));
  const std::uint64_t entry = std::uint64_t{file->position} + kDddDirectoryHead +
                              static_cast<std::uint64_t>(slot) * kDddDirectoryEntry;
  // The index offset follows three other bytes of the directory entry.
  const DWORD index = Get32(file->data + entry + 3);
  if (!Fits(file, index, kDddIndexHead)) return kDddError;
  // Four bytes of the index head are passed, which leaves the position at the entry count.
  file->position = index + 4;
  return kDddOk;
}

namespace {

// Positions at the entry of the kind's index whose key (or ordinal) matches.
int FindEntry(DddFile* file, unsigned kind, bool byOrdinal, WORD wanted) {
  DDD_TRY(DFileSeekKindIndex(file, kind));
  WORD count = 0;
  DDD_TRY(DFileReadWord(file, &count));
  // Checking the whole table here lets the loop below read entries without a test for each.
  if (!Fits(file, file->position, std::uint64_t{count} * kDddIndexEntry)) return kDddError;
  if (byOrdinal) {
    // Ordinals start at 1, so 0 is an error. Ordinal 1 stays at the first entry and ordinal 3
    // moves past two.
    if (wanted == 0) return kDddError;
    if (wanted > count) return kDddNotFound;
    file->position += (wanted - 1u) * static_cast<DWORD>(kDddIndexEntry);
    return kDddOk;
  }
  for (WORD i = 0; i < count; ++i) {
    const BYTE* entry = file->data + file->position;
    // An entry holds a file byte, then the key, then the record's offset. The search goes in
    // stored order, so the first of several equal keys wins.
    if (Get16(entry + 1) == wanted) return kDddOk;
    file->position += kDddIndexEntry;
  }
  return kDddNotFound;
}

}  // namespace

int DFileFindByKey(DddFile* file, unsigned kind, WORD key) {
  if (file == nullptr) return kDddError;
  return FindEntry(file, kind, false, key);
}

int DFileFindByOrdinal(DddFile* file, unsigned kind, WORD n) {
  if (file == nullptr) return kDddError;
  return FindEntry(file, kind, true, n);
}

WORD DFileRecordCount(DddFile* file, unsigned kind) {
  if (file == nullptr) return 0;
  // Counting may happen in the middle of another read, so the position is put back. An unknown
  // kind and a damaged index both give 0.
  KeepPosition keep(file);
  WORD count = 0;
  if (DFileSeekKindIndex(file, kind) != kDddOk || DFileReadWord(file, &count) != kDddOk) return 0;
  return count;
}

int DFileLocate(BOOL byOrdinal, DddFile* model, DddFile* common, unsigned which, unsigned kind,
                WORD keyOrOrdinal, BYTE* fileByte) {
  if (model == nullptr || common == nullptr) return kDddError;
  // The file whose index is searched and the file that holds the record are chosen separately: a
  // model file's entry may point into the common file.
  DddFile* index = which == kDddModelFile ? model : common;
  DDD_TRY(FindEntry(index, kind, byOrdinal != FALSE, keyOrOrdinal));
  BYTE named = 0;
  DWORD offset = 0;
  DDD_TRY(DFileReadByte(index, &named));
  // The key is passed; the search has already matched it, or an ordinal was asked for.
  DDD_TRY(SkipBytes(index, 2));
  DDD_TRY(DFileReadDword(index, &offset));
  // A file byte other than kDddModelFile leads to the common file.
  DddFile* target = named == kDddModelFile ? model : common;
  if (!Fits(target, offset, 6)) return kDddError;  // length and key at least
  // The position is left at the record's length, where ReadRecordStart expects it.
  target->position = offset;
  if (fileByte != nullptr) *fileByte = named;
  return kDddOk;
}

int DFileLocateRecord(DddFile* model, DddFile* common, unsigned which, unsigned kind, WORD key,
                      WORD entryNumber, BYTE* fileByte) {
  BYTE named = 0;
  DDD_TRY(DFileLocate(FALSE, model, common, which, kind, key, &named));
  // With an entry number the goal is not the item but the value entry that its list names at that
  // place. Only the two item kinds have such a list.
  if (entryNumber != 0) {
    if (kind != kDddFlagItem && kind != kDddItem) return kDddError;
    DddFile* file = named == kDddModelFile ? model : common;
    WORD textBytes = 0, count = 0, entryKey = 0;
    DDD_TRY(SkipBytes(file, 6));  // length and key
    DDD_TRY(DFileReadWord(file, &textBytes));
    // Passes the name, value type (1), default entry (2), range key (2) and the list's u32 length
    // (4), which leaves the position at the list's count.
    DDD_TRY(SkipBytes(file, std::uint64_t{textBytes} + 1 + 2 + 2 + 4));
    DDD_TRY(DFileReadWord(file, &count));
    if (entryNumber > count) return kDddNotFound;
    // Entry numbers start at 1, so entry 3 passes two keys, or 4 bytes.
    DDD_TRY(SkipBytes(file, (entryNumber - 1u) * 2u));
    DDD_TRY(DFileReadWord(file, &entryKey));
    const unsigned entryKind = kind == kDddFlagItem ? kDddFlagEntry : kDddEntry;
    // The entry is looked up in the index of the file where the item itself was found, which need
    // not be the model file.
    DDD_TRY(DFileLocate(FALSE, model, common, named, entryKind, entryKey, &named));
  }
  if (fileByte != nullptr) *fileByte = named;
  return kDddOk;
}

int DFileReadRecordByKind(BOOL full, DddFile* file, DddFile* model, DddFile* common, unsigned kind,
                          DddRecord** record) {
  if (record == nullptr) return kDddError;
  *record = nullptr;
  // The file must already stand at the start of a record; this only checks that the kind lies in
  // the known range.
  if (file == nullptr || kind < kDddFlagItem || kind > kDddPreset) return kDddError;
  DddRecord* fresh = DAllocRecord(kind);
  if (fresh == nullptr) return kDddNoMemory;
  int code = ReadRecordStart(file, fresh);
  if (code == kDddOk) code = ReadKind(full, file, model, common, kind, fresh);
  if (code != kDddOk) {
    // A record that failed halfway is freed with what it had gathered so far, which is why the
    // readers store their blocks and counts as they go.
    DFreeRecord(fresh, kind);
    return code;
  }
  *record = fresh;
  return kDddOk;
}

namespace {

int ReadLocated(BOOL full, DddFile* model, DddFile* common, unsigned kind, BYTE named,
                DddRecord** record) {
  DddFile* file = named == kDddModelFile ? model : common;
  // The file byte is added afterwards because the stored record does not say which file it came
  // from.
  DDD_TRY(DFileReadRecordByKind(full, file, model, common, kind, record));
  (*record)->head.file = named;
  return kDddOk;
}

}  // namespace

int DFileReadRecord(BOOL full, DddFile* model, DddFile* common, unsigned kind, WORD key,
                    WORD entryNumber, DddRecord** record) {
  if (record == nullptr) return kDddError;
  *record = nullptr;
  // Zero stands for no record, so it is refused before any index is searched.
  if (key == 0) return kDddError;
  BYTE named = 0;
  DDD_TRY(DFileLocateRecord(model, common, kDddModelFile, kind, key, entryNumber, &named));
  unsigned readKind = kind;
  // An entry number changes the type of the result: the caller gets a value entry and must free it
  // with the entry's kind, not the item's.
  if (entryNumber != 0) readKind = kind == kDddFlagItem ? kDddFlagEntry : kDddEntry;
  return ReadLocated(full, model, common, readKind, named, record);
}

int DFileReadRecordByOrdinal(BOOL full, DddFile* model, DddFile* common, unsigned kind, WORD n,
                             DddRecord** record) {
  if (record == nullptr) return kDddError;
  *record = nullptr;
  BYTE named = 0;
  // The ordinal counts from 1 in the model file's index, though the record it finds may lie in the
  // common file.
  DDD_TRY(DFileLocate(TRUE, model, common, kDddModelFile, kind, n, &named));
  return ReadLocated(full, model, common, kind, named, record);
}

int DFileResolveValueTableRef(DddFile* model, DddValue* value) {
  // Values of other types are left alone and count as success, so a caller need not test the type
  // first.
  if (value == nullptr || value->data == nullptr || value->type != kDddTableRef) return kDddOk;
  if (model == nullptr || value->heldSize < 2) return kDddError;
  KeepPosition keep(model);
  const WORD ordinal = Get16(static_cast<const BYTE*>(value->data));
  DddFile* none = model;  // value tables lie in the model file
  BYTE named = 0;
  DDD_TRY(DFileLocate(TRUE, model, none, kDddModelFile, kDddValueTable, ordinal, &named));
  // The model was passed as both files, so an entry that names the common file was positioned at
  // an offset meant for another file and must not be read.
  if (named != kDddModelFile) return kDddError;
  WORD word = 0, elementSize = 0, count = 0;
  BYTE type = 0;
  DWORD rest = 0;
  DDD_TRY(SkipBytes(model, 6));
  DDD_TRY(DFileReadWord(model, &word));
  DDD_TRY(DFileReadByte(model, &type));
  DDD_TRY(DFileReadWord(model, &elementSize));
  DDD_TRY(DFileReadDword(model, &rest));
  DDD_TRY(DFileReadWord(model, &count));
  const std::uint64_t stored = std::uint64_t{count} * elementSize;
  if (rest != 2 + stored || !Fits(model, model->position, stored)) return kDddError;
  // Flags and kDddI32Member elements are held in four bytes each whatever their stored size: three
  // one-byte flags take 3 bytes in the file and 12 in memory.
  const WORD held = (type == kDddFlag || type == kDddI32Member) ? 4 : elementSize;
  if (held != elementSize && type != kDddFlag && type != kDddI32Member) return kDddError;
  if (type == kDddI32Member && elementSize < 4) return kDddError;
  if (type == kDddFlag && elementSize < 1) return kDddError;
  BYTE* array = nullptr;
  if (count > 0 && held > 0) {
    array = static_cast<BYTE*>(PSMEM_ALLOC(std::size_t{count} * held));
    if (array == nullptr) return kDddNoMemory;
    const BYTE* source = model->data + model->position;
    if (held == elementSize) {
      std::memcpy(array, source, static_cast<std::size_t>(stored));
    } else {
      for (WORD i = 0; i < count; ++i) {
        const BYTE* element = source + std::size_t{i} * elementSize;
        // A flag becomes 0 or 1. For kDddI32Member the first four bytes of the element are taken
        // and the rest is passed over.
        const DWORD v = type == kDddFlag ? (element[0] != 0 ? 1u : 0u) : Get32(element);
        std::memcpy(array + std::size_t{i} * 4, &v, 4);
      }
    }
  }
  // The reference is freed only now that nothing more can fail, so after an error the value is
  // still the one that came in. An empty table leaves null data with a count of 0.
  DddFreeValue(value);
  value->type = type;
  value->heldSize = held;
  value->data = array;
  value->count = count;
  return kDddOk;
}

int DFileLoadResourceModule(DddFile* file) {
  if (file == nullptr) return kDddError;
  if (file->parent != nullptr) {
    // The module is loaded once, in the topmost file, and each child below it takes a borrowed
    // pointer that it must not free.
    DDD_TRY(DFileLoadResourceModule(file->parent));
    file->resource = file->parent->resource;
    file->ownsResource = false;
    return kDddOk;
  }
  if (file->resource != nullptr) return kDddOk;
  DddWideText name{};
  // The name is read as plain text. Trying it as a reference could ask for the very module that is
  // being loaded.
  DDD_TRY(ReadHeaderText(file, 36, 0, &name, false));
  ResModule* module = LoadModuleFromDriverFolder(name.text);
  DddFreeText(&name);
  // A failed load is not remembered, so the next call tries again.
  if (module == nullptr) return kDddNotFound;
  file->resource = module;
  file->ownsResource = true;
  return kDddOk;
}
