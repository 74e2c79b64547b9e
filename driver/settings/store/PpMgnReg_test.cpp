/*
 * Checks the margin store through its public calls and, beside them, by reading the registry value
 * directly. Each test gives its printer an id, because the per-user key path depends on one, and
 * then sets, reads or deletes margins. The direct look shows what was really stored: the turned
 * order, the zero reserved field, or no entry at all after a refusal.
 */
#include "driver/settings/store/PpMgnReg.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/store/UsrReg.h"
#include "driver/settings/store/testing/SettingsTestPrinter.h"
#include "platform/registry/registry_api.h"
#include "platform/system/system.h"

namespace {

using settings_test::TestPrinter;
using Margins = std::array<LONG, 4>;

constexpr char16_t kMachine[] = u"SOFTWARE\\Tessik Calvoro\\ZN KRT Printer Driver\\KRT-M35";

// The content of the id does not matter to these tests; a fixed one makes the per-user path
// available.
void GiveId(HANDLE printer) {
  const BYTE id[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  ASSERT_EQ(UsrRegWritePrnId(printer, id), 1);
}

// The stored entry of a paper in the per-user key, or none.
bool StoredEntry(HANDLE printer, WORD paper, PaperMarginEntry* entry) {
  WCHAR path[260];
  if (!UsrRegMakePaperMarginKeyPath(printer, path, 260)) return false;
  HKEY key = nullptr;
  // Opens without creating, unlike PpMgnRegOpenKey, so looking at the store neither makes the key
  // nor seeds it.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != 0) return false;
  const std::u16string name = platform::utf8_to_utf16(std::to_string(paper));
  DWORD type = 0, size = sizeof *entry;
  const bool found = RegQueryValueExW(key, name.c_str(), nullptr, &type,
                                      reinterpret_cast<BYTE*>(entry), &size) == 0 &&
                     size == sizeof *entry;
  RegCloseKey(key);
  return found;
}

// The margins returned are the same for both kinds of user; the difference is whether the read
// leaves an entry behind.
TEST(PpMgnReg, UnstoredPaperGivesDefaultsAndIsStoredOnlyForAnAdministrator) {
  for (bool administrator : {true, false}) {
    SCOPED_TRACE(administrator);
    TestPrinter printer;
    GiveId(printer.handle());
    platform::set_administrator(administrator);
    Margins m{};
    ASSERT_EQ(PpMgnRegReadMargins(printer.handle(), kMachine, 9, m.data()), 1);
    EXPECT_EQ(m, (Margins{46, 46, 46, 46}));
    PaperMarginEntry entry{};
    EXPECT_EQ(StoredEntry(printer.handle(), 9, &entry), administrator);
    if (administrator) {
      EXPECT_EQ(entry.paperId, 9);
      EXPECT_EQ(entry.margins[3], 46);
    }
  }
}

// Landscape stores shown sides 2, 3, 0, 1, so 10, 20, 30, 40 becomes 30, 40, 10, 20. Portrait
// swaps the last two, which gives 10, 20, 40, 30. Setting in one orientation and getting in the
// other shows that both directions use the same stored order.
TEST(PpMgnReg, OrientationTurnsTheStoredOrder) {
  struct Case {
    int setOrientation;
    Margins set;
    Margins stored;
    int getOrientation;
    Margins got;
  } cases[] = {
      {2, {10, 20, 30, 40}, {30, 40, 10, 20}, 1, {30, 40, 20, 10}},
      {2, {10, 20, 30, 40}, {30, 40, 10, 20}, 2, {10, 20, 30, 40}},
      {1, {10, 20, 30, 40}, {10, 20, 40, 30}, 1, {10, 20, 30, 40}},
      {1, {10, 20, 30, 40}, {10, 20, 40, 30}, 2, {40, 30, 10, 20}},
  };
  for (const Case& c : cases) {
    // Names the pair in a failure message: 21 means set as landscape and read as portrait.
    SCOPED_TRACE(c.setOrientation * 10 + c.getOrientation);
    TestPrinter printer;
    GiveId(printer.handle());
    ASSERT_EQ(PpMgnRegSetMargins(printer.handle(), 9, c.set.data(), kMachine, c.setOrientation),
              1);
    PaperMarginEntry entry{};
    ASSERT_TRUE(StoredEntry(printer.handle(), 9, &entry));
    EXPECT_EQ(entry.paperId, 9);
    EXPECT_EQ(entry.reserved, 0);
    EXPECT_EQ((Margins{entry.margins[0], entry.margins[1], entry.margins[2], entry.margins[3]}),
              c.stored);
    Margins got{};
    ASSERT_EQ(PpMgnRegGetMargins(printer.handle(), 9, got.data(), kMachine, c.getOrientation), 1);
    EXPECT_EQ(got, c.got);
  }
}

TEST(PpMgnReg, RefusalsAndDefaults) {
  TestPrinter printer;
  Margins m{1, 2, 3, 4};
  // Without a printer id there is no per-user key.
  EXPECT_EQ(PpMgnRegReadMargins(printer.handle(), kMachine, 9, m.data()), -100);
  GiveId(printer.handle());
  // The values next to the valid 1 and 2, and a negative one.
  for (int orientation : {0, 3, -1}) {
    SCOPED_TRACE(orientation);
    EXPECT_EQ(PpMgnRegSetMargins(printer.handle(), 12, m.data(), kMachine, orientation), -7);
    EXPECT_EQ(PpMgnRegGetMargins(printer.handle(), 12, m.data(), kMachine, orientation), -7);
    EXPECT_EQ(PpMgnRegGetDefaultMargins(m.data(), orientation), -7);
  }
  PaperMarginEntry entry{};
  // Paper 12 was used in the refused calls alone, so an entry for it would mean that one of them
  // had written.
  EXPECT_FALSE(StoredEntry(printer.handle(), 12, &entry));
  ASSERT_EQ(PpMgnRegGetDefaultMargins(m.data(), 2), 1);
  EXPECT_EQ(m, (Margins{46, 46, 46, 46}));
}

TEST(PpMgnReg, SeededFromTheMachineWideKeyOnceOnly) {
  TestPrinter printer;
  GiveId(printer.handle());
  HKEY machine = nullptr;
  const std::u16string machinePath = std::u16string(kMachine) + u"\\Paper Margin";
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, machinePath.c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &machine, nullptr),
            0);
  // Four different margins, none of them 46, so seeded values cannot be mistaken for defaults or
  // for one another.
  const PaperMarginEntry a4{9, 0, {50, 60, 70, 80}};
  ASSERT_EQ(PpMgnRegWriteEntry(machine, &a4), 1);
  RegCloseKey(machine);
  // Keeps the reads from storing default entries, so what they return comes from the seed or from
  // the built-in defaults.
  platform::set_administrator(false);
  Margins m{};
  ASSERT_EQ(PpMgnRegReadMargins(printer.handle(), kMachine, 9, m.data()), 1);
  EXPECT_EQ(m, (Margins{50, 60, 70, 80}));
  ASSERT_EQ(PpMgnRegDeleteAll(printer.handle(), kMachine), 1);
  ASSERT_EQ(PpMgnRegReadMargins(printer.handle(), kMachine, 9, m.data()), 1);
  // The machine-wide key still holds 50, 60, 70, 80; getting 46 shows that the emptied per-user
  // key was not seeded again.
  EXPECT_EQ(m, (Margins{46, 46, 46, 46}));
  WCHAR* path = nullptr;
  HKEY key = nullptr;
  // kMachine has no trailing backslash, so this also covers the separator that is put in.
  ASSERT_EQ(PpMgnRegMakeMachineKeyPath(kMachine, &path), 1);
  EXPECT_EQ(std::u16string(path), machinePath);
  // The returned text belongs to the caller and is freed before `path` is used for the next one.
  PsMemFree(path, __FILE__, __LINE__);
  ASSERT_EQ(PpMgnRegOpenKey(printer.handle(), kMachine, &key, &path), 1);
  RegCloseKey(key);
  WCHAR expected[260];
  ASSERT_TRUE(UsrRegMakePaperMarginKeyPath(printer.handle(), expected, 260));
  EXPECT_EQ(std::u16string(path), std::u16string(expected));
  PsMemFree(path, __FILE__, __LINE__);
}

}  // namespace
