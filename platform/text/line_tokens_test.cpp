/*
 * Runs lines through the splitter and compares text and quoted flag token by token, then checks
 * two unclosed quotes.
 */
#include "platform/text/line_tokens.h"

#include <gtest/gtest.h>

namespace {

TEST(LineTokens, WordsTextsSeparatorsAndComments) {
  struct Case {
    const char* line;
    std::vector<std::pair<std::string, bool>> tokens;
  };
  // The empty quoted text must still yield a token, unlike the empty line.
  const Case cases[] = {
      {"", {}},
      {"  # only a comment", {}},
      {"set 10 \"a \\\"b\\\" \\\\ \\n\" # note",
       {{"set", false}, {"10", false}, {"a \"b\" \\ \n", true}}},
      {"choose 5 #3", {{"choose", false}, {"5", false}, {"#3", false}}},
      {"A|B | C\t\r", {{"A", false}, {"|", false}, {"B", false}, {"|", false}, {"C", false}}},
      {"x\"y\"", {{"x", false}, {"y", true}}},
      {"\"\"", {{"", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<platform::LineToken> tokens;
    ASSERT_TRUE(platform::split_line(c.line, "|", &tokens));
    // Stops on a count mismatch, since the loop indexes both lists.
    ASSERT_EQ(tokens.size(), c.tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      EXPECT_EQ(tokens[i].text, c.tokens[i].first);
      EXPECT_EQ(tokens[i].quoted, c.tokens[i].second);
    }
  }
  std::vector<platform::LineToken> tokens;
  EXPECT_FALSE(platform::split_line("say \"open", "", &tokens));
  // The splitter sees \" at the end, an escaped quote, so the text stays open.
  EXPECT_FALSE(platform::split_line("say \"ends in a backslash\\\"", "", &tokens));
}

}  // namespace
