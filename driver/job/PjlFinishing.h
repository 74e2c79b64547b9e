// The PJL finishing lines of the job header: what the finisher does with the
// printed sheets. Which lines a job gets depends on the finisher kind (device
// item 4646): 1 fold type 1, 2 fold type 2, 3 stacker type 1, 4 stacker type 2
// with stacker fold, 5 baler, 6 unit output tray, 7 finishing program. The
// fold set (FOLDER ... BALER) serves model codes 2817, 2819 and the default
// header, the finish set (FINISHPROGID ... FINISHBALE) model codes 2823,
// 2824, 2826, 2827 and 2828; the output-tray line is shared. Every writer
// takes the PDEV, writes to the main output and returns 1 when it wrote a
// line, else 0.
#pragma once

struct RmPdev;

// Folding chosen: finisher kind 1 with fold type 1 from 2 to 7, or kind 2
// with fold type 2 of 3, 5, 7 or 8.
bool PjlIsFoldingChosen(const RmPdev* pdev);

// ------------------------------------------------------------- fold set
int PjlWriteFolder(RmPdev* pdev);
int PjlWriteFoldRotate(RmPdev* pdev);
int PjlWriteFoldCorner(RmPdev* pdev);
int PjlWriteFoldMargin(RmPdev* pdev);
int PjlWriteFoldSize(RmPdev* pdev);
int PjlWriteStacker(RmPdev* pdev);
int PjlWriteBaler(RmPdev* pdev);
// The folder and stacker lines of model code 2817, in its own keywords.
int PjlWriteFolder2817(RmPdev* pdev);
int PjlWriteStacker2817(RmPdev* pdev);

// --------------------------------------------------------------- shared
int PjlWriteOutputTray(RmPdev* pdev);

// ----------------------------------------------------------- finish set
// Program form 1 (model codes 2823, 2826): finisher kind 1 only. Form 2
// (2824, 2827, 2828): kinds 1, 2 and 7.
int PjlWriteFinishProgram(RmPdev* pdev);
int PjlWriteFinishProgram2(RmPdev* pdev);
int PjlWriteFinishRotate(RmPdev* pdev);
int PjlWriteFinishCorner(RmPdev* pdev);
int PjlWriteFinishMargins(RmPdev* pdev);
int PjlWriteFinishSize(RmPdev* pdev);
int PjlWriteFinishStackMode(RmPdev* pdev);
int PjlWriteFinishBale(RmPdev* pdev);
