// The printer device context that the user-interface library draws
// annotations on.
//
// A recording context (create_recording_printer_dc) keeps every call made on
// it, in order, as a PrinterCall (ExtEscape with its escape and input bytes,
// StartPage, EndPage, the fonts, pens and brushes selected, TextOutW with its
// place and text, Polygon and Ellipse with their points, the state calls),
// measures text with the fonts of the application side at its resolution,
// and answers ExtEscape through an escape sink the caller installs (without
// one, every escape but QUERYESCSUPPORT answers 0). Nothing is drawn.
//
// A job's context (create_job_printer_dc) is the one a print job makes for
// its printer: ExtEscape goes at once to the job's escape sink (the enabled
// device's DrvEscape). The job plays its pages band by band, so what is drawn
// on the context during a page is kept as the page's PageCalls: TextOutW
// (with its logical font, colour and alignment), Polygon and Ellipse (with
// the pen, the brush and the raster operation) and every escape, in order.
// The job draws them on each band of the page (play_page_calls), the escapes
// sent again before the drawing that follows them, so that the driver's
// drawing state is the same on every band. A page is kept between
// begin_page_calls and take_page_calls (the job's own pages), or between a
// StartPage and EndPage called on the context outside the job's pages: those
// start and end a page of the job's own through its page hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/ddi_types.h"
#include "platform/gdi/gdi_records.h"
#include "platform/win/win.h"

int ExtEscape(HDC dc, int escape, int in_size, LPCSTR in, int out_size, LPSTR out);
int StartPage(HDC dc);
int EndPage(HDC dc);

namespace platform::gdi {
struct PageCall;
}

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

// What a job's printer context asks of the job.
struct PrinterJobHooks {
  EscapeSink escape;  // every ExtEscape, at once
  // StartPage outside a page: the job starts a page of its own (true when
  // it did); EndPage ends it with the calls drawn on it.
  std::function<bool()> start_page;
  std::function<bool(std::vector<gdi::PageCall> calls)> end_page;
};

// The page of a job's printer context in device pixels: its printable area
// (HORZRES, VERTRES), the paper's size (PHYSICALWIDTH, PHYSICALHEIGHT) and
// the printable area's corner on the paper (PHYSICALOFFSETX, ...Y). The
// context's coordinates are the printable area's.
struct PrinterPage {
  LONG width = 0;
  LONG height = 0;
  LONG paper_width = 0;
  LONG paper_height = 0;
  POINTL offset{0, 0};
};

// A job's printer context at `dpi` over `page`, keeping no record of its
// calls; null for a page of no size. Deleted with DeleteDC.
HDC create_job_printer_dc(PrinterJobHooks hooks, int dpi, const PrinterPage& page);
// A new page (the device reset to another paper); false for a context that
// is not a job's, or a page of no size.
bool set_printer_dc_page(HDC dc, const PrinterPage& page);
// Starts keeping the calls of a page of the job's own; false for a context
// that is not a job's, or with a page already kept.
bool begin_page_calls(HDC dc);
// The calls kept since begin_page_calls, which stops keeping them.
std::vector<gdi::PageCall> take_page_calls(HDC dc);

}  // namespace platform

namespace platform::gdi {

struct AppDc;

// One call of a page, in the device pixels of the printable area (the
// context's viewport origin applied).
struct PageCall {
  enum class Kind { kEscape, kText, kShape };
  Kind kind = Kind::kEscape;
  // kEscape: the escape, its input and the size of its output.
  int escape = 0;
  std::vector<BYTE> input;
  int output_size = 0;
  // kText: the line at its reference point, in its font, aligned; painted
  // with the text colour, its cell first with the background colour when
  // opaque.
  LOGFONTW font{};
  POINTL at{0, 0};
  UINT align = 0;
  std::u16string text;
  COLORREF colour = 0;
  bool opaque = false;
  COLORREF background = 0;
  // kShape: a polygon through `points`, or with `ellipse` the ellipse in the
  // box of points[0] (left, top) and points[1] (right, bottom); filled with a
  // solid brush's colour (a null or pattern brush fills nothing), outlined
  // with the pen (none for PS_NULL) under the binary raster operation.
  bool ellipse = false;
  std::vector<POINTL> points;
  bool filled = false;
  COLORREF fill = 0;
  int fill_mode = ALTERNATE;
  UINT pen_style = PS_SOLID;
  LONG pen_width = 1;
  COLORREF pen_colour = 0;
  int rop2 = 13;  // R2_COPYPEN
};

// Most calls a page keeps; past them a drawing call on the context fails.
// A header/footer line of the smallest text tiled over an A3 sheet at 1200
// dpi makes some 300000 copies, each a position escape, a line and a frame.
inline constexpr std::size_t kMaxPageCalls = std::size_t{1} << 20;

// Draws a page's calls on a band of the driver's surface `surface`, whose
// top-left corner is `band` in the printable area's pixels: the drawing
// through the driver's hooks where the surface hooks them (else the
// engine's), the escapes sent again to `escape` (their answers are those of
// the page's first drawing, and are not read). False when a drawing call
// failed; `problem` names it.
bool play_page_calls(const std::vector<PageCall>& calls, SURFOBJ* surface, POINTL band,
                     const EscapeSink& escape, std::string* problem);

// The record behind a printer context.
struct PrinterRecord {
  EscapeSink sink;
  LONG width = 0;
  LONG height = 0;
  // The paper and the printable area's corner on it (a recording context's
  // paper is its page).
  LONG paper_width = 0;
  LONG paper_height = 0;
  POINTL offset{0, 0};
  bool logged = true;  // a recording context's log of calls
  std::vector<PrinterCall> calls;
  int pages_started = 0;
  bool in_page = false;
  // A job's context: its page hooks, and the page's calls while kept.
  PrinterJobHooks job;
  bool job_context = false;
  bool keeping = false;
  bool job_page = false;  // the page kept is one StartPage began
  std::vector<PageCall> page;
  void add(std::string name, std::vector<LONG> args, std::u16string text = {},
           std::vector<BYTE> bytes = {});
  // Keeps a drawing call of the page, with the context's state; true when
  // it is kept or no page is kept, false when the page holds too many.
  bool keep(const AppDc& dc, PageCall call);
};

}  // namespace platform::gdi
