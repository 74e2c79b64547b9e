// One driver data file held in memory and read from there: the whole file is
// loaded into one block, and every read is a bounds-checked copy at a read
// position. A file loaded from disk is shared: every file object that loads
// the same unchanged file in this process reads one immutable image of it.
// Stored texts are decoded (scrambled ANSI text or string resources of the
// resource modules that the file names), records are located through the
// per-kind indexes and read into record objects (DddRecord.h).
//
// Every function answers a small code: 0 success, 1 bad argument or format
// error (any offset, count or length that leaves the file or its record), 2 not
// found, 4 out of memory, 8 unsupported format version.
#pragma once

#include <cstddef>

#include "driver/settings/ddd/DddRecord.h"
#include "platform/win/win_types.h"

struct ResModule;
struct DddImage;

inline constexpr int kDddOk = 0;
inline constexpr int kDddError = 1;
inline constexpr int kDddNotFound = 2;
inline constexpr int kDddNoMemory = 4;
inline constexpr int kDddBadVersion = 8;

// The largest driver data file that is loaded.
inline constexpr std::size_t kDddMaxFileSize = 64u << 20;

struct DddFile {
  const BYTE* data;  // the whole file: an owned block, or the bytes of `image`
  DWORD size;        // byte count of data; 0 for a file without data
  DWORD position;    // read position
  WORD role;         // 2 model file, 1 common file
  DWORD version;     // packed version, set by the version check
  DWORD dataLevel;
  DddFile* parent;      // the model file of a common file
  ResModule* resource;  // first resource module of header field 36, loaded on need
  bool ownsResource;    // false for a common file that borrows its parent's
  DddImage* image;      // the shared image that `data` belongs to; null for an owned block
};

// Loads a whole file into `file` (which must be empty or released). The file
// is opened and its stamp (LibPath.h) taken at every load; while the stamp
// is the one of the image this process holds for the path, that image is
// shared and nothing is read. Else the file is read into a new image, which
// takes the old one's place for later loads (file objects still holding the
// old one keep it until they are released) when the file had not changed
// since before the read began (LibReadableFile::SettledBeforeOpen): a file
// changed in the tick its read began, at the file system's time
// granularity, serves that load alone and is read again at the next.
int DFileLoad(const WCHAR* path, DddFile* file, DddFile* parent);
// The same from bytes in memory (copied into an owned block).
int DFileLoadBytes(const void* bytes, std::size_t size, DddFile* file, DddFile* parent);
// Frees the resource module (model file only) and the data (an owned block,
// or this object's hold on a shared image); size becomes 0.
int DFileRelease(DddFile* file);

// Test hooks: how many times DFileLoad has read a file from disk in this
// process, and how many images are alive (held by the process or by file
// objects).
long DFileDiskReadsForTest();
long DFileLiveImagesForTest();

// Position := n, or position + n when relative; 1 for a missing file or a
// position outside the file.
int DFileSeek(DddFile* file, BOOL relative, long n);
// Copies n bytes at the position and advances; 1 when they leave the file.
int DFileRead(DddFile* file, void* destination, DWORD n);
int DFileSeekHeader(DddFile* file, DWORD n);  // position := 224 + n
int DFileReadByte(DddFile* file, BYTE* value);
int DFileReadWord(DddFile* file, WORD* value);
int DFileReadDword(DddFile* file, DWORD* value);
int DFileReadPair(DddFile* file, DddPair* pair);
int DFileReadTriple(DddFile* file, DddTriple* triple);

// Reads `n` stored text bytes at the position into a new wide text.
int DFileReadText(DddFile* file, WORD n, DddWideText* text);
// Reads a stored text with its u16 byte count.
int DFileReadStoredText(DddFile* file, DddWideText* text);
// Reads a typed value into a new data block.
int DFileReadTypedValue(DddFile* file, DddValue* value);
// Reads a list of the element form into a new array of held elements (WORD,
// DddPair, DddTriple, DddCondition or DddChainedCondition); a zero count gives
// no array.
int DFileReadList(WORD form, DddFile* file, WORD* count, void** array);
// Skips a list by its u32 byte length.
int DFileSkipList(DddFile* file);

// Header fields (DddFormat.h): positions at field k and gives its shape row;
// 2 when the field is missing.
int DFileFindHeaderField(DddFile* file, unsigned k, const DddHeaderFieldShape** row);
// The element count of the field at the position (after DFileFindHeaderField).
int DFileReadFieldCount(DddFile* file, const DddHeaderFieldShape* row, WORD* count);
// Element i of text field k as a new wide text; 2 when missing or i is beyond
// the count. The file's position is kept.
int DFileReadHeaderText(DddFile* file, unsigned k, unsigned i, DddWideText* text);

// Element i of number field k (element size `size`, 1 to 4 bytes) as a
// little-endian integer; 0 in `value` and a code on any failure. The file's
// position is kept.
int DFileReadHeaderInt(DddFile* file, unsigned k, unsigned size, unsigned i, DWORD* value);
// The data level of the file header (big-endian at offset 92).
int DFileReadDataLevel(DddFile* file, DWORD* level);

// Index and records.
int DFileSeekDirectory(DddFile* file);
int DFileSeekKindIndex(DddFile* file, unsigned kind);
int DFileFindByKey(DddFile* file, unsigned kind, WORD key);
int DFileFindByOrdinal(DddFile* file, unsigned kind, WORD n);
// Number of index entries of a kind in the file (0 without an index).
WORD DFileRecordCount(DddFile* file, unsigned kind);
int DFileLocate(BOOL byOrdinal, DddFile* model, DddFile* common, unsigned which, unsigned kind,
                WORD keyOrOrdinal, BYTE* fileByte);
int DFileLocateRecord(DddFile* model, DddFile* common, unsigned which, unsigned kind, WORD key,
                      WORD entryNumber, BYTE* fileByte);
int DFileReadRecordByKind(BOOL full, DddFile* file, DddFile* model, DddFile* common, unsigned kind,
                          DddRecord** record);
int DFileReadRecord(BOOL full, DddFile* model, DddFile* common, unsigned kind, WORD key,
                    WORD entryNumber, DddRecord** record);
// The record of a kind by its 1-based ordinal in the model file's index.
int DFileReadRecordByOrdinal(BOOL full, DddFile* model, DddFile* common, unsigned kind, WORD n,
                             DddRecord** record);

// Replaces a value of type 128 by the values of the value table it names.
int DFileResolveValueTableRef(DddFile* model, DddValue* value);

// Loads the first resource module of header field 36 (a common file shares
// its model file's).
int DFileLoadResourceModule(DddFile* file);
