#include "platform/gdi/printer_dc.h"

#include "platform/gdi/gdi_api.h"
#include "platform/gdi/gdi_objects.h"

namespace platform::gdi {

void PrinterRecord::add(std::string name, std::vector<LONG> args, std::u16string text,
                        std::vector<BYTE> bytes) {
  calls.push_back(PrinterCall{std::move(name), std::move(args), std::move(text), std::move(bytes)});
}

}  // namespace platform::gdi

namespace {

std::shared_ptr<platform::gdi::AppDc> printer_dc(HDC dc_handle) {
  std::shared_ptr<platform::gdi::AppDc> dc = platform::gdi::find_dc(dc_handle);
  if (dc && !dc->printer) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return dc;
}

}  // namespace

int ExtEscape(HDC dc_handle, int escape, int in_size, LPCSTR in, int out_size, LPSTR out) {
  try {
    platform::gdi::GdiLock lock(platform::gdi::gdi_mutex());
    std::shared_ptr<platform::gdi::AppDc> dc = printer_dc(dc_handle);
    if (!dc) return -1;
    if (in_size < 0 || out_size < 0 || (in_size > 0 && in == nullptr) ||
        (out_size > 0 && out == nullptr)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    const BYTE* bytes = reinterpret_cast<const BYTE*>(in);
    dc->printer->add("ExtEscape", {escape, in_size, out_size}, {},
                     std::vector<BYTE>(bytes, bytes + in_size));
    // The sink may call back into this context: it runs on a copy.
    platform::EscapeSink sink = dc->printer->sink;
    if (sink) return sink(escape, bytes, in_size, reinterpret_cast<BYTE*>(out), out_size);
    return 0;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
}

int StartPage(HDC dc_handle) {
  try {
    platform::gdi::GdiLock lock(platform::gdi::gdi_mutex());
    std::shared_ptr<platform::gdi::AppDc> dc = printer_dc(dc_handle);
    if (!dc) return -1;
    dc->printer->add("StartPage", {});
    dc->printer->in_page = true;
    ++dc->printer->pages_started;
    return 1;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
}

int EndPage(HDC dc_handle) {
  try {
    platform::gdi::GdiLock lock(platform::gdi::gdi_mutex());
    std::shared_ptr<platform::gdi::AppDc> dc = printer_dc(dc_handle);
    if (!dc) return -1;
    dc->printer->add("EndPage", {});
    dc->printer->in_page = false;
    return 1;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
}

namespace platform {

HDC create_recording_printer_dc(EscapeSink sink, int dpi, LONG width, LONG height) {
  if (dpi < 1 || dpi > 9600 || width < 1 || height < 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HDC handle = gdi::make_dc(gdi::DcKind::kPrinter, nullptr, nullptr, dpi);
  if (handle == nullptr) return nullptr;
  try {
    std::shared_ptr<gdi::AppDc> dc = gdi::find_dc(handle);
    dc->printer = std::make_shared<gdi::PrinterRecord>();
    dc->printer->sink = std::move(sink);
    dc->printer->width = width;
    dc->printer->height = height;
    return handle;
  } catch (...) {
    DeleteDC(handle);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

std::vector<PrinterCall> printer_calls(HDC dc_handle) {
  gdi::GdiLock lock(gdi::gdi_mutex());
  std::shared_ptr<gdi::AppDc> dc = gdi::find_dc(dc_handle);
  if (!dc || !dc->printer) return {};
  return dc->printer->calls;
}

}  // namespace platform
