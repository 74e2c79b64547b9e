// Output file naming: the name of a print-to-file output, chosen once when a
// job's page output begins, and the file of output-to-folder mode, made at
// the job end. The output error state, the chosen name and the
// preview-cancelled state that the page output reads are declared with the
// job side's services (driver/common/JobServices.h); each thread keeps its
// own, so two jobs printed at once in one process stay apart.
#pragma once

#include "platform/win/win_types.h"

struct RmPdev;
struct ResModule;

// Strings of the resource file.
inline constexpr UINT kJobStringFolderFailed = 2;       // output folder cannot be made
inline constexpr UINT kJobStringPrintToFile = 5139;     // caption
inline constexpr UINT kJobStringFileExists = 5140;      // replace the existing file?
inline constexpr UINT kJobStringNoNumberedName = 5141;  // every number up to 999 taken
inline constexpr UINT kJobStringBadName = 5147;         // bad base name or folder

// Extensions of the outputs.
inline constexpr WCHAR kJobExtensionPjl[] = u".pjl";     // save-file type 1
inline constexpr WCHAR kJobExtensionRaster[] = u".ras";  // page-file mode, other types
inline constexpr WCHAR kJobExtensionTiff[] = u".tif";
inline constexpr WCHAR kJobExtensionFolder[] = u".kfd";

// Chooses the print-to-file name from the save folder (item 4635), the base
// name (item 5396 or the document's name), the overwrite mode (item 4623),
// the save-file type (item 4624), preview mode and page-file mode; asks the
// user when the mode says so. The outcome is the output error state (1 done,
// -1 failed or cancelled, after a message where one applies) and the chosen
// name (empty on failure). Always 1.
int JobChooseOutputFile(RmPdev* pdev);
// 1 when the base name converts to the ANSI code page within 260 bytes and
// holds none of \ / : * ? " < > | (the trail bytes of double-byte
// characters are not tested); else 0.
int JobCheckBaseName(const WCHAR* text);
// 1 when the folder lies where the driver may write: it resolves inside the
// system root (after "..", links and drive letters); else 0.
int JobCheckFolder(const WCHAR* folder);
// The folder up to its last backslash (all of it without one), a backslash
// and the base name without a leading backslash, into `out` (MAX_PATH
// characters). 0 when the folder and the base name together pass 258
// characters.
int JobComposeOutputPath(const WCHAR* folder, const WCHAR* baseName, WCHAR* out);
// The numbered name "<folder\base>-NNN<extension>" one above the highest
// number present (001 when none is), into `out` (MAX_PATH characters). 0
// when 999 is present or the name does not fit.
int JobFindNumberedName(const WCHAR* folder, const WCHAR* baseName, const WCHAR* extension,
                        WCHAR* out);
// Shows strings `textId` and `captionId` of the module (each up to 263
// characters) in a message box over the active window; the box's answer.
int JobMessageBox(const ResModule* module, UINT captionId, UINT textId, UINT style);
// Output-to-folder mode at the job end: creates the folder (item 337) and
// opens "<folder>\<base>.kfd" (base name item 338) as the channel's output
// file. 0 done, or the user chose OK to go on without the file after the
// folder could not be made; -1 when the user chose Cancel, the base name or
// the folder is refused, or the file cannot be created.
int JobOpenFolderOutput(RmPdev* pdev);
