/*
 * Checks that PdevIsValid accepts a PDEV only while both its leading and its trailing signature
 * hold kRmPdevSignature, and that it rejects null. One heap-allocated PDEV serves the whole table,
 * so each case sets both signatures first.
 */
#include "driver/render/Pdev.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(PdevIsValid, HoldsOnlyWithBothSignatures) {
  EXPECT_EQ(kRmPdevSignature, 0x4B525444u);  // 'K' in the most significant byte
  struct Case {
    const char* what;
    DWORD leading;
    DWORD trailing;
    bool valid;
  };
  const Case cases[] = {
      {"both good", kRmPdevSignature, kRmPdevSignature, true},
      {"leading broken", 0x44545242u, kRmPdevSignature, false},
      {"trailing broken", kRmPdevSignature, 0, false},
  };
  auto pdev = std::make_unique<RmPdev>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pdev->signature = c.leading;
    pdev->trailingSignature = c.trailing;
    EXPECT_EQ(PdevIsValid(pdev.get()), c.valid);
  }
  EXPECT_FALSE(PdevIsValid(nullptr));
}

}  // namespace
