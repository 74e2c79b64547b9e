/*
 * Registers a print job with the monitor client, keeps the client handle for the length of the job
 * and runs or releases it at the end. MonJobStart checks the user and settings, then goes through
 * MonRegisterJobInfo, which collects the texts, to MonRegisterJob, which obtains the ids and sends
 * the data with MonSetJobData. The handle is stored in the device's monitor job record, from which
 * MonJobEnd takes it and passes it to MonExecJob. Texts reach the client as ANSI in fixed-size
 * fields, so their lengths are checked before a client is opened.
 */
#include "driver/job/MonJob.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "driver/common/ComSettings.h"
#include "driver/common/JobRecords.h"
#include "driver/common/JobServices.h"
#include "driver/common/RenderServices.h"
#include "driver/common/RmPdev.h"
#include "driver/job/ComItemRead.h"
#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/ddd/DddRecord.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/printer/DmLib.h"
#include "driver/settings/printer/MonClient.h"
#include "driver/settings/store/Regdat.h"
#include "platform/spooler/spooler.h"
#include "platform/system/system_info.h"
#include "platform/text/code_page.h"
#include "platform/text/wide_string.h"

namespace {

constexpr DWORD kMonNoPdev = 0x1010501;
constexpr int kUserNameChars = 65;  // 64 characters and the terminator
constexpr WORD kItemSettingText = 266;
constexpr WORD kItemEntryKind = 334;
constexpr DWORD kHeaderWord3 = 3;
constexpr DWORD kHeaderWord4 = 11;
// The older records carry at most this many entries (one in practice).
constexpr DWORD kMaxOldEntries = 1024;
constexpr int kUserNameTries = 4;
constexpr WORD kItemMonitorJob = 1321;
constexpr WORD kDeviceItemMonitor = 5377;
constexpr std::size_t kMonJobNameChars = 65;  // the caller's buffer

using SetDataFunction = int (*)(HANDLE client, void* data);

// The result can be null when the client lacks the function, so it has to be tested before it is
// called.
SetDataFunction SetDataEntry(MonClientFunction which) {
  return reinterpret_cast<SetDataFunction>(MonClientGetEntryPoints().function[which]);
}

// Copies a text known to be under `size` bytes into a zero-filled field.
template <std::size_t N>
void Put(char (&field)[N], const char* text) {
  // Copying at most N - 1 bytes leaves the last zero of the field in place as terminator. A null
  // text leaves the field empty.
  if (text != nullptr) std::strncpy(field, text, N - 1);
}

// Strictly less, so that the terminator fits too: a limit of 64 allows 63 characters. Null counts
// as not fitting.
bool Under(const char* text, std::size_t limit) {
  return text != nullptr && std::strlen(text) < limit;
}

// An id the client wrote into a 64-byte buffer: terminated within it.
bool IdFits(const char* id) { return std::memchr(id, 0, kMonIdBytes) != nullptr; }

// Null and empty both come out empty, so a caller that must tell them apart has to look at the
// pointer.
std::string Ansi(const WCHAR* text) {
  return text != nullptr ? platform::to_multibyte(text, CP_ACP) : std::string();
}

// The logged-on user, asked again (a millisecond apart) while it answers
// "SYSTEM"; false when the name cannot be had.
bool LoggedOnUser(std::u16string* out) {
  // Four attempts with at most three waits. If the last one still answers "SYSTEM", that name is
  // returned with true; only a failed call gives false.
  for (int attempt = 0; attempt < kUserNameTries; ++attempt) {
    if (attempt > 0) Sleep(1);
    WCHAR name[UNLEN + 1] = {};
    DWORD length = UNLEN + 1;
    if (!GetUserNameW(name, &length)) return false;
    *out = name;
    if (*out != u"SYSTEM") break;
  }
  return true;
}

// The display text of setting item 266's current value.
bool SettingText(RmPdev* pdev, std::string* out) {
  WORD type = 0;
  DWORD size = 0;
  ULONGLONG value = 0;
  if (ItemGetValue(kItemSettingText, &pdev->settings, pdev->deviceBlock, &type, &size, &value) !=
      kItemOk)
    return false;
  DddWideText text{};
  const int code =
      DAccessGetItemText(pdev->modelFile, pdev->commonFile, kItemSettingText, &value, &text);
  // The text is copied out before DddFreeText, which runs on success and failure alike.
  const bool ok = code == kDddOk && text.text != nullptr;
  if (ok) *out = Ansi(text.text);
  DddFreeText(&text);
  return ok;
}

}  // namespace

int MonJobInit(RmPdev* pdev, DWORD mode) {
  if (pdev == nullptr) return static_cast<int>(kMonNoPdev);
  return MonJobRecordReset(&pdev->objects.monJob, pdev->printer, mode);
}

// `out` must have room for 65 characters. A longer name is cut to 64, and when the call fails or
// answers "SYSTEM" the library's default user name is used instead.
int MonGetJobUserName(WCHAR* out) {
  if (out == nullptr) return -1;
  out[0] = 0;
  WCHAR name[UNLEN + 1] = {};
  DWORD length = UNLEN + 1;
  if (GetUserNameW(name, &length) && std::u16string_view(name) != u"SYSTEM") {
    lstrcpynW(out, name, kUserNameChars);
    return 0;
  }
  return LibGetDefaultUserName(out, kUserNameChars) ? 0 : -1;
}

// Prefers the extended entry point, which takes the header as it is, and otherwise converts to the
// older layout for the plain one. Returns 0 on failure, including when neither function exists.
int MonSetJobData(HANDLE client, const MonJobInfoHeader* header) {
  if (header == nullptr) return 0;
  void* data = const_cast<MonJobInfoHeader*>(header);
  if (const SetDataFunction ex = SetDataEntry(kPwqSetPwqDataEx); ex != nullptr)
    return ex(client, data);
  const SetDataFunction plain = SetDataEntry(kPwqSetPwqData);
  if (plain == nullptr) return 0;
  const DWORD count = header->entryCount;
  // The count sizes the allocation and the walk over the caller's entries, so it is bounded and
  // must come with an entry pointer.
  if (count > kMaxOldEntries || (count > 0 && header->firstEntry == 0)) return 0;
  // Header and entries share one block, with the entries directly behind the header, so a single
  // free releases both.
  const std::size_t bytes =
      std::size_t{count} * sizeof(MonJobInfoEntryOld) + sizeof(MonJobInfoHeaderOld);
  auto* buffer = static_cast<BYTE*>(PSMEM_ALLOC(bytes));
  if (buffer == nullptr) return 0;
  auto* old = reinterpret_cast<MonJobInfoHeaderOld*>(buffer);
  auto* oldEntries = reinterpret_cast<MonJobInfoEntryOld*>(buffer + sizeof(MonJobInfoHeaderOld));
  old->entryCount = count;
  // A word3 of 3, as MonRegisterJob sends it, becomes 2 and any other value 0. The older word3
  // then takes the newer word4, and the user is not carried over.
  old->word2 = header->word3 == kHeaderWord3 ? 2 : 0;
  old->word3 = header->word4;
  std::memcpy(old->port, header->port, sizeof old->port);
  std::memcpy(old->printer, header->printer, sizeof old->printer);
  old->firstEntry = reinterpret_cast<std::uintptr_t>(oldEntries);
  const auto* entries =
      reinterpret_cast<const MonJobInfoEntry*>(static_cast<std::uintptr_t>(header->firstEntry));
  for (DWORD i = 0; i < count; ++i) {
    const MonJobInfoEntry& from = entries[i];
    MonJobInfoEntryOld& to = oldEntries[i];
    to.size = sizeof(MonJobInfoEntryOld);
    // Only kind 6 sets the flag; the kinds 3 and 0 chosen in MonRegisterJobInfo both give 0.
    to.kindFlag = from.entryKind == 6 ? 1 : 0;
    to.time = from.time;
    std::memcpy(to.port, from.port, sizeof to.port);
    std::memcpy(to.jobId, from.jobId, sizeof to.jobId);
    std::memcpy(to.document, from.document, sizeof to.document);
    std::memcpy(to.formText1, from.formText1, sizeof to.formText1);
    std::memcpy(to.formText2, from.formText2, sizeof to.formText2);
  }
  const int result = plain(client, buffer);
  PSMEM_FREE(buffer);
  return result;
}

// On success the caller owns the handle and must end it with MonExecJob or MonReleaseJob. On
// failure the handle is null, provided the arguments were not, and `jobName` is left untouched.
int MonRegisterJob(HANDLE* handle, char* jobName, const MonJobSource* source) {
  if (handle == nullptr || jobName == nullptr || source == nullptr) return kMonMissingArgument;
  *handle = nullptr;
  const MonJobSource& s = *source;
  if (s.form > 1) return kMonBadForm;
  const bool formZero = s.form == 0;
  // Form 0 needs the setting text and form 1 needs both form texts; the texts of the other form
  // may be null.
  if (s.port == nullptr || s.document == nullptr || s.printer == nullptr || s.user == nullptr ||
      (formZero ? s.settingText == nullptr : s.formText1 == nullptr || s.formText2 == nullptr))
    return kMonMissingArgument;
  if (!Under(s.port, kMonPortBytes) || !Under(s.document, kMonDocumentBytes) ||
      !Under(s.printer, kMonPrinterBytes) || !Under(s.user, kMonUserBytes) ||
      (formZero && !Under(s.settingText, kMonSettingBytes)) ||
      (!formZero &&
       (!Under(s.formText1, kMonFormTextBytes) || !Under(s.formText2, kMonFormTextBytes))))
    return kMonTextTooLong;

  // From here on a failure must release the client, so later errors are collected in `result` and
  // leave through one exit.
  HANDLE client = MonClientInitialize(0);
  if (client == nullptr) return kMonClientFailed;
  char clientId[kMonIdBytes] = {};
  char jobId[kMonIdBytes] = {};
  int result = kMonDone;
  std::string name;
  // The order matters: each id is checked for its terminator before it is used as a string, and no
  // job id is requested after a bad client id.
  if (MonCallCreateClientId(client, clientId) == 0 || !IdFits(clientId) ||
      MonCallCreateJobId(client, jobId) == 0 || !IdFits(jobId)) {
    result = kMonClientFailed;
  } else {
    name = std::string(clientId) + "." + jobId;
    // Equal is already too long because of the terminator. Two ids of 63 characters and the dot
    // make 127 characters, or 128 bytes.
    if (name.size() >= kMonJobNameBytes) result = kMonTextTooLong;
  }
  if (result == kMonDone) {
    MonJobInfoEntry entry{};
    entry.size = sizeof entry;
    entry.entryKind = s.entryKind;
    entry.time = static_cast<DWORD>(_time64(nullptr));
    Put(entry.port, s.port);
    // The entry carries the job id alone, while the caller receives the joined name.
    Put(entry.jobId, jobId);
    Put(entry.document, s.document);
    if (formZero) {
      entry.value = s.value;
      Put(entry.settingText, s.settingText);
    } else {
      Put(entry.formText1, s.formText1);
      Put(entry.formText2, s.formText2);
    }
    MonJobInfoHeader header{};
    header.size = sizeof header;
    header.entryCount = 1;
    header.word3 = kHeaderWord3;
    header.word4 = kHeaderWord4;
    Put(header.port, s.port);
    Put(header.printer, s.printer);
    Put(header.user, s.user);
    // The header points at a local entry, so both must stay in scope until MonSetJobData returns.
    header.firstEntry = reinterpret_cast<std::uintptr_t>(&entry);
    if (MonSetJobData(client, &header) == 0) result = kMonClientFailed;
  }
  if (result != kMonDone) {
    MonClientUninitialize(client);
    return result;
  }
  // The name is handed out with the handle only.
  std::memcpy(jobName, name.c_str(), name.size() + 1);
  *handle = client;
  return kMonDone;
}

HANDLE MonRegisterJobInfo(RmPdev* pdev, const WCHAR* userName, char* jobName) {
  if (pdev == nullptr || jobName == nullptr) return nullptr;
  auto* info = static_cast<PRINTER_INFO_5W*>(RegdatGetPrinterInfo(pdev->printer, 5));
  if (info == nullptr) return nullptr;
  const std::string port = Ansi(info->pPortName);
  const std::string printer = Ansi(info->pPrinterName);
  // Ansi turns a null name into an empty string, so the pointers are tested here, before the block
  // that holds them is freed.
  const bool named = info->pPortName != nullptr && info->pPrinterName != nullptr;
  PSMEM_FREE(info);
  if (!named) return nullptr;
  std::string setting;
  if (!SettingText(pdev, &setting)) return nullptr;
  std::u16string user = userName != nullptr ? userName : u"";
  // A null user name and an empty one are treated alike: both ask for the logged-on user.
  if (user.empty() && !LoggedOnUser(&user)) return nullptr;
  const std::string document = Ansi(pdev->job.names.documentName);
  const std::string userAnsi = Ansi(user.c_str());

  MonJobSource source{};
  source.form = 0;
  source.value = 0;
  source.entryKind = ComReadItem(pdev, kItemEntryKind) == 1 ? 3 : 0;
  // The source only borrows these pointers, so the strings behind them must outlive the call to
  // MonRegisterJob.
  source.port = port.c_str();
  source.document = document.c_str();
  source.settingText = setting.c_str();
  source.printer = printer.c_str();
  source.user = userAnsi.c_str();
  HANDLE handle = nullptr;
  return MonRegisterJob(&handle, jobName, &source) == kMonDone ? handle : nullptr;
}

int MonExecJob(HANDLE client) {
  if (client == nullptr) return kMonMissingArgument;
  // The client is released even when executing fails, so the handle must not be used again
  // whatever the result.
  const int executed = MonCallExec(client);
  const int released = MonClientUninitialize(client);
  return executed != 0 && released != 0 ? kMonDone : kMonClientFailed;
}

// Gives the job up without executing it.
int MonReleaseJob(HANDLE client) {
  if (client == nullptr) return kMonMissingArgument;
  return MonClientUninitialize(client) != 0 ? kMonDone : kMonClientFailed;
}

// ------------------------------------------------------ the job controller

int MonJobStart(RmPdev* pdev, WCHAR* jobName) {
  if (pdev == nullptr || jobName == nullptr) return -1;
  WCHAR user[kMonUserBytes] = {};
  if (MonGetJobUserName(user) != 0) return -1;
  // The client is probed only when both settings are nonzero.
  if (ComReadItem(pdev, kDeviceItemMonitor) == 0 || ComReadItem(pdev, kItemMonitorJob) == 0 ||
      DmLibProbeMonitorClient() != 1)
    return -1;
  char name[kMonJobNameBytes] = {};
  HANDLE client = MonRegisterJobInfo(pdev, user, name);
  if (client == nullptr) return -1;
  pdev->objects.monJob.client = reinterpret_cast<ULONGLONG>(client);
  name[kMonJobNameBytes - 1] = 0;
  const std::u16string wide = platform::to_wide(name);
  // The caller's buffer holds 65 characters, so a longer name is cut: 100 characters become 64,
  // with the terminator at index 64.
  const std::size_t n = wide.size() < kMonJobNameChars - 1 ? wide.size() : kMonJobNameChars - 1;
  wide.copy(jobName, n);
  jobName[n] = 0;
  return 0;
}

int MonJobEnd(RmPdev* pdev) {
  if (pdev == nullptr || pdev->objects.monJob.client == 0) return 0;
  // Printing to a file and a cancelled preview both return 0 without executing the job, and the
  // handle stays in the record.
  if (ComIsPrintToFile(pdev) != 0) return 0;
  if (ComIsPreviewMode(pdev) != 0 && OutGetPreviewCancelled() != 0) return 0;
  HANDLE client = reinterpret_cast<HANDLE>(pdev->objects.monJob.client);
  // Cleared before the call because MonExecJob releases the handle either way; a second MonJobEnd
  // then finds 0 and does nothing.
  pdev->objects.monJob.client = 0;
  return MonExecJob(client) == kMonDone ? 0 : -1;
}
