#include "driver/render/DAccessPaper.h"

// A missing record, or one of another kind, is not the special paper.
BOOL DAccessIsPaperWord82Not256(const DddRecord* paperRecord) {
  if (paperRecord == nullptr || paperRecord->head.kind != kDddPaper) return TRUE;
  const auto* paper = reinterpret_cast<const DddPaperRecord*>(paperRecord);
  return paper->paperCode != kDAccessSpecialPaperCode ? TRUE : FALSE;
}
