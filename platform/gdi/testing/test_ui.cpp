// A printer's user-interface library for tests of the print host: it answers
// the document events (DrvDocumentEvent) and notes each in the call log of
// the printer's driver (the test driver's TestDriverNote), so that the log
// shows the events among the driver's calls: "event 1" for CREATEDCPRE, and
// so on.
//
// Its behaviour comes from TestUiSetup, words separated by ';':
//   copy        at CREATEDCPRE and RESETDCPRE, a copy of the devmode with
//               10 bytes behind it ("TAIL:" and the number of the copy),
//               dmDriverExtra 10 more; freed at the POST event ("event 2
//               freed")
//   refuse      STARTDOC answers -1
//   draw        at ENDPAGE: an escape 28673 with the text "end of page",
//               then a frame (a polygon of a 3-pixel pen, no brush) round
//               the box 40,80 - 240,230 and the text "UI" at 50,90 in
//               Arial of a 30-pixel em, under SaveDC / RestoreDC
//   extra       at ENDDOC: StartPage, a black ellipse in the box
//               100,100 - 300,250, EndPage
//   fail        ENDPAGE answers -1
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/gdi/gdi_api.h"
#include "platform/gdi/testing/memory_dc.h"
#include "platform/modules/module_loader.h"
#include "platform/spooler/spooler_api.h"

#define TEST_UI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex g_mutex;
std::string g_setup;
int g_copies = 0;

bool has(const char* word) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const std::string s = ";" + g_setup + ";";
  return s.find(std::string(";") + word + ";") != std::string::npos;
}

// The printer driver's TestDriverNote.
void note(HANDLE printer, const std::string& line) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W) || needed > (1u << 20)) return;
  std::string buffer(needed, '\0');
  auto* bytes = reinterpret_cast<BYTE*>(buffer.data());
  if (!GetPrinterDriverW(printer, nullptr, 2, bytes, needed, &needed)) return;
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(bytes);
  if (info->pDriverPath == nullptr) return;
  HMODULE driver = LoadLibraryW(info->pDriverPath);
  if (driver == nullptr) return;
  if (auto f = reinterpret_cast<void (*)(const char*)>(GetProcAddress(driver, "TestDriverNote")))
    f(line.c_str());
  FreeLibrary(driver);
}

constexpr std::size_t kTail = 10;

// The library's copy of a devmode, with its tail.
void* copy_devmode(const void* devmode) {
  if (devmode == nullptr) return nullptr;
  const auto* dm = static_cast<const DEVMODEW*>(devmode);
  const std::size_t size = std::size_t(dm->dmSize) + dm->dmDriverExtra;
  auto* copy = static_cast<BYTE*>(std::malloc(size + kTail));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, devmode, size);
  std::string tail;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    tail = std::to_string(100000 + ++g_copies % 100000);
  }
  tail = "TAIL:" + tail.substr(1);
  std::memcpy(copy + size, tail.data(), kTail);
  reinterpret_cast<DEVMODEW*>(copy)->dmDriverExtra = WORD(dm->dmDriverExtra + kTail);
  return copy;
}

void draw_end_of_page(HDC dc) {
  const char text[] = "end of page";
  ExtEscape(dc, 28673, int(sizeof text - 1), text, 0, nullptr);
  const int saved = SaveDC(dc);
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  const POINT frame[4] = {{40, 80}, {240, 80}, {240, 230}, {40, 230}};
  Polygon(dc, frame, 4);
  HFONT font = platform::gdi::testing::create_arial(30);
  HGDIOBJ old_font = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  TextOutW(dc, 50, 90, u"UI", 2);
  SelectObject(dc, old_font);
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(font);
  DeleteObject(pen);
  RestoreDC(dc, saved);
}

void draw_extra_page(HDC dc) {
  StartPage(dc);
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Ellipse(dc, 100, 100, 300, 250);
  SelectObject(dc, old_brush);
  EndPage(dc);
}

}  // namespace

TEST_UI_EXPORT void TestUiSetup(const char* words) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_setup = words != nullptr ? words : "";
  g_copies = 0;
}

TEST_UI_EXPORT int DrvDocumentEvent(HANDLE printer, HDC dc, int event, ULONG in_size, PVOID in,
                                    ULONG out_size, PVOID out) {
  std::string line = "event " + std::to_string(event);
  if (event != 1 && dc == nullptr) line += " without a context";
  // The events of a made context are noted before their work, which may
  // call the driver.
  if (event >= 5) note(printer, line);
  int answer = 1;
  switch (event) {
    case 1:  // CREATEDCPRE: the devmode is the record's third pointer
    case 3:  // RESETDCPRE: the input's pointer
      if (has("copy") && in != nullptr && out != nullptr && out_size >= sizeof(void*)) {
        const void* devmode = nullptr;
        if (event == 1 && in_size >= 4 * sizeof(void*))
          std::memcpy(&devmode, static_cast<const BYTE*>(in) + 2 * sizeof(void*), sizeof devmode);
        if (event == 3 && in_size >= sizeof(void*)) std::memcpy(&devmode, in, sizeof devmode);
        void* copy = copy_devmode(devmode);
        std::memcpy(out, &copy, sizeof copy);
      }
      break;
    case 2:  // CREATEDCPOST and RESETDCPOST: the copy back
    case 4:
      if (in != nullptr && in_size >= sizeof(void*)) {
        void* copy = nullptr;
        std::memcpy(&copy, in, sizeof copy);
        if (copy != nullptr) {
          std::free(copy);
          line += " freed";
        }
      }
      break;
    case 5:
      if (has("refuse")) answer = -1;
      break;
    case 7:
      if (has("draw")) draw_end_of_page(dc);
      if (has("fail")) answer = -1;
      break;
    case 8:
      if (has("extra")) draw_extra_page(dc);
      break;
    default:
      break;
  }
  if (event < 5) note(printer, line);
  return answer;
}
