// The PJL paper-size lines of the job header: input mode, output mode, the
// fifteen paper slots, the image layout pairs and the image rotation lines,
// in the coarse keyword set and in the fine set, with their label-area forms.
// Every writer takes the PDEV, writes to the main output and returns 1 when it
// wrote a line, else 0. The values come from the output paper P (item 262),
// the job paper J and its mode M, their families, the roll pairing, the
// custom-paper test, flag items 1302 and 1281, the paper-list mode and item
// 437; wherever P is 267 or 305 the job's own paper stands for it.
#pragma once

#include "platform/win/win_types.h"

struct RmPdev;

// Item 332, except that a custom-paper job takes 1 for 0 and 2.
LONG PjlGetPaperListMode(const RmPdev* pdev);
// P is a custom paper, or P is 267 and J is one.
bool PjlIsCustomPaperJob(const RmPdev* pdev);

// "@PJL DEFAULT INPUTMODE = …"
int PjlWriteInputMode(RmPdev* pdev);
int PjlWriteInputModeFine(RmPdev* pdev);

// "@PJL DEFAULT OUTPUTMODE = …", with its three rules: the sized rule (the
// sheet size of P unless P is 267 or 305), the family rule for `family` and
// the mixed rule for `paperId`.
int PjlWriteOutputMode(RmPdev* pdev);
int PjlWriteOutputModeFine(RmPdev* pdev);
int PjlWriteOutputSize(RmPdev* pdev);
int PjlWriteOutputSizeFine(RmPdev* pdev);
int PjlWriteFamilyOutputMode(RmPdev* pdev, int family);
int PjlWriteFamilyOutputModeFine(RmPdev* pdev, int family);
int PjlWriteMixedOutputMode(RmPdev* pdev, int paperId);
int PjlWriteMixedOutputModeFine(RmPdev* pdev, int paperId);

// "@PJL DEFAULT PAPER<n>SIZE = …" for n = 1 to 15, or nothing.
int PjlWritePaperList(RmPdev* pdev);
int PjlWritePaperListFine(RmPdev* pdev);
// "@PJL DEFAULT IMAGE<n>LAYOUTX/Y = AUTO or 0" for n = 1 to 15, or nothing.
int PjlWriteImageLayout(RmPdev* pdev);
// "@PJL DEFAULT IMAGE<n>ROTATE = FIRST or LAST" for n = 1 to 15, or nothing.
int PjlWriteImageRotate(RmPdev* pdev);

// The label-area forms, by the label margin mode m, the paper kind k and the
// orientation o of the page-output block.
int PjlWritePaperListLabelArea(RmPdev* pdev, LONG marginMode, LONG paperKind);
int PjlWriteImageLayoutLabelArea(RmPdev* pdev, LONG marginMode, LONG paperKind, LONG orientation);
int PjlWriteImageRotateLabelArea(RmPdev* pdev, LONG marginMode, LONG paperKind, LONG orientation);
