/*
 * Reads page records of one or two planes, black and red, one after another from a file. Opening
 * only stores the handle and length; ReadFirstPage must then load a record before ReadNextPage can
 * move on from record_end_. Each load walks the record in the file to find its length, reads it
 * into memory and walks that buffer again with the same parser. GetPlaneData then copies plane
 * data out of the buffer. Failures leave their text in error_ through Fail.
 */
#include "preview/pivlen/CZNMMRFile.h"

#include <cstring>
#include <limits>
#include <new>

#include "platform/files/file_api.h"
#include "platform/system/kernel_object.h"
#include "platform/text/text.h"
#include "platform/win/win_errors.h"

namespace {

// Segment markers, stored big-endian like the other numbers in a record. After the marker comes a
// length: two bytes wide for the word and size segments, four for kData.
constexpr uint16_t kData = 0x9B5C;
constexpr uint16_t kCoding = 0x9B5D;
constexpr uint16_t kPlanes = 0x9B5E;
constexpr uint16_t kSize = 0x9B5F;
constexpr uint16_t kPlane = 0x9B60;
constexpr uint16_t kCodingBegin = 0x0207;
constexpr uint16_t kCodingEnd = 0x0200;
constexpr uint32_t kMaxDataSegment = 0x7FFFFFFF;

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Reads the whole of `n` bytes at file offset `at`.
bool ReadAt(HANDLE file, uint64_t at, uint8_t* to, uint64_t n) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(at);
  if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN)) return false;
  while (n > 0) {
    // ReadFile takes a 32-bit count, so long reads go in pieces of at most 1 GB. A successful read
    // of 0 bytes means the end of the file, which is a failure here because the whole range was
    // asked for.
    const DWORD piece = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
    DWORD got = 0;
    if (!ReadFile(file, to, piece, &got, nullptr) || got == 0) return false;
    to += got;
    n -= got;
  }
  return true;
}

// The record in the file, from its start.
class FileSource : public CZNMMRFile::ByteSource {
 public:
  FileSource(HANDLE file, uint64_t start, uint64_t limit)
      : ByteSource(limit), file_(file), start_(start) {}
  bool Read(uint64_t at, uint8_t* to, uint32_t n) override {
    // Subtracting after at <= limit is known avoids a sum that could wrap. With limit 100 and at
    // 98, a read of 6 is refused since only 2 bytes remain.
    return at <= limit && n <= limit - at && ReadAt(file_, start_ + at, to, n);
  }

 private:
  HANDLE file_;
  uint64_t start_;
};

// The record in its buffer.
class BufferSource : public CZNMMRFile::ByteSource {
 public:
  BufferSource(const uint8_t* bytes, uint64_t size) : ByteSource(size), bytes_(bytes) {}
  bool Read(uint64_t at, uint8_t* to, uint32_t n) override {
    if (at > limit || n > limit - at) return false;
    std::memcpy(to, bytes_ + at, n);
    return true;
  }

 private:
  const uint8_t* bytes_;
};

}  // namespace

void CZNMMRFile::ResetPlanes() {
  black_ = PagePlaneInfo{};
  red_ = PagePlaneInfo{};
  layout_ = RecordLayout{};
  record_.reset();
  loaded_ = false;
  kind_ = kZNMMRNoPlanes;
}

bool CZNMMRFile::OpenFile(const char* path) {
  CloseFile();
  error_.clear();
  SetFilePath(path);
  if (path == nullptr) return Fail(0, "no file name");
  return TakeFile(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool CZNMMRFile::OpenFileW(const WCHAR* path) {
  CloseFile();
  error_.clear();
  SetFilePath(path != nullptr ? platform::utf16_to_utf8(path).c_str() : nullptr);
  if (path == nullptr) return Fail(0, "no file name");
  return TakeFile(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Owns the handle from here on: it is closed if the length cannot be had, otherwise kept in file_
// until CloseFile. No record is loaded yet, so ReadNextPage returns 0 until ReadFirstPage has
// succeeded.
bool CZNMMRFile::TakeFile(HANDLE file) {
  if (file == INVALID_HANDLE_VALUE) {
    error_ = "cannot open the page file \"" + path_ + "\" (error " +
             std::to_string(GetLastError()) + ")";
    return false;
  }
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size) || size.QuadPart < 0) {
    CloseHandle(file);
    error_ = "cannot take the length of the page file \"" + path_ + "\"";
    return false;
  }
  file_ = file;
  file_length_ = static_cast<uint64_t>(size.QuadPart);
  record_start_ = record_end_ = 0;
  return true;
}

void CZNMMRFile::CloseFile() {
  if (file_ != nullptr) CloseHandle(file_);
  file_ = nullptr;
  record_.reset();
  loaded_ = false;
}

int CZNMMRFile::ReadFirstPage() { return ReadPageAt(0); }

int CZNMMRFile::ReadNextPage() {
  // After an error or the end the reader stays there.
  if (!loaded_) return error_.empty() ? 0 : -1;
  return ReadPageAt(record_end_);
}

// Returns 1 with a record loaded, 0 at the end of the file and -1 on an error. The old record is
// dropped first, so after 0 or -1 GetPlaneData has nothing to copy.
int CZNMMRFile::ReadPageAt(uint64_t start) {
  record_.reset();
  loaded_ = false;
  error_.clear();
  record_start_ = start;
  if (file_ == nullptr) {
    Fail(start, "the page file is not open");
    return -1;
  }
  // The end is told from a failure by error_ staying empty, which ReadNextPage relies on.
  if (start >= file_length_) return 0;
  const int64_t end = FindRecordEnd(start);
  if (end < 0) return -1;
  const uint64_t size = static_cast<uint64_t>(end) - start;
  std::unique_ptr<uint8_t[]> record(new (std::nothrow) uint8_t[size]);
  if (!record) {
    Fail(start, "no memory for a record of " + std::to_string(size) + " bytes");
    return -1;
  }
  if (!ReadAt(file_, start, record.get(), size)) {
    Fail(start, "the record cannot be read");
    return -1;
  }
  // The file may have changed between the walk and the read: the buffer is
  // walked again, and only its own walk is used.
  BufferSource source(record.get(), size);
  RecordLayout layout;
  if (!ParsePageRecord(source, layout)) return -1;
  if (layout.size != size) {
    Fail(start, "the record changed while it was read");
    return -1;
  }
  // Members are set only once the checks have passed. record_ and layout_ must come from the same
  // walk, because the offsets in layout_ are later used on the buffer without new validation.
  record_ = std::move(record);
  layout_ = layout;
  black_ = layout.black;
  red_ = layout.red;
  kind_ = layout.kind;
  record_end_ = static_cast<uint64_t>(end);
  loaded_ = true;
  return 1;
}

int64_t CZNMMRFile::FindRecordEnd(uint64_t start) {
  // Offsets in the walk count from the record's start, so the limit is what remains of the file.
  // ReadPageAt has made sure that start lies before the end; otherwise this subtraction would
  // wrap.
  FileSource source(file_, start, file_length_ - start);
  RecordLayout layout;
  if (!ParsePageRecord(source, layout)) return -1;
  return static_cast<int64_t>(start + layout.size);
}

// Reads a 6-byte segment: marker, the length 2, then the value. `at` moves only on success, so a
// failure here reports the segment's start; callers that reject the value afterwards use at - 6 to
// name the same place.
bool CZNMMRFile::ReadWordSegment(ByteSource& source, uint64_t& at, uint16_t marker, uint16_t& value,
                                 const char* what) {
  uint8_t b[6];
  if (!source.Read(at, b, 6)) return Fail(at, std::string("the record ends inside ") + what);
  if (Be16(b) != marker || Be16(b + 2) != 2) return Fail(at, std::string("expected ") + what);
  value = Be16(b + 4);
  at += 6;
  return true;
}

// A first plane count of 0 means one plane, whose index tells black (0) from red (1); a count of 1
// means black, then the count again, then red. Both forms close with a count of 0. A one-plane
// record with a single 10-byte data segment takes 6 + 6 + 12 + 6 + 16 + 6 + 6 = 58 bytes.
bool CZNMMRFile::ParsePageRecord(ByteSource& source, RecordLayout& layout) {
  layout = RecordLayout{};
  uint64_t at = 0;
  uint16_t planes = 0, index = 0, last = 0;
  if (!ReadWordSegment(source, at, kPlanes, planes, "the record's plane count")) return false;
  if (planes > 1) return Fail(0, "a plane count of " + std::to_string(planes));
  if (!ReadWordSegment(source, at, kPlane, index, "a plane index")) return false;
  if (planes == 1) {
    if (index != 0) return Fail(at - 6, "a two-plane record must start with the black plane");
    if (!ParsePlaneHeader(source, at, layout.black, layout.blackData)) return false;
    uint16_t between = 0;
    if (!ReadWordSegment(source, at, kPlanes, between, "the plane count between the planes")) {
      return false;
    }
    if (between != 1) return Fail(at - 6, "the plane count between the planes is not 1");
    if (!ReadWordSegment(source, at, kPlane, index, "the red plane's index")) return false;
    if (index != 1) return Fail(at - 6, "the second plane is not the red plane");
    if (!ParsePlaneHeader(source, at, layout.red, layout.redData)) return false;
    layout.kind = kZNMMRBlackAndRed;
  } else if (index == 0) {
    if (!ParsePlaneHeader(source, at, layout.black, layout.blackData)) return false;
    layout.kind = kZNMMRBlackOnly;
  } else if (index == 1) {
    if (!ParsePlaneHeader(source, at, layout.red, layout.redData)) return false;
    layout.kind = kZNMMRRedOnly;
  } else {
    return Fail(at - 6, "a plane index of " + std::to_string(index));
  }
  if (!ReadWordSegment(source, at, kPlanes, last, "the record's closing plane count")) {
    return false;
  }
  if (last != 0) return Fail(at - 6, "the record's closing plane count is not 0");
  // Two planes can each pass their own 32-bit check and still exceed it together, so the total is
  // tested here.
  if (at > std::numeric_limits<uint32_t>::max()) return Fail(0, "the record is too long");
  layout.size = at;
  return true;
}

bool CZNMMRFile::ParsePlaneHeader(ByteSource& source, uint64_t& at, PagePlaneInfo& info,
                                  uint64_t& data) {
  uint8_t b[12];
  if (!source.Read(at, b, 12)) return Fail(at, "the record ends inside a plane's size");
  if (Be16(b) != kSize || Be16(b + 2) != 8) return Fail(at, "expected a plane's size");
  const uint32_t width = Be32(b + 4), height = Be32(b + 8);
  // Zero sides are refused as well as those above kMaxPlaneSide, so a parsed plane has at least
  // one pixel.
  if (width == 0 || height == 0 || width > kMaxPlaneSide || height > kMaxPlaneSide) {
    return Fail(at,
                "a plane of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
  at += 12;
  uint16_t coding = 0;
  if (!ReadWordSegment(source, at, kCoding, coding, "a plane's opening coding")) return false;
  if (coding != kCodingBegin) return Fail(at - 6, "a plane's opening coding is not 0x0207");
  // Points at the first data segment's marker, not at its bytes, because CopyDataSegments walks
  // the segments again from there. In the 58-byte record above this is offset 30, and the bytes
  // begin at 36.
  data = at;
  uint64_t bytes = 0;
  unsigned count = 0;
  if (!SkipDataSegments(source, at, bytes, count)) return false;
  if (count == 0) return Fail(data, "a plane without data segment");
  if (!ReadWordSegment(source, at, kCoding, coding, "a plane's closing coding")) return false;
  if (coding != kCodingEnd) return Fail(at - 6, "a plane's closing coding is not 0x0200");
  // Filled in last, so a plane that fails part-way leaves info as it was. The cast loses nothing,
  // since SkipDataSegments has held the sum to 32 bits.
  info.width = width;
  info.height = height;
  info.dataBytes = static_cast<uint32_t>(bytes);
  return true;
}

// Steps over data segments without reading their contents, adding up their lengths. Segments of 10
// and 4 bytes give bytes = 14 and count = 2, and move `at` by 16 + 10 = 26. An empty segment still
// counts.
bool CZNMMRFile::SkipDataSegments(ByteSource& source, uint64_t& at, uint64_t& bytes,
                                  unsigned& count) {
  bytes = 0;
  count = 0;
  uint8_t b[6];
  // Each segment moves on by at least 6 bytes within the limit: the walk
  // ends.
  while (source.Read(at, b, 2) && Be16(b) == kData) {
    if (!source.Read(at, b, 6)) return Fail(at, "the record ends inside a data segment's length");
    const uint32_t n = Be32(b + 2);
    if (n > kMaxDataSegment) return Fail(at, "a data segment of " + std::to_string(n) + " bytes");
    // The 6 bytes just read lie within the limit, so the subtraction cannot wrap. With limit 40
    // and at 30, 4 bytes are left for data and a length of 5 is refused.
    if (n > source.limit - at - 6) {
      return Fail(at, "a data segment of " + std::to_string(n) + " bytes runs past the end");
    }
    bytes += n;
    if (bytes > std::numeric_limits<uint32_t>::max()) return Fail(at, "a plane's data is too long");
    at += 6 + uint64_t{n};
    ++count;
  }
  return true;
}

// Returns 0 without touching the buffers when no record is loaded. Each buffer must hold its
// plane's dataBytes, as no size is passed in. A null pointer skips that plane, and the buffer of a
// plane the record lacks is left unchanged.
int CZNMMRFile::GetPlaneData(void* black, void* red) const {
  if (!loaded_) return 0;
  CopyPlaneData(black, red);
  return 1;
}

void CZNMMRFile::CopyPlaneData(void* black, void* red) const {
  if ((kind_ == kZNMMRBlackAndRed || kind_ == kZNMMRBlackOnly) && black != nullptr) {
    CopyDataSegments(layout_.blackData, static_cast<uint8_t*>(black));
  }
  if ((kind_ == kZNMMRBlackAndRed || kind_ == kZNMMRRedOnly) && red != nullptr) {
    CopyDataSegments(layout_.redData, static_cast<uint8_t*>(red));
  }
}

void CZNMMRFile::CopyDataSegments(uint64_t at, uint8_t* target) const {
  // The walk of the record has checked every segment against its buffer.
  const uint8_t* p = record_.get();
  // Stops at the plane's closing coding, the first marker that is not kData. The segment headers
  // are dropped, so segments of 10 and 4 bytes arrive as 14 bytes in a row.
  while (at + 6 <= layout_.size && Be16(p + at) == kData) {
    const uint32_t n = Be32(p + at + 2);
    std::memcpy(target, p + at + 6, n);
    target += n;
    at += 6 + uint64_t{n};
  }
}

// Returns false so that a parser can report and leave in one statement; functions returning int
// turn that into -1. The offset is relative to record_start_, which must therefore be set before a
// walk begins.
bool CZNMMRFile::Fail(uint64_t at, const std::string& why) {
  error_ = "page file \"" + path_ + "\", record at byte " + std::to_string(record_start_) +
           ", offset " + std::to_string(at) + ": " + why;
  return false;
}
