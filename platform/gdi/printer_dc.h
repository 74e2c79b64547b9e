// The printer device context that the user-interface library draws
// annotations on: a recording context. It keeps every call made on it, in
// order, as a PrinterCall (ExtEscape with its escape and input bytes,
// StartPage, EndPage, the fonts, pens and brushes selected, TextOutW with its
// place and text, Polygon and Ellipse with their points, the state calls),
// measures text with the fonts of the application side at its resolution,
// and answers ExtEscape through an escape sink the caller installs (without
// one, every escape but QUERYESCSUPPORT answers 0). Nothing is drawn.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/win.h"

int ExtEscape(HDC dc, int escape, int in_size, LPCSTR in, int out_size, LPSTR out);
int StartPage(HDC dc);
int EndPage(HDC dc);

namespace platform {

struct PrinterCall {
  std::string name;         // the function: "ExtEscape", "TextOutW", ...
  std::vector<LONG> args;   // its numbers, in the order of its parameters
  std::u16string text;      // TextOutW's text, a selected font's face
  std::vector<BYTE> bytes;  // ExtEscape's input
  bool operator==(const PrinterCall&) const = default;
};

// Answers an escape: the output buffer may be null when out_size is 0. The
// answer is ExtEscape's (> 0 done, 0 not handled, < 0 failed).
using EscapeSink =
    std::function<int(int escape, const BYTE* in, int in_size, BYTE* out, int out_size)>;

// A recording printer context at `dpi` over a page of width x height pixels.
// Deleted with DeleteDC.
HDC create_recording_printer_dc(EscapeSink sink, int dpi = 600, LONG width = 4960,
                                LONG height = 7016);
// The calls recorded so far (empty for a context that is not a printer's).
std::vector<PrinterCall> printer_calls(HDC dc);

}  // namespace platform

namespace platform::gdi {

// The record behind a printer context.
struct PrinterRecord {
  EscapeSink sink;
  LONG width = 0;
  LONG height = 0;
  std::vector<PrinterCall> calls;
  int pages_started = 0;
  bool in_page = false;
  void add(std::string name, std::vector<LONG> args, std::u16string text = {},
           std::vector<BYTE> bytes = {});
};

}  // namespace platform::gdi
