// The user patterns of a site: a tile per colour read from the ini file
// "SRDrvPtn.ini" in the folder "SRDrvPtn" of the Windows folder. The table
// belongs to the job that loaded it (RmJobData::userPatterns).
#pragma once

#include "driver/job/RmJobData.h"
#include "platform/win/win_types.h"

struct RmPdev;

// The most patterns a file may declare.
inline constexpr int kCmdMaxUserPatterns = 1024;

// Parses a comma-separated list of hexadecimal bytes into `needed` bytes:
// spaces inside an item are skipped, items beyond `needed` ignored. 0 on an
// empty item, another character, or fewer items than needed.
int CmdParseUserPatternValue(const char* value, int needed, BYTE* out);

// Reads key "PATTERN_400" (32 bytes) or, at resolution 600, "PATTERN_600"
// (128 bytes) of `section` into `out`: 1, or 0.
int CmdParseUserPattern(const char* section, const char* iniPath, int resolution, BYTE* out);

// Reads the table of the file into the job: the count, 0 for none, -1 for a
// malformed file, -2 without memory.
int CmdReadUserPatterns(RmPdev* pdev, const char* iniPath);

// The path of the pattern file in ANSI: 1, or 0.
int CmdUserPatternPath(char* out, DWORD size);

// Loads the job's user patterns at the start of a document: 1, or a negative
// code for CmdShowPatternMessage.
int CmdLoadUserPatterns(RmPdev* pdev);
void CmdShowPatternMessage(int code);
// Releases the job's table: 1.
int CmdFreeUserPatterns(RmPdev* pdev);

// The user tile of `colour` when the job has one: its row bytes (4 at 600
// dpi, else 2) and rows (32, else 16); null otherwise.
const BYTE* CmdUserPattern(const RmJobData* job, DWORD colour, int* rowBytes, int* rows);
