/*
 * Turns drawing on a printer context into a list of self-contained calls, then draws that list on
 * one band of a driver's surface at a time. While a page is open, PrinterRecord::keep copies the
 * context's state into each PageCall; EndPage or take_page_calls hands the list over, and
 * play_page_calls moves it by the band's corner and draws it. The PrinterRecord is shared through
 * the context and changed under the GDI lock. Its `keeping` and `job_page` flags pair the calls:
 * StartPage with EndPage, begin_page_calls with take_page_calls. A recording context logs its
 * calls instead.
 */
#include "platform/gdi/printer_dc.h"

#include <algorithm>

#include "platform/gdi/ddi_device.h"
#include "platform/gdi/eng_brush.h"
#include "platform/gdi/eng_clip.h"
#include "platform/gdi/eng_fallback.h"
#include "platform/gdi/eng_font.h"
#include "platform/gdi/eng_paint.h"
#include "platform/gdi/eng_palette.h"
#include "platform/gdi/eng_path.h"
#include "platform/gdi/eng_pixels.h"
#include "platform/gdi/eng_region.h"
#include "platform/gdi/eng_text.h"
#include "platform/gdi/eng_xform.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/gdi_objects.h"

namespace platform::gdi {

void PrinterRecord::add(std::string name, std::vector<LONG> args, std::u16string text,
                        std::vector<BYTE> bytes) {
  // A job's context clears `logged`, so its log stays empty however many pages it prints.
  if (!logged) return;
  calls.push_back(PrinterCall{std::move(name), std::move(args), std::move(text), std::move(bytes)});
}

// The call takes values, not handles: the font, pen and brush may be deleted or reselected before
// the page is played, and each band must still see them as they were here.
bool PrinterRecord::keep(const AppDc& dc, PageCall call) {
  if (!keeping) return true;
  // The limit is tested before anything is copied, so a refused call leaves the page as it was.
  if (page.size() >= kMaxPageCalls) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  const DcState& s = dc.state;
  if (call.kind == PageCall::Kind::kText) {
    const auto* font = static_cast<const AppFont*>(s.font.get());
    if (font != nullptr) call.font = font->lf;
    call.align = s.align;
    call.colour = s.text_colour;
    call.opaque = s.bk_mode == OPAQUE;
    call.background = s.bk_colour;
  } else if (call.kind == PageCall::Kind::kShape) {
    const auto* brush = static_cast<const AppBrush*>(s.brush.get());
    call.filled = brush != nullptr && brush->style == BS_SOLID;
    call.fill = brush != nullptr ? brush->colour : 0;
    call.fill_mode = s.fill_mode;
    const auto* pen = static_cast<const AppPen*>(s.pen.get());
    // No pen selected counts as PS_NULL, so the shape gets no outline.
    call.pen_style = pen != nullptr ? pen->style : PS_NULL;
    call.pen_width = pen != nullptr ? pen->width : 1;
    call.pen_colour = pen != nullptr ? pen->colour : 0;
    call.rop2 = s.rop2;
  }
  // The viewport origin is applied once, here, and playing only subtracts the band's corner. Text
  // at (20, 30) under the origin (7, -3) is kept at (27, 27). An escape's input is opaque bytes
  // and is left alone.
  if (call.kind != PageCall::Kind::kEscape) {
    call.at.x += s.origin.x;
    call.at.y += s.origin.y;
    for (POINTL& p : call.points) {
      // The sum is taken in 64 bits and cut to 2^30 either way, since x = 0x7FFFFFFF with an
      // origin of 7 would overflow a LONG. The cut also leaves room for the band's shift added
      // later.
      p.x = LONG(std::clamp<std::int64_t>(std::int64_t(p.x) + s.origin.x, -0x40000000, 0x40000000));
      p.y = LONG(std::clamp<std::int64_t>(std::int64_t(p.y) + s.origin.y, -0x40000000, 0x40000000));
    }
  }
  page.push_back(std::move(call));
  return true;
}

namespace {

// The device colour of a COLORREF on the device of a surface.
ULONG device_colour(const SURFOBJ* surface, COLORREF colour) {
  auto device = device_of(surface);
  auto palette = device ? find_palette(device->dev_info().hpalDefault) : nullptr;
  // Without a device or a default palette the colour's low 24 bits are used unchanged; the mask
  // drops the COLORREF's high byte in both cases.
  return palette ? palette->from_rgb(colour & 0xFFFFFF) : colour & 0xFFFFFF;
}

// Fills a path through the driver's DrvFillPath when the surface hooks it,
// else the engine's.
bool fill_path(SURFOBJ* surface, EngPath* path, CLIPOBJ* clip, BRUSHOBJ* brush, MIX mix,
               FLONG mode) {
  POINTL origin{0, 0};
  if (auto f = hooked<PFN_DrvFillPath>(surface, HOOK_FILLPATH, INDEX_DrvFillPath)) {
    HookCall call(INDEX_DrvFillPath);
    path->enum_start();
    // A driver may answer that the engine should draw the path.
    if (f(surface, path, clip, brush, &origin, mix, mode)) return true;
  }
  // A driver that declined may have walked part of the path already, so the enumeration is rewound
  // for the engine.
  path->enum_start();
  return EngFillPath(surface, path, clip, brush, &origin, mix, mode) != FALSE;
}

// Strokes a path through the driver's DrvStrokePath when the surface hooks
// it, a wide pen too: a driver may move what is drawn while it holds a place
// for it (a stamp copy's frame), which it can do only to the figure, not to
// the pixels the engine would have widened it into and cut to the band.
// Unhooked, or answered FALSE, the engine strokes it.
bool stroke_path(SURFOBJ* surface, EngPath* path, CLIPOBJ* clip, BRUSHOBJ* brush, MIX mix,
                 LINEATTRS la) {
  POINTL origin{0, 0};
  // The path is in device pixels already, so the transform is the identity.
  auto xform = EngXform::create(XFORML{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f});
  if (!xform) return false;
  if (auto f = hooked<PFN_DrvStrokePath>(surface, HOOK_STROKEPATH, INDEX_DrvStrokePath)) {
    HookCall call(INDEX_DrvStrokePath);
    path->enum_start();
    // The driver gets its own copy: a field it changes before answering FALSE does not reach the
    // engine's stroke below.
    LINEATTRS given = la;
    if (f(surface, path, clip, xform.get(), brush, &origin, &given, mix)) return true;
  }
  path->enum_start();
  return EngStrokePath(surface, path, clip, xform.get(), brush, &origin, &la, mix) != FALSE;
}

// A shape of the page on the band: its path moved by `shift`, flattened for
// a device that takes no curves, filled and outlined.
bool draw_shape(const PageCall& c, SURFOBJ* surface, POINT shift, CLIPOBJ* clip) {
  EngPath path;
  bool drawn = true;
  if (c.ellipse) {
    // An ellipse is exactly its box's two corners, a polygon at least two points; other counts
    // fail the call, and with it the band.
    if (c.points.size() != 2) return false;
    if (!ellipse_path(RECTL{c.points[0].x, c.points[0].y, c.points[1].x, c.points[1].y}, shift,
                      &path, &drawn))
      return false;
  } else if (c.points.size() < 2 ||
             !polygon_path(c.points.data(), int(c.points.size()), shift, &path)) {
    return false;
  }
  // The path was made but there is nothing of it to draw, which counts as success.
  if (!drawn) return true;
  EngPath lines;
  EngPath* drawing = &path;
  auto device = device_of(surface);
  // Only an ellipse holds curves; a polygon's path is straight lines and goes to any device as it
  // is.
  if (c.ellipse && device && (device->dev_info().flGraphicsCaps & GCAPS_BEZIERS) == 0) {
    // The window reaches past the band by the pen's width and 2 pixels, because an outline centred
    // just outside the band still puts ink on it. A pen of 5 on a 220 x 37 band gives (-7, -7) to
    // (227, 44). The clamp keeps a huge width from overflowing these sums.
    const LONG reach = 2 + std::clamp<LONG>(c.pen_width, 1, 1 << 20);
    const RECTL window{-reach, -reach, surface->sizlBitmap.cx + reach,
                       surface->sizlBitmap.cy + reach};
    if (!flatten_to_lines(&path, window, &lines)) return false;
    drawing = &lines;
  }
  // A MIX holds the foreground operation in its low byte and the background's in the next; both
  // are the same here, so rop2 13 gives 0x0D0D.
  const MIX mix = MIX(c.rop2) | MIX(c.rop2) << 8;
  // The fill comes before the outline, so that the pen's inner half lies over it.
  if (c.filled) {
    auto brush = EngBrush::create_solid(device_colour(surface, c.fill));
    if (!brush || !fill_path(surface, drawing, clip, brush.get(), mix,
                             c.fill_mode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE))
      return false;
  }
  if (c.pen_style == PS_NULL) return true;
  auto brush = EngBrush::create_solid(device_colour(surface, c.pen_colour));
  return brush &&
         stroke_path(surface, drawing, clip, brush.get(), mix, pen_line_attributes(c.pen_width));
}

// A line of text of the page on the band, its reference point moved by
// `shift`.
bool draw_text(const PageCall& c, SURFOBJ* surface, POINT shift, CLIPOBJ* clip) {
  PlacedText line;
  // The sums are made in 64 bits, since the kept reference point plus the band's shift may not fit
  // a LONG.
  if (!place_text(c.font, std::int64_t(c.at.x) + shift.x, std::int64_t(c.at.y) + shift.y, c.align,
                  c.text, &line))
    return false;
  // A line that places no glyphs draws nothing, its opaque background included, and is no failure.
  if (line.glyphs.empty()) return true;
  // Lines wholly off the band are left to their own bands: a glyph's ink
  // stays within a cell's height of its cell (a turned line's cell does not
  // bound it).
  const LONG reach = line.cell.bottom - line.cell.top;
  // With a cell 40 high on a 37-row band, `near` spans rows -40 to 77: a cell at rows 100 to 140
  // is skipped, one at 60 to 100 is still drawn.
  const RECTL near{-reach, -reach, surface->sizlBitmap.cx + reach, surface->sizlBitmap.cy + reach};
  if (!line.turned && rect_empty(rect_intersect(line.cell, near))) return true;
  // PrinterRecord::keep sets rop2 for shapes only, so a text call plays with the value it was made
  // with, 13 by default.
  const MIX mix = MIX(c.rop2) | MIX(c.rop2) << 8;
  // The cell is painted before the glyphs, which would otherwise be covered. It is always copied
  // (0x0D0D), whatever the line's own operation.
  if (c.opaque && !line.turned) {
    EngPath cell;
    const POINT corners[4] = {{line.cell.left, line.cell.top},
                              {line.cell.right, line.cell.top},
                              {line.cell.right, line.cell.bottom},
                              {line.cell.left, line.cell.bottom}};
    auto back = EngBrush::create_solid(device_colour(surface, c.background));
    if (!back || !polygon_path(corners, 4, POINT{0, 0}, &cell) ||
        !fill_path(surface, &cell, clip, back.get(), 0x0D0D, FP_ALTERNATEMODE))
      return false;
  }
  auto string = EngString::create_placed(line.font, line.glyphs, line.chars, line.places, 0);
  auto brush = EngBrush::create_solid(device_colour(surface, c.colour));
  if (!string || !brush) return false;
  POINTL origin{0, 0};
  if (auto f = hooked<PFN_DrvTextOut>(surface, HOOK_TEXTOUT, INDEX_DrvTextOut)) {
    HookCall call(INDEX_DrvTextOut);
    // Unlike a path, a driver's FALSE for text is a failure and not a request for the engine, so
    // there is no second attempt.
    return f(surface, string.get(), line.font, clip, nullptr, nullptr, brush.get(), nullptr,
             &origin, mix) != FALSE;
  }
  return EngTextOut(surface, string.get(), line.font, clip, nullptr, nullptr, brush.get(), nullptr,
                    &origin, mix) != FALSE;
}

}  // namespace

// Calls run strictly in list order, because an escape may change how the driver draws what follows
// it. The first drawing that fails ends the band, with the earlier calls already on the surface.
bool play_page_calls(const std::vector<PageCall>& calls, SURFOBJ* surface, POINTL band,
                     const EscapeSink& escape, std::string* problem) {
  std::string ignored;
  if (problem == nullptr) problem = &ignored;
  if (surface == nullptr) {
    *problem = "no surface to draw on";
    return false;
  }
  auto clip = EngClip::create({RECTL{0, 0, surface->sizlBitmap.cx, surface->sizlBitmap.cy}});
  if (!clip) {
    *problem = "no memory for the band's clip";
    return false;
  }
  // A page point less the band's corner is a surface point: y = 107 on the band starting at 74
  // lands on row 33. Points off the band come out negative or past the edge and are left to the
  // clip.
  const POINT shift{-band.x, -band.y};
  std::vector<BYTE> answer;
  for (const PageCall& c : calls) {
    switch (c.kind) {
      case PageCall::Kind::kEscape:
        if (escape) {
          // The driver gets a zeroed buffer of the size the first call offered, fresh for each
          // escape, so no answer leaks into the next one.
          answer.assign(std::size_t(std::max(c.output_size, 0)), 0);
          escape(c.escape, c.input.empty() ? nullptr : c.input.data(), int(c.input.size()),
                 answer.empty() ? nullptr : answer.data(), int(answer.size()));
        }
        break;
      case PageCall::Kind::kText:
        if (!draw_text(c, surface, shift, clip.get())) {
          *problem = "a line of text could not be drawn";
          return false;
        }
        break;
      case PageCall::Kind::kShape:
        if (!draw_shape(c, surface, shift, clip.get())) {
          *problem = c.ellipse ? "an ellipse could not be drawn" : "a polygon could not be drawn";
          return false;
        }
        break;
    }
  }
  return true;
}

}  // namespace platform::gdi

namespace {

// Callers hold the GDI lock. A context of another kind sets ERROR_INVALID_HANDLE here; a handle
// find_dc does not find just gives null.
std::shared_ptr<platform::gdi::AppDc> printer_dc(HDC dc_handle) {
  std::shared_ptr<platform::gdi::AppDc> dc = platform::gdi::find_dc(dc_handle);
  if (dc && !dc->printer) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return dc;
}

// The record of a job's context, or null (ERROR_INVALID_HANDLE).
std::shared_ptr<platform::gdi::PrinterRecord> job_record(HDC dc_handle) {
  std::shared_ptr<platform::gdi::AppDc> dc = printer_dc(dc_handle);
  if (!dc) return nullptr;
  if (!dc->printer->job_context) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return dc->printer;
}

// Takes a job's page into `record` (when given); false for a page of no
// size.
bool page_of(const platform::PrinterPage& page, platform::gdi::PrinterRecord* record) {
  if (page.width < 1 || page.height < 1 || page.paper_width < 1 || page.paper_height < 1)
    return false;
  // With a null record this is only the size check, which create_job_printer_dc makes before it
  // allocates. A refused page leaves the record's old one in place.
  if (record != nullptr) {
    record->width = page.width;
    record->height = page.height;
    record->paper_width = page.paper_width;
    record->paper_height = page.paper_height;
    record->offset = page.offset;
  }
  return true;
}

// A new printer context over a record; null without memory.
HDC make_printer_dc(std::shared_ptr<platform::gdi::PrinterRecord> record, int dpi) {
  HDC handle = platform::gdi::make_dc(platform::gdi::DcKind::kPrinter, nullptr, nullptr, dpi);
  if (handle == nullptr) return nullptr;
  platform::gdi::GdiLock lock(platform::gdi::gdi_mutex());
  std::shared_ptr<platform::gdi::AppDc> dc = platform::gdi::find_dc(handle);
  if (!dc) return nullptr;
  // Until this assignment the handle has no record, and printer_dc would refuse it; the record is
  // therefore complete before it gets here.
  dc->printer = std::move(record);
  return handle;
}

}  // namespace

int ExtEscape(HDC dc_handle, int escape, int in_size, LPCSTR in, int out_size, LPSTR out) {
  try {
    platform::gdi::GdiLock lock(platform::gdi::gdi_mutex());
    std::shared_ptr<platform::gdi::AppDc> dc = printer_dc(dc_handle);
    if (!dc) return -1;
    // Refused arguments leave no trace: the call is neither logged, kept nor sent.
    if (in_size < 0 || out_size < 0 || (in_size > 0 && in == nullptr) ||
        (out_size > 0 && out == nullptr)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    const BYTE* bytes = reinterpret_cast<const BYTE*>(in);
    // `bytes` may be null here, but only with in_size 0, which makes an empty range.
    dc->printer->add("ExtEscape", {escape, in_size, out_size}, {},
                     std::vector<BYTE>(bytes, bytes + in_size));
    platform::gdi::PageCall call;
    call.escape = escape;
    call.input.assign(bytes, bytes + in_size);
    call.output_size = out_size;
    // Keeping comes before sending: an escape that no longer fits the page is not sent either, so
    // the driver never sees one that the bands would not repeat.
    if (!dc->printer->keep(*dc, std::move(call))) return -1;
    // The sink may call back into this context: it runs on a copy.
    platform::EscapeSink sink = dc->printer->sink;
    // The sink runs with the GDI lock still held, unlike the page hooks of StartPage and EndPage.
    if (sink) return sink(escape, bytes, in_size, reinterpret_cast<BYTE*>(out), out_size);
    return 0;
  } catch (...) {
    // Exceptions thrown by the sink end here too and are reported as lack of memory.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
}

int StartPage(HDC dc_handle) {
  std::function<bool()> start;
  std::shared_ptr<platform::gdi::PrinterRecord> record;
  try {
    platform::gdi::GdiLock lock(platform::gdi::gdi_mutex());
    std::shared_ptr<platform::gdi::AppDc> dc = printer_dc(dc_handle);
    if (!dc) return -1;
    record = dc->printer;
    record->add("StartPage", {});
    if (record->job_context) {
      // A page of the job's own is running, or one StartPage began.
      if (record->keeping) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
      }
      // The hook is copied under the lock so that it can be called after the lock is released.
      start = record->job.start_page;
    }
    record->in_page = true;
    ++record->pages_started;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
  // The shared pointer keeps the record alive past the lock, even if the context is deleted
  // meanwhile. A recording context is done here, with no check that an earlier page was ended.
  if (!record->job_context) return 1;
  // The job's page starts outside the lock: it calls the driver.
  const bool started = start && start();
  platform::gdi::GdiLock lock(platform::gdi::gdi_mutex());
  if (!started) {
    record->in_page = false;
    return -1;
  }
  // Keeping begins only once the hook has succeeded, so nothing drawn on the context while it runs
  // enters the page.
  record->page.clear();
  record->keeping = true;
  record->job_page = true;
  return 1;
}

int EndPage(HDC dc_handle) {
  std::function<bool(std::vector<platform::gdi::PageCall>)> end;
  std::vector<platform::gdi::PageCall> page;
  try {
    platform::gdi::GdiLock lock(platform::gdi::gdi_mutex());
    std::shared_ptr<platform::gdi::AppDc> dc = printer_dc(dc_handle);
    if (!dc) return -1;
    platform::gdi::PrinterRecord& record = *dc->printer;
    record.add("EndPage", {});
    if (record.job_context) {
      // A page opened by begin_page_calls has `job_page` false: it is refused here and stays open
      // for take_page_calls.
      if (!record.keeping || !record.job_page) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
      }
      end = record.job.end_page;
      // The page is taken and the flags reset before the hook runs, so the context can start
      // another page even when the hook fails; the calls are not put back.
      page = std::move(record.page);
      record.page.clear();
      record.keeping = false;
      record.job_page = false;
    }
    record.in_page = false;
    if (!record.job_context) return 1;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
  // The hook runs after the lock is released, and a missing hook gives -1.
  return end && end(std::move(page)) ? 1 : -1;
}

namespace platform {

HDC create_recording_printer_dc(EscapeSink sink, int dpi, LONG width, LONG height) {
  if (dpi < 1 || dpi > 9600 || width < 1 || height < 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    auto record = std::make_shared<gdi::PrinterRecord>();
    record->sink = std::move(sink);
    record->width = record->paper_width = width;
    record->height = record->paper_height = height;
    return make_printer_dc(std::move(record), dpi);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

HDC create_job_printer_dc(PrinterJobHooks hooks, int dpi, const PrinterPage& page) {
  if (dpi < 1 || dpi > 9600 || !page_of(page, nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    auto record = std::make_shared<gdi::PrinterRecord>();
    // The escape hook is copied out first, since the next line moves `hooks` away.
    record->sink = hooks.escape;
    record->job = std::move(hooks);
    record->job_context = true;
    record->logged = false;
    page_of(page, record.get());
    return make_printer_dc(std::move(record), dpi);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

// Only the sizes and offset change; calls already kept stay as they are.
bool set_printer_dc_page(HDC dc, const PrinterPage& page) {
  gdi::GdiLock lock(gdi::gdi_mutex());
  std::shared_ptr<gdi::PrinterRecord> record = job_record(dc);
  return record && page_of(page, record.get());
}

bool begin_page_calls(HDC dc) {
  gdi::GdiLock lock(gdi::gdi_mutex());
  std::shared_ptr<gdi::PrinterRecord> record = job_record(dc);
  // Either kind of open page blocks a new one, so calls in progress are not cleared.
  if (!record || record->keeping) return false;
  record->page.clear();
  record->keeping = true;
  record->job_page = false;
  return true;
}

std::vector<gdi::PageCall> take_page_calls(HDC dc) {
  gdi::GdiLock lock(gdi::gdi_mutex());
  std::shared_ptr<gdi::PrinterRecord> record = job_record(dc);
  // A page that StartPage began is left untouched for EndPage. The empty list returned then looks
  // the same as that of a page without calls.
  if (!record || !record->keeping || record->job_page) return {};
  record->keeping = false;
  std::vector<gdi::PageCall> page = std::move(record->page);
  record->page.clear();
  return page;
}

std::vector<PrinterCall> printer_calls(HDC dc_handle) {
  gdi::GdiLock lock(gdi::gdi_mutex());
  std::shared_ptr<gdi::AppDc> dc = gdi::find_dc(dc_handle);
  if (!dc || !dc->printer) return {};
  // The caller gets a copy of the log, which outlives the context and does not follow later calls.
  return dc->printer->calls;
}

}  // namespace platform
