// Test fixture: each test writes the trace log into a fresh folder of its own
// and reads the log files back from it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/settings/base/Trace.h"

// Redirects the process-wide trace state for the length of a test and puts it back afterwards, so
// tests do not see each other's lines.
class TraceTestFolder : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side apart, the test name the tests
    // within one.
    folder_ = std::filesystem::temp_directory_path() /
              ("trace_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    // Closes a log still held from earlier; otherwise the new folder would not take effect.
    TraceResetForTest();
    TraceSelectLog(TraceLog::kUserInterface);
    TraceSetLogFolder(folder_.c_str());
  }
  void TearDown() override {
    TraceSetLogFolder(nullptr);
    TraceSelectLog(TraceLog::kUserInterface);
    TraceResetForTest();
    std::filesystem::remove_all(folder_);
  }
  // A missing file reads as empty text, the same as a file without content.
  std::string Read(const char* name = "DDI_UI_TRACE_LOG.txt") const {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void Forget(const char* name = "DDI_UI_TRACE_LOG.txt") const {
    std::filesystem::remove(folder_ / name);
  }
  std::filesystem::path folder_;
};
