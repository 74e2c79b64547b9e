#include "driver/job/Fax.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/job/Lib.h"
#include "driver/settings/base/Lib.h"
#include "platform/modules/module_loader.h"
#include "platform/text/wide_string.h"

namespace {

// The graphics library as if it lay in `folder`.
void PlaceModuleIn(const std::string& folder) {
  LibResetModule();
  LibInitModule(nullptr, platform::utf8_to_utf16(folder + "/libfenmora.so").c_str());
}

class FaxTest : public ::testing::Test {
 protected:
  void TearDown() override {
    while (FaxGetHelperLibrary() != nullptr) FaxFreeHelperLibrary();
    LibResetModule();
  }
  HINSTANCE module_ = LibGetModuleHandle();
};

TEST_F(FaxTest, TheFirstUserLoadsAndTheLastOneFrees) {
  ASSERT_NE(module_, nullptr);
  PlaceModuleIn(KRT_HESKET_DIR);
  EXPECT_EQ(FaxLoadHelperLibrary(module_), 1);
  const HMODULE loaded = FaxGetHelperLibrary();
  ASSERT_NE(loaded, nullptr);
  EXPECT_NE(GetProcAddress(loaded, "HesketVersion"), nullptr);
  EXPECT_EQ(FaxLoadHelperLibrary(module_), 1);
  EXPECT_EQ(FaxGetHelperLibrary(), loaded);  // not loaded again
  FaxFreeHelperLibrary();
  EXPECT_EQ(FaxGetHelperLibrary(), loaded);  // one user left
  FaxFreeHelperLibrary();
  EXPECT_EQ(FaxGetHelperLibrary(), nullptr);
  FaxFreeHelperLibrary();  // no user: nothing happens
  EXPECT_EQ(FaxGetHelperLibrary(), nullptr);
}

TEST_F(FaxTest, AFailedFirstLoadLeavesNoUserBehind) {
  const std::string empty = std::filesystem::temp_directory_path() / "fax_test_empty";
  std::filesystem::create_directories(empty);
  PlaceModuleIn(empty);
  EXPECT_EQ(FaxLoadHelperLibrary(module_), 0);
  EXPECT_EQ(FaxGetHelperLibrary(), nullptr);
  EXPECT_EQ(FaxLoadHelperLibrary(nullptr), 0);
  // The next enable finds the library: it is loaded now, not taken as loaded.
  PlaceModuleIn(KRT_HESKET_DIR);
  EXPECT_EQ(FaxLoadHelperLibrary(nullptr), 0);
  EXPECT_EQ(FaxGetHelperLibrary(), nullptr);
  EXPECT_EQ(FaxLoadHelperLibrary(module_), 1);
  EXPECT_NE(FaxGetHelperLibrary(), nullptr);
  // One user only: the failed calls counted none.
  FaxFreeHelperLibrary();
  EXPECT_EQ(FaxGetHelperLibrary(), nullptr);
  std::filesystem::remove_all(empty);
}

TEST(LibModule, TheModuleHandleIsTheOneHoldingTheCode) {
  EXPECT_NE(LibGetModuleHandle(), nullptr);
  EXPECT_EQ(LibGetModuleHandle(), LibGetModuleHandle());
}

}  // namespace
