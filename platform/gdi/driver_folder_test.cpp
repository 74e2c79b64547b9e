// Printers installed from a driver folder: the folder the build assembles
// for the test driver installs a printer that prints; a folder whose
// driver.txt is missing, incomplete or names a file outside the folder
// installs nothing and says why; a printer whose store is damaged is
// installed again, the damaged file kept aside.
#include "platform/gdi/driver_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/gdi/print_host.h"
#include "platform/spooler/spooler.h"
#include "platform/spooler/spooler_store.h"
#include "platform/system/system.h"
#include "platform/text/wide_string.h"

namespace {

// googletest builds a new fixture for each test, so each gets its own root_, made before SetUp and
// destroyed after TearDown. The administrator override is not held by the fixture, so TearDown
// must clear it or it would outlast the test.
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
  // The temporary stream is closed at the end of this statement, so gs, started next, reads a
  // complete file. The page holds one black square 100 points wide, and the test needs gs on the
  // path.
  std::ofstream(ps) << "%!PS\n0 setgray 72 72 100 100 rectfill showpage\n";
  ASSERT_EQ(std::system(("gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 -sDEVICE=pdfwrite -o '" +
                         pdf + "' '" + ps + "'")
                            .c_str()),
            0);
  platform::gdi::PrintOptions options;
  options.dpi = 72;
  std::string out = root_.path() + "/a.pbm";
  EXPECT_TRUE(platform::gdi::print_document(printer, pdf, out, options, &error)) << error;
  // Shows only that the output file can be opened; its pixels are not compared.
  EXPECT_TRUE(std::ifstream(out).good());
  ClosePrinter(printer);
  // A second open finds the printer installed.
  printer =
      platform::gdi::open_or_install_printer(u"From Folder", "/nonexistent", u"FILE:", &error);
  // Nothing could be installed from this folder, so a handle here shows that the folder is not
  // needed once the printer exists.
  EXPECT_NE(printer, nullptr) << error;
  ClosePrinter(printer);
}

TEST_F(DriverFolder, AModelsFolderNamesItsDataUserInterfaceAndHelp) {
  const std::string folder = root_.path() + "/model";
  ASSERT_TRUE(platform::make_directories(folder));
  // Only driver.txt is written: the library, data and help files it names do not exist, so the
  // installation must succeed without opening them.
  std::ofstream(folder + "/driver.txt")
      << "name=Model Driver\ndriver=libgraphics.so\ndata=MODEL.DDD\nconfig=libui.so\n"
         "help=HELP.CHM\nfile=ui.res\n";
  std::string error;
  ASSERT_TRUE(platform::gdi::install_printer_from_folder(u"Model", folder, u"FILE:", &error))
      << error;
  PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Model", &h, &d));
  DWORD needed = 0;
  // Called with no buffer to learn the size in bytes. The second call fills bytes with the
  // structure and the strings it points to, so info is usable only while bytes lives.
  GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> bytes(needed);
  ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 3, bytes.data(), needed, &needed));
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(bytes.data());
  const std::u16string wide = platform::utf8_to_utf16(folder);
  EXPECT_EQ(std::u16string(info->pDriverPath), wide + u"/libgraphics.so");
  EXPECT_EQ(std::u16string(info->pDataFile), wide + u"/MODEL.DDD");
  EXPECT_EQ(std::u16string(info->pConfigFile), wide + u"/libui.so");
  EXPECT_EQ(std::u16string(info->pHelpFile), wide + u"/HELP.CHM");
  // pDependentFiles is a list of strings closed by an empty one; building a u16string from the
  // pointer stops at the first terminator, so this compares the first entry.
  EXPECT_EQ(std::u16string(info->pDependentFiles), wide + u"/ui.res");
  ClosePrinter(h);
}

// Three kinds of fault are covered: no list at all, a list lacking the driver or the name, and a
// value that leaves the folder through .. or an absolute path.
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
      {"outside-data", "name=Model\ndriver=libx.so\ndata=../m.ddd\n"},
      {"outside-config", "name=Model\ndriver=libx.so\nconfig=/tmp/libui.so\n"},
      {"outside-help", "name=Model\ndriver=libx.so\nhelp=..\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string folder = root_.path() + "/" + c.name;
    ASSERT_TRUE(platform::make_directories(folder));
    if (c.list != nullptr) std::ofstream(folder + "/driver.txt") << c.list;
    std::string error;
    // A printer name of its own for each case, so that a printer wrongly left by one case cannot
    // be found by the next.
    std::u16string name = u"Bad " + platform::utf8_to_utf16(c.name);
    EXPECT_EQ(platform::gdi::open_or_install_printer(name, folder, u"FILE:", &error), nullptr);
    EXPECT_FALSE(error.empty());
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE h = nullptr;
    // Opening the name directly shows that the refusal left no printer behind.
    EXPECT_FALSE(OpenPrinterW(name.c_str(), &h, &d));
  }
  std::string error;
  EXPECT_FALSE(
      platform::gdi::install_printer_from_folder(u"Relative", "drivers/test", u"FILE:", &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(DriverFolder, ADamagedStoreIsKeptAsideAndThePrinterInstalledAgain) {
  std::string error;
  HANDLE printer =
      platform::gdi::open_or_install_printer(u"Damaged", KRT_TEST_DRIVER_FOLDER, u"FILE:", &error);
  ASSERT_NE(printer, nullptr) << error;
  ClosePrinter(printer);
  const std::string store = platform::printer_store(u"Damaged").path();
  const std::string garbage = "not a printer store \x01\x02\xff";
  std::ofstream(store, std::ios::binary | std::ios::trunc) << garbage;
  // No earlier copy of the store on the disk stands in for it.
  std::remove((store + ".~disk").c_str());
  EXPECT_EQ(platform::damaged_printer_store(u"Damaged"), store);
  // The printer no longer opens; the next open of the model installs it again.
  PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE h = nullptr;
  // A plain open must fail on the damaged store; installing again is asked of
  // open_or_install_printer below.
  EXPECT_FALSE(OpenPrinterW(u"Damaged", &h, &d));
  std::string notice;
  printer = platform::gdi::open_or_install_printer(u"Damaged", KRT_TEST_DRIVER_FOLDER, u"FILE:",
                                                   &error, &notice);
  ASSERT_NE(printer, nullptr) << error;
  ClosePrinter(printer);
  // The repair succeeds, so it is reported through notice, with the store's path, and not by a
  // null handle.
  EXPECT_NE(notice.find(store), std::string::npos) << notice;
  EXPECT_EQ(platform::damaged_printer_store(u"Damaged"), "");
  std::ifstream kept(store + ".damaged", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), garbage);
  // A sound store is left as it is.
  notice.clear();
  // Installing over a sound printer succeeds too. notice was emptied first so that text left by
  // the repair cannot fail the check below.
  ASSERT_TRUE(platform::gdi::install_printer_from_folder(u"Damaged", KRT_TEST_DRIVER_FOLDER,
                                                         u"FILE:", &error, &notice))
      << error;
  EXPECT_EQ(notice, "");
}

}  // namespace
