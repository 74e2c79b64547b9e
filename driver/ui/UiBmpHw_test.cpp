/*
 * Tests the device-option picture at three levels: the evaluation of condition chains, the growing
 * bitmap list, and the whole picture built from a sample model's records. The fixture supplies the
 * sheet parameter whose working settings the conditions are read from, and each test sets the
 * items it depends on. Counts of live GDI objects taken before and after show that freeing a list
 * also releases its bitmaps.
 */
#include "driver/ui/UiBmpHw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/settings/items/Item.h"
#include "driver/ui/testing/UiTestModelSheet.h"
#include "driver/ui/testing/UiTestPictures.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing/dialog_module.h"
#include "platform/ui/window.h"

namespace {

class UiBmpHwTest : public ui_test::ModelSheet {};

TEST_F(UiBmpHwTest, ConditionChainsDecideTheRecord) {
  UiSheetParam* param = MakeParam({});
  ASSERT_NE(param, nullptr);
  // With item 16 at 2, comparing with two holds, while comparing with one or three fails.
  Set(param->working, 16, 2);
  ULONGLONG flag = 0;
  WORD type = 0;
  DWORD size = 0;
  // Reads the flag's present value, so that the 4097 case compares the item with itself whatever
  // the model's default is.
  ASSERT_EQ(ItemGetValue(4097, param->working.settings, param->working.device, &type, &size, &flag),
            kItemOk);
  const ULONGLONG one = 1, two = 2, three = 3;
  // The condition keeps the address of v, so callers must pass variables that outlive the cases; a
  // temporary would leave a dangling pointer.
  auto is = [](WORD item, const ULONGLONG& v, BYTE connector, BYTE mode = 0) {
    return PictureCondition{mode, item, &v, connector};
  };
  struct Case {
    const char* name;
    DWORD control;
    std::vector<PictureCondition> conditions;
    int expected;
  };
  // The expected value is the result of UiBmpHwEvaluate: 1 accepted, 0 not, -1 unreadable. In the
  // three-condition case the first failure skips to the group end at index 1, and index 2 then
  // holds with connector 4.
  const std::vector<Case> cases = {
      {"no condition", 1187, {}, 1},
      {"one failing condition, connector 0", 1187, {is(16, three, 0)}, 0},
      {"one holding condition", 1187, {is(16, two, 0)}, 1},
      {"or: the second holds", 1187, {is(16, three, 2), is(16, two, 0)}, 1},
      {"or: the first holds", 1187, {is(16, two, 2), is(16, three, 0)}, 1},
      {"or: neither holds", 1187, {is(16, three, 2), is(16, one, 0)}, 0},
      {"different", 1187, {is(16, three, 0, 2)}, 1},
      {"not different", 1187, {is(16, two, 0, 2)}, 0},
      {"ordinary item on 1310", 1310, {is(16, two, 0)}, 0},
      {"device flag on 1310", 1310, {is(4097, flag, 0)}, 1},
      {"failed group, next group holds",
       1187,
       {is(16, three, 0), is(16, two, 3), is(16, two, 4)},
       1},
      {"failed group, nothing after", 1187, {is(16, three, 0), is(16, two, 3)}, 0},
      {"unreadable item", 1187, {is(9999, one, 0)}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UiBmpHwEvaluate(c.conditions.data(), static_cast<LONG>(c.conditions.size()),
                              c.control, &param->working),
              c.expected);
  }
}

TEST_F(UiBmpHwTest, TenthBitmapGrowsTheListAndRefusedOnesAreSkipped) {
  const std::vector<std::uint8_t> file =
      ui_test::MakeBmp(3, 2, 24, [](int, int) { return std::uint32_t{0x336699}; });
  // Drops the 14-byte file header and rounds up to whole DWORDs, so that the info header starts
  // aligned. A 3 x 2 picture of 24 bits has rows of 9 bytes padded to 12, so 40 + 24 = 64 bytes
  // make 16 DWORDs.
  std::vector<DWORD> aligned((file.size() - 14 + 3) / 4);
  std::memcpy(aligned.data(), file.data() + 14, file.size() - 14);
  const auto* dib = reinterpret_cast<const BITMAPINFOHEADER*>(aligned.data());
  const DWORD size = static_cast<DWORD>(file.size() - 14);
  HDC screen = GetDC(nullptr);
  // Taken after GetDC, so the screen context does not upset the comparison at the end.
  const std::size_t live = platform::gdi::live_object_count();
  PreviewBitmapItem* list = UiBmpAllocList(kUiBmpHwFirstRoom - 1);
  ASSERT_NE(list, nullptr);
  LONG capacity = kUiBmpHwFirstRoom;
  LONG count = 0;
  for (int i = 1; i <= 12; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(UiBmpHwAddBitmap(screen, dib, size, i, 2 * i, &list, &capacity, &count), kUiBmpOk);
    EXPECT_EQ(count, i);
    // The tenth call finds 9 entries in 10 places, one short of entry plus end entry, and grows
    // the list to 15.
    EXPECT_EQ(capacity, i < 10 ? 10 : 15);
    EXPECT_EQ(list[count].bitmap, nullptr);
  }
  // Index 11 is the twelfth bitmap, added at (12, 2 * 12).
  EXPECT_EQ(list[11].x, 12);
  EXPECT_EQ(list[11].y, 24);
  // One byte less cuts off the last row of bits.
  EXPECT_EQ(UiBmpHwAddBitmap(screen, dib, size - 1, 0, 0, &list, &capacity, &count), kUiBmpFailure);
  std::vector<DWORD> deep(aligned);
  // 16 is not among the accepted depths 1, 4, 8 and 24.
  reinterpret_cast<BITMAPINFOHEADER*>(deep.data())->biBitCount = 16;
  EXPECT_EQ(UiBmpHwAddBitmap(screen, reinterpret_cast<const BITMAPINFOHEADER*>(deep.data()), size,
                             0, 0, &list, &capacity, &count),
            kUiBmpFailure);
  // The refused calls added nothing.
  EXPECT_EQ(count, 12);
  UiBmpFreeList(list);
  EXPECT_EQ(platform::gdi::live_object_count(), live);
  ReleaseDC(nullptr, screen);
}

struct Drawn {
  INT x, y;
  LONG width, height;
  bool operator==(const Drawn&) const = default;
};

std::vector<Drawn> DrawnOf(const PreviewBitmapItem* list) {
  std::vector<Drawn> out;
  // Relies on the entry with a null bitmap that ends the list; no count is passed.
  for (; list != nullptr && list->bitmap != nullptr; ++list) {
    BITMAP b{};
    GetObjectW(list->bitmap, sizeof(b), &b);
    out.push_back({list->x, list->y, b.bmWidth, b.bmHeight});
  }
  return out;
}

// The sample model's picture records: the duplex unit (32 x 32 at its words
// 1, 0) when flag item 4103 is set, then the printer itself (64 x 48 at 0, 0)
// always, both from the common file's generated bitmaps.
TEST_F(UiBmpHwTest, BuildsTheRecordsWhoseConditionsHold) {
  UiSheetParam* param = MakeParam({});
  ASSERT_NE(param, nullptr);
  ui_test::ModelPage page(param, {platform::testing::item(1187, u"Static", u"", 0, 0, 0, 80, 60),
                                  platform::testing::item(1310, u"Static", u"", 0, 0, 0, 80, 60)});
  struct Case {
    DWORD control;
    LONGLONG flag4103;
    std::vector<Drawn> expected;
  };
  // The order matters as well: the unit's record comes first, so it stands before the printer in
  // the list.
  const std::vector<Case> cases = {
      {1187, 1, {{1, 0, 32, 32}, {0, 0, 64, 48}}},
      {1187, 0, {{0, 0, 64, 48}}},
      {1310, 1, {{1, 0, 32, 32}, {0, 0, 64, 48}}},
      {1310, 0, {{0, 0, 64, 48}}},
  };
  const std::size_t live = platform::gdi::live_object_count();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.control << " with 4103 = " << c.flag4103);
    // Set for every case, because the settings are shared and keep the previous case's flag.
    Set(param->working, 4103, c.flag4103);
    HWND control = GetDlgItem(page.get(), static_cast<int>(c.control));
    PreviewBitmapItem* list = nullptr;
    ASSERT_EQ(UiBmpHwBuildPicture(control, page.get(), c.control, &param->working, &list),
              kUiBmpOk);
    EXPECT_EQ(DrawnOf(list), c.expected);
    UiBmpFreeList(list);
    // Checked in each round, so a leak shows up at the case that caused it.
    EXPECT_EQ(platform::gdi::live_object_count(), live);
  }
}

TEST_F(UiBmpHwTest, BuildRefusesWhatItCannotUse) {
  UiSheetParam* param = MakeParam({});
  ASSERT_NE(param, nullptr);
  ui_test::ModelPage page(param, {platform::testing::item(1187, u"Static", u"", 0, 0, 0, 80, 60)});
  // Made without a sheet parameter, which leaves the page without driver data.
  ui_test::ModelPage orphan(nullptr, {platform::testing::item(1187, u"Static", u"", 0)});
  HWND control = GetDlgItem(page.get(), 1187);
  // Starts with a real list, so that a null pointer afterwards proves that the failing call
  // cleared it.
  PreviewBitmapItem* list = UiBmpAllocList(0);
  PreviewBitmapItem* const untouched = list;
  const UiSetDat empty{};
  EXPECT_EQ(UiBmpHwBuildPicture(control, page.get(), 1187, nullptr, &list), kUiBmpMissingArgument);
  EXPECT_EQ(list, nullptr);
  // Restored so that the next failing call has something to clear again.
  list = untouched;
  EXPECT_EQ(UiBmpHwBuildPicture(control, page.get(), 1187, &empty, &list), kUiBmpMissingArgument);
  EXPECT_EQ(UiBmpHwBuildPicture(nullptr, page.get(), 1187, &param->working, &list),
            kUiBmpMissingArgument);
  EXPECT_EQ(UiBmpHwBuildPicture(control, page.get(), 1187, &param->working, nullptr),
            kUiBmpMissingArgument);
  // A page without a sheet has no driver data.
  EXPECT_EQ(UiBmpHwBuildPicture(GetDlgItem(orphan.get(), 1187), orphan.get(), 1187, &param->working,
                                &list),
            kUiBmpFailure);
  EXPECT_EQ(list, nullptr);
  // The failing calls clear the pointer without freeing what it pointed to, so the list is freed
  // through the second pointer.
  UiBmpFreeList(untouched);
}

}  // namespace
