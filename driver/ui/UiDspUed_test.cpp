// The saved setting a closing sheet leaves: written only when the sheet was
// applied, as the DEVMODE value of saved setting 2, the last sheet winning.
#include "driver/ui/UiDspUed.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/settings/store/UsrReg.h"
#include "driver/ui/testing/UiTestModelSheet.h"

namespace {

constexpr char16_t kSaved[] = u"Favorite";
constexpr char16_t kSavedDevmode[] = u"User 2DEVMODE";

class UiDspUedTest : public ui_test::ModelSheet {
 protected:
  std::vector<unsigned char> Settings(unsigned char fill) const {
    std::vector<unsigned char> bytes(kUiSettingsBytes);
    std::memcpy(bytes.data(), settings_.get(), kUiSettingsBytes);
    // Past the devmode's model name: a mark telling the buffers apart.
    std::memset(bytes.data() + kUiSettingsBytes - 64, fill, 64);
    return bytes;
  }
  // The stored DEVMODE value of saved setting 2; empty when there is none.
  std::vector<unsigned char> Stored() const {
    std::vector<unsigned char> bytes(kUiSettingsBytes);
    DWORD read = 0;
    if (UsrRegQueryValue(printer_, bytes.data(), kUiSettingsBytes, REG_BINARY, kSaved,
                         kSavedDevmode, &read) != 0 ||
        read != kUiSettingsBytes) {
      return {};
    }
    return bytes;
  }
  UiDocument Document() const {
    UiDocument document{};
    document.printer = printer_;
    return document;
  }
};

TEST_F(UiDspUedTest, TheLastAppliedSheetIsSavedSetting2) {
  const UiDocument document = Document();
  const auto first = Settings(0x11);
  const auto second = Settings(0x22);
  EXPECT_EQ(UiDspUedSaveOnClose(&document, first.data(), 1), 1);
  EXPECT_EQ(Stored(), first);
  EXPECT_EQ(UiDspUedSaveOnClose(&document, second.data(), 1), 1);
  EXPECT_EQ(Stored(), second);
}

TEST_F(UiDspUedTest, ASheetNeverAppliedWritesNothing) {
  const UiDocument document = Document();
  const auto settings = Settings(0x33);
  EXPECT_EQ(UiDspUedSaveOnClose(&document, settings.data(), 0), 0);
  EXPECT_TRUE(Stored().empty());
  // Nor does it replace what an earlier sheet saved.
  const auto earlier = Settings(0x44);
  ASSERT_EQ(UiDspUedSaveOnClose(&document, earlier.data(), 1), 1);
  EXPECT_EQ(UiDspUedSaveOnClose(&document, settings.data(), 0), 0);
  EXPECT_EQ(Stored(), earlier);
}

TEST_F(UiDspUedTest, TheSavedSettingKeepsItsNameCommentAndFlag) {
  const UiDocument document = Document();
  const auto settings = Settings(0x55);
  const DWORD flag = 7;
  ASSERT_EQ(UsrRegWriteFavorite(printer_, 2, settings.data(), u"Mine", u"Note", &flag), 1);
  const auto changed = Settings(0x66);
  ASSERT_EQ(UiDspUedSaveOnClose(&document, changed.data(), 1), 1);
  DWORD storedFlag = 0;
  EXPECT_EQ(UsrRegQueryValue(printer_, &storedFlag, sizeof storedFlag, REG_DWORD, kSaved,
                             u"User 2SelFlag"),
            0);
  EXPECT_EQ(storedFlag, flag);
  EXPECT_EQ(Stored(), changed);
}

TEST_F(UiDspUedTest, MissingArgumentsWriteNothing) {
  const auto settings = Settings(0x77);
  UiDocument noPrinter{};
  const UiDocument document = Document();
  EXPECT_EQ(UiDspUedSaveOnClose(nullptr, settings.data(), 1), 0);
  EXPECT_EQ(UiDspUedSaveOnClose(&noPrinter, settings.data(), 1), 0);
  EXPECT_EQ(UiDspUedSaveOnClose(&document, nullptr, 1), 0);
  EXPECT_TRUE(Stored().empty());
}

}  // namespace
