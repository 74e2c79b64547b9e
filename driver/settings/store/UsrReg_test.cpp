/*
 * Exercises the per-user settings store through its public calls: printer ids, key paths, typed
 * values, the user-detail record, whole key trees and favourites. Tests that need a printer build
 * a TestPrinter, which sets up its own root, installed printer and open handle, so cases in a loop
 * don't see each other's keys. Data usually goes in through one call and is checked through
 * another, or through plain registry calls where the stored form itself matters. Record offsets
 * are written as plain numbers, so a shifted layout makes a test fail instead of moving along with
 * it.
 */
#include "driver/settings/store/UsrReg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/settings/base/LibCode.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DdmDefaults.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingRecords.h"
#include "driver/settings/store/testing/SettingsTestPrinter.h"
#include "platform/registry/registry_api.h"
#include "platform/spooler/spooler.h"
#include "platform/system/system.h"
#include "tools/dddc/DddCompiler.h"

namespace {

using settings_test::SetDeviceItem;
using settings_test::TestPrinter;

// The key above all printer keys. It has no final backslash, so code that appends an id must add
// one.
constexpr char16_t kBase[] = u"Software\\Tessik Calvoro\\ZN KRT Printer Driver\\KRT-M35";

// Lowercase digits, high half first, to compare directly with the output of md5sum: 0xA0 becomes
// "a0".
std::string Hex(const BYTE* bytes, std::size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

// md5sum of the bytes, from the tool.
std::string Md5sum(const std::string& bytes) {
  // The process id in the name keeps test processes running at the same time from overwriting each
  // other's file.
  const std::string file =
      (std::filesystem::temp_directory_path() / ("usrreg_md5_" + std::to_string(::getpid())))
          .string();
  // The stream is a temporary, destroyed at the end of this statement, so the bytes are flushed
  // and the file closed before md5sum opens it.
  std::ofstream(file, std::ios::binary) << bytes;
  std::string text;
  if (FILE* pipe = ::popen(("md5sum '" + file + "'").c_str(), "r")) {
    char line[128] = {};
    // The line starts with the 32 digits of the sum. If no line comes, the text stays empty, and
    // the caller's length check reports it.
    if (std::fgets(line, sizeof line, pipe)) text.assign(line, 32);
    ::pclose(pipe);
  }
  std::filesystem::remove(file);
  return text;
}

// Builds the bytes the id is expected to hash: the seconds as eight little-endian bytes, then the
// name as UTF-16 with its low byte first and no terminator. For 1772926215, which is 0x69ACB507,
// the first eight bytes are 07 B5 AC 69 00 00 00 00.
std::string PrnIdInput(std::int64_t seconds, const std::u16string& name) {
  std::string bytes;
  for (int i = 0; i < 8; ++i) bytes += static_cast<char>(static_cast<std::uint64_t>(seconds) >> (8 * i));
  for (char16_t c : name) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

// Holds the platform clock at a fixed time for one scope; the destructor takes the override away
// even when a failed assertion leaves the test early.
class ClockScope {
 public:
  explicit ClockScope(std::int64_t seconds) {
    // The clock counts milliseconds. The extra 250 make sure that the id is built from whole
    // seconds: with them left in, the sums would differ.
    platform::set_clock([seconds] { return seconds * 1000 + 250; });
  }
  ~ClockScope() { platform::set_clock(nullptr); }
};

// The second case differs from the first in the time alone and the third in the name alone, so
// each input must change the id. The last name has characters whose high byte isn't zero, which
// shows that both bytes of a character are hashed.
TEST(UsrRegPrnId, IsTheMd5OfTimeAndPrinterName) {
  struct Case {
    std::int64_t seconds;
    const char16_t* name;
  } cases[] = {
      {1772926215, u"Office KRT-M35"},
      {1772926216, u"Office KRT-M35"},
      {1772926215, u"Office KRT-M36"},
      {1772926215, u"\u6587\u66f8 KRT"},
  };
  std::vector<std::string> ids;
  for (const Case& c : cases) {
    SCOPED_TRACE(ids.size());
    TestPrinter printer(c.name);
    ClockScope clock(c.seconds);
    BYTE id[16];
    ASSERT_EQ(UsrRegMakePrnId(printer.handle(), id), 1);
    const std::string expected = Md5sum(PrnIdInput(c.seconds, c.name));
    ASSERT_EQ(expected.size(), 32u) << "md5sum did not run";
    EXPECT_EQ(Hex(id, 16), expected);
    // Compares with the ids of all earlier cases, which catches an id that ignores one of its
    // inputs.
    for (const std::string& other : ids) EXPECT_NE(Hex(id, 16), other);
    ids.push_back(Hex(id, 16));
  }
}

// The first id written stays for good: a second write with other bytes also answers 1 but must
// leave the stored id alone, as the keys are named after it.
TEST(UsrRegPrnId, WrittenOnceThenKept) {
  TestPrinter printer;
  BYTE id[16], first[16], stored[16];
  for (int i = 0; i < 16; ++i) first[i] = static_cast<BYTE>(0xA0 + i);
  // With no id stored yet, the read answers 0.
  EXPECT_EQ(UsrRegReadPrnId(printer.handle(), stored), 0);
  ASSERT_EQ(UsrRegWritePrnId(printer.handle(), first), 1);
  std::memset(id, 0x11, sizeof id);
  EXPECT_EQ(UsrRegWritePrnId(printer.handle(), id), 1);
  ASSERT_EQ(UsrRegReadPrnId(printer.handle(), stored), 1);
  EXPECT_EQ(std::memcmp(stored, first, 16), 0);
  WCHAR text[40];
  ASSERT_EQ(UsrRegPrnIdToText(stored, text, 40), 1);
  EXPECT_EQ(std::u16string(text), u"A0A1A2A3A4A5A6A7A8A9AAABACADAEAF");
  // Five characters leave room for four digits and the terminator, so the text is cut after two
  // whole bytes. A size of 0 has no room for a terminator and is refused.
  ASSERT_EQ(UsrRegPrnIdToText(stored, text, 5), 1);
  EXPECT_EQ(std::u16string(text), u"A0A1");
  EXPECT_EQ(UsrRegPrnIdToText(stored, text, 0), 0);
  EXPECT_EQ(UsrRegPrnIdToText(stored, nullptr, 40), 0);
}

// Pins the longest base that still fits a 260-character path. The answers match base + 32 id
// digits + one separator + sub key being at most 259: 226 + 32 + 1 = 259 passes, and so does 218 +
// 32 + 1 + 8 = 259 with "Favorite", while one character more fails. The separator counts even when
// there is no sub key.
TEST(UsrRegPaths, KeyPathLimits) {
  const BYTE id[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                       0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
  struct Case {
    std::size_t baseLength;  // with its final backslash
    const char16_t* subKey;
    int answer;
  } cases[] = {
      {227, nullptr, 0}, {226, nullptr, 1}, {219, u"Favorite", 0}, {218, u"Favorite", 1},
      {10, u"Stamps\\Others", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baseLength);
    // The final backslash is part of baseLength, hence one filler character less.
    const std::u16string base = std::u16string(c.baseLength - 1, u'k') + u"\\";
    WCHAR path[260];
    ASSERT_EQ(UsrRegMakeKeyPath(base.c_str(), id, c.subKey, path, 260), c.answer);
    // After a refusal the contents of the path buffer are not checked.
    if (!c.answer) continue;
    std::u16string expected = base + u"0123456789ABCDEF1032547698BADCFE";
    if (c.subKey) expected += std::u16string(u"\\") + c.subKey;
    EXPECT_EQ(std::u16string(path), expected);
  }
  // A base without its final backslash gets one.
  WCHAR path[260];
  ASSERT_EQ(UsrRegMakeKeyPath(u"A\\B", id, nullptr, path, 260), 1);
  EXPECT_EQ(std::u16string(path), u"A\\B\\0123456789ABCDEF1032547698BADCFE");
}

// Gives the key a printer's values should live under, worked out from its stored id, or an empty
// text while it has none. The buffer takes 32 digits and the terminator.
std::u16string PrinterKey(HANDLE printer) {
  BYTE id[16];
  if (!UsrRegReadPrnId(printer, id)) return u"";
  WCHAR text[33];
  UsrRegPrnIdToText(id, text, 33);
  return std::u16string(kBase) + u"\\" + text;
}

// The first write to a printer must create the id, the key named after it and the mark in that
// key, without any call to prepare them.
TEST(UsrRegValues, SetMakesIdKeyAndMarkQueryChecksTypeAndSize) {
  TestPrinter printer;
  DWORD word = 0;
  // No id gives 1, "nothing found", and not the -1 that a null handle gives at the end; the record
  // functions treat the two differently.
  EXPECT_EQ(UsrRegQueryValue(printer.handle(), &word, 4, REG_DWORD, nullptr, u"V"), 1);  // no id
  const DWORD value = 0x12345678;
  ASSERT_EQ(UsrRegSetValue(printer.handle(), &value, 4, REG_DWORD, u"Favorite", u"V"), 1);
  const std::u16string key = PrinterKey(printer.handle());
  ASSERT_FALSE(key.empty());
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k), 0);
  DWORD type = 0, attributes = 0, size = 4;
  // A null name reads the key's default value. This is the mark: four binary bytes with the
  // printer's attributes, which the orphan clean-up test relies on.
  ASSERT_EQ(RegQueryValueExW(k, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(&attributes),
                             &size),
            0);
  RegCloseKey(k);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(attributes, PRINTER_ATTRIBUTE_LOCAL);

  struct Case {
    const char* what;
    DWORD bufferSize;
    DWORD type;
    const char16_t* sub;
    int answer;
  } cases[] = {
      {"read", 4, REG_DWORD, u"Favorite", 0},
      {"larger buffer", 8, REG_DWORD, u"Favorite", 0},
      {"buffer too small", 2, REG_DWORD, u"Favorite", 1},
      {"another type", 4, REG_BINARY, u"Favorite", 1},
      {"another key", 4, REG_DWORD, nullptr, 1},
  };
  // A larger buffer is fine, and the reported size is that of the data, 4 and not 8. A buffer too
  // small, another type or another key all give the same answer 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BYTE buffer[8] = {};
    DWORD read = 0;
    EXPECT_EQ(UsrRegQueryValue(printer.handle(), buffer, c.bufferSize, c.type, c.sub, u"V", &read),
              c.answer);
    if (c.answer == 0) {
      EXPECT_EQ(read, 4u);
      EXPECT_EQ(std::memcmp(buffer, &value, 4), 0);
    }
  }
  EXPECT_EQ(UsrRegQueryValue(nullptr, &word, 4, REG_DWORD, nullptr, u"V"), -1);
}

// A stored record with a few fields set and everything else zero. The zeros matter: the flags
// differ from their default of 1, and both length words are 0, so tests that need a length set it
// themselves. The copied sizes include the terminator, as in 11 characters + 1 = 24 bytes.
UserSettingInfo StoredRecord(WORD version) {
  UserSettingInfo r;
  std::memset(&r, 0, sizeof r);
  std::memcpy(r.bytes, &version, 2);
  std::memcpy(r.bytes + 396, u"Stored Name", 24);
  std::memcpy(r.bytes + 554, u"secret", 14);
  r.bytes[654] = 7;
  return r;
}

// Reads up to the first zero character, so the field must be terminated inside the record.
std::u16string TextAt(const UserSettingInfo& r, std::size_t at) {
  return std::u16string(reinterpret_cast<const char16_t*>(r.bytes + at));
}

// Versions 1 and 2 must come back with their stored fields, version 1 with its text at 554 coded;
// any other version must come back as the defaults.
TEST(UsrRegUserSettingInfo, StoredVersionsReadBack) {
  WCHAR* coded = nullptr;
  // The expected text comes from the same coding call the conversion uses, so the test shows that
  // the text was coded, not what the code looks like.
  ASSERT_EQ(LibCodeStoredString(1, u"secret", &coded), 1);
  const std::u16string codedSecret(coded);
  PSMEM_FREE(coded);
  // The field holds 16 characters and a terminator; a longer text would be cut when stored and the
  // comparison below would fail for that reason.
  ASSERT_LE(codedSecret.size(), 16u);
  struct Case {
    WORD version;
    std::u16string name;
    std::u16string text554;
    BYTE byte654;
  } cases[] = {
      {2, u"Stored Name", u"secret", 7},
      {1, u"Stored Name", codedSecret, 7},
      {3, u"", u"", 0},  // unknown version: the defaults
      {0, u"", u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    TestPrinter printer;
    const UserSettingInfo stored = StoredRecord(c.version);
    ASSERT_EQ(UsrRegSetValue(printer.handle(), &stored, sizeof stored, REG_BINARY, nullptr,
                             u"UserSettingInfo"),
              1);
    // A record of unknown version still counts as present, even though reading it gives defaults.
    EXPECT_EQ(UsrRegHasUserSettingInfo(printer.handle()), 1);
    UserSettingInfo read;
    ASSERT_EQ(UsrRegReadUserSettingInfo(printer.handle(), &read), 1);
    EXPECT_EQ(TextAt(read, 396), c.name);
    EXPECT_EQ(TextAt(read, 554), c.text554);
    EXPECT_EQ(read.bytes[654], c.byte654);
    DWORD flag = 0;
    std::memcpy(&flag, read.bytes + 656, 4);
    // The stored flag is 0 and the default is 1, so this tells a record that was read from one
    // that was filled in.
    EXPECT_EQ(flag, c.version == 1 || c.version == 2 ? 0u : 1u);
  }
}

// Only 500 of the record's 836 bytes are stored, with a valid version word, so it must be the
// length that gets it rejected. The 440 at 394 comes from the defaults, since the stored word
// there was 0.
TEST(UsrRegUserSettingInfo, ShortStoredRecordGivesDefaults) {
  TestPrinter printer;
  const UserSettingInfo stored = StoredRecord(2);
  ASSERT_EQ(UsrRegSetValue(printer.handle(), &stored, 500, REG_BINARY, nullptr,
                           u"UserSettingInfo"),
            1);
  UserSettingInfo read;
  ASSERT_EQ(UsrRegReadUserSettingInfo(printer.handle(), &read), 1);
  EXPECT_EQ(TextAt(read, 396), u"");
  WORD length = 0;
  std::memcpy(&length, read.bytes + 394, 2);
  EXPECT_EQ(length, 440);
}

// The name at 396 belongs to part 2, so only mode 2 can keep the stored one, and only when the
// length word of the new record covers it. Mode 1 keeps part 1 and lets the new name through.
TEST(UsrRegUserSettingInfo, SaveModesKeepStoredParts) {
  struct Case {
    int mode;
    WORD part2Length;
    const char16_t* name;
  } cases[] = {
      {0, 440, u"New Name"},
      {2, 440, u"Stored Name"},
      {2, 0, u"New Name"},
      {1, 440, u"New Name"},
  };
  for (const Case& c : cases) {
    // Gives each case its own number, such as 2440 for mode 2 with a length of 440.
    SCOPED_TRACE(c.mode * 1000 + c.part2Length);
    TestPrinter printer;
    const UserSettingInfo stored = StoredRecord(2);
    ASSERT_EQ(UsrRegSaveUserSettingInfo(printer.handle(), &stored, 0), 1);
    UserSettingInfo next = StoredRecord(2);
    std::memset(next.bytes + 396, 0, 66);
    std::memcpy(next.bytes + 396, u"New Name", 18);
    std::memcpy(next.bytes + 394, &c.part2Length, 2);
    ASSERT_EQ(UsrRegSaveUserSettingInfo(printer.handle(), &next, c.mode), 1);
    UserSettingInfo read;
    // Reads the raw value instead of calling UsrRegReadUserSettingInfo, so that neither conversion
    // nor defaults can hide what was saved.
    ASSERT_EQ(UsrRegQueryValue(printer.handle(), &read, sizeof read, REG_BINARY, nullptr,
                               u"UserSettingInfo"),
              0);
    EXPECT_EQ(TextAt(read, 396), c.name);
  }
}

// Carries user details from one block through a record into a second block that started out equal.
TEST(UsrRegUserSettingInfo, BuildAndApplyCarryTheUserDetails) {
  TestPrinter printer;
  DddInstance* data = CdddOpen(printer.handle());
  ASSERT_NE(data, nullptr);
  std::vector<BYTE> block(kDeviceSettingsBlockSize), other(kDeviceSettingsBlockSize);
  ASSERT_EQ(DdmBuildDefaults(data, nullptr, block.data(), u"DummyName"), 1);
  // Copied before the items are changed, so the two blocks differ only by the four writes that
  // follow.
  other = block;
  CdddClose(data);
  ASSERT_EQ(SetDeviceItem(block, 4638, 6, u"Pat Doe"), 0);
  ASSERT_EQ(SetDeviceItem(block, 4657, 8, 5), 0);
  ASSERT_EQ(SetDeviceItem(block, 4661, 1, 1), 0);
  ASSERT_EQ(SetDeviceItem(block, 4648, 3, 321), 0);
  UserSettingInfo record;
  ASSERT_EQ(UsrRegBuildUserSettingInfo(printer.handle(), block.data(), &record), 1);
  // The model name doesn't come from the block but from the driver data, which is why building
  // needs the printer handle.
  EXPECT_EQ(TextAt(record, 8), u"Tessik Calvoro KRT-M35");
  EXPECT_EQ(TextAt(record, 396), u"Pat Doe");
  EXPECT_EQ(record.bytes[654], 5);
  WORD w = 0;
  std::memcpy(&w, record.bytes + 668, 2);
  EXPECT_EQ(w, 321);
  // The name field takes 64 bytes from offset 8, so this word is the first one behind it.
  std::memcpy(&w, record.bytes + 72, 2);
  EXPECT_EQ(w, 0);
  ASSERT_EQ(UsrRegApplyUserSettingInfo(other.data(), &record), 1);
  // Comparing whole blocks also catches a write that touches bytes outside the user details.
  EXPECT_EQ(other, block);
}

// ---------------------------------------------------------------- key trees

void SetValue(HKEY root, const std::u16string& path, const char16_t* name, DWORD value) {
  // A failed assertion in this helper leaves only the helper; the calling test goes on and fails
  // at its own checks.
  HKEY k = nullptr;
  // Creates missing keys along the path as well, so a deep key needs no separate calls for its
  // parents.
  ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                            nullptr),
            0);
  // A null name sets the key's default value, which is how the clean-up test writes a mark by
  // hand.
  ASSERT_EQ(RegSetValueExW(k, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&value), 4), 0);
  RegCloseKey(k);
}

// Any failure to open counts as missing; a key that opens is closed again, so the check leaves no
// handle behind.
bool KeyExists(const std::u16string& path) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &k) != 0) return false;
  RegCloseKey(k);
  return true;
}

// Three levels and two branches make sure that both calls go down the whole tree and not just to
// the direct sub keys.
TEST(UsrRegKeyTrees, CopyAndDeleteWholeTrees) {
  // No printer is involved, so a fresh registry root is enough.
  platform::ScopedTestRoot root;
  SetValue(HKEY_CURRENT_USER, u"Src", u"a", 1);
  SetValue(HKEY_CURRENT_USER, u"Src\\One", u"b", 2);
  SetValue(HKEY_CURRENT_USER, u"Src\\One\\Two", u"c", 3);
  SetValue(HKEY_CURRENT_USER, u"Src\\Three", u"d", 4);
  HKEY src = nullptr, dst = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Src", 0, KEY_READ, &src), 0);
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Dst", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &dst, nullptr),
            0);
  ASSERT_EQ(UsrRegCopyKeyTree(dst, src), 1);
  RegCloseKey(src);
  RegCloseKey(dst);
  for (const char16_t* path : {u"Dst", u"Dst\\One", u"Dst\\One\\Two", u"Dst\\Three"}) {
    SCOPED_TRACE(platform::utf16_to_utf8(path));
    EXPECT_TRUE(KeyExists(path));
  }
  HKEY two = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Dst\\One\\Two", 0, KEY_READ, &two), 0);
  DWORD type = 0, v = 0, size = 4;
  ASSERT_EQ(RegQueryValueExW(two, u"c", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size), 0);
  RegCloseKey(two);
  EXPECT_EQ(v, 3u);
  EXPECT_EQ(UsrRegDeleteKeyTree(HKEY_CURRENT_USER, u"Dst"), 1);
  EXPECT_FALSE(KeyExists(u"Dst"));
  // Deleting the copy must leave the source tree alone.
  EXPECT_TRUE(KeyExists(u"Src\\One\\Two"));
  // Deleting a key that no longer exists answers 0.
  EXPECT_EQ(UsrRegDeleteKeyTree(HKEY_CURRENT_USER, u"Dst"), 0);
}

// Sets up four keys: an installed printer, a removed local printer, a network mark and no mark.
// Only the second may go in the clean-up.
TEST(UsrRegKeyTrees, OrphanCleanUpTouchesKeysOfGoneLocalPrintersOnly) {
  TestPrinter printer(u"Kept");
  printer.Install(u"Gone", "KRTM35.DDD", PRINTER_ATTRIBUTE_LOCAL);
  const DWORD value = 1;
  // Writing any value is enough to give the printer its id, key and mark.
  ASSERT_EQ(UsrRegSetValue(printer.handle(), &value, 4, REG_DWORD, nullptr, u"V"), 1);
  const std::u16string kept = PrinterKey(printer.handle());
  std::u16string gone;
  {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(u"Gone", &h, &all));
    ASSERT_EQ(UsrRegSetValue(h, &value, 4, REG_DWORD, nullptr, u"V"), 1);
    // The key name is taken while the handle is open, because it comes from the id stored with the
    // printer, which is removed further down.
    gone = PrinterKey(h);
    ClosePrinter(h);
  }
  // A network printer's key and a key without a mark are never removed.
  const std::u16string network = std::u16string(kBase) + u"\\00000000000000000000000000000001";
  const std::u16string unmarked = std::u16string(kBase) + u"\\00000000000000000000000000000002";
  // 0x10 is the network attribute, without the local bit 0x40, so this key must stay although no
  // installed printer has its id.
  SetValue(HKEY_CURRENT_USER, network, nullptr, 0x10);
  // The value 0x40 stands under the name "x" and not as the default value, so the key has no mark
  // even though the number itself would mean local.
  SetValue(HKEY_CURRENT_USER, unmarked, u"x", 0x40);
  ASSERT_EQ(platform::remove_printer(u"Gone"), 0u);
  EXPECT_EQ(UsrRegDeleteOrphanKeys(kBase), 1);
  EXPECT_TRUE(KeyExists(kept));
  EXPECT_FALSE(KeyExists(gone));
  EXPECT_TRUE(KeyExists(network));
  EXPECT_TRUE(KeyExists(unmarked));
  // With the printer, its own tree goes.
  DddInstance* data = CdddOpen(printer.handle());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(UsrRegDeletePrinterKeys(printer.handle(), data), 1);
  CdddClose(data);
  EXPECT_FALSE(KeyExists(kept));
}

// ---------------------------------------------------------------- favourites

std::string ReadSource(const char* name) {
  // A file that can't be opened gives an empty text, not an error here.
  std::ifstream in(std::string(KRT_MODEL_SOURCE_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The monochrome model with a favourites item of four entries; the last one
// is never seeded.
void InstallFavoritesModel(const TestPrinter& printer) {
  // Adds the item to the model's source text and compiles it afresh. "Draft" and "Draft again"
  // share the value 1, so a seeding that told entries apart by value instead of position would
  // show up.
  const std::string model = ReadSource("krt_m35.src") +
                            "item 36888 \"Favourites\" type=u16 default=1\n"
                            "  value \"Draft\" u16:1\n"
                            "  value \"Envelope\" u16:2\n"
                            "  value \"Draft again\" u16:1\n"
                            "  value \"Unused\" u16:2\n";
  const DddCompileResult r = DddCompile(model, "model", ReadSource("krt_common.src"), "common");
  ASSERT_TRUE(r.ok) << r.error;
  // Replaces the data file that TestPrinter copied into the driver folder, so this must run before
  // the test opens the data with CdddOpen.
  std::ofstream(printer.folder() + "/KRTM35.DDD", std::ios::binary)
      .write(reinterpret_cast<const char*>(r.model.data()),
             static_cast<std::streamsize>(r.model.size()));
}

// Four entries in the model must give three stored favourites, found again through the stored
// index.
TEST(UsrRegFavorites, SeedingMakesAllButTheLastEntry) {
  TestPrinter printer;
  InstallFavoritesModel(printer);
  DddInstance* data = CdddOpen(printer.handle());
  ASSERT_NE(data, nullptr);
  WORD index[28];
  // Starts at 9 so that the 0 expected below proves it was written; the stored position and the
  // flags use the same trick.
  WORD position = 9;
  ASSERT_EQ(UsrRegSeedFavorites(printer.handle(), data, u"Office", index, &position), 1);
  CdddClose(data);
  EXPECT_EQ(position, 0);
  // Entries 1 to 3 are in use and the fourth slot is 0, since the last entry of the model isn't
  // seeded.
  const WORD expected[4] = {1, 2, 3, 0};
  EXPECT_EQ(std::memcmp(index, expected, sizeof expected), 0);
  WORD storedIndex[28];
  WORD storedPosition = 9;
  // Reads the index back from the store, so that the array filled by the seeding call isn't the
  // only evidence.
  ASSERT_EQ(UsrRegReadFavoriteIndex(printer.handle(), storedIndex, &storedPosition), 1);
  EXPECT_EQ(std::memcmp(storedIndex, index, sizeof index), 0);
  EXPECT_EQ(storedPosition, 0);

  std::vector<BYTE> current(kSettingsBufferSize), saved(kSettingsBufferSize);
  DddInstance* again = CdddOpen(printer.handle());
  // Reading a favourite needs current settings to compare the model with; these are the plain
  // defaults of the same model.
  ASSERT_EQ(DdmBuildDefaults(again, current.data(), nullptr, u"Office"), 1);
  CdddClose(again);
  struct Case {
    int n;
    const char16_t* name;
    WORD item;  // an item the preset sets, and its value
    ULONG_PTR value;
  } cases[] = {{1, u"Draft", 16, 2}, {2, u"Envelope", 8, 20}, {3, u"Draft again", 16, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    WCHAR name[260], comment[260];
    DWORD flags = 9;
    ASSERT_EQ(UsrRegReadFavorite(printer.handle(), current.data(), nullptr, c.n, saved.data(),
                                 name, comment, &flags),
              1);
    EXPECT_EQ(std::u16string(name), c.name);
    EXPECT_EQ(std::u16string(comment), u"");
    EXPECT_EQ(flags, 0u);
    // Checks one item that the preset changes, to show that the preset was applied on top of the
    // defaults. The two drafts expect the same value because they share a preset.
    EXPECT_EQ(ItemGetInt(saved.data(), nullptr, c.item, 2), c.value);
  }
  WCHAR name[260];
  // Entry 4 was never made, so the read answers 0. The buffers a caller has no use for may be
  // null.
  EXPECT_EQ(UsrRegReadFavorite(printer.handle(), nullptr, nullptr, 4, nullptr, name, nullptr,
                               nullptr),
            0);
}

// Stores a favourite whose settings name another model. With flag 0 it counts as seeded and is
// made again from the model data; with flag 1 it is left as it is and the read is refused.
TEST(UsrRegFavorites, SettingsOfAnotherModelReseedOnlyWhenSeeded) {
  for (DWORD flag : {0u, 1u}) {
    SCOPED_TRACE(flag);
    TestPrinter printer;
    InstallFavoritesModel(printer);
    std::vector<BYTE> other(kSettingsBufferSize), current(kSettingsBufferSize),
        out(kSettingsBufferSize);
    DddInstance* data = CdddOpen(printer.handle());
    ASSERT_EQ(DdmBuildDefaults(data, current.data(), nullptr, u"Office"), 1);
    CdddClose(data);
    other = current;
    // Changes only the model name in a copy of valid settings, so nothing else can cause the
    // mismatch.
    ASSERT_EQ(ItemSetInt(other.data(), nullptr, 259, 6, u"Another Model"), 0);
    ASSERT_EQ(UsrRegWriteFavorite(printer.handle(), 1, other.data(), u"Mine", u"", &flag), 1);
    const int answer = UsrRegReadFavorite(printer.handle(), current.data(), nullptr, 1,
                                          out.data(), nullptr, nullptr, nullptr);
    EXPECT_EQ(answer, flag == 0 ? 1 : 0);
    WCHAR name[260];
    // Without current settings there is no model to compare, so this shows the name now stored:
    // "Draft" after reseeding, or the untouched "Mine".
    ASSERT_EQ(UsrRegReadFavorite(printer.handle(), nullptr, nullptr, 1, nullptr, name, nullptr,
                                 nullptr),
              1);
    EXPECT_EQ(std::u16string(name), flag == 0 ? u"Draft" : u"Mine");
  }
}

// A name may itself contain line feeds, so only the last one separates the comment: "A\nB\nC"
// gives "A\nB" and "C". Without a line feed the whole text is the name.
TEST(UsrRegFavorites, SplitAtTheLastLineFeed) {
  struct Case {
    const char16_t* text;
    const char16_t* name;
    const char16_t* comment;
  } cases[] = {
      {u"Draft", u"Draft", u""},
      {u"Draft\nQuick pages", u"Draft", u"Quick pages"},
      {u"A\nB\nC", u"A\nB", u"C"},
      {u"Trailing\n", u"Trailing", u""},
      {u"", u"", u""},
  };
  for (const Case& c : cases) {
    WCHAR name[40], comment[40];
    ASSERT_EQ(UsrRegSplitFavoriteText(c.text, name, comment, 40), 1);
    EXPECT_EQ(std::u16string(name), c.name);
    EXPECT_EQ(std::u16string(comment), c.comment);
  }
  WCHAR name[4], comment[4];
  // The size applies to each output separately: three characters and a terminator. The comment
  // still starts after the line feed, although the name was cut before reaching it.
  ASSERT_EQ(UsrRegSplitFavoriteText(u"Longer\nComment", name, comment, 4), 1);
  EXPECT_EQ(std::u16string(name), u"Lon");
  EXPECT_EQ(std::u16string(comment), u"Com");
}

}  // namespace
