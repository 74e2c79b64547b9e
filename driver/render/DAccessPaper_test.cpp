/*
 * Runs the paper check over records of differing kind and code: only a paper record with code 256
 * gives FALSE, while a font record with that code and a null record give TRUE.
 */
#include "driver/render/DAccessPaper.h"

#include <gtest/gtest.h>

namespace {

TEST(DAccessIsPaperWord82Not256, TellsTheSpecialPaperCode) {
  struct Case {
    WORD kind;
    WORD code;
    BOOL notSpecial;
  };
  const Case cases[] = {
      {kDddPaper, 256, FALSE}, {kDddPaper, 0, TRUE}, {kDddPaper, 257, TRUE}, {kDddFont, 256, TRUE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " code " << c.code);
    DddPaperRecord paper{};
    paper.head.kind = c.kind;
    paper.paperCode = c.code;
    EXPECT_EQ(DAccessIsPaperWord82Not256(reinterpret_cast<const DddRecord*>(&paper)), c.notSpecial);
  }
  EXPECT_EQ(DAccessIsPaperWord82Not256(nullptr), TRUE);
}

}  // namespace
