// Test double of the rendering side's output routing for the PJL writers:
// OutWriteString and OutWriteStringSecond record every text they are handed,
// per PDEV and output, and JobGetPageBlock finds the block inside the job
// record. Link PjlTestOutput.cpp into a test that reaches the PJL writers.
//
// Every text handed to the two outputs must be a well-formed PJL line: it
// ends in one line feed, holds no carriage return and fits its conversion
// buffer with the terminator (128 bytes for the job-name and end-of-job
// lines, 512 for the label string, 256 for the job-name comment, 64 for every
// other). The fixture below fails a test that wrote
// another.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/code_page.h"

struct RmPdev;

namespace pjl_test {

struct Written {
  const RmPdev* pdev;
  bool second;  // written to the second output
  std::string text;
};

// Every write since the last Clear, in order.
const std::vector<Written>& Writes();
void Clear();
// The concatenated texts one PDEV wrote to its main or second output.
std::string Main(const RmPdev* pdev);
std::string Second(const RmPdev* pdev);
// Records page data, which is no line, as the band output copies it.
void WriteData(const RmPdev* pdev, bool second, const std::string& data);
// The texts written since the last call that were no well-formed line.
std::vector<std::string> TakeMalformed();

// Page 932, an empty record, and the line form checked at the end.
class PjlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::set_ansi_code_page(932);
    Clear();
    TakeMalformed();
  }
  void TearDown() override {
    platform::set_ansi_code_page(932);
    for (const std::string& text : TakeMalformed()) ADD_FAILURE() << "malformed line: " << text;
  }
};

}  // namespace pjl_test
