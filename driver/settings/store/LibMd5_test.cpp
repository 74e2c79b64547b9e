/*
 * Checks the MD5 code against fixed digests and against the system's md5sum tool, which has to be
 * installed for the second test to pass. That test hashes generated bytes both in one call and in
 * pieces, so it covers buffering between updates as well as padding.
 */
#include "driver/settings/store/LibMd5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string Hex(const std::uint8_t digest[16]) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < 16; ++i) {
    // High nibble first, the order in which md5sum prints a byte.
    text += kDigits[digest[i] >> 4];
    text += kDigits[digest[i] & 15];
  }
  return text;
}

// The digest md5sum prints for the bytes; empty when the tool cannot run.
std::string Md5sum(const std::vector<std::uint8_t>& bytes) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("libmd5_" + std::to_string(::getpid()));
  {
    // The inner scope closes the stream, so the bytes are written out before md5sum opens the
    // file.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  std::string text;
  if (FILE* pipe = ::popen(("md5sum '" + file.string() + "'").c_str(), "r")) {
    char line[256] = {};
    if (std::fgets(line, sizeof line, pipe)) text.assign(line, 32);
    ::pclose(pipe);
  }
  std::filesystem::remove(file);
  return text;
}

TEST(LibMd5, KnownVectors) {
  struct Case {
    const char* text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::uint8_t digest[16];
    LibMd5Digest(c.text, std::char_traits<char>::length(c.text), digest);
    EXPECT_EQ(Hex(digest), c.digest);
  }
}

TEST(LibMd5, AgreesWithMd5sumAcrossBlockEdgesAndPieces) {
  // Padding adds at least 9 bytes, 0x80 and an 8-byte length: 55 just fills one 64-byte block, 56
  // spills into a second, and 119 and 120 do the same one block later.
  for (std::size_t size : {1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u, 100003u}) {
    SCOPED_TRACE(size);
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t seed = static_cast<std::uint32_t>(size) * 2654435761u;
    for (auto& b : bytes) {
      seed = seed * 1664525u + 1013904223u;
      b = static_cast<std::uint8_t>(seed >> 24);
    }
    const std::string expected = Md5sum(bytes);
    ASSERT_EQ(expected.size(), 32u) << "md5sum did not run";
    std::uint8_t whole[16];
    LibMd5Digest(bytes.data(), size, whole);
    EXPECT_EQ(Hex(whole), expected);
    // The same message fed in uneven pieces.
    LibMd5Context context;
    LibMd5Init(&context);
    // Steps run 1, 4, 13, 40, 24, 73 and so on. The added 1 keeps them between 1 and 97, so the
    // loop always advances, with pieces both shorter and longer than a block.
    for (std::size_t at = 0, step = 1; at < size; at += step, step = step * 3 % 97 + 1)
      LibMd5Update(&context, bytes.data() + at, std::min(step, size - at));
    std::uint8_t pieces[16];
    LibMd5Final(&context, pieces);
    EXPECT_EQ(Hex(pieces), expected);
  }
}

}  // namespace
