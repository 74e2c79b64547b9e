/*
 * Pins the layout of the PDEV, then checks what enabling a sample model leaves in it. The layout
 * checks work on types and offsets alone and need no model data. The last test goes through
 * MakeSamplePdev, which opens a compiled model file and builds its defaults into the settings
 * buffer and the device block beside the PDEV.
 */
#include "driver/common/RmPdev.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <type_traits>

#include "driver/common/ComSettings.h"
#include "driver/common/JobServices.h"
#include "driver/common/RenderServices.h"
#include "driver/common/testing/PdevTestSupport.h"
#include "driver/settings/items/Item.h"

namespace {

static_assert(std::is_standard_layout_v<RmPdev> && std::is_trivially_copyable_v<RmPdev>,
              "the PDEV is allocated zero-filled and copied field by field");

// K is 0x4B, R 0x52, T 0x54 and D 0x44; shifted by 24, 16, 8 and 0 bits they give 0x4B525444.
TEST(RmPdevTest, SignatureIsKrtdWithTheFirstCharacterOnTop) {
  EXPECT_EQ(kRmPdevSignature, 0x4B525444u);
}

// The enabling, the reset and the escapes rely on the order of the fields.
TEST(RmPdevTest, FieldsLieInTheirOrder) {
  const std::size_t offsets[] = {
      offsetof(RmPdev, signature),
      offsetof(RmPdev, settings),
      offsetof(RmPdev, deviceBlock),
      offsetof(RmPdev, heap),
      offsetof(RmPdev, printer),
      offsetof(RmPdev, logicalResolution),
      offsetof(RmPdev, copies),
      offsetof(RmPdev, engineDevice),
      offsetof(RmPdev, surface),
      offsetof(RmPdev, palette),
      offsetof(RmPdev, ddiState),
      offsetof(RmPdev, documentGeometry),
      offsetof(RmPdev, outputGeometry),
      offsetof(RmPdev, sheetPaperWidth),
      offsetof(RmPdev, modelFile),
      offsetof(RmPdev, commonFile),
      offsetof(RmPdev, deviceFonts),
      offsetof(RmPdev, deviceFontCount),
      offsetof(RmPdev, fontSubTable),
      offsetof(RmPdev, fontNames),
      offsetof(RmPdev, fontIds),
      offsetof(RmPdev, fontNameCount),
      offsetof(RmPdev, jobData),
      offsetof(RmPdev, job),
      offsetof(RmPdev, escJobSetting),
      offsetof(RmPdev, objects),
      offsetof(RmPdev, deviceMemory),
      offsetof(RmPdev, deviceMemoryOn),
      offsetof(RmPdev, trailingSignature),
  };
  // The comparison is strict and prints i, the index of the later field of a pair out of order.
  // The clip fields and sheetPaperLength are not in the list, so moving them may go unnoticed
  // here.
  for (std::size_t i = 1; i < std::size(offsets); ++i) EXPECT_LT(offsets[i - 1], offsets[i]) << i;
  EXPECT_EQ(offsetof(RmPdev, signature), 0u);
  EXPECT_EQ(sizeof(RmPdev{}.settings), kSettingsBufferSize);
  // No padding may follow the trailing signature: it must be the last four bytes of the record.
  EXPECT_EQ(offsetof(RmPdev, trailingSignature) + sizeof(DWORD), sizeof(RmPdev));
}

TEST(RmPdevTest, SamplePdevsHoldTheModelDefaults) {
  const struct {
    const char* file;
    LONG modelCode;
  } models[] = {{"KRTM35.DDD", 2817}, {"KRTC55F.DDD", 2823}};
  for (const auto& m : models) {
    SCOPED_TRACE(m.file);
    auto t = pdev_test::MakeSamplePdev(m.file);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->pdev.deviceBlock, &t->device);
    EXPECT_EQ(t->pdev.signature, kRmPdevSignature);
    EXPECT_EQ(t->pdev.trailingSignature, kRmPdevSignature);
    EXPECT_EQ(t->pdev.settings.devmode.dmPublic.dmDriverVersion, kDriverDevmodeVersion);
    EXPECT_EQ(ComGetModelCode(&t->pdev), m.modelCode);
    // The same model code must come back through the item engine as through ComGetModelCode.
    EXPECT_EQ(t->engine(4625), static_cast<ULONG_PTR>(m.modelCode));
  }
}

}  // namespace
