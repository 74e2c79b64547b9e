// Printers installed from a driver folder: the folder the build assembles
// for the test driver installs a printer that prints; a folder whose
// driver.txt is missing, incomplete or names a file outside the folder
// installs nothing and says why.
#include "platform/gdi/driver_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/files/files.h"
#include "platform/gdi/print_host.h"
#include "platform/spooler/spooler.h"
#include "platform/system/system.h"
#include "platform/text/wide_string.h"

namespace {

class DriverFolder : public testing::Test {
 protected:
  void SetUp() override { platform::set_administrator(true); }
  void TearDown() override { platform::set_administrator(std::nullopt); }
  platform::ScopedTestRoot root_;
};

TEST_F(DriverFolder, TheBuiltFolderInstallsAPrinterThatPrints) {
  std::string error;
  HANDLE printer = platform::gdi::open_or_install_printer(u"From Folder", KRT_TEST_DRIVER_FOLDER,
                                                          u"FILE:", &error);
  ASSERT_NE(printer, nullptr) << error;
  std::string ps = root_.path() + "/a.ps", pdf = root_.path() + "/a.pdf";
  std::ofstream(ps) << "%!PS\n0 setgray 72 72 100 100 rectfill showpage\n";
  ASSERT_EQ(std::system(("gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 -sDEVICE=pdfwrite -o '" +
                         pdf + "' '" + ps + "'")
                            .c_str()),
            0);
  platform::gdi::PrintOptions options;
  options.dpi = 72;
  std::string out = root_.path() + "/a.pbm";
  EXPECT_TRUE(platform::gdi::print_document(printer, pdf, out, options, &error)) << error;
  EXPECT_TRUE(std::ifstream(out).good());
  ClosePrinter(printer);
  // A second open finds the printer installed.
  printer =
      platform::gdi::open_or_install_printer(u"From Folder", "/nonexistent", u"FILE:", &error);
  EXPECT_NE(printer, nullptr) << error;
  ClosePrinter(printer);
}

TEST_F(DriverFolder, ABadFolderInstallsNothing) {
  struct Case {
    const char* name;
    const char* list;  // null: no driver.txt
  } cases[] = {
      {"no-list", nullptr},
      {"no-driver", "name=Model\n"},
      {"no-name", "driver=libx.so\n"},
      {"outside", "name=Model\ndriver=../libx.so\n"},
      {"outside-file", "name=Model\ndriver=libx.so\nfile=/etc/passwd\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string folder = root_.path() + "/" + c.name;
    ASSERT_TRUE(platform::make_directories(folder));
    if (c.list != nullptr) std::ofstream(folder + "/driver.txt") << c.list;
    std::string error;
    std::u16string name = u"Bad " + platform::utf8_to_utf16(c.name);
    EXPECT_EQ(platform::gdi::open_or_install_printer(name, folder, u"FILE:", &error), nullptr);
    EXPECT_FALSE(error.empty());
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE h = nullptr;
    EXPECT_FALSE(OpenPrinterW(name.c_str(), &h, &d));
  }
  std::string error;
  EXPECT_FALSE(
      platform::gdi::install_printer_from_folder(u"Relative", "drivers/test", u"FILE:", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
