// Document-monitor job reporting: at job start the job is announced to the
// document-monitor client (a client id, a job id and one job-information
// record), at the job end the client runs its monitor for the job and is
// released. The client is reached through the client loader
// (driver/settings/printer/MonClient.h) and the forwarders declared in
// driver/common/RenderServices.h. Nothing here reports to the user.
//
// The records below are handed to the client as they lie in memory; their
// layout is fixed by the client and asserted field by field.
#pragma once

#include <cstddef>

#include "platform/win/win_types.h"

struct RmPdev;
struct MonJobRecord;

// Results of the registration, execution and release.
enum MonResult : int {
  kMonDone = 1,
  kMonClientFailed = 3,
  kMonTextTooLong = 5,
  kMonMissingArgument = 6,
  kMonBadForm = 7,
};

// Limits of the texts (bytes with the terminator).
inline constexpr std::size_t kMonPortBytes = 260;
inline constexpr std::size_t kMonDocumentBytes = 260;
inline constexpr std::size_t kMonSettingBytes = 80;
inline constexpr std::size_t kMonPrinterBytes = 256;
inline constexpr std::size_t kMonUserBytes = 64;
inline constexpr std::size_t kMonFormTextBytes = 32;
inline constexpr std::size_t kMonIdBytes = 64;
inline constexpr std::size_t kMonJobNameBytes = 48;  // client id "." job id

// What MonRegisterJob announces: ANSI texts, each under its limit.
struct MonJobSource {
  WORD form;    // 0 or 1
  DWORD value;  // form 0
  WORD entryKind;
  const char* port;
  const char* document;
  const char* settingText;  // form 0
  const char* printer;
  const char* user;
  const char* formText1;  // form 1
  const char* formText2;
};

// The job-information header the client takes (PwqSetPwqDataEx).
struct MonJobInfoHeader {
  DWORD size;  // 608
  DWORD entryCount;
  DWORD word3;  // 3
  DWORD word4;  // 11
  char port[kMonPortBytes];
  char printer[kMonPrinterBytes];
  char user[kMonUserBytes];
  DWORD reserved;
  ULONGLONG firstEntry;  // address of the first MonJobInfoEntry
};
static_assert(sizeof(MonJobInfoHeader) == 608);
static_assert(offsetof(MonJobInfoHeader, size) == 0);
static_assert(offsetof(MonJobInfoHeader, entryCount) == 4);
static_assert(offsetof(MonJobInfoHeader, word3) == 8);
static_assert(offsetof(MonJobInfoHeader, word4) == 12);
static_assert(offsetof(MonJobInfoHeader, port) == 16);
static_assert(offsetof(MonJobInfoHeader, printer) == 276);
static_assert(offsetof(MonJobInfoHeader, user) == 532);
static_assert(offsetof(MonJobInfoHeader, reserved) == 596);
static_assert(offsetof(MonJobInfoHeader, firstEntry) == 600);

// One job-information entry, zero-filled before it is set.
struct MonJobInfoEntry {
  DWORD size;  // 812
  DWORD entryKind;
  DWORD time;  // seconds since 1970, low 32 bits
  char port[kMonPortBytes];
  char jobId[kMonIdBytes];
  char document[kMonDocumentBytes];
  char formText1[kMonFormTextBytes];
  char formText2[kMonFormTextBytes];
  DWORD value;  // form 0; 0 for form 1
  BYTE reserved[68];
  char settingText[kMonSettingBytes];
};
static_assert(sizeof(MonJobInfoEntry) == 812);
static_assert(offsetof(MonJobInfoEntry, size) == 0);
static_assert(offsetof(MonJobInfoEntry, entryKind) == 4);
static_assert(offsetof(MonJobInfoEntry, time) == 8);
static_assert(offsetof(MonJobInfoEntry, port) == 12);
static_assert(offsetof(MonJobInfoEntry, jobId) == 272);
static_assert(offsetof(MonJobInfoEntry, document) == 336);
static_assert(offsetof(MonJobInfoEntry, formText1) == 596);
static_assert(offsetof(MonJobInfoEntry, formText2) == 628);
static_assert(offsetof(MonJobInfoEntry, value) == 660);
static_assert(offsetof(MonJobInfoEntry, settingText) == 732);

// The older header (PwqSetPwqData, when the client has no PwqSetPwqDataEx),
// followed by its entries in one buffer.
struct MonJobInfoHeaderOld {
  DWORD entryCount;
  DWORD word2;  // 2 when the header's third word is 3, else 0
  DWORD word3;  // the header's fourth word
  char port[kMonPortBytes];
  char printer[kMonPrinterBytes];
  ULONGLONG firstEntry;
};
static_assert(sizeof(MonJobInfoHeaderOld) == 536);
static_assert(offsetof(MonJobInfoHeaderOld, entryCount) == 0);
static_assert(offsetof(MonJobInfoHeaderOld, word2) == 4);
static_assert(offsetof(MonJobInfoHeaderOld, word3) == 8);
static_assert(offsetof(MonJobInfoHeaderOld, port) == 12);
static_assert(offsetof(MonJobInfoHeaderOld, printer) == 272);
static_assert(offsetof(MonJobInfoHeaderOld, firstEntry) == 528);

struct MonJobInfoEntryOld {
  DWORD size;      // 660
  DWORD kindFlag;  // 1 for entry kind 6, else 0
  DWORD time;
  char port[kMonPortBytes];
  char jobId[kMonIdBytes];
  char document[kMonDocumentBytes];
  char formText1[kMonFormTextBytes];
  char formText2[kMonFormTextBytes];
};
static_assert(sizeof(MonJobInfoEntryOld) == 660);
static_assert(offsetof(MonJobInfoEntryOld, size) == 0);
static_assert(offsetof(MonJobInfoEntryOld, kindFlag) == 4);
static_assert(offsetof(MonJobInfoEntryOld, time) == 8);
static_assert(offsetof(MonJobInfoEntryOld, port) == 12);
static_assert(offsetof(MonJobInfoEntryOld, jobId) == 272);
static_assert(offsetof(MonJobInfoEntryOld, document) == 336);
static_assert(offsetof(MonJobInfoEntryOld, formText1) == 596);
static_assert(offsetof(MonJobInfoEntryOld, formText2) == 628);

// Resets the PDEV's monitor job record (no job registered) with `mode`; 0,
// or 0x1010501 without a PDEV.
int MonJobInit(RmPdev* pdev, DWORD mode);
// The job's user name (up to 64 characters with the terminator into `out`):
// the logged-on user, or the Winlogon "DefaultUserName" when there is none or
// it is "SYSTEM". 0; -1 with an empty name when that value cannot be read.
int MonGetJobUserName(WCHAR* out);
// Announces the PDEV's job: the printer's port and name, the document name,
// the display text of setting item 266 and the user (`userName`, or the
// logged-on user when empty), entry kind 3 when devmode item 334 is 1. The
// client handle with the monitor's job name in `jobName` (48 bytes), or
// null.
HANDLE MonRegisterJobInfo(RmPdev* pdev, const WCHAR* userName, char* jobName);
// Checks the texts, starts the client, gets a client id and a job id, and
// hands the client one job-information record. kMonDone with the handle and
// the job name (client id "." job id, under 48 bytes) in `jobName`; the other
// MonResult codes with a null handle, the client released.
int MonRegisterJob(HANDLE* handle, char* jobName, const MonJobSource* source);
// Hands a header and its entries to the client: itself to PwqSetPwqDataEx,
// or converted to the older records for PwqSetPwqData. The client's answer;
// 0 when neither is loaded or memory is short.
int MonSetJobData(HANDLE client, const MonJobInfoHeader* header);
// Runs the monitor for the job and releases the client: kMonDone when both
// succeeded, kMonClientFailed otherwise, kMonMissingArgument for null.
int MonExecJob(HANDLE client);
// Releases the client without running the monitor: kMonDone,
// kMonClientFailed, kMonMissingArgument for null.
int MonReleaseJob(HANDLE client);

// The job controller's document-monitor steps. MonJobStart (declared in
// driver/common/JobServices.h) registers the job when device item 5377 and
// setting item 1321 are set and the client can be started, keeps the client
// handle in the PDEV and widens the monitor's job name into `jobName` (65
// characters): 0, or -1 when the job is not registered. MonJobEnd runs the
// monitor for the registered job and drops the handle: 0 when nothing is
// registered, the output goes to a file the user chose or the preview was
// cancelled; -1 unless the monitor answered done.
int MonJobEnd(RmPdev* pdev);
