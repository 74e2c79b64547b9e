/*
 * Checks the Base64 coder, the XOR scrambler and the coding of stored strings, whose result
 * depends on the scramble key and consists of Base64 characters. The encoder is compared with the
 * base64 tool run as a separate process, so an error shared by encoder and decoder cannot hide.
 * The lower-level calls return 0 on success and a negative code on refusal, while
 * LibCodeStoredString returns 1 or 0 and hands out tracked strings that the tests must free. The
 * scramble key is shared by the whole process, so a test that changes it has to put the default
 * back.
 */
#include "driver/settings/base/LibCode.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "driver/settings/base/PsMem.h"

namespace {

// The independent encoder: coreutils base64 on the same bytes.
std::string CoreutilsBase64(const std::vector<BYTE>& bytes) {
  // The process id in the name keeps test processes that run at the same time from overwriting
  // each other's file.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("libcode_" + std::to_string(::getpid()) + ".bin");
  {
    // The inner block closes the stream, which flushes the bytes to the file before the command
    // below reads it.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  // Without -w0 the tool breaks its output every 76 characters, and the 340 characters for 255
  // bytes would no longer compare equal.
  const std::string command = "base64 -w0 '" + file.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string text;
  if (pipe != nullptr) {
    char buffer[256];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
    EXPECT_EQ(::pclose(pipe), 0) << "coreutils base64 is missing";
  } else {
    ADD_FAILURE() << "cannot run base64";
  }
  std::filesystem::remove(file);
  return text;
}

TEST(LibCode, Base64MatchesCoreutilsAndDecodesBack) {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(5);
  // The lengths leave remainders 0, 1 and 2 on division by three, which covers endings without
  // padding and with one or two padding characters.
  for (LONG length : {1, 2, 3, 4, 5, 11, 12, 13, 64, 255}) {
    SCOPED_TRACE(length);
    std::vector<BYTE> bytes(static_cast<std::size_t>(length));
    for (BYTE& b : bytes) b = static_cast<BYTE>(random());
    // Filled with 'x' so that the zero found after the text must have been written by the encoder.
    std::vector<char> coded(static_cast<std::size_t>(LibBase64Size(length)), 'x');
    LONG written = 0;
    ASSERT_EQ(LibBase64Encode(bytes.data(), length, coded.data(), &written,
                              static_cast<LONG>(coded.size())),
              0);
    // Each started group of three bytes gives four characters: 4 bytes make (4 + 2) / 3 * 4 = 8.
    EXPECT_EQ(written, (length + 2) / 3 * 4);
    EXPECT_EQ(coded[static_cast<std::size_t>(written)], '\0');
    EXPECT_EQ(std::string(coded.data()), CoreutilsBase64(bytes));
    // Two bytes more than needed, so `decoded` has to come from the data and not from the size of
    // the buffer.
    std::vector<BYTE> back(static_cast<std::size_t>(length) + 2, 0xEE);
    LONG decoded = 0;
    ASSERT_EQ(LibBase64Decode(coded.data(), written, back.data(), &decoded,
                              static_cast<LONG>(back.size())),
              0);
    ASSERT_EQ(decoded, length);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back.begin()));
  }
}

TEST(LibCode, Base64Refusals) {
  BYTE out[16];
  char text[16];
  LONG written = 0;
  struct Case {
    const char* input;
    int code;
    LONG written;
  };
  // A refused input gives -2. The total length must be a multiple of four, white space included,
  // and padding may only end the text: "QU JD" has four characters of the alphabet but five in
  // all.
  const Case decodes[] = {
      {"QUJD", 0, 3},    {"QUI=", 0, 2},     {"QQ==", 0, 1},
      {"QU JD", -2, 0},  {"QUJDRA=", -2, 0},  // seven characters
      {"QU\nJD", -2, 0},                      // five characters, four of the alphabet
      {"QU*D", -2, 0},   {"Q===", -2, 0},    {"QQ=A", -2, 0},
  };
  for (const Case& c : decodes) {
    SCOPED_TRACE(c.input);
    // Reset for each case, so a count left by the case before cannot pass for this one's.
    written = -1;
    const int code = LibBase64Decode(c.input, static_cast<LONG>(std::strlen(c.input)), out,
                                     &written, sizeof out);
    EXPECT_EQ(code, c.code);
    if (code == 0) {
      EXPECT_EQ(written, c.written);
    }
  }
  // White space between the characters of whole groups is skipped.
  EXPECT_EQ(LibBase64Decode("QU\nJD RE\tVG\n", 12, out, &written, sizeof out), 0);
  // The twelve characters hold eight of the alphabet, that is two groups of three bytes.
  EXPECT_EQ(written, 6);
  // An output that is too small gives -3, and `written` then tells the size needed, 6, not the 5
  // on offer.
  EXPECT_EQ(LibBase64Decode("QUJDREVG", 8, out, &written, 5), -3);
  EXPECT_EQ(written, 6);
  EXPECT_EQ(LibBase64Decode(nullptr, 4, out, &written, 5), -1);
  EXPECT_EQ(LibBase64Decode("QUJD", 0, out, &written, 5), -2);

  const BYTE abc[] = {'A', 'B', 'C', 'D'};
  // Four bytes need two groups, so 7 places are one short and the count reported is 8.
  EXPECT_EQ(LibBase64Encode(abc, 4, text, &written, 7), -3);
  EXPECT_EQ(written, 8);
  // No room at all is still a short output, -3; an empty input or a negative capacity is a bad
  // argument, -2.
  EXPECT_EQ(LibBase64Encode(abc, 4, text, &written, 0), -3);
  EXPECT_EQ(LibBase64Encode(abc, 0, text, &written, 16), -2);
  EXPECT_EQ(LibBase64Encode(abc, 4, text, &written, -1), -2);
  EXPECT_EQ(LibBase64Encode(nullptr, 4, text, &written, 16), -1);
  EXPECT_EQ(LibBase64Encode(abc, 4, text, &written, 8), 0);  // exact room, no terminator
  EXPECT_EQ(std::string(text, 8), "QUJDRA==");
  // The size includes the terminator: 12 bytes give 16 characters and one more. A negative length
  // gives -10, a code of its own.
  EXPECT_EQ(LibBase64Size(12), 17);
  EXPECT_EQ(LibBase64Size(0), 1);
  EXPECT_EQ(LibBase64Size(-1), -10);
}

// XOR with the same key cancels itself, so one function both scrambles and restores. Seven bytes
// make one full group of four and a rest of three.
TEST(LibCode, ScrambleTwiceGivesTheDataBack) {
  const BYTE data[] = {1, 2, 3, 4, 5, 6, 7};
  BYTE once[7], twice[7];
  LONG written = 0;
  ASSERT_EQ(LibScramble(data, 7, once, &written, 7), 0);
  EXPECT_EQ(written, 7);
  EXPECT_NE(std::memcmp(once, data, 7), 0);
  // The final group of three bytes uses the first three key bytes.
  EXPECT_EQ(once[4], data[4] ^ kLibDefaultScrambleKey[0]);
  EXPECT_EQ(once[6], data[6] ^ kLibDefaultScrambleKey[2]);
  ASSERT_EQ(LibScramble(once, 7, twice, &written, 7), 0);
  EXPECT_EQ(std::memcmp(twice, data, 7), 0);
  // Here `written` is 5, the capacity given, whereas the Base64 calls report the size they need.
  EXPECT_EQ(LibScramble(data, 7, once, &written, 5), -3);
  EXPECT_EQ(written, 5);
  EXPECT_EQ(LibScramble(data, 0, once, &written, 5), -2);
  EXPECT_EQ(LibScramble(data, 7, once, &written, 0), -2);
  EXPECT_EQ(LibScramble(nullptr, 7, once, &written, 7), -1);
}

TEST(LibCode, StoredStringsRoundTrip) {
  const std::u16string texts[] = {u"a", u"pass1234word", u"\u30d1\u30b9\u30ef\u30fc\u30c9",
                                  u"with space and symbols !#$%", std::u16string(200, u'z')};
  // Both results of each round are tracked allocations; the count must return to this value once
  // they are freed.
  const LONG live = PsMemLiveCount();
  for (const std::u16string& text : texts) {
    SCOPED_TRACE(testing::Message() << text.size());
    WCHAR* coded = nullptr;
    // The first argument picks the direction: 1 codes a plain text, 0 turns a coded one back.
    ASSERT_EQ(LibCodeStoredString(1, text.c_str(), &coded), 1);
    ASSERT_NE(coded, nullptr);
    const std::u16string codedText(coded);
    EXPECT_NE(codedText, text);
    for (char16_t c : codedText) EXPECT_LT(c, 128);  // Base64 characters only
    WCHAR* plain = nullptr;
    ASSERT_EQ(LibCodeStoredString(0, coded, &plain), 1);
    EXPECT_EQ(std::u16string(plain), text);
    PSMEM_FREE(coded);
    PSMEM_FREE(plain);
  }
  EXPECT_EQ(PsMemLiveCount(), live);
  WCHAR* coded = nullptr;
  ASSERT_EQ(LibCodeStoredString(1, u"twelve bytes", &coded), 1);
  EXPECT_EQ(std::u16string(coded).size(), 16u);  // 12 bytes give 16 characters
  PSMEM_FREE(coded);
}

TEST(LibCode, StoredStringRefusals) {
  // Starts as a non-null pointer that must not be used, which proves that a refusal sets the
  // output to null.
  WCHAR* out = reinterpret_cast<WCHAR*>(1);
  EXPECT_EQ(LibCodeStoredString(1, nullptr, &out), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(LibCodeStoredString(1, u"", &out), 0);
  EXPECT_EQ(LibCodeStoredString(0, u"abcdefg", &out), 0);  // seven characters
  EXPECT_EQ(LibCodeStoredString(0, u"ab!d", &out), 0);
  EXPECT_EQ(out, nullptr);
}

TEST(LibCode, KeyIsASettingWithAFixedDefault) {
  WCHAR* first = nullptr;
  ASSERT_EQ(LibCodeStoredString(1, u"secret", &first), 1);
  const BYTE other[4] = {1, 2, 3, 4};
  // The same text is coded under the default key, another key and the default again; only the
  // second result may differ.
  LibSetScrambleKey(other);
  WCHAR* second = nullptr;
  ASSERT_EQ(LibCodeStoredString(1, u"secret", &second), 1);
  EXPECT_NE(std::u16string(first), std::u16string(second));
  // Null brings back the default key. Without this call the other key would stay in force for
  // later tests in the same process.
  LibSetScrambleKey(nullptr);
  WCHAR* again = nullptr;
  ASSERT_EQ(LibCodeStoredString(1, u"secret", &again), 1);
  EXPECT_EQ(std::u16string(first), std::u16string(again));
  PSMEM_FREE(first);
  PSMEM_FREE(second);
  PSMEM_FREE(again);
}

}  // namespace
