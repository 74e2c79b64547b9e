// Tests of the Basic, Tray/Output, Graphics and Advanced pages, the
// Tray/Output sub-dialogs and the margin dialog.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DdmDefaults.h"
#include "driver/ui/UiPages.h"
#include "platform/text/wide_string.h"

namespace {

TEST(UiPagesModel, SampleModelDefaultsBuild) {
  const std::string path = std::string(KRT_MODEL_DIR) + "/KRTM35.DDD";
  DddInstance* instance = CdddOpenPath(platform::utf8_to_utf16(path).c_str());
  ASSERT_NE(instance, nullptr);
  std::unique_ptr<unsigned char[]> settings(new unsigned char[4956]());
  std::unique_ptr<unsigned char[]> device(new unsigned char[3504]());
  WORD failed = 0;
  EXPECT_EQ(DdmBuildDefaults(instance, settings.get(), device.get(), u"KRT-M35", &failed), 1)
      << "item " << failed;
  CdddClose(instance);
}

}  // namespace
