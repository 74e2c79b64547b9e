// The record stream of a fax cover page: two-letter tags with big-endian
// operands and IEEE single floats. The text stream is a head, an AM record
// and, per text line, the font (DA) and size (Db) when they change and the
// placed line with its advance widths (Dd); the form-name stream is one Eg
// record naming the user's cover form.
#pragma once

#include "driver/common/JobRecords.h"
#include "driver/job/FaxRecords.h"
#include "driver/job/FaxText.h"
#include "platform/win/win_types.h"

struct RmPdev;

inline constexpr DWORD kFaxStreamHeadBytes = 19;  // head and AM record
inline constexpr int kFaxAnsiLineBytes = 256;

// Appends big-endian operands to a buffer of fixed capacity. A write that
// does not fit writes nothing and marks the writer failed.
class FaxStreamWriter {
 public:
  FaxStreamWriter(BYTE* buffer, DWORD capacity) : buffer_(buffer), capacity_(capacity) {}
  void bytes(const void* data, DWORD length);
  void tag(const char (&name)[3]) { bytes(name, 2); }
  void u8(BYTE v) { bytes(&v, 1); }
  void u16(WORD v);
  void u32(DWORD v);
  void f32(float v);
  bool failed() const { return failed_; }
  DWORD length() const { return position_; }

 private:
  BYTE* buffer_;
  DWORD capacity_;
  DWORD position_ = 0;
  bool failed_ = false;
};

// A line as the stream carries it.
struct FaxPreparedLine {
  WORD font;  // the font record's key with bit 1 set
  float x;    // device pixels
  float y;
  WORD chars;  // a double-byte character counts once
  WORD bytes;
  char text[kFaxAnsiLineBytes + 2];      // ANSI code page, zero-filled
  float advance[kFaxAnsiLineBytes + 2];  // per character, device pixels
};

// Prepares a line: its device font from the driver data (DDD header field
// 27, element 0, or 1 for font selector 2; the font record of that key), the
// line in the ANSI code page (at most 256 bytes) and each character's advance
// from the font's widths, the position in device pixels (items 20 and 21).
// 0, or -1 for a missing font key, font record or width, or no resolution.
int FaxLinePrepare(RmPdev* pdev, const FaxTextLine* line, FaxPreparedLine* out);

// An upper bound of the text stream's length; -1 when the lines cannot be
// built.
int FaxStreamSize(const FaxDestinationRecord* destination, const FaxJobRecord* job,
                  const FaxDialPrefixes* prefixes);
// Writes the text stream into `buffer` of `capacity` bytes: its length, or
// -1 when a line cannot be prepared or the stream does not fit.
int FaxWriteTextStream(const FaxDestinationRecord* destination, const FaxJobRecord* job,
                       const FaxDialPrefixes* prefixes, RmPdev* pdev, const JobPaperGeometry* paper,
                       BYTE* buffer, DWORD capacity);

// The length of the Eg record of the cover form that item 378 names, or -1
// when the name is empty.
int FaxCoverFormNameSize(RmPdev* pdev);
// Writes that record into `buffer` of `capacity` bytes: its length, or -1.
int FaxWriteFormName(RmPdev* pdev, BYTE* buffer, DWORD capacity);
