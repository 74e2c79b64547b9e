/*
 * Captures the PJL text that code under test writes, in place of real output. Both write functions
 * pass through Record, which checks the form of the line and appends it to one shared log tagged
 * with PDEV and channel. Main and Second rebuild a channel's text from that log in writing order.
 */
#include "driver/job/testing/PjlTestOutput.h"

#include "driver/common/RenderServices.h"
#include "driver/job/RmJobData.h"

namespace pjl_test {
namespace {

std::vector<Written>& Log() {
  static std::vector<Written> log;
  return log;
}

std::vector<std::string>& Malformed() {
  static std::vector<std::string> malformed;
  return malformed;
}

// rfind from position 0 can match only at the start, so the rest of the text is not searched.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The conversion buffer of a line, by its keyword.
std::size_t BufferOf(const std::string& text) {
  if (StartsWith(text, "@PJL JOB NAME = ") || StartsWith(text, "@PJL EOJ NAME = ")) return 128;
  if (StartsWith(text, "@PJL DEFAULT LABELSTRING = ")) return 512;
  if (StartsWith(text, "@PJL COMMENT OID_ATT_JOB_NAME ")) return 256;
  return 64;
}

void Record(const RmPdev* pdev, bool second, const char* text) {
  const std::string s = text != nullptr ? text : "";
  const std::size_t buffer = BufferOf(s);
  const bool oneLineFeed =
      s.size() >= 1 && s.back() == '\n' && (s.size() == 1 || s[s.size() - 2] != '\n');
  // The extra 1 is the terminating null: with a 64-byte buffer, 63 characters fit and 64 are
  // malformed. Null text counts as empty and is malformed too, lacking a line feed.
  if (!oneLineFeed || s.find('\r') != std::string::npos || s.size() + 1 > buffer)
    Malformed().push_back(s);
  // Malformed lines are logged as well, so they still appear in the joined text.
  Log().push_back({pdev, second, s});
}

std::string Joined(const RmPdev* pdev, bool second) {
  std::string text;
  for (const Written& w : Log()) {
    if (w.pdev == pdev && w.second == second) text += w.text;
  }
  return text;
}

}  // namespace

const std::vector<Written>& Writes() { return Log(); }
// Leaves the malformed list alone; TakeMalformed empties that one.
void Clear() { Log().clear(); }
std::string Main(const RmPdev* pdev) { return Joined(pdev, false); }
std::string Second(const RmPdev* pdev) { return Joined(pdev, true); }
// Skips the line checks, so the data may hold any bytes.
void WriteData(const RmPdev* pdev, bool second, const std::string& data) {
  Log().push_back({pdev, second, data});
}
std::vector<std::string> TakeMalformed() {
  std::vector<std::string> taken;
  taken.swap(Malformed());
  return taken;
}

}  // namespace pjl_test

int OutWriteString(RmPdev* pdev, const char* text) {
  pjl_test::Record(pdev, false, text);
  return 1;
}

int OutWriteStringSecond(RmPdev* pdev, const char* text) {
  pjl_test::Record(pdev, true, text);
  return 1;
}

PageOutputParams* JobGetPageBlock(RmJobData* jobData) {
  return jobData != nullptr ? &jobData->page : nullptr;
}
