/*
 * Answers a printing application's document events by passing job data to the graphics library
 * through escapes and drawing the annotations that library asks for. DocEventDispatch, at the end,
 * routes the work: a PRE event makes a devmode copy that the matching POST event frees, with the
 * set of live copies and its lock as the only state kept between events. The start events read the
 * settings buffer and the stored driver data and send records on. The end events query what is to
 * be drawn, then pass through the header/footer or stamp routine into DrawPageText, with an
 * opening and a closing switch around the drawing.
 */
#include "driver/ui/DocEvent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/base/Stamp.h"
#include "driver/settings/ddd/DddRecord.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/defaults/DmSettings.h"
#include "driver/settings/defaults/LibForm.h"
#include "driver/settings/items/DdmItemIo.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingRecords.h"
#include "driver/settings/store/Pd.h"
#include "driver/settings/store/PpMgnReg.h"
#include "driver/ui/UiComText.h"
#include "platform/registry/registry_api.h"
#include "platform/system/system.h"
#include "platform/system/system_info.h"

namespace {

// Setting items read here.
constexpr WORD kItemDriverExtra = 5;
constexpr WORD kItemPaperSize = 8;
constexpr WORD kItemResolution = 20;
constexpr WORD kItemHfText = 299;
constexpr WORD kItemHfColour = 301;
constexpr WORD kItemHfFrame = 302;
constexpr WORD kItemHfPosition = 303;
constexpr WORD kItemHfFont = 304;
constexpr WORD kItemStampFont = 357;
constexpr WORD kItemStampColour = 373;
constexpr WORD kItemCopyAllowed = 387;
constexpr WORD kItemHfMode = 1288;
constexpr WORD kItemJobUser = 1296;
constexpr WORD kItemJobUserComputer = 1297;
constexpr WORD kItemJobFirst = 1296;
constexpr WORD kItemJobLast = 1301;
constexpr WORD kItemJobDate = 1300;
constexpr WORD kItemJobTime = 1301;

constexpr DWORD kPublicDevmodeSize = 220;
constexpr int kNameChars = 1024;
// A stamp field with this position is not printed. The value comes in with the job record, and
// DocEventStampText also writes it over a field it has already joined to an earlier one.
constexpr WORD kFieldOff = 0xFFFF;

// The copies this library made and has not freed yet. Events of one device
// context are serialised, but an application may print from two threads.
std::mutex g_copiesLock;
// Built on first use. The function does no locking itself, so callers must hold g_copiesLock for
// as long as they use the returned set.
std::set<void*>& LiveCopies() {
  static std::set<void*> copies;
  return copies;
}

// Lets Instance close the driver data on every way out of a function. The answer of CdddClose is
// dropped here, so DocEventSendDeviceBlock, which reports a failed close, handles its pointer by
// hand.
struct InstanceCloser {
  void operator()(DddInstance* instance) const { CdddClose(instance); }
};
using Instance = std::unique_ptr<DddInstance, InstanceCloser>;

// Returns what ExtEscape returns: above 0 when done, 0 when the escape is not supported, below 0
// on an error. Callers therefore test for > 0, not for non-zero.
int Escape(HDC dc, int escape, const void* in, int inSize, void* out, int outSize) {
  return ExtEscape(dc, escape, inSize, static_cast<LPCSTR>(in), outSize, static_cast<LPSTR>(out));
}

// Sends a u32 switch with a u32 answer; true when the escape was done.
bool SendSwitch(HDC dc, int escape, DWORD on) {
  // The escape needs room for its answer, but the value is not looked at; only the escape's own
  // result decides.
  DWORD state = 0;
  return Escape(dc, escape, &on, sizeof on, &state, sizeof state) > 0;
}

// The device context's settings buffer.
bool GetSettings(HDC dc, void* settings) {
  const DWORD size = DmGetSettingsSize(0);
  // Callers allocate exactly kSettingsBufferSize bytes. Comparing the sizes before the escape
  // keeps a settings layout of another size from being written into that buffer.
  return size == kSettingsBufferSize &&
         Escape(dc, DRVESC_GET_SETTINGS, nullptr, 0, settings, static_cast<int>(size)) > 0;
}

// An item that cannot be read gives the fallback, so with the default of 0 an unreadable switch
// counts as off. An unreadable item 1288 likewise counts as 0, which DocEventDrawHeaderFooter
// takes as placed text.
LONG ReadInt(void* settings, WORD item, LONG fallback = 0) {
  LONG value = 0;
  return DdmReadInt(item, settings, nullptr, &value) ? value : fallback;
}

// A structure item: the address of its field in the buffer, when it is at
// least `size` bytes.
const void* ReadStruct(void* settings, WORD item, DWORD size) {
  // For a structure item the value slot holds an address, not the data. The result points into
  // `settings`, so it must not be used after that buffer is released.
  ULONGLONG slot = 0;
  WORD type = 0;
  DWORD got = 0;
  if (ItemGetValue(item, settings, nullptr, &type, &got, &slot) != kItemOk || got < size)
    return nullptr;
  return reinterpret_cast<const void*>(static_cast<ULONG_PTR>(slot));
}

// Length of a text field without its terminator, never beyond the field.
int FieldLength(const char16_t* field, int chars) {
  // The bound is tested before the character, so a field filled to its last place without a
  // terminator is not read past its end. "12:34" in a field of 6 gives 5.
  int n = 0;
  while (n < chars && field[n] != 0) ++n;
  return n;
}

void Append(std::u16string& to, const char16_t* field, int chars) {
  to.append(field, static_cast<std::size_t>(FieldLength(field, chars)));
}

// The field's size is taken from the array type, so it cannot be passed wrongly. Text that is too
// long is cut to N - 1 characters and the terminator is always written.
template <std::size_t N>
void CopyText(char16_t (&field)[N], const WCHAR* text) {
  std::size_t n = 0;
  for (; n + 1 < N && text[n] != 0; ++n) field[n] = text[n];
  field[n] = 0;
}

}  // namespace

// ------------------------------------------------------------ devmode copy

int DocEventMakeDevmodeCopy(HANDLE printer, const void* devmode, void** out) {
  if (devmode == nullptr || out == nullptr) return 1;
  // The devmode's own sizes must be the 2884 bytes that are copied: the
  // copy's sizes, 10 more, then tell its length truly, and the tail follows
  // the devmode where the driver looks for it.
  const auto* bytes = static_cast<const BYTE*>(devmode);
  // Bytes 68 and 70 of a DEVMODEW are dmSize and dmDriverExtra. With a public part of 220 bytes
  // the private part must be 2664, since 220 + 2664 = 2884; any other sum yields no copy.
  WORD publicSize = 0, extra = 0;
  std::memcpy(&publicSize, bytes + 68, 2);
  std::memcpy(&extra, bytes + 70, 2);
  if (static_cast<DWORD>(publicSize) + extra != kDocEventDevmodeSize) return 1;
  // The item readers take a non-const pointer. The caller's devmode is only read through it; the
  // one item written below goes into the copy.
  void* source = const_cast<void*>(devmode);
  LONG allowed = 0, paper = 0;
  if (!DdmReadInt(kItemCopyAllowed, source, nullptr, &allowed) || allowed == 0) return 1;
  if (!DdmReadInt(kItemPaperSize, source, nullptr, &paper)) return 1;
  WORD paperId = 0;
  if (FormToPaperId(printer, static_cast<DWORD>(paper), &paperId) != 1) return 1;
  WORD margins[4];
  // The answer is ignored on purpose of the copy going ahead: when the stored margins cannot be
  // read, the array already holds the default in all four places.
  DocEventGetPaperMargins(printer, paperId, margins);
  auto* copy = static_cast<BYTE*>(PSMEM_ALLOC(kDocEventDevmodeSize + kDocEventTailSize));
  if (copy == nullptr) return 1;
  std::memcpy(copy, devmode, kDocEventDevmodeSize);
  // The private size must grow along with the block, or a reader going by the devmode's own sizes
  // would not count the tail. In the example above 2664 becomes 2674. If the item cannot be
  // updated, the copy is released and `*out` stays untouched.
  LONG driverExtra = 0;
  if (!DdmReadInt(kItemDriverExtra, copy, nullptr, &driverExtra) ||
      !DdmWriteInt(kItemDriverExtra, copy, nullptr, driverExtra + kDocEventTailSize)) {
    PSMEM_FREE(copy);
    return 1;
  }
  PaperMarginTail tail{static_cast<WORD>(paper), {margins[0], margins[1], margins[2], margins[3]}};
  std::memcpy(copy + kDocEventDevmodeSize, &tail, sizeof tail);
  {
    // The copy is recorded before its address is handed out, so the POST event that brings it back
    // will find it in the set.
    std::lock_guard<std::mutex> lock(g_copiesLock);
    LiveCopies().insert(copy);
  }
  *out = copy;
  return 1;
}

int DocEventFreeDevmodeCopy(void* copy) {
  if (copy == nullptr) return 1;
  {
    // Looking up and removing are one step under the lock, so of two calls with the same pointer
    // only one goes on to free it. The memory itself is released after the lock is dropped.
    std::lock_guard<std::mutex> lock(g_copiesLock);
    // Only a copy made here is freed: a pointer that merely looks like one
    // (the same item values) is someone else's memory.
    if (LiveCopies().erase(copy) == 0) return 1;
  }
  PSMEM_FREE(copy);
  return 1;
}

int DocEventLiveCopies() {
  std::lock_guard<std::mutex> lock(g_copiesLock);
  return static_cast<int>(LiveCopies().size());
}

int DocEventGetPaperMargins(HANDLE printer, WORD paperId, WORD out[4]) {
  if (out == nullptr) return -1;
  // The defaults are written first, so `out` is usable even when -1 is returned.
  // DocEventMakeDevmodeCopy relies on that, while DocEventStartPage treats -1 as a failure and
  // sends no margins.
  for (int i = 0; i < 4; ++i) out[i] = kDocEventDefaultMargin;
  Instance instance(CdddOpen(printer));
  if (!instance) return -1;
  DddWideText key{};
  int answer = -1;
  if (DAccessGetRegistryKey(instance->model, 0, &key) == kDddOk && key.text != nullptr) {
    // Stored values 10, 20, 30, 40 come out as 30, 40, 10, 20. They are read into a local array
    // first, so a failed read leaves the defaults in `out` intact.
    LONG stored[4] = {};
    if (PpMgnRegReadMargins(printer, key.text, paperId, stored) == kPpMgnOk) {
      // The tail's order: stored values 3, 4, 1, 2.
      out[0] = static_cast<WORD>(stored[2]);
      out[1] = static_cast<WORD>(stored[3]);
      out[2] = static_cast<WORD>(stored[0]);
      out[3] = static_cast<WORD>(stored[1]);
      answer = 0;
    }
  }
  // Runs on success and failure alike; `key` starts zeroed, so its state is defined even when the
  // key read fails.
  DddFreeText(&key);
  return answer;
}

// --------------------------------------------------------------- job record

int DocEventAnsiRoundTrip(const WCHAR* text, int maxBytes, WCHAR* out, int outChars) {
  if (out == nullptr || outChars <= 0) return 0;
  out[0] = 0;
  if (text == nullptr) return 0;
  char* ansi = nullptr;
  int length = 0;
  if (!UiComToAnsi(text, &ansi, &length)) return 0;
  int done = 0;
  // Text that is too long is refused, not cut: a name that takes 70 ANSI bytes against a limit of
  // 63 leaves `out` empty. That way a multi-byte character is never split.
  if (length <= maxBytes) {
    WCHAR* back = nullptr;
    int backLength = 0;
    // `backLength` is taken to include the terminator, so it may equal `outChars`, and the last
    // character copied is set to 0.
    if (UiComFromAnsi(ansi, &back, &backLength) && backLength <= outChars) {
      std::memcpy(out, back, static_cast<std::size_t>(backLength) * sizeof(WCHAR));
      out[backLength - 1] = 0;
      done = 1;
    }
    if (back != nullptr) PSMEM_FREE(back);
  }
  PSMEM_FREE(ansi);
  return done;
}

void DocEventUserName(WCHAR* buffer, DWORD* size) {
  if (buffer == nullptr || size == nullptr || *size == 0) return;
  // `*size` is the capacity on entry and the text length on return, so the capacity is kept here
  // for the bounds of the later fallbacks.
  const DWORD capacity = *size;
  buffer[0] = 0;
  DWORD got = capacity;
  const bool named = GetUserNameW(buffer, &got) != FALSE;
  // The failure test comes first, so the buffer is not read as text when GetUserNameW did not fill
  // it.
  if (!named || std::u16string_view(buffer) == u"SYSTEM") {
    buffer[0] = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                      u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0, KEY_READ,
                      &key) == ERROR_SUCCESS) {
      // At most 1024 bytes, and never the buffer's last character.
      DWORD bytes = static_cast<DWORD>(std::min<std::size_t>(1024, (capacity - 1) * sizeof(WCHAR)));
      DWORD type = 0;
      // A value of another type may already have been written to the buffer. Setting `bytes` to 0
      // makes the terminator below land on the first character, which empties it and leads on to
      // the last fallback.
      if (RegQueryValueExW(key, u"DefaultUserName", nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                           &bytes) != ERROR_SUCCESS ||
          type != REG_SZ) {
        bytes = 0;
      }
      // Registry strings need not be stored with a terminator, so one is added. "Ann" stored with
      // its terminator is 8 bytes, which puts this zero at index 4, just behind the stored one.
      buffer[std::min<DWORD>(bytes / sizeof(WCHAR), capacity - 1)] = 0;
      RegCloseKey(key);
    }
  }
  if (buffer[0] == 0) {
    const std::u16string_view unknown = u"UnknownUser";
    // Cut to fit a small buffer: a capacity of 5 gives "Unkn" and the terminator.
    const std::size_t n = std::min<std::size_t>(unknown.size(), capacity - 1);
    std::memcpy(buffer, unknown.data(), n * sizeof(WCHAR));
    buffer[n] = 0;
  }
  *size = static_cast<DWORD>(std::u16string_view(buffer).size());
}

void DocEventUserAndComputer(WCHAR* buffer, DWORD capacity) {
  if (buffer == nullptr || capacity < 2) return;
  DWORD size = capacity;
  DocEventUserName(buffer, &size);
  std::size_t n = std::u16string_view(buffer).size();
  // With no room for both the backslash and a terminator, the user name stands alone.
  if (n + 1 >= capacity) return;
  buffer[n++] = u'\\';
  buffer[n] = 0;
  // For a capacity of 10 and the user "Ann", `n` is now 4 and 6 characters are left. The computer
  // name "PC01" sets `rest` to 4, its length without the terminator, and the text ends at index 8.
  DWORD rest = static_cast<DWORD>(capacity - n);
  if (GetComputerNameW(buffer + n, &rest) && rest < capacity - n) {
    buffer[n + rest] = 0;
    return;
  }
  // A failed GetComputerNameW may have changed `rest`, so the room is worked out again from
  // `capacity` and `n`.
  const std::u16string_view unknown = u"UnkownHost";
  const std::size_t m = std::min<std::size_t>(unknown.size(), capacity - n - 1);
  std::memcpy(buffer + n, unknown.data(), m * sizeof(WCHAR));
  buffer[n + m] = 0;
}

BOOL DocEventBuildJobInfo(void* settings, JobInfoRecord* record) {
  if (settings == nullptr || record == nullptr) return FALSE;
  // The record is sent as raw bytes, so all of it is cleared, padding included. A field whose
  // switch is off, or whose name does not survive the conversion, is then an empty string.
  std::memset(static_cast<void*>(record), 0, sizeof *record);
  BOOL any = FALSE;
  // The range also covers items 1298 and 1299, for which no text is filled in here; either of them
  // alone still makes the record worth sending.
  for (WORD item = kItemJobFirst; item <= kItemJobLast; ++item)
    if (ReadInt(settings, item) == 1) any = TRUE;
  auto name = std::make_unique<WCHAR[]>(kNameChars);
  if (ReadInt(settings, kItemJobUser) == 1) {
    DWORD size = kNameChars;
    DocEventUserName(name.get(), &size);
    DocEventAnsiRoundTrip(name.get(), 63, record->userName, 64);
  }
  if (ReadInt(settings, kItemJobUserComputer) == 1) {
    DocEventUserAndComputer(name.get(), kNameChars);
    DocEventAnsiRoundTrip(name.get(), 31, record->userAndComputer, 32);
  }
  // The clock is read once, so the date and the time belong to the same moment even around
  // midnight.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  WCHAR wide[32];
  // Casting each character is enough because the formatted text is digits and separators. The
  // result lives in the shared `wide` buffer, so it must be copied out before the next call.
  auto widen = [&](const char* from) {
    std::size_t i = 0;
    for (; from[i] != 0 && i + 1 < std::size(wide); ++i) wide[i] = static_cast<WCHAR>(from[i]);
    wide[i] = 0;
    return wide;
  };
  if (ReadInt(settings, kItemJobDate) == 1) {
    // tm_year counts from 1900 and tm_mon from 0: 124, 2 and 5 give "2024/3/5". The longest form
    // with a four-digit year, such as "2024/12/31", has 10 characters and fits the 11-character
    // field with its terminator.
    std::snprintf(text, sizeof text, "%d/%d/%d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    CopyText(record->date, widen(text));
  }
  if (ReadInt(settings, kItemJobTime) == 1) {
    std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
    CopyText(record->time, widen(text));
  }
  return any;
}

int DocEventStartDoc(HANDLE printer, HDC dc) {
  auto settings = std::make_unique<BYTE[]>(kSettingsBufferSize);
  // Settings that cannot be read, or a job record that cannot be sent, end the event with success:
  // the job goes on, but the device block and the prompt below are skipped. Only the later steps
  // can answer -1.
  if (!GetSettings(dc, settings.get())) return 1;
  JobInfoRecord record;
  if (DocEventBuildJobInfo(settings.get(), &record) &&
      Escape(dc, DRVESC_SET_JOB_INFO, &record, sizeof record, nullptr, 0) <= 0)
    return 1;
  Instance instance(CdddOpen(printer));
  if (!instance) return -1;
  auto block = std::make_unique<BYTE[]>(kDeviceSettingsBlockSize);
  if (PdBuildDeviceBlock(printer, block.get(), instance.get()) != 1) return -1;
  return DocEventAskUserDetails(printer, dc, settings.get(), block.get(), instance.get()) == 1 ? 1
                                                                                               : -1;
}

// ------------------------------------------------------------------ pages

int DocEventSendDeviceBlock(HANDLE printer, HDC dc) {
  // Asked before anything is opened, so a job that already has its block costs one escape per
  // page.
  DWORD has = 0;
  if (Escape(dc, DRVESC_QUERY_DEVICE_BLOCK, nullptr, 0, &has, sizeof has) <= 0) return -1;
  if (has != 0) return 1;
  DddInstance* opened = CdddOpen(printer);
  if (opened == nullptr) return -1;
  auto block = std::make_unique<BYTE[]>(kDeviceSettingsBlockSize);
  int answer = -1;
  if (PdBuildDeviceBlock(printer, block.get(), opened) == 1 &&
      Escape(dc, DRVESC_SET_DEVICE_BLOCK, block.get(), kDeviceSettingsBlockSize, nullptr, 0) > 0)
    answer = 1;
  // A failed close turns the answer into -1 even when the block was sent. The close must come
  // after PdBuildDeviceBlock, which reads from the open instance.
  if (CdddClose(opened) != 1) answer = -1;
  return answer;
}

int DocEventStartPage(HANDLE printer, HDC dc) {
  auto settings = std::make_unique<BYTE[]>(kSettingsBufferSize);
  // Stays -1 unless the whole chain succeeds, from settings to paper, paper id, stored margins and
  // the escape.
  int answer = -1;
  LONG paper = 0;
  WORD paperId = 0;
  WORD margins[4];
  if (GetSettings(dc, settings.get()) &&
      DdmReadInt(kItemPaperSize, settings.get(), nullptr, &paper) &&
      FormToPaperId(printer, static_cast<DWORD>(paper), &paperId) == 1 &&
      DocEventGetPaperMargins(printer, paperId, margins) == 0) {
    PaperMarginTail record{paperId, {margins[0], margins[1], margins[2], margins[3]}};
    if (Escape(dc, DRVESC_SET_PAPER_MARGINS, &record, sizeof record, nullptr, 0) > 0) answer = 1;
  }
  // Tried even when the margins failed. Its failure overrides a success above, but its success
  // does not repair a margin failure.
  if (DocEventSendDeviceBlock(printer, dc) == -1) answer = -1;
  return answer;
}

// ------------------------------------------------------------ annotations

int DocEventDrawAnnotations(HDC dc, DWORD endOfDocument) {
  AnnotationQuery answer{};
  if (Escape(dc, DRVESC_QUERY_ANNOTATIONS, &endOfDocument, sizeof endOfDocument, &answer,
             sizeof answer) <= 0)
    return 1;
  if (answer.drawSheetHeader == 0 && answer.drawPageHeader == 0 && answer.stampValue == 0) return 1;
  auto settings = std::make_unique<BYTE[]>(kSettingsBufferSize);
  if (!GetSettings(dc, settings.get())) return 1;
  int result = 1;
  // At the end of the document the previous page is already closed. Whichever of the sheet header
  // and the stamp draws first opens a new page, the other shares it, and EndPage is called only if
  // one was opened here.
  bool started = false;
  if (answer.drawPageHeader != 0) result = DocEventDrawHeaderFooter(dc, settings.get(), &answer);
  if (answer.drawSheetHeader != 0) {
    if (endOfDocument != 0 && !started) {
      StartPage(dc);
      started = true;
    }
    result = DocEventDrawHeaderFooter(dc, settings.get(), &answer);
  }
  if (answer.stampValue != 0) {
    if (endOfDocument != 0 && !started) {
      StartPage(dc);
      started = true;
    }
    result = DocEventDrawJobStamp(dc, settings.get(), &answer);
  }
  if (started) EndPage(dc);
  return result;
}

int DocEventDrawHeaderFooter(HDC dc, void* settings, const AnnotationQuery* answer) {
  // If this switch fails, nothing was opened and the function leaves at once. After it, each path
  // runs through the closing switch, which is why a missing font or text only leaves `result` at
  // -1.
  if (!SendSwitch(dc, DRVESC_HEADER_FOOTER_DRAWING, 1)) return -1;
  // Placed text takes its position from item 303 and is drawn in mode 1, in the area box.
  // Otherwise the position is 0, which tiles the text, and mode 0 selects the sheet box.
  const bool placed = ReadInt(settings, kItemHfMode) == 0;
  const WORD position = placed ? static_cast<WORD>(ReadInt(settings, kItemHfPosition)) : 0;
  const auto* font =
      static_cast<const LOGFONTW*>(ReadStruct(settings, kItemHfFont, sizeof(LOGFONTW)));
  const WCHAR* text = nullptr;
  int result = -1;
  if (font != nullptr && DdmReadText(kItemHfText, settings, nullptr, &text)) {
    result = DrawPageText(dc, answer, ReadInt(settings, kItemResolution), position, font, text,
                          static_cast<COLORREF>(ReadInt(settings, kItemHfColour)),
                          static_cast<int>(ReadInt(settings, kItemHfFrame)), placed ? 1 : 0);
  }
  SendSwitch(dc, DRVESC_HEADER_FOOTER_DRAWING, 0);
  return result;
}

void DocEventStampText(const JobInfoRecord* record, int first, WORD codes[6], WCHAR* out,
                       int outChars) {
  if (out == nullptr || outChars <= 0) return;
  out[0] = 0;
  if (record == nullptr || codes == nullptr || first < 0 || first > 5) return;
  // The index order must match that of `stampPositions`: user, user and computer, document, sheet
  // number, date, time.
  auto fieldText = [record](int i) {
    std::u16string text;
    switch (i) {
      case 0:
        Append(text, record->userName, 64);
        break;
      case 1:
        Append(text, record->userAndComputer, 32);
        break;
      case 2:
        Append(text, record->documentName, 260);
        break;
      case 3: {
        const std::string number = std::to_string(record->sheetNumber);
        text.assign(number.begin(), number.end());
        break;
      }
      case 4:
        Append(text, record->date, 11);
        break;
      default:
        Append(text, record->time, 6);
        break;
    }
    return text;
  };
  // With codes 2, off, 2, 5, off, 5 and `first` 0, the result is "user : document" and the third
  // code is switched off. The caller's next field is then the fourth, which gives "sheet : time".
  std::u16string joined = fieldText(first);
  for (int j = first + 1; j < 6; ++j) {
    if (codes[j] != codes[first]) continue;
    joined += u" : ";
    joined += fieldText(j);
    codes[j] = kFieldOff;
  }
  const std::size_t n =
      std::min<std::size_t>(joined.size(), static_cast<std::size_t>(outChars - 1));
  std::memcpy(out, joined.data(), n * sizeof(WCHAR));
  out[n] = 0;
}

int DocEventDrawJobStamp(HDC dc, void* settings, const AnnotationQuery* answer) {
  JobInfoRecord record{};
  // The record is fetched before the switch is sent, so a failure here leaves no annotation mode
  // to close.
  if (Escape(dc, DRVESC_GET_JOB_INFO, nullptr, 0, &record, sizeof record) <= 0) return -1;
  if (!SendSwitch(dc, DRVESC_ANNOTATION_DRAWING, 1)) return -1;
  const auto* font =
      static_cast<const LOGFONTW*>(ReadStruct(settings, kItemStampFont, sizeof(LOGFONTW)));
  const auto colour = static_cast<COLORREF>(ReadInt(settings, kItemStampColour));
  const LONG resolution = ReadInt(settings, kItemResolution);
  WORD codes[6];
  // A working copy, because DocEventStampText overwrites codes as it joins fields; the loop below
  // skips the ones it has switched off.
  std::memcpy(codes, record.stampPositions, sizeof codes);
  // Room for every field and the separators.
  constexpr int kTextChars = 64 + 32 + 260 + 8 + 11 + 6 + 5 * 3 + 1;
  // The sum comes to 397 characters; DocEventStampText cuts the text to this capacity if it is
  // longer.
  WCHAR text[kTextChars];
  int result = -1;
  for (int i = 0; i < 6; ++i) {
    if (codes[i] == kFieldOff) continue;
    DocEventStampText(&record, i, codes, text, kTextChars);
    result = font != nullptr ? DrawPageText(dc, answer, resolution, codes[i], font, text, colour,
                                            kDocFrameNone, 0)
                             : -1;
    if (result == -1) break;
  }
  // The closing escape goes out even after a failed drawing, so that the
  // graphics library never stays in annotation mode.
  SendSwitch(dc, DRVESC_ANNOTATION_DRAWING, 0);
  return result;
}

// ----------------------------------------------------------- page text

namespace {

// Undoes DrawPageText's changes to the device context on every return, early failures included.
// The order matters: GDI does not delete a font or pen that is still selected, so the old objects
// go back first, and RestoreDC comes last to bring back the modes and clipping saved at the start.
struct DrawnObjects {
  HDC dc = nullptr;
  int saved = 0;
  HFONT font = nullptr;
  HPEN pen = nullptr;
  HGDIOBJ oldFont = nullptr;
  HGDIOBJ oldPen = nullptr;
  HGDIOBJ oldBrush = nullptr;
  ~DrawnObjects() {
    if (oldFont != nullptr) SelectObject(dc, oldFont);
    if (oldPen != nullptr) SelectObject(dc, oldPen);
    if (oldBrush != nullptr) SelectObject(dc, oldBrush);
    if (font != nullptr) DeleteObject(font);
    if (pen != nullptr) DeleteObject(pen);
    if (saved != 0) RestoreDC(dc, saved);
  }
};

bool Finite(float v) { return std::isfinite(v); }

// A coordinate the device takes: finite and within 32-bit range.
bool ToDevice(float v, LONG* out) {
  // The limit of 2,000,000,000 lies below the largest LONG, 2,147,483,647, so rounding cannot
  // overflow. Halves round away from zero, 52.5 to 53, and `out` is left alone on failure.
  if (!std::isfinite(v) || std::fabs(v) > 2.0e9f) return false;
  *out = static_cast<LONG>(std::lround(v));
  return true;
}

}  // namespace

int DrawPageText(HDC dc, const AnnotationQuery* answer, LONG resolution, WORD position,
                 const LOGFONTW* font, const WCHAR* text, COLORREF colour, int frameShape,
                 int mode) {
  if (dc == nullptr || answer == nullptr || font == nullptr || text == nullptr) return -1;
  // The page box: the first in mode 1, else the second; it must be finite.
  const float box[4] = {mode == 1 ? answer->areaLeft : answer->sheetLeft,
                        mode == 1 ? answer->areaTop : answer->sheetTop,
                        mode == 1 ? answer->areaRight : answer->sheetWidth,
                        mode == 1 ? answer->areaBottom : answer->sheetLength};
  for (float v : box)
    if (!Finite(v)) return -1;
  const StampSize page{std::fabs(box[2] - box[0]), std::fabs(box[3] - box[1])};
  // Two finite edges can still be too far apart for a float, which makes the difference infinite,
  // so the size is tested again.
  if (!Finite(page.width) || !Finite(page.height)) return -1;

  DrawnObjects objects;
  objects.dc = dc;
  objects.saved = SaveDC(dc);
  // The application may have left its own mapping, origin, alignment or clipping in force. These
  // are reset so that coordinates count pixels from the device origin and the annotation is not
  // clipped away.
  SetMapMode(dc, MM_TEXT);
  SetTextAlign(dc, TA_LEFT);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetBkMode(dc, TRANSPARENT);
  SelectClipRgn(dc, nullptr);

  // The font's height is taken as points and turned into device units: 10 at a resolution of 600
  // gives -83. A negative lfHeight asks GDI for that character height rather than the cell height.
  LOGFONTW scaled = *font;
  scaled.lfHeight = -MulDiv(font->lfHeight, resolution, 72);
  scaled.lfWidth = -MulDiv(font->lfWidth, resolution, 72);
  objects.font = CreateFontIndirectW(&scaled);
  if (objects.font == nullptr) return -1;
  objects.oldFont = SelectObject(dc, objects.font);
  RECT extent{0, 0, 0, 0};
  DrawTextW(dc, text, -1, &extent, DT_CALCRECT | DT_NOCLIP);
  float textWidth = static_cast<float>(extent.right - extent.left);
  const float textHeight = static_cast<float>(extent.bottom - extent.top);
  // Slanted letters lean past the measured width, so some of the height is added: a height of 100
  // adds about 27.
  if (font->lfItalic != 0) textWidth += textHeight * 0.2679492f;

  const bool framed = frameShape == kDocFrameRectangle || frameShape == kDocFrameEllipse;
  float penWidth = 0;
  StampSize boxSize{textWidth, textHeight};
  if (framed) {
    // The pen grows with the font and is a little thicker for bold, weight 700. A height of 83
    // gives 4.98 in regular weight; the geometry keeps that fraction, while the pen itself is
    // created 5 wide.
    const float fontHeight = static_cast<float>(std::abs(scaled.lfHeight));
    penWidth = fontHeight * (font->lfWeight == 700 ? 0.07f : 0.06f);
    if (frameShape == kDocFrameRectangle) {
      // Text of 500 by 100 with a pen width of 5 gives a box of 605 by 125, which puts the text
      // origin at 52.5, 12.5.
      boxSize = {textWidth * 1.2f + penWidth, textHeight * 1.2f + penWidth};
    } else {
      // The diameter is the text's diagonal plus a pen width on either side, so the corners stay
      // inside: 300 by 400 with a pen of 5 gives 510. The box is square, so the ellipse is a
      // circle.
      const float d = std::sqrt(textWidth * textWidth + textHeight * textHeight) + 2 * penWidth;
      boxSize = {d, d};
    }
  }
  objects.pen = CreatePen(PS_SOLID, framed ? static_cast<int>(std::lround(penWidth)) : 1, colour);
  if (objects.pen == nullptr) return -1;
  objects.oldPen = SelectObject(dc, objects.pen);
  // The frame is drawn after the text, so its inside must stay unfilled or it would cover the
  // text. The brush is a stock object and is not deleted.
  objects.oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  const StampPoint textOrigin{(boxSize.width - textWidth) / 2, (boxSize.height - textHeight) / 2};

  StampPlacement placement{};
  // lfEscapement is in tenths of a degree, so 450 is passed on as 45.
  const LONG count =
      StampComputePlacement(&page, &boxSize, static_cast<SHORT>(font->lfEscapement / 10),
                            frameShape, position, &placement);
  if (count < 0) return -1;
  SetROP2(dc, R2_COPYPEN);
  SetTextColor(dc, colour);

  StampPoint first{};
  // The first copy is the reference for the positions sent below. With a count of 0 there is no
  // copy to transform, and the function returns 1 without drawing.
  if (count > 0 && StampTransformPoint(&placement, &textOrigin, 0, &first) != 0) return -1;
  const int length = static_cast<int>(std::u16string_view(text).size());
  const float inset = penWidth / 2;
  for (LONG i = 0; i < count; ++i) {
    StampPoint at{};
    if (StampTransformPoint(&placement, &textOrigin, i, &at) != 0) return -1;
    LONG sentX = 0, sentY = 0;
    bool sent = false;
    // Take copies at 100,100 and 400,100. Position 0 sends the offsets 0,0 and 300,0; mode 0 then
    // draws the text at 100,100 both times, as the offset is already in the sent position, while
    // mode 1 draws it at its full coordinates. Another position in mode 0 sends 100,100 itself and
    // draws the text at 0,0. In mode 1 such a position sends nothing.
    if (position == 0) {
      if (!ToDevice(at.x - first.x, &sentX) || !ToDevice(at.y - first.y, &sentY)) return -1;
      sent = true;
    } else if (mode == 0) {
      if (!ToDevice(first.x, &sentX) || !ToDevice(first.y, &sentY)) return -1;
      sent = true;
    }
    if (sent) {
      const LONG xy[2] = {sentX, sentY};
      if (Escape(dc, DRVESC_SET_STAMP_POSITION, xy, sizeof xy, nullptr, 0) <= 0) return -1;
    }
    const LONG shiftX = mode == 0 ? sentX : 0;
    const LONG shiftY = mode == 0 ? sentY : 0;
    LONG x = 0, y = 0;
    if (!ToDevice(at.x - static_cast<float>(shiftX), &x) ||
        !ToDevice(at.y - static_cast<float>(shiftY), &y) ||
        !TextOutW(dc, static_cast<int>(x), static_cast<int>(y), text, length))
      return -1;
    if (!framed) continue;
    // The frame moves back by the sent values with position 0.
    const float backX = position == 0 ? static_cast<float>(sentX) : 0;
    const float backY = position == 0 ? static_cast<float>(sentY) : 0;
    if (frameShape == kDocFrameRectangle) {
      // GDI centres the pen on the outline, so the corners move in by half its width to keep the
      // stroke inside the box. Each corner goes through the placement separately, so the frame can
      // turn with the text, which an upright Rectangle call could not do.
      const StampPoint corners[4] = {{inset, inset},
                                     {boxSize.width - inset, inset},
                                     {boxSize.width - inset, boxSize.height - inset},
                                     {inset, boxSize.height - inset}};
      POINT points[4];
      for (int k = 0; k < 4; ++k) {
        StampPoint mapped{};
        LONG px = 0, py = 0;
        if (StampTransformPoint(&placement, &corners[k], i, &mapped) != 0 ||
            !ToDevice(mapped.x - backX, &px) || !ToDevice(mapped.y - backY, &py))
          return -1;
        points[k] = {static_cast<int>(px), static_cast<int>(py)};
      }
      if (!Polygon(dc, points, 4)) return -1;
    } else {
      // A circle looks the same at any angle, so only its centre is transformed and the bounds are
      // measured from there.
      const StampPoint centre{boxSize.width / 2, boxSize.height / 2};
      StampPoint mapped{};
      LONG l = 0, t = 0, r = 0, b = 0;
      if (StampTransformPoint(&placement, &centre, i, &mapped) != 0 ||
          !ToDevice(mapped.x - boxSize.width / 2 + inset - backX, &l) ||
          !ToDevice(mapped.y - boxSize.height / 2 + inset - backY, &t) ||
          !ToDevice(mapped.x + boxSize.width / 2 - inset - backX, &r) ||
          !ToDevice(mapped.y + boxSize.height / 2 - inset - backY, &b) ||
          !Ellipse(dc, static_cast<int>(l), static_cast<int>(t), static_cast<int>(r),
                   static_cast<int>(b)))
        return -1;
    }
  }
  return 1;
}

// ------------------------------------------------------------------ events

int DocEventDispatch(HANDLE printer, HDC dc, int event, DWORD inSize, const void* in, DWORD outSize,
                     void* out) {
  // An output too small for a pointer is treated as none, and DocEventMakeDevmodeCopy then makes
  // no copy that nobody could free.
  void** copyOut = outSize >= sizeof(void*) ? static_cast<void**>(out) : nullptr;
  switch (event) {
    case DOCUMENTEVENT_CREATEDCPRE: {
      if (in == nullptr || inSize < sizeof(DocEventCreateDcInput)) return DOCUMENTEVENT_SUCCESS;
      const auto* record = static_cast<const DocEventCreateDcInput*>(in);
      return DocEventMakeDevmodeCopy(printer, record->devmode, copyOut);
    }
    case DOCUMENTEVENT_RESETDCPRE:
      if (in == nullptr || inSize < sizeof(void*)) return DOCUMENTEVENT_SUCCESS;
      return DocEventMakeDevmodeCopy(printer, *static_cast<void* const*>(in), copyOut);
    case DOCUMENTEVENT_CREATEDCPOST:
    case DOCUMENTEVENT_RESETDCPOST:
      // The POST input holds the address of the copy, not the copy itself, so one pointer is read
      // from it after the size check.
      if (in == nullptr || inSize < sizeof(void*)) return DOCUMENTEVENT_SUCCESS;
      return DocEventFreeDevmodeCopy(*static_cast<void* const*>(in));
    case DOCUMENTEVENT_STARTDOC:
      return DocEventStartDoc(printer, dc);
    case DOCUMENTEVENT_STARTPAGE:
      return DocEventStartPage(printer, dc);
    case DOCUMENTEVENT_ENDPAGE:
      return DocEventDrawAnnotations(dc, 0);
    case DOCUMENTEVENT_ENDDOC:
      return DocEventDrawAnnotations(dc, 1);
    default:
      return DOCUMENTEVENT_SUCCESS;
  }
}
