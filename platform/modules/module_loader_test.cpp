/*
 * Checks the Win32-style module calls against a real shared library, a plain file opened as data,
 * and the running program itself. The tests obtain a handle, use it for lookups or path queries,
 * then release it, or show that a wrong one is refused. Failures are told by a null or false
 * result plus the last error, so GetLastError is read right after the call it belongs to.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/files/files.h"
#include "platform/modules/modules.h"
#include "platform/system/system.h"
#include "platform/text/text.h"

namespace {

TEST(ModuleLoader, FindsALibraryByItsWindowsNameAndAnExport) {
  const char16_t* names[] = {u"KrtProbe.dll", u"krtprobe", u"KRTPROBE.DLL"};
  for (const char16_t* name : names) {
    SCOPED_TRACE(platform::utf16_to_utf8(name));
    HMODULE m = LoadLibraryW(name);
    ASSERT_NE(m, nullptr);
    auto answer = reinterpret_cast<int (*)()>(GetProcAddress(m, "krt_probe_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    // Clearing the last error first shows that the code checked below was set by the failed lookup
    // and not left over from an earlier call.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(m, "krt_probe_missing"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    WCHAR path[MAX_PATH];
    DWORD n = GetModuleFileNameW(m, path, MAX_PATH);
    ASSERT_GT(n, 0u);
    // The suffix has 15 characters, so the text from n - 15 is the end of the path, whatever
    // folder the library lies in.
    EXPECT_EQ(std::u16string(path, n).substr(n - 15), u"/libkrtprobe.so");
    EXPECT_TRUE(FreeLibrary(m));
  }
}

TEST(ModuleLoader, ReportsMissingModulesAndBadHandles) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"NoSuchLibrary.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  HMODULE bogus = reinterpret_cast<HMODULE>(UINT_PTR{0x1234});
  EXPECT_EQ(GetProcAddress(bogus, "x"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FreeLibrary(bogus));
}

// Two loads under different spellings give one handle with two users. The first FreeLibrary leaves
// the module usable, the second ends its use, and a third is refused.
TEST(ModuleLoader, CountsUsers) {
  HMODULE a = LoadLibraryW(u"KrtProbe.dll");
  HMODULE b = LoadLibraryA("krtprobe.dll");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_NE(GetProcAddress(b, "krt_probe_answer"), nullptr);
  EXPECT_EQ(GetModuleHandleW(u"KrtProbe.dll"), b);
  EXPECT_TRUE(FreeLibrary(b));
  EXPECT_FALSE(FreeLibrary(b));
}

TEST(ModuleLoader, DataModulesAreReadNotRun) {
  platform::ScopedTestRoot root;
  std::string path = root.path() + "/Ivrel.krs";
  std::ofstream(path, std::ios::binary) << "resource bytes";
  HMODULE m = LoadLibraryExW(platform::utf8_to_utf16(path).c_str(), nullptr,
                             LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(m, nullptr);
  const BYTE* data = nullptr;
  std::size_t size = 0;
  ASSERT_TRUE(platform::module_data(m, &data, &size));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "resource bytes");
  EXPECT_EQ(GetProcAddress(m, "anything"), nullptr);
  EXPECT_TRUE(FreeLibrary(m));
  std::string junk = root.path() + "/libjunk.so";
  std::ofstream(junk, std::ios::binary) << "not a library";
  EXPECT_EQ(LoadLibraryW(platform::utf8_to_utf16(junk).c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
}

TEST(ModuleLoader, OwnModuleAndProgram) {
  HMODULE self = platform::module_from_address(reinterpret_cast<const void*>(&LoadLibraryW));
  ASSERT_NE(self, nullptr);
  WCHAR path[MAX_PATH];
  EXPECT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
  // A capacity of 4 leaves room for three characters and the terminator at path[3]. The call
  // answers the capacity itself to show that the path was cut.
  EXPECT_EQ(GetModuleFileNameW(nullptr, path, 4), 4u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(path[3], 0);
  EXPECT_TRUE(FreeLibrary(self));  // pinned: stays usable
  EXPECT_GT(GetModuleFileNameW(self, path, MAX_PATH), 0u);
}

}  // namespace
