/*
 * The forwarders are run against a test client library that the loader finds through registry
 * values written by the fixture. The fixture also loads that library itself, to set the answers it
 * will give and to read back the handle and buffer of its last call. The tests cover the client
 * before loading, while loaded and after release.
 */
#include "driver/render/MonCall.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "driver/settings/printer/MonClient.h"
#include "platform/registry/registry_api.h"
#include "platform/system/system.h"

namespace {

constexpr char16_t kKey[] = u"SOFTWARE\\Calvoro\\Harbentry\\Client\\Pellwatch";

// A null name sets the key's default value. The size passed is in bytes and includes the closing
// zero. Each char is widened on its own, which suits ASCII text.
void SetText(HKEY key, const char16_t* name, const std::string& text) {
  const std::u16string wide(text.begin(), text.end());
  ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                           static_cast<DWORD>((wide.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
}

// The stand-in client of the settings tests, installed in a test root.
class MonCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Opened by the same path as the PwqApi value below, so answers set through this handle reach
    // the library the loader uses.
    self_ = LoadLibraryA(KRT_PELLWATCH_CLIENT);
    ASSERT_NE(self_, nullptr);
    setAnswers_ =
        reinterpret_cast<void (*)(int, int, int)>(GetProcAddress(self_, "PwqTestSetCallAnswers"));
    lastCall_ =
        reinterpret_cast<void (*)(void**, char**)>(GetProcAddress(self_, "PwqTestLastCall"));
    ASSERT_NE(setAnswers_, nullptr);
    ASSERT_NE(lastCall_, nullptr);
    // Administrator rights are held only while the machine key is written; the tests themselves
    // run without them.
    platform::set_administrator(true);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    const std::string marker = root_.path() + "/pellwatch.ini";
    std::ofstream(marker) << "[Client]\n";
    SetText(key, nullptr, marker);
    SetText(key, u"PwqApi", KRT_PELLWATCH_CLIENT);
    RegCloseKey(key);
    platform::set_administrator(false);
  }
  void TearDown() override {
    FreeLibrary(self_);
    platform::set_administrator(std::nullopt);
  }

  static void ExpectAllAnswerZero() {
    char buffer[64] = "untouched";
    EXPECT_EQ(MonCallCreateClientId(reinterpret_cast<HANDLE>(1), buffer), 0);
    EXPECT_EQ(MonCallCreateJobId(reinterpret_cast<HANDLE>(1), buffer), 0);
    EXPECT_EQ(MonCallExec(reinterpret_cast<HANDLE>(1)), 0);
    EXPECT_STREQ(buffer, "untouched");
  }

  platform::ScopedTestRoot root_;
  HMODULE self_ = nullptr;
  void (*setAnswers_)(int, int, int) = nullptr;
  void (*lastCall_)(void**, char**) = nullptr;
};

TEST_F(MonCallTest, AnswerZeroWhileTheClientIsNotLoaded) {
  // The fixture already has the library loaded, so a zero here shows that the forwarders go by the
  // loader's table and not by the library's presence.
  ExpectAllAnswerZero();
  HANDLE client = MonClientInitialize(0);
  ASSERT_NE(client, nullptr);
  MonClientUninitialize(client);
  ExpectAllAnswerZero();  // after the last release
}

TEST_F(MonCallTest, PassArgumentsAndAnswersThrough) {
  HANDLE client = MonClientInitialize(0);
  ASSERT_NE(client, nullptr);
  struct Case {
    const char* what;
    int clientId, jobId, exec;
  };
  // The last case shows that answers are not reduced to 0 or 1.
  const Case cases[] = {{"success", 1, 1, 1}, {"failure", 0, 0, 0}, {"other values", 7, -3, 42}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setAnswers_(c.clientId, c.jobId, c.exec);
    char buffer[64] = {};
    void* handle = nullptr;
    char* seen = nullptr;
    EXPECT_EQ(MonCallCreateClientId(client, buffer), c.clientId);
    lastCall_(&handle, &seen);
    EXPECT_EQ(handle, client);
    EXPECT_EQ(seen, buffer);
    // Holds in the failure case too: the text the client wrote stays in the buffer although the
    // answer is 0.
    EXPECT_STREQ(buffer, "client7");
    EXPECT_EQ(MonCallCreateJobId(client, buffer), c.jobId);
    lastCall_(&handle, &seen);
    EXPECT_EQ(seen, buffer);
    EXPECT_STREQ(buffer, "job42");
    EXPECT_EQ(MonCallExec(client), c.exec);
    lastCall_(&handle, &seen);
    EXPECT_EQ(handle, client);
    EXPECT_EQ(seen, nullptr);
  }
  MonClientUninitialize(client);
}

}  // namespace
