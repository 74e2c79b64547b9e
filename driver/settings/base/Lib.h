// Small services shared by both driver libraries: the module's folder and the
// lazily loaded resource file.
#pragma once

#include "platform/win/win_types.h"

struct ResModule;

// The two strings the driver libraries carry themselves.
inline constexpr UINT kLibStringFaxLibrary = 32766;
inline constexpr UINT kLibStringResourceFile = 32767;
// The library's own string `id`, or null.
const WCHAR* LibOwnString(UINT id);

// Process attach: the first call records the module and its full path (the
// given path, else the module's file name; a null module is the program) and
// folder, and the resource file's path when it fits 260 characters. Every
// call counts one more user.
void LibInitModule(HINSTANCE module, const WCHAR* path);
// When the count is 1, frees the loaded resource file; counts one user less
// and answers the count.
int LibReleaseModule();
// Process detach: with users left, sets the count to 1 and releases.
void LibResetModule();

// Copies the module's folder (with a trailing separator); 0 when `bytes` is
// below 520 or no folder is known.
int LibGetModuleFolder(WCHAR* buffer, DWORD bytes);

// The resource file, loaded on first use as a data module
// (LoadLibraryExW with LOAD_WITH_ALTERED_SEARCH_PATH |
// DONT_RESOLVE_DLL_REFERENCES); null when it is missing or no resource file
// (the next request tries again). The handle serves LoadStringW,
// FindResourceW and the dialog calls; the reader the settings core's own
// resource calls (Res.h), over the same bytes. Both stay valid until the last
// user releases the module.
HINSTANCE LibGetResourceInstance();
ResModule* LibGetResourceModule();

// ------------------------------------------------------ custom paper slots
// Ten custom paper ids: 262-266 for slots 0-4 and 287-291 for slots 5-9; their
// sizes and names are the device-block items 5407-5436.
bool LibIsCustomPaperId(int id);
bool LibIsCustomPaperItem(int item);      // items 5407-5426
int LibCustomPaperIndex(int id);          // slot 0-9, or -1
int LibCustomPaperIdFromIndex(int slot);  // the reverse; -1 for a slot outside 0-9
// "Custom Size" followed by slot + 1 ("%s%d"); 0 for a null buffer. The
// buffer holds `capacity` characters (at least 32 are enough).
int LibFormatCustomPaperName(int slot, WCHAR* buffer, int capacity);
// The same with string 12 of the resource file (at most 32 characters) in
// place of "Custom Size" when it loads.
int LibLoadCustomPaperName(int slot, WCHAR* buffer, int capacity);
// The decimal value of a text (`_wtoi`).
int LibParseInt(const WCHAR* text);

// ------------------------------------------------------------- user name
// Checks a user name for a job against the system ANSI code page and copies it
// to `out` (`outChars` characters with the terminator): every byte must be
// printable single-byte (0x20-0x7E, 0xA1-0xDF) or a double-byte pair (lead
// 0x81-0xFC, trail 0x40-0xFC). A name of blanks only, an empty name or one with
// another byte gives "UnknownUser"; a name longer than `byteLimit` - 1 bytes is
// cut after its last whole character that fits.
void LibCheckJobUserName(const WCHAR* name, int byteLimit, WCHAR* out, int outChars);

// ---------------------------------------------------------- model features
struct DddFile;
// Feature 0x200000 of the first word: the model keeps pass codes coded.
inline constexpr DWORD kLibFeatureCodedPassCode = 0x200000;
// The two feature words of a model file: header field 26 and, when the data
// level is above 5631 and the file has it, element 0 of field 37 (else 0).
int LibGetModelFeatures(DddFile* dataFile, DWORD words[2]);
// A feature of 0xFFFF0000 or above names a bit number in its low 16 bits
// (0-31 first word, 32-63 second); any other value is a mask on the first word.
bool LibTestFeature(const DWORD words[2], DWORD feature);
bool LibHasModelFeature(DddFile* dataFile, DWORD feature);

// ------------------------------------------------------------- code pages
// The code page when it is not 0 and known, else the system ANSI code page.
UINT LibValidCodePage(UINT codePage);
// A new tracked string in the code page; `length` without the terminator.
int LibWideToMultiByte(const WCHAR* text, char** out, int* length, UINT codePage);
// A new tracked wide string; `length` counts the terminator.
int LibMultiByteToWide(const char* text, WCHAR** out, int* length, UINT codePage);

// The "DefaultUserName" of HKEY_LOCAL_MACHINE
// "SOFTWARE\Microsoft\Windows NT\CurrentVersion\Winlogon", cut to `capacity`
// characters with the terminator; 1, or 0 (empty) when it cannot be read or
// is empty.
int LibGetDefaultUserName(WCHAR* out, int capacity);
// The logged-on user's name; when it cannot be had or is exactly "System" or
// "SYSTEM", the "DefaultUserName" of the Winlogon key, else "UnknownUser".
// `size` is the buffer's capacity in characters. 1 done, 0 for null arguments.
int LibGetUserName(WCHAR* buffer, DWORD* size);
// The user name for a job, checked and cut (LibCheckJobUserName) to
// `byteLimit` bytes in the system ANSI code page; `out` holds `outChars`
// characters with the terminator.
int LibGetJobUserName(int byteLimit, WCHAR* out, int outChars);

// Annotation text of header, footer and stamp lines into `out` (at least 65
// characters): flag 1 `text1` (and one blank when it is not empty and flag 8
// is set), flag 8 `text2`, flags 2 and 4 "(" local date "%02d/%02d/%02d" (year
// of the century, month, day), one blank when both, local time "%02d:%02d",
// ")"; cut to 64 characters.
void LibComposeAnnotationText(DWORD flags, const WCHAR* text1, const WCHAR* text2, WCHAR* out);
