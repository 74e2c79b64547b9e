// The PJL stamp and label lines of the job header: up to two stamps (an
// identifier, an optional date form with its delimiter, a colour and an
// optional short label) and the label (a text made of the user's label text,
// the user name, the date and the time, placed in a corner of the sheet).
// In label-area mode the label's corner, position and rotation follow the
// page's label margin mode, paper kind and orientation. Every writer takes
// the PDEV and writes to the main output.
#pragma once

#include "platform/win/win_types.h"

struct RmPdev;

// The user name of the owner and label lines: by device item 4615 the job's
// user name (0), device text 4609 (1) or device text 4638 (other), into `out`
// (room for `capacity` characters); "UnknownUser" when its ANSI form takes 32
// bytes or more or does not convert.
void PjlGetOwnerName(const RmPdev* pdev, WCHAR* out, int capacity);

// The stamp lines, from items 454-460, 481 and 1339 (the second stamp: 467-471,
// 482 and 1344, with the STAMP2 keywords); 1, or 0 for stamp mode 99.
int PjlWriteStamp(RmPdev* pdev);
int PjlWriteStamp2(RmPdev* pdev);

// The label lines: corner, label string, position, rotation and font; 1, or
// 0 when no label part (flag items 1299, 1300, 1301, 1304) is set. In
// label-area mode it hands over to PjlWriteLabelLabelArea.
int PjlWriteLabel(RmPdev* pdev);
// The same lines with the corner, position and rotation of the label margin
// mode m (1, any other value counts as 2), the paper kind k (1 to 5 for A0
// to A4) and the orientation o (1 landscape, else portrait); 1, or 0 when no
// label part is set.
int PjlWriteLabelLabelArea(RmPdev* pdev, LONG marginMode, LONG paperKind, LONG orientation);
int PjlWriteLabelCornerLabelArea(RmPdev* pdev, LONG marginMode, LONG paperKind, LONG orientation);
int PjlWriteLabelPositionLabelArea(RmPdev* pdev, LONG marginMode, LONG paperKind, LONG orientation);
// "@PJL DEFAULT LABELSTRING" with the text LibComposeAnnotationText makes of
// the parts mask (bit 0 label text, 1 date, 2 time, 3 user name), `labelText`
// and the owner's user name; 1.
int PjlWriteLabelString(RmPdev* pdev, const WCHAR* labelText, DWORD partsMask);
// LABELFONTWIDTH and LABELFONTHEIGHT, both the level value of item 404; 1.
int PjlWriteLabelFont(RmPdev* pdev);
