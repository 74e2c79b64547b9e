/*
 * Frames a print job in PJL around page data that is written elsewhere. PjlWriteJobName runs first
 * and stores the cleaned name in the PDEV, where PjlWriteEoj later reads it. In between, each page
 * is a pair of calls: PjlWritePageStart returns 1 when it named the page, and the caller passes
 * that result to PjlWritePageEnd, which then writes the repeats.
 */
#include "driver/job/PjlFraming.h"

#include "driver/common/ComSettings.h"
#include "driver/common/RenderServices.h"
#include "driver/common/RmPdev.h"
#include "driver/job/PjlLine.h"
#include "driver/job/RmJobData.h"

namespace {

constexpr const WCHAR* kJobNameLine = u"@PJL JOB NAME = \"%s\"\n";
constexpr const WCHAR* kEojLine = u"@PJL EOJ NAME = \"%s\"\n";
constexpr const WCHAR* kFileNameLine = u"@PJL SET FILENAME = \"data%d\"\n";
constexpr const WCHAR* kReferenceLine = u"@PJL SET REFERNAME = \"data%d\"\n";
// The job-name and end-of-job lines around their name: 19 bytes each, so a
// name that fits one fits the other.
constexpr int kNameLineFrameBytes = 19;
// With a 128-byte line this leaves 128 - 1 - 19 = 108 bytes for the name, the 1 being the
// terminator.
constexpr int kNameBytes = kPjlNameLineBytes - 1 - kNameLineFrameBytes;

PjlOutput PageOutput(const RmPdev* pdev) {
  return ComGetSecondOutput(pdev) != 0 ? PjlOutput::kSecond : PjlOutput::kMain;
}

const char* LanguageLine(const RmPdev* pdev) {
  return ComIsPageFileMode(pdev) != 0 ? kPjlLanguagePageFile : kPjlLanguageTiff;
}

}  // namespace

bool PjlIsCopiesByReference(const RmPdev* pdev) {
  return ComGetNupKind(pdev) == 0 && ComIsItem1283(pdev) != 0 && ComIsCollate(pdev) == 0;
}

bool PjlIsLabelAreaMode(const RmPdev* pdev, PjlLabelArea* area) {
  if (pdev == nullptr || pdev->jobData == nullptr) return false;
  const PageOutputParams* block = JobGetPageBlock(pdev->jobData);
  if (block == nullptr || block->labelMargin == 0) return false;
  if (area != nullptr) *area = {block->labelMarginMode, block->paperKind, block->paperOrientation};
  return true;
}

int PjlWriteJobName(RmPdev* pdev, const WCHAR* name) {
  if (pdev == nullptr) return 1;
  WCHAR* stored = pdev->job.names.pjlJobName;
  // This comes before the null test, so in label-area mode even a null name writes a line with an
  // empty name.
  if (PjlIsLabelAreaMode(pdev)) name = u"";
  if (name == nullptr) {
    // The empty stored name makes PjlWriteEoj write nothing.
    stored[0] = 0;
    return 1;
  }
  // Keep the name as the line carries it, so the end-of-job line repeats it.
  PjlCleanText(name, stored, kJobPjlNameChars, kNameBytes);
  PjlWriteLine(pdev, PjlOutput::kMain, kPjlNameLineBytes, kJobNameLine, {stored});
  return 1;
}

int PjlWritePageStart(RmPdev* pdev, int pageNumber) {
  if (pdev == nullptr) return 0;
  const PjlOutput output = PageOutput(pdev);
  const bool byReference = PjlIsCopiesByReference(pdev);
  if (byReference) PjlWriteLine(pdev, output, kPjlLineBytes, kFileNameLine, {pageNumber});
  PjlWriteText(pdev, output, LanguageLine(pdev));
  return byReference ? 1 : 0;
}

int PjlWritePageEnd(RmPdev* pdev, int pageNumber, int startResult) {
  if (pdev == nullptr) return 1;
  const PjlOutput output = PageOutput(pdev);
  PjlWriteText(pdev, output, "\n\x1b%-12345X\n");
  if (startResult != 1) return 1;
  const LONG copies = ComGetCopies(pdev);
  // The page data itself is the first copy, so 3 copies give two repeats, and 1 or 0 copies give
  // none.
  for (LONG copy = 1; copy < copies; ++copy) {
    PjlWriteLine(pdev, output, kPjlLineBytes, kReferenceLine, {pageNumber});
    PjlWriteText(pdev, output, LanguageLine(pdev));
    PjlWriteText(pdev, output, "\x1b%-12345X\n");
  }
  return 1;
}

int PjlWriteEoj(RmPdev* pdev) {
  if (pdev == nullptr) return 1;
  const WCHAR* stored = pdev->job.names.pjlJobName;
  // A name that cleaned down to nothing had its name line but gets no end-of-job line.
  if (stored[0] != 0) PjlWriteLine(pdev, PjlOutput::kMain, kPjlNameLineBytes, kEojLine, {stored});
  return 1;
}
