// The PJL line writer every PJL group writes through. A line is formatted
// in UTF-16 from a format with %d and %s slots, each inserted text cleaned of
// what could end the line, close its quotes or start a command or an escape,
// converted with ComToAnsi into the line's fixed buffer and written, with its
// single line feed, to the job's main or second output.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "platform/win/win_types.h"

struct RmPdev;

// Conversion buffers of the lines: the page and header lines, and the
// job-name and end-of-job lines.
inline constexpr int kPjlLineBytes = 64;
inline constexpr int kPjlNameLineBytes = 128;
// The largest buffer a line may ask for, and the longest format it takes.
inline constexpr int kPjlMaxLineBytes = 1024;

// The universal exit language sequence.
inline constexpr const char* kPjlUel = "\x1b%-12345X";

// Where a line goes.
enum class PjlOutput { kMain, kSecond };

// One inserted value: a decimal number for a %d slot or a text for a %s
// slot. A text is UTF-16, or ANSI (converted to UTF-16 first); a null text
// reads as empty.
class PjlValue {
 public:
  PjlValue(LONG number) : number_(number) {}                   // NOLINT: values read as numbers
  PjlValue(const WCHAR* text) : isText_(true), wide_(text) {}  // NOLINT: and as texts
  static PjlValue Ansi(const char* text) {
    PjlValue v(0);
    v.isText_ = true;
    v.ansi_ = text;
    return v;
  }
  // A UTF-16 text that is a secret (a held job's coded key): the writer
  // wipes every working buffer that held it once the line is written.
  static PjlValue Secret(const WCHAR* text) {
    PjlValue v(text);
    v.secret_ = true;
    return v;
  }

  bool isText() const { return isText_; }
  LONG number() const { return number_; }
  const WCHAR* wide() const { return wide_; }
  const char* ansi() const { return ansi_; }
  bool secret() const { return secret_; }

 private:
  LONG number_ = 0;
  bool isText_ = false;
  bool secret_ = false;
  const WCHAR* wide_ = nullptr;
  const char* ansi_ = nullptr;
};

// Overwrites `size` bytes with zeros in a way the compiler keeps, for
// buffers that held a secret.
void PjlWipe(void* bytes, std::size_t size);

// Writes `line`, a fixed ANSI text, as it stands; 1, or 0 for a null PDEV or
// line. The caller's text must already end in its line feed.
int PjlWriteText(RmPdev* pdev, PjlOutput output, const char* line);

// Formats `format` (%d and %s take the values in order, %% is a percent
// sign), cleans each text value (PjlCleanText), converts the line into a
// buffer of `bufferBytes` bytes and writes it. When the converted line with
// its terminator would not fit, the text values are cut at a character
// boundary, the last value first, so the line keeps its closing quote and
// line feed. After conversion the bytes are checked again, outside
// double-byte pairs: a control byte or quotation mark that the format does not
// hold leaves the line out. 1 when the line was written; 0 when it was left
// out (no PDEV or format, a format whose slots do not match the values, a
// buffer outside 1 to kPjlMaxLineBytes, no room even with empty texts, or a
// failed conversion or check).
int PjlWriteLine(RmPdev* pdev, PjlOutput output, int bufferBytes, const WCHAR* format,
                 std::initializer_list<PjlValue> values = {});

// Copies `text` into `out` (room for `capacity` characters with the
// terminator) without CR, LF, '"', ESC, any other C0 or C1 control
// character, DEL, unpaired surrogates and any character whose ANSI form holds
// such a byte outside a double-byte pair; keeps whole characters while their
// ANSI form stays within `maxBytes` bytes. Returns the ANSI byte length of
// the copy (0 for a null or empty text; `out` is always terminated).
int PjlCleanText(const WCHAR* text, WCHAR* out, int capacity, int maxBytes);
