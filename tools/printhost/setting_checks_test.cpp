// The readers of printhost's values and the check of a setting's number
// against its item's field: numbers as written (decimal or 0x, signed,
// beyond 64 bits refused), each field's own limits (a flag bit, a byte, a
// 16-bit or 32-bit number, signed or not) told truly, and the options'
// refusals naming the option and the value given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/settings/items/SettingRecords.h"
#include "tools/printhost/option_values.h"
#include "tools/printhost/setting_checks.h"

namespace {

TEST(SettingNumber, IsReadAsWritten) {
  struct Case {
    const char* text;
    bool read;
    long long value;
  } cases[] = {
      {"0", true, 0},
      {"999", true, 999},
      {"-10", true, -10},
      {"+7", true, 7},
      {"0x202", true, 0x202},
      {"0XFFFFFFFF", true, 0xFFFFFFFFLL},
      {"-0x10", true, -16},
      {"010", true, 10},  // decimal, never octal
      {"9223372036854775807", true, 9223372036854775807LL},
      {"-9223372036854775808", true, -9223372036854775807LL - 1},
      {"9223372036854775808", false, 0},
      {"99999999999999999999", false, 0},
      {"0x10000000000000000", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"0x", false, 0},
      {"12a", false, 0},
      {"a", false, 0},
      {" 5", false, 0},
      {"5 ", false, 0},
      {"--5", false, 0},
      {"0x-5", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    long long value = 0;
    EXPECT_EQ(parse_setting_number(c.text, &value), c.read);
    if (c.read) {
      EXPECT_EQ(value, c.value);
    }
  }
}

// Without a printer's data the field alone decides: a value it cannot hold
// would be cut to another when stored.
TEST(SettingNumber, FitsItsItemsField) {
  std::vector<BYTE> settings(kSettingsBufferSize, 0);
  std::vector<BYTE> device(sizeof(DeviceSettingsBlock), 0);
  struct Case {
    WORD id;
    long long value;
    const char* takes;  // null: taken
  } cases[] = {
      {12, 999, nullptr},  // copies: signed 16 bits
      {12, -32768, nullptr},
      {12, 65537, "-32768 to 32767"},
      {12, -65535, "-32768 to 32767"},
      {1311, 1, nullptr},  // a flag bit
      {1311, 0, nullptr},
      {1311, 2, "0 or 1"},
      {1311, -1, "0 or 1"},
      {295, 255, nullptr},  // pages per sheet: a byte, handed out as 16 bits
      {295, 256, "0 to 255"},
      {445, 4294967295LL, nullptr},  // a colour value: unsigned 32 bits
      {445, 16711680, nullptr},
      {445, -1, "0 to 4294967295"},
      {445, 4294967296LL, "0 to 4294967295"},
      {306, -2147483648LL, nullptr},  // a font height: signed 32 bits
      {306, 4294967320LL, "-2147483648 to 2147483647"},
      {4616, 1, nullptr},  // a whole flag word
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + "=" + std::to_string(c.value));
    std::string error;
    const bool taken = check_setting_number(nullptr, nullptr, c.id, c.value,
                                            std::to_string(c.value), settings.data(),
                                            device.data(), &error);
    EXPECT_EQ(taken, c.takes == nullptr) << error;
    if (c.takes == nullptr) continue;
    EXPECT_EQ(error, "setting item " + std::to_string(c.id) + " takes " + c.takes + "; not " +
                         std::to_string(c.value));
  }
}

TEST(OptionValues, AreReadWhole) {
  long v = 0;
  EXPECT_TRUE(parse_int("600", kLeastDpi, kMostDpi, &v));
  EXPECT_EQ(v, 600);
  EXPECT_FALSE(parse_int("49", kLeastDpi, kMostDpi, &v));
  EXPECT_FALSE(parse_int("600dpi", kLeastDpi, kMostDpi, &v));
  EXPECT_FALSE(parse_int("99999999999999999999", 1, kMostCopies, &v));
  PrivateSetting set{};
  EXPECT_TRUE(parse_setting("445=0xFF0000", &set));
  EXPECT_EQ(set.id, 445);
  EXPECT_EQ(set.value, "0xFF0000");
  EXPECT_FALSE(parse_setting("65536=1", &set));
  EXPECT_FALSE(parse_setting("12", &set));
  int first = 0, last = 0;
  EXPECT_TRUE(parse_pages("2-5", &first, &last));
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 5);
  EXPECT_FALSE(parse_pages("3-1", &first, &last));
}

TEST(OptionValues, RefusalsNameTheOptionAndTheValue) {
  struct Case {
    const char* option;
    const char* given;
    const char* said;
  } cases[] = {
      {"--dpi", "abc", "--dpi takes a resolution in dots per inch"},
      {"--pages", "3-1", "--pages takes the first and the last page"},
      {"--copies", nullptr, "--copies takes a number of copies"},
      {"--frobnicate", nullptr, "unknown option \"--frobnicate\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const std::string said = option_refusal(c.option, c.given);
    EXPECT_EQ(said.rfind(c.said, 0), 0u) << said;
    if (c.given != nullptr) {
      EXPECT_NE(said.find("not \"" + std::string(c.given) + "\""), std::string::npos) << said;
    }
  }
}

}  // namespace
