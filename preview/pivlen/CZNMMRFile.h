// Reads a page file (the page-file job the driver writes in page-file mode)
// record by record for the preview: which planes a page has, the width,
// height and MMR byte count of each, and each plane's MMR stream copied out
// as one contiguous block.
//
// A record is read in one call into one buffer of its size. The file is
// outside input, so nothing in it is trusted: every segment's marker and
// length, every width and height, is checked against the record's layout and
// the file's length before it is used. A record that does not follow the
// layout (a plane without data segment, a length past the end, a wrong
// marker, a truncated file) ends the reading with an error; nothing is read
// or written outside the record buffer and every walk moves forward, so
// nothing loops.
//
// Calling order: OpenFile, ReadFirstPage, then for each record the plane
// information and GetPlaneData, ReadNextPage until it returns 0 (or -1),
// CloseFile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win/win.h"

// One plane of the current record.
struct PagePlaneInfo {
  uint32_t width = 0;      // pixels
  uint32_t height = 0;     // lines
  uint32_t dataBytes = 0;  // the sum of the lengths of the plane's data segments
};

// The planes a record holds.
enum ZNMMRPageKind : int {
  kZNMMRBlackAndRed = 0,
  kZNMMRBlackOnly = 1,
  kZNMMRRedOnly = 2,
  kZNMMRNoPlanes = 3,
};

class CZNMMRFile {
 public:
  // The largest width or height a plane may state: 16.6 m at 400 dpi, far
  // beyond any paper, and small enough that a plane's lines stay cheap.
  static constexpr uint32_t kMaxPlaneSide = 1u << 18;

  CZNMMRFile() { ResetPlanes(); }
  ~CZNMMRFile() { CloseFile(); }
  CZNMMRFile(const CZNMMRFile&) = delete;
  CZNMMRFile& operator=(const CZNMMRFile&) = delete;

  // Opens the file read-only through the platform's file calls and takes
  // its length. Closes what was open first. False (with the error text) when
  // it cannot be opened.
  bool OpenFile(const char* path);
  // The same for a name in UTF-16, which any name can be written in (the
  // ANSI code page of OpenFile cannot spell every name).
  bool OpenFileW(const WCHAR* path);
  // The first or the next record: 1 when a record was loaded, 0 when there is
  // none (an empty file, or the end), -1 when the record does not follow the
  // layout or cannot be read (see GetErrorText). After 0 or -1 no record is
  // loaded.
  int ReadFirstPage();
  int ReadNextPage();
  // Copies the MMR stream of each plane the page kind names into the
  // caller's block, which must hold that plane's dataBytes (a block for a
  // plane the record does not have is not touched and may be null). 0 when
  // no record is loaded, else 1.
  int GetPlaneData(void* black, void* red) const;
  // Closes the file and frees the record buffer.
  void CloseFile();
  void SetFilePath(const char* path) { path_ = path != nullptr ? path : ""; }

  const PagePlaneInfo& GetBlackInfo() const { return black_; }
  const PagePlaneInfo& GetRedInfo() const { return red_; }
  int GetPageKind() const { return kind_; }
  uint64_t GetFileLength() const { return file_length_; }
  const std::string& GetFilePath() const { return path_; }
  // Why the last open or read failed; empty after a success.
  const std::string& GetErrorText() const { return error_; }

  // Where a record's planes lie, as offsets from the record's start.
  struct RecordLayout {
    int kind = kZNMMRNoPlanes;
    PagePlaneInfo black, red;
    uint64_t blackData = 0;  // the black plane's first data segment
    uint64_t redData = 0;    // the red plane's first data segment
    uint64_t size = 0;       // the record's length in bytes
  };

  // Reads bytes of a record: at offset `at` from the record's start, never
  // at or beyond `limit` bytes from it.
  class ByteSource {
   public:
    explicit ByteSource(uint64_t limit) : limit(limit) {}
    virtual ~ByteSource() = default;
    virtual bool Read(uint64_t at, uint8_t* to, uint32_t n) = 0;
    const uint64_t limit;
  };

 private:
  // Takes an opened file (or INVALID_HANDLE_VALUE, which fails) with its
  // length.
  bool TakeFile(HANDLE file);
  // Both plane informations and the page kind cleared, no record loaded.
  void ResetPlanes();
  int ReadPageAt(uint64_t start);
  // Walks the record at `start` in the file and returns its end, or -1
  // with the error text set.
  int64_t FindRecordEnd(uint64_t start);
  // Walks a record through `source`: its page kind, planes and size.
  bool ParsePageRecord(ByteSource& source, RecordLayout& layout);
  // A plane from its size segment at `at` to past its closing coding
  // segment; `at` moves there.
  bool ParsePlaneHeader(ByteSource& source, uint64_t& at, PagePlaneInfo& info, uint64_t& data);
  // Passes the data segments at `at`; their total length in `bytes`.
  bool SkipDataSegments(ByteSource& source, uint64_t& at, uint64_t& bytes, unsigned& count);
  // A 6-byte segment with a 16-bit length of 2: its value, or false.
  bool ReadWordSegment(ByteSource& source, uint64_t& at, uint16_t marker, uint16_t& value,
                       const char* what);
  void CopyPlaneData(void* black, void* red) const;
  // Copies the data segments at `at` of the record buffer to `target`.
  void CopyDataSegments(uint64_t at, uint8_t* target) const;
  bool Fail(uint64_t at, const std::string& why);

  std::string path_;
  HANDLE file_ = nullptr;
  PagePlaneInfo black_;
  PagePlaneInfo red_;
  std::unique_ptr<uint8_t[]> record_;
  RecordLayout layout_;
  bool loaded_ = false;
  // The file offset of the current record's start, and just past its end.
  uint64_t record_start_ = 0;
  uint64_t record_end_ = 0;
  uint64_t file_length_ = 0;
  int kind_ = kZNMMRNoPlanes;
  std::string error_;
};
