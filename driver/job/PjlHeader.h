// The PJL job header: the block of lines that opens every job when PJL
// framing is on. The model code (device item 4625) picks one writer; each
// writer is a fixed sequence of line groups after the first line
// "\x1b%-12345X@PJL": held-job and job-attribute lines, the job-name line,
// owner, the size block (left out for output paper 273), image rotation,
// collation, copies, media source and type, finishing, output tray, label,
// stamps, WICP, colour mode, media substitution and the job-name comment.
// Every line goes to the main output, also when a second output is written.
#pragma once

#include "driver/common/JobServices.h"
#include "platform/win/win_types.h"

struct RmPdev;

// The comment line's buffer: 128 bytes of job text and its frame.
inline constexpr int kPjlCommentLineBytes = 256;

// PjlWriteHeader (JobServices.h) picks the writer: 2817, 2819, 2822 to 2826
// their own, 2827 and 2828 the 2827 one, any other code the default one.
int PjlWriteHeader2817(RmPdev* pdev, const WCHAR* jobName);
int PjlWriteHeader2819(RmPdev* pdev, const WCHAR* jobName);
int PjlWriteHeader2822(RmPdev* pdev, const WCHAR* jobName);
int PjlWriteHeader2823(RmPdev* pdev, const WCHAR* jobName);
int PjlWriteHeader2824(RmPdev* pdev, const WCHAR* jobName);
int PjlWriteHeader2825(RmPdev* pdev, const WCHAR* jobName);
int PjlWriteHeader2826(RmPdev* pdev, const WCHAR* jobName);
int PjlWriteHeader2827(RmPdev* pdev, const WCHAR* jobName);
int PjlWriteHeaderDefault(RmPdev* pdev, const WCHAR* jobName);

// The small groups; each returns 1 when it wrote a line, else 0.
int PjlWriteOwner(RmPdev* pdev);
int PjlWriteCollation(RmPdev* pdev);
int PjlWriteCopies(RmPdev* pdev);
int PjlWriteMediaSource(RmPdev* pdev);
int PjlWriteMediaType(RmPdev* pdev);
int PjlWriteWicp(RmPdev* pdev);
int PjlWriteColorMode(RmPdev* pdev);
int PjlWriteMediaSubstitution(RmPdev* pdev);
// "QVTbegin", the job text of the spooler as OID_ATT_JOB_NAME (at most 128
// bytes, no double-byte character split; empty when refused), "QVTend".
int PjlWriteJobNameComment(RmPdev* pdev);
// "@PJL DEFAULT SCALE = OFF", input mode, output mode, paper list and image
// layout (the fine keyword set when `fine`); nothing for output paper 273.
int PjlWriteSizeBlock(RmPdev* pdev, bool fine);
