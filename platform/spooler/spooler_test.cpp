/*
 * Runs the spooler calls end to end against a temporary system root, checking both what the calls
 * answer and what lands in the files. The fixture makes the process an administrator and installs
 * one printer before each test, and tests add others through install when they need another port.
 * Variable-size records go through fetch, which checks the size query along the way, while jobs go
 * through print_three, which leaves the job open for the caller to end or abort. Failing writes
 * are tried in a forked child, so that its file size limit does not touch the test process.
 */
#include "platform/spooler/spooler.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/files/files.h"
#include "platform/registry/registry.h"
#include "platform/spooler/spooler_store.h"
#include "platform/system/system.h"
#include "platform/text/text.h"

namespace {

// A file that cannot be opened gives an empty string, so a comparison with expected content fails
// rather than passing unnoticed.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Administrator status is a setting of the whole process, so the destructor resets it; otherwise a
// test that turned it off would affect the next one. The member root_ is built before SetUp runs,
// so the folders made there lie in the temporary root.
class Spooler : public ::testing::Test {
 protected:
  // The port "KRT1:" is neither a file path nor "FILE:", so jobs of this printer go to the spool
  // folder.
  void SetUp() override {
    platform::set_administrator(true);
    driver_folder_ = root_.path() + "/drivers/x64/3";
    ASSERT_TRUE(platform::make_directories(driver_folder_));
    install(u"ZN KRT Printer", u"KRT1:");
  }
  ~Spooler() override { platform::set_administrator(std::nullopt); }

  // May be called again within a test to add printers; they share the driver folder and driver
  // files and differ in name and port.
  void install(const std::u16string& name, const std::u16string& port) {
    platform::PrinterSetup s;
    s.name = name;
    s.driver_name = u"ZN KRT Driver";
    s.driver_folder = platform::utf8_to_utf16(driver_folder_);
    s.driver_path = u"libfenmora.so";
    s.data_file = u"model.ddd";
    s.config_file = u"libemberlu.so";
    s.dependent_files = {u"ivrel.res", u"libcobrin.so"};
    s.port = port;
    // The public part and four private bytes form one block. dmDriverExtra has to equal the length
    // of the "priv" appended below, because a reader finds the private part's size there.
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmDriverExtra = 4;
    dm.dmPaperSize = 9;
    s.devmode.assign(reinterpret_cast<const char*>(&dm), sizeof dm);
    s.devmode += "priv";
    ASSERT_EQ(platform::install_printer(s), ERROR_SUCCESS);
  }

  // A failed open is recorded but does not stop the test, so the handle returned may then be
  // unusable. The default access is enough for reading and printing, not for changing settings or
  // data.
  HANDLE open(const char16_t* name, DWORD access = PRINTER_ACCESS_USE) {
    PRINTER_DEFAULTSW d{nullptr, nullptr, access};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(name, &h, &d));
    return h;
  }

  // Fetches a record of any level through the size query.
  std::vector<BYTE> fetch(BOOL (*get)(HANDLE, DWORD, LPBYTE, DWORD, LPDWORD), HANDLE h,
                          DWORD level) {
    // The query with no buffer must fail and still give the size, and a buffer of exactly that
    // size must then do. Equal sizes from both calls show that measuring and packing follow the
    // same layout.
    DWORD need = 0;
    EXPECT_FALSE(get(h, level, nullptr, 0, &need));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> buf(need);
    DWORD again = 0;
    EXPECT_TRUE(get(h, level, buf.data(), need, &again));
    EXPECT_EQ(again, need);
    // The record's text pointers point into this vector's storage, so the caller must keep the
    // vector for as long as it reads the record.
    return buf;
  }

  platform::ScopedTestRoot root_;
  std::string driver_folder_;
};

BOOL get_printer(HANDLE h, DWORD level, LPBYTE b, DWORD n, LPDWORD need) {
  return GetPrinterW(h, level, b, n, need);
}
// Drops the environment argument, passing null for it, so that the driver call fits the function
// type fetch takes.
BOOL get_driver(HANDLE h, DWORD level, LPBYTE b, DWORD n, LPDWORD need) {
  return GetPrinterDriverW(h, nullptr, level, b, n, need);
}

// Covers refusal at three points: opening an unknown name, opening with rights the process lacks,
// and writing through a handle that was opened without them.
TEST_F(Spooler, OpenIsDeniedForAbsentPrintersAndRefusedRights) {
  HANDLE h = nullptr;
  EXPECT_FALSE(OpenPrinterW(u"No Such Printer", &h, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  // The name matches without regard to case, since the printer's folder is derived from the
  // case-folded name.
  EXPECT_TRUE(OpenPrinterW(u"zn krt printer", &h, nullptr));
  EXPECT_TRUE(ClosePrinter(h));
  // The first close ended the handle, so closing it again must fail.
  EXPECT_FALSE(ClosePrinter(h));
  platform::set_administrator(false);
  PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
  EXPECT_FALSE(OpenPrinterW(u"ZN KRT Printer", &h, &admin));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Without administrator status the printer can still be opened for use; the write below is
  // refused because this handle lacks the administer right.
  h = open(u"ZN KRT Printer");
  const BYTE one = 1;
  EXPECT_EQ(SetPrinterDataW(h, u"MODE", REG_BINARY, &one, 1), ERROR_ACCESS_DENIED);
  ClosePrinter(h);
}

// Reads the same installed settings through each supported level, so a field filled wrongly at one
// level shows up against the others.
TEST_F(Spooler, PrinterSettingsAtEachLevel) {
  HANDLE h = open(u"ZN KRT Printer");
  auto l2 = fetch(get_printer, h, 2);
  const auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(l2.data());
  EXPECT_EQ(std::u16string(p2->pPrinterName), u"ZN KRT Printer");
  EXPECT_EQ(std::u16string(p2->pDriverName), u"ZN KRT Driver");
  EXPECT_EQ(std::u16string(p2->pPortName), u"KRT1:");
  ASSERT_NE(p2->pDevMode, nullptr);
  EXPECT_EQ(p2->pDevMode->dmPaperSize, 9);
  // The driver's private bytes must follow the public structure directly, as they were stored.
  EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(p2->pDevMode) + sizeof(DEVMODEW), "priv", 4),
            0);
  // Texts of odd lengths may precede the device mode in the buffer, so this checks that the packer
  // rounds its offset up to 8.
  EXPECT_EQ(reinterpret_cast<UINT_PTR>(p2->pDevMode) % 8, 0u);
  auto l1 = fetch(get_printer, h, 1);
  EXPECT_EQ(std::u16string(reinterpret_cast<const PRINTER_INFO_1W*>(l1.data())->pName),
            u"ZN KRT Printer");
  auto l4 = fetch(get_printer, h, 4);
  EXPECT_EQ(reinterpret_cast<const PRINTER_INFO_4W*>(l4.data())->Attributes,
            PRINTER_ATTRIBUTE_LOCAL);
  auto l5 = fetch(get_printer, h, 5);
  EXPECT_EQ(std::u16string(reinterpret_cast<const PRINTER_INFO_5W*>(l5.data())->pPortName),
            u"KRT1:");
  // An unsupported level is refused as such, not answered with a size.
  DWORD need = 0;
  EXPECT_FALSE(GetPrinterW(h, 3, nullptr, 0, &need));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);

  auto d3 = fetch(get_driver, h, 3);
  const auto* d = reinterpret_cast<const DRIVER_INFO_3W*>(d3.data());
  std::u16string folder = platform::utf8_to_utf16(driver_folder_);
  EXPECT_EQ(std::u16string(d->pDataFile), folder + u"/model.ddd");
  EXPECT_EQ(std::u16string(d->pDriverPath), folder + u"/libfenmora.so");
  // The explicit length is needed because a plain conversion would stop at the first null. It is
  // twice the folder plus 26: 11 for "/ivrel.res" with its null, and 15 for "/libcobrin.so" with
  // its null and the list's closing one.
  EXPECT_EQ(std::u16string(d->pDependentFiles, folder.size() * 2 + 26),
            folder + std::u16string(u"/ivrel.res\0", 11) + folder +
                std::u16string(u"/libcobrin.so\0\0", 15));
  auto d2 = fetch(get_driver, h, 2);
  EXPECT_EQ(std::u16string(reinterpret_cast<const DRIVER_INFO_2W*>(d2.data())->pName),
            u"ZN KRT Driver");
  ClosePrinter(h);
}

// Checks first what a level 2 call changes, then that refused calls change nothing.
TEST_F(Spooler, SetPrinterStoresTheDevmodeCommentAndLocation) {
  HANDLE admin = open(u"ZN KRT Printer", PRINTER_ALL_ACCESS);
  // Room for the public structure and 8 private bytes; dmDriverExtra must state those same 8 for
  // the block to be stored whole.
  std::vector<BYTE> bytes(sizeof(DEVMODEW) + 8);
  auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmDriverExtra = 8;
  dm->dmPaperSize = 8;
  std::memcpy(bytes.data() + sizeof(DEVMODEW), "private!", 8);
  std::u16string comment = u"Second floor";
  PRINTER_INFO_2W info{};
  info.pDevMode = dm;
  info.pComment = comment.data();
  ASSERT_TRUE(SetPrinterW(admin, 2, reinterpret_cast<LPBYTE>(&info), 0));
  auto l2 = fetch(get_printer, admin, 2);
  const auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(l2.data());
  ASSERT_NE(p2->pDevMode, nullptr);
  // Comparing the whole block covers the private bytes as well as the public fields.
  EXPECT_EQ(std::memcmp(p2->pDevMode, bytes.data(), bytes.size()), 0);
  EXPECT_EQ(std::u16string(p2->pComment), comment);
  // Port and driver name were null in the request, and must still read as installed.
  EXPECT_EQ(std::u16string(p2->pPortName), u"KRT1:");
  EXPECT_EQ(std::u16string(p2->pDriverName), u"ZN KRT Driver");

  // Without a devmode the stored one stays.
  PRINTER_INFO_2W comment_only{};
  std::u16string location = u"Room 12";
  comment_only.pLocation = location.data();
  ASSERT_TRUE(SetPrinterW(admin, 2, reinterpret_cast<LPBYTE>(&comment_only), 0));
  l2 = fetch(get_printer, admin, 2);
  p2 = reinterpret_cast<const PRINTER_INFO_2W*>(l2.data());
  // Paper size 8 is from the first call; the null pDevMode of the second must not clear it.
  EXPECT_EQ(p2->pDevMode->dmPaperSize, 8);
  EXPECT_EQ(std::u16string(p2->pLocation), location);

  // One row per refusal. Each row departs from the valid call in a single respect, so the expected
  // error can come from that alone.
  struct Case {
    const char* what;
    HANDLE printer;
    DWORD level;
    WORD dmSize;
    DWORD command;
    DWORD error;
  };
  HANDLE user = open(u"ZN KRT Printer");
  const Case cases[] = {
      {"level 1", admin, 1, sizeof(DEVMODEW), 0, ERROR_INVALID_LEVEL},
      {"a handle without administration", user, 2, sizeof(DEVMODEW), 0, ERROR_ACCESS_DENIED},
      {"a command", admin, 2, sizeof(DEVMODEW), 1, ERROR_INVALID_PARAMETER},
      {"a devmode header too short", admin, 2, 40, 0, ERROR_INVALID_PARAMETER},
      {"a devmode larger than any", admin, 2, sizeof(DEVMODEW) + 2, 0, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Paper size 1 marks the rejected requests: if one were stored after all, the check after the
    // loop would read 1 in place of 8.
    dm->dmSize = c.dmSize;
    dm->dmPaperSize = 1;
    // Clears the previous row's code, so a call that fails without setting an error cannot pass on
    // a stale one.
    SetLastError(0);
    EXPECT_FALSE(SetPrinterW(c.printer, c.level, reinterpret_cast<LPBYTE>(&info), c.command));
    EXPECT_EQ(GetLastError(), c.error);
  }
  SetLastError(0);
  EXPECT_FALSE(SetPrinterW(admin, 2, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // None of the refused calls may have touched the stored device mode.
  l2 = fetch(get_printer, admin, 2);
  EXPECT_EQ(reinterpret_cast<const PRINTER_INFO_2W*>(l2.data())->pDevMode->dmPaperSize, 8);
  ClosePrinter(user);
  ClosePrinter(admin);
}

// The second printer has a name with Japanese characters, so this also checks that such names
// survive storage and enumeration.
TEST_F(Spooler, EnumeratesPrintersAtLevel4) {
  install(u"Another \u30D7\u30EA\u30F3\u30BF", u"FILE:");
  DWORD need = 0, count = 0;
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0,
                             &need, &count));
  std::vector<BYTE> buf(need);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, buf.data(),
                            need, &need, &count));
  ASSERT_EQ(count, 2u);
  const auto* p = reinterpret_cast<const PRINTER_INFO_4W*>(buf.data());
  // Installed last but listed first, because the enumeration is in name order and not in order of
  // installation.
  EXPECT_EQ(std::u16string(p[0].pPrinterName), u"Another \u30D7\u30EA\u30F3\u30BF");
  EXPECT_EQ(std::u16string(p[1].pPrinterName), u"ZN KRT Printer");
}

// Each size goes through a query without a buffer, a buffer one byte short and one with a byte to
// spare. The sizes include an empty value and the neighbours 768 and 769.
TEST_F(Spooler, PrinterDataRoundTripsAtEverySize) {
  HANDLE h = open(u"ZN KRT Printer", PRINTER_ALL_ACCESS);
  const DWORD sizes[] = {0, 1, 768, 769, 76033};
  for (DWORD n : sizes) {
    SCOPED_TRACE(n);
    std::string data(n, '\0');
    // The pattern depends on the size as well as the position, so bytes kept under one value name
    // do not pass for those of another.
    for (DWORD i = 0; i < n; ++i) data[i] = static_cast<char>(i * 7 + n);
    std::u16string name = u"PrinterData" + platform::utf8_to_utf16(std::to_string(n));
    ASSERT_EQ(
        SetPrinterDataW(h, name.c_str(), REG_BINARY, reinterpret_cast<const BYTE*>(data.data()), n),
        ERROR_SUCCESS);
    // A starting value that matches none of the sizes shows that the call really writes the size,
    // even when it is 0.
    DWORD type = 0, need = 12345;
    DWORD e = GetPrinterDataW(h, name.c_str(), &type, nullptr, 0, &need);
    // An empty value needs no room, so even a null buffer succeeds for it.
    EXPECT_EQ(e, n == 0 ? ERROR_SUCCESS : ERROR_MORE_DATA);
    EXPECT_EQ(need, n);
    // The spare byte keeps the buffer's pointer usable when n is 0, and lets the last call show
    // that the size reported is the value's and not the buffer's.
    std::vector<BYTE> back(n + 1, 0xEE);
    if (n > 0) {
      EXPECT_EQ(GetPrinterDataW(h, name.c_str(), &type, back.data(), n - 1, &need),
                ERROR_MORE_DATA);
      EXPECT_EQ(need, n);
    }
    ASSERT_EQ(GetPrinterDataW(h, name.c_str(), &type, back.data(), n + 1, &need), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(need, n);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.data()), n), data);
  }
  DWORD need = 0;
  EXPECT_EQ(GetPrinterDataW(h, u"Missing", nullptr, nullptr, 0, &need), ERROR_FILE_NOT_FOUND);
  const DWORD mode = 3;
  // Written through the form that names the key and read back through the plain one, so both must
  // reach the same key. The read also spells the name in lower case.
  ASSERT_EQ(SetPrinterDataExW(h, u"PrinterDriverData", u"MODE", REG_DWORD,
                              reinterpret_cast<const BYTE*>(&mode), 4),
            ERROR_SUCCESS);
  DWORD back = 0;
  EXPECT_EQ(GetPrinterDataW(h, u"mode", nullptr, reinterpret_cast<BYTE*>(&back), 4, &need),
            ERROR_SUCCESS);
  EXPECT_EQ(back, 3u);
  EXPECT_EQ(DeletePrinterDataW(h, u"MODE"), ERROR_SUCCESS);
  EXPECT_EQ(GetPrinterDataW(h, u"MODE", nullptr, nullptr, 0, &need), ERROR_FILE_NOT_FOUND);
  ClosePrinter(h);
  // Another open of the printer (as from another process) sees the data.
  h = open(u"ZN KRT Printer");
  EXPECT_EQ(GetPrinterDataW(h, u"PrinterData769", nullptr, nullptr, 0, &need), ERROR_MORE_DATA);
  EXPECT_EQ(need, 769u);
  ClosePrinter(h);
}

// Answers the call's error code; the value's type is fetched but not compared.
DWORD read_dword(HANDLE h, const char16_t* name, DWORD* value) {
  DWORD need = 0, type = 0;
  return GetPrinterDataW(h, name, &type, reinterpret_cast<BYTE*>(value), sizeof *value, &need);
}

// The handle must have the administer right; without it the error code comes back and nothing is
// written.
DWORD write_dword(HANDLE h, const char16_t* name, DWORD value) {
  return SetPrinterDataW(h, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// Uses one handle with administration rights and one without, to show that a hold belongs to the
// process and not to the handle it was made through.
TEST_F(Spooler, HeldPrinterDataIsThisProcesssOwnAndNeverStored) {
  HANDLE admin = open(u"ZN KRT Printer", PRINTER_ALL_ACCESS);
  HANDLE user = open(u"ZN KRT Printer");
  ASSERT_EQ(write_dword(admin, u"BlockSize", 1), ERROR_SUCCESS);
  ASSERT_EQ(write_dword(admin, u"Block1", 1), ERROR_SUCCESS);
  ASSERT_EQ(write_dword(admin, u"Other", 1), ERROR_SUCCESS);
  // The raw bytes of the store file are the baseline; comparing files shows what was saved
  // regardless of what the calls report.
  const std::string store = platform::printer_store(u"ZN KRT Printer").path();
  const std::string stored = file_bytes(store);
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(platform::hold_printer_data(nullptr, {u"BlockSize"}), DWORD(ERROR_INVALID_HANDLE));
  // Holding works through the handle without administration rights and ignores the case of names.
  // Block2 has no stored value yet, and a name like that can be held too.
  ASSERT_EQ(platform::hold_printer_data(user, {u"blocksize", u"Block1", u"Block2"}), ERROR_SUCCESS);
  DWORD v = 0;
  // Held, not yet written: as stored.
  ASSERT_EQ(read_dword(user, u"BlockSize", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, 1u);
  // Written, removed and made in this process: every handle of the process
  // sees it, in both forms of the call, while the store stays as it was.
  EXPECT_EQ(write_dword(user, u"BlockSize", 2), DWORD(ERROR_ACCESS_DENIED));
  // The hold was made through the other handle and in another spelling, yet it must catch this
  // write.
  ASSERT_EQ(write_dword(admin, u"BLOCKSIZE", 2), ERROR_SUCCESS);
  ASSERT_EQ(DeletePrinterDataW(admin, u"Block1"), ERROR_SUCCESS);
  // The first removal was recorded in the process's own copy, so a second one finds nothing
  // although the store still has the value. Block2 is missing for another reason: it was never
  // written.
  EXPECT_EQ(DeletePrinterDataW(admin, u"Block1"), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(DeletePrinterDataW(admin, u"Block2"), DWORD(ERROR_FILE_NOT_FOUND));
  ASSERT_EQ(write_dword(admin, u"Block2", 3), ERROR_SUCCESS);
  ASSERT_EQ(write_dword(admin, u"Other", 4), ERROR_SUCCESS);  // not held: stored
  // A handle opened after the writes must see the held values as well.
  HANDLE again = open(u"zn krt printer");
  ASSERT_EQ(read_dword(again, u"BlockSize", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, 2u);
  DWORD need = 0, type = 0;
  ASSERT_EQ(GetPrinterDataExW(again, u"PrinterDriverData", u"Block2", &type,
                              reinterpret_cast<BYTE*>(&v), sizeof v, &need),
            ERROR_SUCCESS);
  EXPECT_EQ(v, 3u);
  EXPECT_EQ(read_dword(again, u"Block1", &v), DWORD(ERROR_FILE_NOT_FOUND));
  ASSERT_EQ(read_dword(again, u"Other", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, 4u);
  // The store holds what it held, apart from the value not held.
  ASSERT_EQ(write_dword(admin, u"Other", 1), ERROR_SUCCESS);
  EXPECT_EQ(file_bytes(store), stored);
  // A change of the stored values meanwhile (as from the printer's
  // properties in another process) is kept in the store.
  ASSERT_EQ(write_dword(admin, u"Other", 5), ERROR_SUCCESS);
  ASSERT_EQ(read_dword(again, u"Other", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, 5u);
  ClosePrinter(again);
  ClosePrinter(user);
  ClosePrinter(admin);
}

// Held values must be tied to the system root as well as the printer's name, or two printers of
// the same name in different roots would share them.
TEST_F(Spooler, HeldPrinterDataIsOfThePrinterInItsOwnSystemRoot) {
  HANDLE admin = open(u"ZN KRT Printer", PRINTER_ALL_ACCESS);
  ASSERT_EQ(write_dword(admin, u"BlockSize", 1), ERROR_SUCCESS);
  ASSERT_EQ(platform::hold_printer_data(admin, {u"BlockSize"}), ERROR_SUCCESS);
  ASSERT_EQ(write_dword(admin, u"BlockSize", 2), ERROR_SUCCESS);
  ClosePrinter(admin);
  {
    // The printer of the same name in another system root.
    platform::ScopedTestRoot other;
    // The inner root starts without printers, so the same name is installed afresh there.
    install(u"ZN KRT Printer", u"KRT1:");
    HANDLE there = open(u"ZN KRT Printer", PRINTER_ALL_ACCESS);
    DWORD v = 0;
    // The fresh printer has no such value, so finding one would mean that the copy held for the
    // outer root had leaked in.
    EXPECT_EQ(read_dword(there, u"BlockSize", &v), DWORD(ERROR_FILE_NOT_FOUND));
    ClosePrinter(there);
  }
  // With the inner root gone, the first printer is reached again. The store has 1, so reading 2
  // shows that the held copy outlived both the closed handle and the change of root.
  admin = open(u"ZN KRT Printer", PRINTER_ALL_ACCESS);
  DWORD v = 0;
  ASSERT_EQ(read_dword(admin, u"BlockSize", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, 2u);
  ClosePrinter(admin);
}

// Goes from reading the built-in forms to adding, changing and deleting one, all through a handle
// opened just for use.
TEST_F(Spooler, BuiltInFormsAndAddedForms) {
  HANDLE h = open(u"ZN KRT Printer");
  DWORD need = 0, count = 0;
  EXPECT_FALSE(EnumFormsW(h, 1, nullptr, 0, &need, &count));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buf(need);
  ASSERT_TRUE(EnumFormsW(h, 1, buf.data(), need, &need, &count));
  ASSERT_EQ(count, 118u);
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buf.data());
  struct Case {
    DWORD index;  // paper size of the device mode
    const char16_t* name;
    LONG cx, cy;
  };
  const Case cases[] = {{1, u"Letter", 215900, 279400},
                        {9, u"A4", 210000, 297000},
                        {8, u"A3", 297000, 420000},
                        {13, u"B5 (JIS)", 182000, 257000},
                        {43, u"Japanese Postcard", 100000, 148000},
                        {70, u"A6", 105000, 148000},
                        {88, u"B6 (JIS)", 128000, 182000},
                        {118, u"PRC Envelope #10 Rotated", 458000, 324000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // Form n stands at position n - 1, so A4, paper size 9, is forms[8]. Sizes are in thousandths
    // of a millimetre: 210000 is 210 mm.
    const FORM_INFO_1W& f = forms[c.index - 1];
    EXPECT_EQ(std::u16string(f.pName), c.name);
    EXPECT_EQ(f.Flags, FORM_BUILTIN);
    EXPECT_EQ(f.Size.cx, c.cx);
    EXPECT_EQ(f.Size.cy, c.cy);
    EXPECT_EQ(f.ImageableArea.right, c.cx);
  }
  // A built-in form's name counts as in use, just as the name of an added form does further down.
  FORM_INFO_1W add{FORM_USER, const_cast<LPWSTR>(u"A4"), {210000, 297000}, {0, 0, 210000, 297000}};
  EXPECT_FALSE(AddFormW(h, 1, reinterpret_cast<BYTE*>(&add)));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  add.pName = const_cast<LPWSTR>(u"Custom Size 1");
  add.Size = {100000, 150000};
  add.ImageableArea = {0, 0, 100000, 150000};
  ASSERT_TRUE(AddFormW(h, 1, reinterpret_cast<BYTE*>(&add)));
  EXPECT_FALSE(AddFormW(h, 1, reinterpret_cast<BYTE*>(&add)));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  add.Size = {120000, 160000};
  add.ImageableArea = {0, 0, 120000, 160000};
  // The added form is found by its name in another case, and reading it back below must give the
  // new width, 120000.
  ASSERT_TRUE(SetFormW(h, u"custom size 1", 1, reinterpret_cast<BYTE*>(&add)));
  std::vector<BYTE> one(256);
  ASSERT_TRUE(GetFormW(h, u"Custom Size 1", 1, one.data(), 256, &need));
  const auto* f = reinterpret_cast<const FORM_INFO_1W*>(one.data());
  EXPECT_EQ(f->Flags, FORM_USER);
  EXPECT_EQ(f->Size.cx, 120000);
  // Built-in forms cannot be changed.
  EXPECT_FALSE(SetFormW(h, u"Letter", 1, reinterpret_cast<BYTE*>(&add)));
  EXPECT_FALSE(GetFormW(h, u"Nothing", 1, one.data(), 256, &need));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FORM_NAME);
  // The name is still that of the form added above, so getting the size error and not
  // ERROR_FILE_EXISTS shows that sizes are checked before names.
  add.Size = {0, 100};
  EXPECT_FALSE(AddFormW(h, 1, reinterpret_cast<BYTE*>(&add)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FORM_SIZE);
  // The size query fails by design; the assertion accepts that as long as the cause is the missing
  // buffer and nothing else.
  ASSERT_TRUE(EnumFormsW(h, 1, nullptr, 0, &need, &count) ||
              GetLastError() == ERROR_INSUFFICIENT_BUFFER);
  buf.resize(need);
  ASSERT_TRUE(EnumFormsW(h, 1, buf.data(), need, &need, &count));
  // The 118 built-in forms and the one added.
  EXPECT_EQ(count, 119u);
  EXPECT_TRUE(DeleteFormW(h, u"Custom Size 1"));
  ClosePrinter(h);
}

// Prints three pieces as one job and answers the job id.
DWORD print_three(HANDLE h, const char16_t* output, const std::string& a, const std::string& b,
                  const std::string& c) {
  // The casts are needed because the structure's text pointers are not const. A null output leaves
  // the destination to the printer's port.
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"Report \u6587\u66F8"), const_cast<LPWSTR>(output),
                  const_cast<LPWSTR>(u"RAW")};
  DWORD id = StartDocPrinterW(h, 1, reinterpret_cast<BYTE*>(&doc));
  // Returns without a recorded failure, so the caller must check for 0 itself.
  if (id == 0) return 0;
  EXPECT_TRUE(StartPagePrinter(h));
  for (const std::string* s : {&a, &b, &c}) {
    DWORD written = 0;
    EXPECT_TRUE(WritePrinter(h, s->data(), static_cast<DWORD>(s->size()), &written));
    EXPECT_EQ(written, s->size());
  }
  // The page is ended but the job is not: the caller must still call EndDocPrinter or AbortPrinter
  // on the handle.
  EXPECT_TRUE(EndPagePrinter(h));
  return id;
}

// Prints the same three pieces to a file path port, to a file named by the caller and to the spool
// folder, and compares the resulting files byte for byte.
TEST_F(Spooler, JobBytesArriveExactlyAtEachKindOfPort) {
  // The middle piece is large and has null bytes among its 256 different byte values, so cutting
  // at a null, translating line ends or losing part of a long write would show.
  std::string a = "@PJL ENTER LANGUAGE = TIFF6\r\n", b(70000, '\0'), c = "\x1B%-12345X";
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i * 31);
  std::string port_file = root_.path() + "/out/port.prn";
  ASSERT_TRUE(platform::make_directories(root_.path() + "/out"));
  install(u"File Port Printer", platform::utf8_to_utf16(port_file));
  install(u"Named File Printer", u"FILE:");
  struct Case {
    const char16_t* printer;
    std::u16string output;
    std::string expected_file;  // "" = the spool folder
  };
  const std::string named = root_.path() + "/out/chosen.pjl";
  // The rows differ in what decides the destination: the port's own path, the name given with the
  // job, or neither, which leads to the spool folder.
  const Case cases[] = {{u"File Port Printer", u"", port_file},
                        {u"Named File Printer", platform::utf8_to_utf16(named), named},
                        {u"ZN KRT Printer", u"", ""}};
  for (const Case& cs : cases) {
    SCOPED_TRACE(platform::utf16_to_utf8(cs.printer));
    HANDLE h = open(cs.printer);
    DWORD id = print_three(h, cs.output.empty() ? nullptr : cs.output.c_str(), a, b, c);
    ASSERT_NE(id, 0u);
    std::vector<BYTE> job(1024);
    DWORD need = 0;
    ASSERT_TRUE(GetJobW(h, id, 1, job.data(), 1024, &need));
    // Points into the job buffer, so after the second GetJobW below refills that buffer, the same
    // pointer reads the new state.
    const auto* info = reinterpret_cast<const JOB_INFO_1W*>(job.data());
    EXPECT_EQ(std::u16string(info->pDocument), u"Report \u6587\u66F8");
    EXPECT_EQ(std::u16string(info->pDatatype), u"RAW");
    EXPECT_EQ(info->JobId, id);
    EXPECT_TRUE(EndDocPrinter(h));
    // The job can still be queried after its end, and its single page has been counted.
    ASSERT_TRUE(GetJobW(h, id, 1, job.data(), 1024, &need));
    EXPECT_EQ(info->TotalPages, 1u);
    // In the spool folder the file is named after the job: id 7 gives "7.spl".
    std::string file = cs.expected_file.empty()
                           ? root_.path() + "/spool/" + std::to_string(id) + ".spl"
                           : cs.expected_file;
    EXPECT_EQ(file_bytes(file), a + b + c);
    ClosePrinter(h);
  }
}

// The first part covers jobs refused at the start and calls made without a job; the second covers
// a write that fails midway.
TEST_F(Spooler, JobErrorsAreReported) {
  install(u"Named File Printer", u"FILE:");
  HANDLE h = open(u"Named File Printer");
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"d"), nullptr, nullptr};
  EXPECT_EQ(StartDocPrinterW(h, 1, reinterpret_cast<BYTE*>(&doc)), 0u);  // FILE: needs a name
  doc.pOutputFile = const_cast<LPWSTR>(u"/etc/stolen.prn");
  EXPECT_EQ(StartDocPrinterW(h, 1, reinterpret_cast<BYTE*>(&doc)), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // The missing output name alone would also refuse this job, so the expected error shows that the
  // data type is checked first.
  doc.pOutputFile = nullptr;
  doc.pDatatype = const_cast<LPWSTR>(u"EMF");
  EXPECT_EQ(StartDocPrinterW(h, 1, reinterpret_cast<BYTE*>(&doc)), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATATYPE);
  // None of the starts above succeeded, so the handle has no job to write to or to end.
  DWORD written = 0;
  EXPECT_FALSE(WritePrinter(h, "x", 1, &written));
  EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
  EXPECT_FALSE(EndDocPrinter(h));
  ClosePrinter(h);

  // A write that the file system refuses fails and says so; the job keeps
  // the cause, and its end fails with it though the writer went on.
  pid_t pid = ::fork();
  // The child reports through exit codes, since its test assertions would not reach the parent.
  // Leaving with _exit skips destructors and exit handlers, so the fixture is not torn down a
  // second time. Ignoring SIGXFSZ matters because its default action would kill the child before
  // the write could return an error.
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Files written by the child may grow to 1000 bytes; the limit set from this ends with the
    // child.
    struct rlimit lim = {1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    HANDLE p = nullptr;
    if (!OpenPrinterW(u"ZN KRT Printer", &p, nullptr)) _exit(10);
    DOC_INFO_1W d{const_cast<LPWSTR>(u"big"), nullptr, nullptr};
    if (StartDocPrinterW(p, 1, reinterpret_cast<BYTE*>(&d)) == 0) _exit(11);
    std::string big(5000, 'x');
    DWORD w = 0;
    // Of the 5000 bytes, the first 1000 fit under the limit and the rest are refused, so the call
    // must fail and yet report 1000 written.
    if (WritePrinter(p, big.data(), 5000, &w)) _exit(12);
    if (w != 1000) _exit(13);
    const DWORD cause = platform::printer_job_error(p);
    if (cause == ERROR_SUCCESS || cause != GetLastError()) _exit(14);
    // A later failing write must leave the first cause in place.
    if (WritePrinter(p, big.data(), 10, &w) || platform::printer_job_error(p) != cause) _exit(15);
    // Ending the job fails with the stored cause, then clears it, so the next query reports no
    // error.
    if (EndDocPrinter(p) || GetLastError() != cause) _exit(16);
    if (platform::printer_job_error(p) != ERROR_SUCCESS) _exit(17);
    _exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A normal exit rules out death by a signal; a code from 10 to 17 tells which step in the child
  // failed.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The output must be there before the abort and gone after it, and the handle must be able to
// print again.
TEST_F(Spooler, AbortRemovesTheJobsOutput) {
  HANDLE h = open(u"ZN KRT Printer");
  DWORD id = print_three(h, nullptr, "a", "b", "c");
  ASSERT_NE(id, 0u);
  std::string file = root_.path() + "/spool/" + std::to_string(id) + ".spl";
  // The job has not ended yet, so the bytes must already be in the file as soon as the writes
  // return.
  EXPECT_EQ(file_bytes(file), "abc");
  EXPECT_TRUE(AbortPrinter(h));
  EXPECT_EQ(::access(file.c_str(), F_OK), -1);
  // The same handle takes a new job, whose id must be higher: an aborted job's id is not given out
  // again.
  DWORD next = print_three(h, nullptr, "d", "e", "f");
  EXPECT_GT(next, id);
  EXPECT_TRUE(EndDocPrinter(h));
  ClosePrinter(h);
}

}  // namespace
