/*
 * Runs the file and spooler calls against scratch folders and test printers and checks both their
 * answers and what they leave on disk. The file tests share a fixture whose root folder holds
 * their work files. They read results back through the standard library, so a fault in the read
 * call cannot hide one in the write call. The spool tests take a printer from the helpers, write
 * through the second handle that the job opens, and then look into the printer's spool folder.
 */
#include "driver/job/DrvIo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "driver/job/testing/JobTestPrinter.h"
#include "driver/settings/store/testing/SettingsTestPrinter.h"
#include "platform/files/files.h"
#include "platform/spooler/spooler.h"
#include "platform/system/system.h"
#include "platform/text/wide_string.h"

namespace {

namespace fs = std::filesystem;

class DrvIoTest : public ::testing::Test {
 protected:
  std::u16string At(const char* name) const {
    return platform::utf8_to_utf16(root_.path() + "/" + name);
  }
  std::string Read(const char* name) const {
    std::ifstream in(root_.path() + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The temporary file test expects the system's temporary and Windows folders to be "tmp" and
  // "windows" below this root, so the root must exist before a test makes its first call.
  platform::ScopedTestRoot root_;
};

TEST_F(DrvIoTest, OpenFileFlagsChooseCreationAndAccess) {
  struct Case {
    const char* name;
    DWORD flags;
    bool exists;
    bool opens;
    bool writes;
    const char* content;  // after writing "new"
  };
  // Writing starts at position 0. An existing "oldfix" that is merely opened therefore becomes
  // "newfix", with its tail kept, while kDrvIoCreateNew empties the file first and leaves just
  // "new".
  const Case cases[] = {
      {"open or create, existing", 0, true, true, true, "newfix"},
      {"open or create, missing", 0, false, true, true, "new"},
      {"always new", kDrvIoCreateNew, true, true, true, "new"},
      {"read-only existing", kDrvIoReadOnly, true, true, false, "oldfix"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous row left its file behind; without this the "missing" row would find one.
    fs::remove(root_.path() + "/f");
    // The temporary stream ends with this statement, so the text is flushed and the file closed
    // before it is opened without sharing.
    if (c.exists) std::ofstream(root_.path() + "/f") << "oldfix";
    HANDLE h = DrvIoOpenFile(At("f").c_str(), c.flags);
    ASSERT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    // No row can yield 99, so a 0 afterwards proves that the call itself reset the count.
    DWORD count = 99;
    EXPECT_EQ(DrvIoWriteFile(h, "new", 3, &count) != FALSE, c.writes);
    EXPECT_EQ(count, c.writes ? 3u : 0u);
    // Opened without sharing: nobody else can open it meanwhile.
    EXPECT_EQ(DrvIoOpenFile(At("f").c_str(), kDrvIoReadOnly), INVALID_HANDLE_VALUE);
    EXPECT_TRUE(DrvIoCloseFile(h));
    EXPECT_EQ(Read("f"), c.content);
  }
  EXPECT_EQ(DrvIoOpenFile(nullptr, 0), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(DrvIoCloseFile(INVALID_HANDLE_VALUE));
}

TEST_F(DrvIoTest, TransfersCheckTheirArgumentsFirst) {
  HANDLE h = DrvIoOpenFile(At("t").c_str(), kDrvIoCreateNew);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char buffer[4] = {};
  struct Case {
    const char* name;
    HANDLE handle;
    bool withBuffer;
    DWORD n;
    BOOL result;
  };
  // No row gets as far as the system call. The last two differ in n alone: a null buffer is an
  // error for 1 byte and a success for 0 bytes.
  const Case cases[] = {
      {"invalid handle", INVALID_HANDLE_VALUE, true, 1, FALSE},
      {"null handle", nullptr, true, 1, FALSE},
      {"null buffer", h, false, 1, FALSE},
      {"nothing to move", h, false, 0, TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    void* b = c.withBuffer ? buffer : nullptr;
    DWORD count = 99;
    EXPECT_EQ(DrvIoWriteFile(c.handle, b, c.n, &count), c.result);
    EXPECT_EQ(count, 0u);
    count = 99;
    EXPECT_EQ(DrvIoReadFile(c.handle, b, c.n, &count), c.result);
    EXPECT_EQ(count, 0u);
    count = 99;
    // The handle h belongs to a file, not a printer, which is fine here because the arguments are
    // settled before WritePrinter would see it.
    EXPECT_EQ(DrvIoWritePrinter(c.handle, b, c.n, &count), c.result);
    EXPECT_EQ(count, 0u);
  }
  DWORD count = 0;
  ASSERT_TRUE(DrvIoWriteFile(h, "abcdef", 6, &count));
  // The write left the position at 6. Going back to 2 makes the 3-byte read deliver bytes 2 to 4,
  // "cde".
  EXPECT_EQ(DrvIoSeekFile(h, 2), 2);
  ASSERT_TRUE(DrvIoReadFile(h, buffer, 3, &count));
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(std::string(buffer, 3), "cde");
  // The file has 6 bytes, so -1 from the end is position 5. A distance of -7 would lie before the
  // start; the move fails, and the -1 is the failure answer, not a position.
  EXPECT_EQ(DrvIoSeekFileEnd(h, -1), 5);
  EXPECT_EQ(DrvIoSeekFileEnd(h, -7), -1);
  EXPECT_EQ(DrvIoSeekFile(INVALID_HANDLE_VALUE, 0), -1);
  EXPECT_TRUE(DrvIoCloseFile(h));
  EXPECT_TRUE(DrvIoDeleteFile(At("t").c_str()));
  EXPECT_FALSE(DrvIoDeleteFile(At("t").c_str()));
  EXPECT_FALSE(DrvIoDeleteFile(nullptr));
}

// Makes the folder a file, so that no file can be made in it.
void Block(const std::string& folder) {
  // The path may be a folder with files in it, and a stream can neither replace a folder nor
  // create the missing parent.
  fs::remove_all(folder);
  fs::create_directories(fs::path(folder).parent_path());
  std::ofstream(folder) << "x";
}

TEST_F(DrvIoTest, MakeTempFileTakesTheFirstFolderThatGivesAFile) {
  const std::string tmp = root_.path() + "/tmp", windows = root_.path() + "/windows";
  struct Case {
    const char* name;
    bool blockTemp;
    bool blockWindows;
    std::string folder;  // "" when none gives a file
  };
  // Nothing is unblocked between rows, so they must run from all folders free to all blocked. The
  // last row also counts on the system folder failing together with the Windows folder, below
  // which it normally lies.
  const Case cases[] = {
      {"temporary folder", false, false, tmp},
      {"Windows folder", true, false, windows},
      {"no folder", true, true, ""},
  };
  // The current folder is one that is gone, so it gives no file either.
  const fs::path previous = fs::current_path();
  fs::create_directories(root_.path() + "/gone");
  // The process has to enter the folder before it is removed. The current folder belongs to the
  // whole process, so it is put back after the loop for the tests that follow.
  fs::current_path(root_.path() + "/gone");
  fs::remove(root_.path() + "/gone");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.blockTemp) Block(tmp);
    if (c.blockWindows) Block(windows);
    // The old text shows that a failing call empties the name instead of leaving it alone.
    WCHAR name[MAX_PATH] = u"stale";
    EXPECT_EQ(DrvIoMakeTempFile(name), c.folder.empty() ? 0 : 1);
    const std::string made = platform::utf16_to_utf8(name);
    if (c.folder.empty()) {
      EXPECT_EQ(made, "");
    } else {
      EXPECT_EQ(fs::path(made).parent_path().string(), c.folder);
      EXPECT_EQ(fs::path(made).filename().string().substr(0, 3), "ZNP");
      // GetTempFileNameW with a unique number of 0 creates the file as well as naming it, so the
      // file must exist already.
      EXPECT_TRUE(fs::is_regular_file(made));
    }
  }
  fs::current_path(previous);
  // No fixed name stood in anywhere under the root.
  EXPECT_FALSE(fs::exists(root_.path() + "/c/znkrt.tmp"));
  EXPECT_EQ(DrvIoMakeTempFile(nullptr), 0);
}

TEST(DrvIoHandles, PassThroughKeepsThePrinterHandle) {
  // Any value but null will do, since both calls just return or compare the handle and never use
  // it.
  HANDLE printer = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x1234));
  EXPECT_EQ(DrvIoPassThrough(printer), printer);
  EXPECT_EQ(DrvIoHasHandle(printer), 1);
  EXPECT_EQ(DrvIoHasHandle(nullptr), 0);
}

TEST(DrvIoSpoolJob, OpensARawJobOfItsOwnAndClosesIt) {
  settings_test::TestPrinter printer;
  HANDLE job = DrvIoOpenSpoolJob(printer.handle(), nullptr, u"Fax to 0123");
  ASSERT_NE(job, nullptr);
  // A different handle shows that the printer was opened a second time, so closing the job leaves
  // the first handle open.
  ASSERT_NE(job, printer.handle());
  DWORD count = 0;
  EXPECT_TRUE(DrvIoWritePrinter(job, "@PJL\n", 5, &count));
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(DrvIoCloseSpoolJob(job), 1);
  // The job's bytes went to the spool folder.
  std::string spooled;
  // Every file in the folder is joined into one string, so stray bytes from a second spool file
  // would also break the comparison.
  for (const auto& entry : fs::directory_iterator(printer.root() + "/spool")) {
    std::ifstream in(entry.path(), std::ios::binary);
    spooled += std::string(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(spooled, "@PJL\n");
  // Closed: a second close fails in every step.
  EXPECT_EQ(DrvIoCloseSpoolJob(job), 0);
  EXPECT_EQ(DrvIoOpenSpoolJob(nullptr, nullptr, u"x"), nullptr);
}

TEST(DrvIoSpoolJob, FailsWhenTheDocumentCannotBeStarted) {
  settings_test::TestPrinter printer;
  // A "FILE:" port needs an output file the job does not name.
  HANDLE toFile =
      job_test::InstallAndOpen(u"To File", printer.folder(), u"libfenmora.so", u"FILE:");
  ASSERT_NE(toFile, nullptr);
  EXPECT_EQ(DrvIoOpenSpoolJob(toFile, nullptr, u"doc"), nullptr);
  // The spool folder may be absent or empty; either way no job data was left.
  EXPECT_FALSE(fs::exists(printer.root() + "/spool") && !fs::is_empty(printer.root() + "/spool"));
  // The failed call closed the handle it had opened itself; this one still belongs to the test.
  ClosePrinter(toFile);
}

}  // namespace
