// The edge cases of the graphics library's driver-common services, one table.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "driver/job/Fax.h"
#include "driver/job/Lib.h"
#include "driver/job/Pd.h"
#include "driver/job/Regdat.h"
#include "driver/job/TmpFile.h"
#include "driver/job/WStr.h"
#include "driver/job/testing/JobTestPrinter.h"
#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/store/testing/SettingsTestPrinter.h"
#include "platform/spooler/spooler.h"

namespace {

// A well-formed substitution table of exactly `bytes` bytes: one pair whose
// name is "Face" and whose value fills the rest.
std::u16string Table(std::size_t bytes) {
  // Half the bytes are characters, less the 4 of the name and 3 terminators. For 768 bytes that is
  // 384 - 3 - 4 = 377 characters of value. The size must be even and at least 14, or the unsigned
  // subtraction wraps.
  const std::size_t valueChars = bytes / 2 - 3 - 4;
  std::u16string table = u"Face";
  table += u'\0';
  table += std::u16string(valueChars, u'v');
  table += u'\0';
  table += u'\0';
  return table;
}

// Stores a table's size value and as many chunks of 768 bytes as it holds.
void Store(HANDLE printer, const std::u16string& table, DWORD size) {
  // The size is stored apart from the chunks, so a case can announce more bytes than it writes. A
  // failed ASSERT leaves only this function, and the caller goes on.
  ASSERT_EQ(SetPrinterDataW(printer, u"FontSubTableSize", REG_DWORD,
                            reinterpret_cast<const BYTE*>(&size), sizeof size),
            ERROR_SUCCESS);
  const auto* bytes = reinterpret_cast<const BYTE*>(table.data());
  const std::size_t total = table.size() * 2;
  // Chunk names count from 1, so 76032 bytes end with FontSubTable99.
  for (std::size_t at = 0, n = 1; at < total; at += 768, ++n) {
    const std::u16string name = u"FontSubTable" + platform::utf8_to_utf16(std::to_string(n));
    // The last chunk carries only what remains, which keeps the read inside the table.
    const DWORD length = static_cast<DWORD>(total - at < 768 ? total - at : 768);
    ASSERT_EQ(SetPrinterDataW(printer, name.c_str(), REG_BINARY, bytes + at, length),
              ERROR_SUCCESS);
  }
}

// Reads the table through the graphics library: "stored" when it came from
// printer data, "built" when from the driver data.
std::string FontSubTableOf(std::size_t bytes, DWORD storedSize) {
  // The value's length identifies the stored table: bytes / 2 - 7 is the number of characters that
  // Table put there, 377 for 768 bytes. A pair for Arial, which Table never writes, marks the
  // table built from the driver data.
  settings_test::TestPrinter printer;
  Store(printer.handle(), Table(bytes), storedSize);
  WCHAR* table = RegdatLoadFontSubTable(printer.handle());
  if (table == nullptr) return "none";
  std::string from = "other";
  if (const WCHAR* v = RegdatFindPairName(table, u"Face");
      v != nullptr && lstrlenW(v) == static_cast<int>(bytes / 2 - 7))
    from = "stored";
  else if (RegdatFindPairName(table, u"Arial") != nullptr)
    from = "built";
  RegdatFree(table);
  return from;
}

struct Edge {
  const char* name;
  std::function<void()> check;
};

// gtest finds this by argument-dependent lookup and shows the name in messages instead of the
// bytes of the struct.
void PrintTo(const Edge& edge, std::ostream* out) { *out << edge.name; }

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
std::string PrintName(const ::testing::TestParamInfo<Edge>& info) { return info.param.name; }

class DriverCommonEdges : public ::testing::TestWithParam<Edge> {};

TEST_P(DriverCommonEdges, Holds) { GetParam().check(); }

// The table sizes probe the chunk limits: 76032 bytes are exactly 99 chunks of 768, and a size of
// 76033 would need a hundredth. A size of 1536 calls for a second chunk that Store did not write.
const Edge kEdges[] = {
    {"FontSubTableOf768BytesIsOneChunk", [] { EXPECT_EQ(FontSubTableOf(768, 768), "stored"); }},
    {"FontSubTableOf76032BytesIs99ChunksAndRead",
     [] { EXPECT_EQ(FontSubTableOf(76032, 76032), "stored"); }},
    {"FontSubTableOf76033BytesFallsBackToTheDriverData",
     [] { EXPECT_EQ(FontSubTableOf(76032, 76033), "built"); }},
    {"FontSubTableWithAMissingChunkFallsBack",
     [] { EXPECT_EQ(FontSubTableOf(768, 1536), "built"); }},
    {"CopyWithCountOneWritesOnlyTheTerminator",
     [] {
       // The filler shows which positions were written. The count includes the terminator, so a
       // count of 1 leaves no room for a character.
       WCHAR out[3] = {u'#', u'#', u'#'};
       WStrCopyN(out, u"abc", 1);
       EXPECT_EQ(out[0], 0);
       EXPECT_EQ(out[1], u'#');
     }},
    {"DriverPathWithoutALibraryExtensionGivesNoFolder",
     [] {
       EXPECT_EQ(PdDriverDirectoryOf(u"C:\\drivers\\Fenmora"), nullptr);
       settings_test::TestPrinter printer;
       // The printer is installed with a library name that has no extension, so both lookups
       // through the handle answer null as the direct call does.
       HANDLE handle =
           job_test::InstallAndOpen(u"No Library", printer.folder(), u"fenmora", u"KRT1:");
       ASSERT_NE(handle, nullptr);
       EXPECT_EQ(PdGetDriverDirectory(handle), nullptr);
       EXPECT_EQ(PdGetDependentFilePath(handle, 0), nullptr);
       ClosePrinter(handle);
     }},
    {"SecondFaxLoadDoesNotLoadAgainAndTheLastFreeUnloads",
     [] {
       // The module state outlives a single test, so it is reset before and after.
       LibResetModule();
       LibInitModule(
           nullptr,
           platform::utf8_to_utf16(std::string(KRT_HESKET_DIR) + "/libfenmora.so").c_str());
       ASSERT_EQ(FaxLoadHelperLibrary(LibGetModuleHandle()), 1);
       const HMODULE first = FaxGetHelperLibrary();
       // Were it loaded again, the library would count a second user.
       EXPECT_EQ(FaxLoadHelperLibrary(LibGetModuleHandle()), 1);
       EXPECT_EQ(FaxGetHelperLibrary(), first);
       // Two loads need two frees: the first leaves the handle in place, the second clears it.
       FaxFreeHelperLibrary();
       EXPECT_EQ(FaxGetHelperLibrary(), first);
       FaxFreeHelperLibrary();
       EXPECT_EQ(FaxGetHelperLibrary(), nullptr);
       LibResetModule();
     }},
    {"ReadFullyOnAShortFileGivesItsLength",
     [] {
       // The process id keeps test processes that run side by side off each other's file.
       const std::string path =
           (std::filesystem::temp_directory_path() / ("readfully_" + std::to_string(getpid())))
               .string();
       // The temporary stream closes at the end of this statement, so the five bytes are in the
       // file before it is opened for reading.
       std::ofstream(path, std::ios::binary) << "short";
       const int fd = ::open(path.c_str(), O_RDONLY);
       ASSERT_GE(fd, 0);
       char buffer[64];
       EXPECT_EQ(ReadFully(fd, buffer, sizeof buffer), 5);
       EXPECT_EQ(std::string(buffer, 5), "short");
       // The first read consumed the file, so at its end the result is 0 and not an error.
       EXPECT_EQ(ReadFully(fd, buffer, sizeof buffer), 0);
       ::close(fd);
       // Nothing may open a file between the close and this read, since the descriptor number
       // could be given out again.
       EXPECT_LT(ReadFully(fd, buffer, sizeof buffer), 0);  // a closed descriptor
       std::filesystem::remove(path);
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, DriverCommonEdges, ::testing::ValuesIn(kEdges), PrintName);

}  // namespace
