// Document events: what the user-interface library does in the printing
// application's process around each job. It hands the graphics library what
// the devmode cannot carry (the paper's stored margins as a 10-byte tail on a
// devmode copy and as a private escape per page, the job information the job
// stamp prints, the device-settings block) and draws the header/footer text
// and the job stamp itself on the printer device context, between the
// escapes that tell the graphics library annotation drawing is under way.
// Every exchange with the graphics library goes through ExtEscape with the
// private escapes of EscapeRecords.h; every record it answers is read within
// its size.
#pragma once

#include "driver/common/EscapeRecords.h"
#include "platform/gdi/gdi_api.h"
#include "platform/win/win_types.h"

struct DddInstance;

// Events and answers of DrvDocumentEvent.
inline constexpr int DOCUMENTEVENT_CREATEDCPRE = 1;
inline constexpr int DOCUMENTEVENT_CREATEDCPOST = 2;
inline constexpr int DOCUMENTEVENT_RESETDCPRE = 3;
inline constexpr int DOCUMENTEVENT_RESETDCPOST = 4;
inline constexpr int DOCUMENTEVENT_STARTDOC = 5;
inline constexpr int DOCUMENTEVENT_STARTPAGE = 6;
inline constexpr int DOCUMENTEVENT_ENDPAGE = 7;
inline constexpr int DOCUMENTEVENT_ENDDOC = 8;
inline constexpr int DOCUMENTEVENT_SUCCESS = 1;
inline constexpr int DOCUMENTEVENT_FAILURE = -1;

// The input of CREATEDCPRE: the creation arguments, the devmode third.
struct DocEventCreateDcInput {
  const WCHAR* driver;
  const WCHAR* device;
  const void* devmode;
  void* initData;
};

// The devmode the driver works with and the tail this library appends.
inline constexpr DWORD kDocEventDevmodeSize = 2884;
inline constexpr DWORD kDocEventTailSize = sizeof(PaperMarginTail);
// The margin every side has when none is stored.
inline constexpr WORD kDocEventDefaultMargin = 46;

// The event work after the library's start-up: the table of events. The
// output of the PRE events receives the copy's address (a `void*`).
int DocEventDispatch(HANDLE printer, HDC dc, int event, DWORD inSize, const void* in, DWORD outSize,
                     void* out);

// A copy of the 2884-byte devmode with the paper's PaperMarginTail behind
// it and dmDriverExtra 10 more, stored in `*out`; the copy is recorded as
// live. Nothing is stored when item 387 is 0, the paper is unknown, the
// devmode is shorter than 2884 bytes or memory is short. Always 1.
int DocEventMakeDevmodeCopy(HANDLE printer, const void* devmode, void** out);
// Frees a copy DocEventMakeDevmodeCopy made and still records as live; any
// other pointer is left alone. Always 1.
int DocEventFreeDevmodeCopy(void* copy);
// How many copies are live (for checks of the event pairs).
int DocEventLiveCopies();

// The four stored margins of a paper id in tail order (stored values 3, 4,
// 1, 2); 46 in all four until they are read. 0 when read, -1 when the
// driver data, its key text or the margin read failed.
int DocEventGetPaperMargins(HANDLE printer, WORD paperId, WORD out[4]);

// Converts `text` to the ANSI code page in at most `maxBytes` bytes and back
// into `out` (capacity `outChars` with the terminator): 1; 0 with `out`
// empty when it does not fit or cannot be converted.
int DocEventAnsiRoundTrip(const WCHAR* text, int maxBytes, WCHAR* out, int outChars);
// The user's name into `buffer` (`*size` characters of capacity): the
// logon name, or for none or "SYSTEM" the machine's DefaultUserName, or
// "UnknownUser". `*size` becomes the length without the terminator.
void DocEventUserName(WCHAR* buffer, DWORD* size);
// "user\computer" into a buffer of `capacity` characters, the computer name
// appended within the capacity left ("UnkownHost" when it cannot be had).
void DocEventUserAndComputer(WCHAR* buffer, DWORD capacity);
// Fills the job record from the settings' switches 1296-1301 and the clock;
// TRUE when any switch is on (the record is then to be sent).
BOOL DocEventBuildJobInfo(void* settings, JobInfoRecord* record);

// STARTDOC: the job record, then the device block and the user details
// prompt. 1, or -1 when the block cannot be built or the prompt is cancelled.
int DocEventStartDoc(HANDLE printer, HDC dc);
// The prompt when the device block asks for it: 1 shown and confirmed (the
// settings copied back and the user details stored) or not needed; -1
// cancelled.
int DocEventAskUserDetails(HANDLE printer, HDC dc, void* settings, void* deviceBlock,
                           DddInstance* instance);
// STARTPAGE: the paper's margins and the device block. 1 or -1.
int DocEventStartPage(HANDLE printer, HDC dc);
// The device block when the job has none yet: 1 sent or not needed, -1.
int DocEventSendDeviceBlock(HANDLE printer, HDC dc);

// ENDPAGE (`endOfDocument` 0) and ENDDOC (1): the header/footer and job
// stamp the graphics library asks for; at ENDDOC on a page of their own.
int DocEventDrawAnnotations(HDC dc, DWORD endOfDocument);
int DocEventDrawHeaderFooter(HDC dc, void* settings, const AnnotationQuery* answer);
int DocEventDrawJobStamp(HDC dc, void* settings, const AnnotationQuery* answer);
// The joined text of the stamp fields at position code of field `first`
// (later fields of that code are marked done in `codes`), read within each
// field's size.
void DocEventStampText(const JobInfoRecord* record, int first, WORD codes[6], WCHAR* out,
                       int outChars);

// Frame shapes of DrawPageText.
inline constexpr int kDocFrameNone = 0;
inline constexpr int kDocFrameRectangle = 1;
inline constexpr int kDocFrameEllipse = 2;

// Draws one annotation text, rotated by the font's escapement and placed
// (or tiled for position 0) in the page box of the answer (the first in
// mode 1, else the second), with a frame when asked. 1 drawn; -1 for a
// failed escape, text or frame, a page box that is not finite, or a
// placement that fails. A box of any size is drawn in: the copies tiled
// over it are bounded by the placement's own limit and the page's calls.
int DrawPageText(HDC dc, const AnnotationQuery* answer, LONG resolution, WORD position,
                 const LOGFONTW* font, const WCHAR* text, COLORREF colour, int frameShape,
                 int mode);
