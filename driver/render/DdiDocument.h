// The document back ends: DrvStartDoc, DrvStartPage, DrvSendPage and
// DrvEndDoc frame a print job. They drive the job controller and the band
// output and own the PDEV's DDI state word (DdiStateFlags).
//
// Every back end takes the PDEV from the surface's dhpdev: a null surface
// answers FALSE with no error code, a PDEV that is not valid FALSE after
// SetLastError(ERROR_INVALID_PARAMETER).
#pragma once

#include "platform/gdi/ddi_types.h"
#include "platform/win/win_types.h"

struct RmPdev;

// Resource strings of the port check: the caption, and the text of each of
// its three results.
inline constexpr UINT kDocStringCaption = 265;
inline constexpr UINT kDocStringPortCheck[3] = {4728, 4729, 4730};
// The colour-to-monochrome library of page-file mode and its export.
inline constexpr WCHAR kDocColorToMonoLibrary[] = u"Galtie.dll";
inline constexpr char kDocColorToMonoExport[] = "ChangeColorToMono";

// Starts the job (or takes over one carried over by DrvResetPDEV). TRUE, or
// FALSE when the port check reported a case (its message shown), the job
// set-up failed, or the page-file mode library or a temporary file cannot be
// had; the job is marked failed then. A new document clears the failed mark
// and the latched output error of an earlier one.
BOOL DrvStartDocImpl(SURFOBJ* pso, LPWSTR documentName, DWORD jobId);
// Opens a page (once; a second call while one is open answers TRUE). FALSE
// for a failed job, a device-memory allocator that cannot be made, or when
// both the logical and the physical page start report -1.
BOOL DrvStartPageImpl(SURFOBJ* pso);
// Flushes the page's images and ends the page: TRUE when both steps did.
BOOL DrvSendPageImpl(SURFOBJ* pso);
// Ends the job. With ED_ABORTDOC nothing more is output, no trailer is
// written, and what the job wrote so far is released so that nothing of it
// looks complete. FALSE when the job's output failed (the chosen file could
// not be had or written, a band or page could not be output, the job could
// not be delivered; nothing of it is left looking complete) or the
// device-memory allocator cannot be destroyed; every step runs either way.
BOOL DrvEndDocImpl(SURFOBJ* pso, FLONG flags);

// The page's device-memory allocator: the previous one destroyed, a new one
// made when the driver data gives a size and the TrueType option is on.
// 1 with the on/off value in `on`, 0 when an allocator cannot be destroyed
// or made.
int PageDeviceMemoryStart(RmPdev* pdev, DWORD* on);
