/*
 * Builds value lists with DdmCreateItemList from a small driver data file and checks their names,
 * values, kinds and icons. Open compiles the sources in Model and kCommon and has to run before
 * List; IconDib makes the tray pictures, and Strings makes the resource module that SetUp loads.
 * Settings written into the shared buffers before List show up in the entries. Several tests
 * compare PsMemLiveCount before and after, so a list that was freed or refused must leave no
 * allocation behind.
 */
#include "driver/settings/lists/DdmItemList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/base/Res.h"
#include "driver/settings/defaults/testing/CdddTestModels.h"
#include "driver/settings/items/DdmItemIo.h"
#include "driver/settings/items/SettingItemCatalogue.h"
#include "driver/settings/items/testing/ItemTestSupport.h"
#include "driver/settings/lists/DdmIcon.h"
#include "driver/settings/store/StampReg.h"

namespace {

using cddd_test::Folder;
using cddd_test::Opened;

// Writes the low 16 bits, low byte first; higher bits are dropped, so 0x12345 becomes 45 23.
void Put16(std::vector<BYTE>& v, std::uint32_t x) {
  v.push_back(static_cast<BYTE>(x));
  v.push_back(static_cast<BYTE>(x >> 8));
}
// The low half goes first, which makes the result little-endian: 0x00444444 becomes 44 44 44 00.
void Put32(std::vector<BYTE>& v, std::uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// A 4-bit icon of `side` pixels: colour index (x + y) % 16 of a grey ramp,
// an empty mask.
std::vector<BYTE> IconDib(int side) {
  std::vector<BYTE> d;
  // The header takes 40 bytes: three 32-bit fields (size, width, height), two 16-bit ones (planes,
  // bits per pixel) and the six zero fields, 12 + 4 + 24.
  Put32(d, 40);
  Put32(d, static_cast<std::uint32_t>(side));
  // An icon's bitmap states twice its height, because colour rows and mask rows are counted
  // together.
  Put32(d, static_cast<std::uint32_t>(side * 2));
  Put16(d, 1);
  Put16(d, 4);
  for (int i = 0; i < 6; ++i) Put32(d, 0);
  // Red, green and blue are equal for each index, so a pixel's colour tells its index: 4 gives
  // 0x444444.
  for (int i = 0; i < 16; ++i) Put32(d, static_cast<std::uint32_t>(i * 0x111111));
  // Rows are padded to whole 32-bit units: 16 pixels take 8 bytes, 32 pixels take 16.
  const int row = (4 * side + 31) / 32 * 4;
  for (int stored = 0; stored < side; ++stored) {
    // Bitmap rows are stored bottom up, so the first stored row is the picture's last one.
    const int y = side - 1 - stored;
    std::vector<BYTE> r(static_cast<std::size_t>(row));
    // Two pixels share a byte, the even x in the high half. The row starts as zeros, which lets
    // the halves be merged with OR.
    for (int x = 0; x < side; ++x)
      r[static_cast<std::size_t>(x / 2)] |= static_cast<BYTE>(((x + y) % 16) << (x % 2 ? 0 : 4));
    d.insert(d.end(), r.begin(), r.end());
  }
  // The mask has one bit per pixel, padded to 4 bytes a row; that width holds only for sides up to
  // 32.
  d.insert(d.end(), static_cast<std::size_t>(side * 4), 0);
  return d;
}

// Gives two digits per byte, high half first, so 40 becomes "28".
std::string Hex(const std::vector<BYTE>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (BYTE b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// Only the first tray's picture varies; the second is a good 16-pixel icon, so the two differ in
// width and a bad first picture stands beside a good one. Items 400 and 4664 to 4666 mix number
// and text values in different positions to try out the rule on entry types.
std::string Model(const std::string& trayPicture) {
  return "identification \"test\"\nversion \"Version:1.2.0\"\ndata-level 6000\n"
         "model-name \"Test Model\"\ncommon-file \"TESTCM.DDD\"\n"
         "field 4 u16 250\n"
         "size 1 2100 2970\n"
         "paper 9 \"A4\" size=1 margin=1 range=1\n"
         "paper 262 \"Custom Size 1\" size=1 margin=1 range=1\n"
         "paper 287 \"Custom Size 6\" size=1 margin=1 range=1\n"
         "item 8 \"Paper Size\" type=i16 default=1\n"
         "  value \"A4\" i16:9 link=10:9\n"
         "  value \"Custom Size 1\" i16:262 link=10:262\n"
         "  value \"Custom Size 6\" i16:287 link=10:287\n"
         "item 13 \"Paper Source\" type=i16 default=1\n"
         "  value \"Tray 1\" i16:1 extra=1\n"
         "  value \"Tray 2\" i16:2 extra=2\n"
         "item 400 \"Density\" type=text default=1\n"
         "  value \"Light\" text:\"light\"\n"
         "  value \"Dark\" text:\"dark\"\n"
         "  value \"Step\" text:\"step\"\n"
         "item 4664 \"User ID\" type=6 default=3\n"
         "  value \"Minimum\" u16:1\n"
         "  value \"Maximum\" u16:32\n"
         "  value \"Default\" text:\"\"\n"
         "item 4665 \"Passcode\" type=6 default=3\n"
         "  value \"Minimum\" u16:0\n"
         "  value \"Maximum\" text:\"12\"\n"
         "  value \"Default\" text:\"\"\n"
         "item 4666 \"Tray Name\" type=i16 default=1\n"
         "  value \"First\" text:\"first\"\n"
         "  value \"Second\" i16:2\n"
         "extra 1 " + trayPicture + "\n"
         "extra 2 " + Hex(IconDib(16)) + "\n";
}

// Compiled under the name that the model's common-file line gives, so the two names have to stay
// the same.
const std::string kCommon =
    "identification \"test\"\nversion \"Version:1.2.0\"\ndata-level 6000\n"
    "model-name \"common\"\n";

// A resource module holding the list strings.
std::vector<BYTE> Strings() {
  const std::vector<std::pair<std::uint32_t, std::u16string>> strings = {
      {426, u"(none)"}, {703, u"(%sx%smm)"}};
  std::vector<BYTE> file = {'K', 'R', 'E', 'S'};
  Put16(file, 1);
  Put16(file, 0);
  Put32(file, static_cast<std::uint32_t>(strings.size()));
  // Texts begin after the 12-byte header and one 16-byte record per string. With two strings the
  // first lies at 12 + 32 = 44 and the second at 44 + 12 = 56, since "(none)" takes 12 bytes.
  std::uint32_t offset = static_cast<std::uint32_t>(12 + 16 * strings.size());
  std::vector<BYTE> body;
  for (const auto& [id, text] : strings) {
    Put16(file, kResString);
    Put16(file, 0);
    Put32(file, id);
    Put32(file, offset);
    // The length is in bytes, and no terminator is stored.
    Put32(file, static_cast<std::uint32_t>(text.size() * 2));
    for (char16_t c : text) Put16(body, c);
    offset += static_cast<std::uint32_t>(text.size() * 2);
  }
  // The texts can only follow once all records are written, because the offsets count from the
  // start of the file.
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

class ItemListTest : public ::testing::Test {
 protected:
  void Open(const std::string& trayPicture) {
    ASSERT_TRUE(folder_.Compile(Model(trayPicture), "TEST.DDD", kCommon, "TESTCM.DDD"));
    opened_ = std::make_unique<Opened>(folder_.wide("TEST.DDD"));
    ASSERT_NE(opened_->get(), nullptr);
  }
  void SetUp() override {
    const auto bytes = Strings();
    module_ = ResLoadModuleBytes(bytes.data(), bytes.size());
    ASSERT_NE(module_, nullptr);
  }
  // The driver data is closed before the module is freed; the reset does nothing when a test never
  // called Open.
  void TearDown() override {
    opened_.reset();
    ResFreeModule(module_);
  }
  // Needs an earlier Open, as it dereferences opened_. The caller frees a non-null result with
  // DdmListFree.
  ItemValueList* List(WORD item, WORD count = 0, const WCHAR* const* texts = nullptr) {
    return DdmCreateItemList(kPrinter, opened_->get(), item, module_, count, texts, b_->s(),
                             b_->d());
  }

  // A made-up non-null handle; a null one makes DdmCreateItemList refuse, as the end of
  // ListsFromTheDescriptorRoutines checks.
  HANDLE kPrinter = reinterpret_cast<HANDLE>(1);
  Folder folder_;
  std::unique_ptr<Opened> opened_;
  ResModule* module_ = nullptr;
  std::unique_ptr<item_test::Buffers> b_ = std::make_unique<item_test::Buffers>();
};

std::u16string Name(const ItemValueList* list, LONG n) {
  // A std::u16string must not be built from a null pointer, so a missing name is replaced by a
  // text.
  const WCHAR* name = DdmListGetEntryName(list, n);
  return name ? name : u"(none)";
}

TEST_F(ItemListTest, ListsFromTheDriverData) {
  Open(Hex(IconDib(32)));
  // Custom sizes 1 and 6 take their name and two lengths from settings whose ids lie five apart:
  // 5427, 5407, 5417 and 5432, 5412, 5422. Lengths are in tenths of a millimetre, so 2100 by 2970
  // shows as 210x297mm.
  ASSERT_TRUE(DdmWriteText(5427, b_->s(), b_->d(), u"My A4"));
  ASSERT_TRUE(DdmWriteInt(5407, b_->s(), b_->d(), 2100));
  ASSERT_TRUE(DdmWriteInt(5417, b_->s(), b_->d(), 2970));
  ASSERT_TRUE(DdmWriteText(5432, b_->s(), b_->d(), u"Banner"));
  ASSERT_TRUE(DdmWriteInt(5412, b_->s(), b_->d(), 3000));
  ASSERT_TRUE(DdmWriteInt(5422, b_->s(), b_->d(), 12000));
  // Counted after Open and the writes, so that only what the lists allocate can change the number.
  const LONG live = PsMemLiveCount();
  struct Case {
    WORD item;
    WORD kind;
    std::vector<std::u16string> names;
    std::vector<LONG> values;  // -1: no value
    std::vector<int> iconSides;
  } cases[] = {
      {8, 2, {u"A4", u"My A4 (210x297mm)", u"Banner (300x1200mm)"}, {9, 262, 287}, {0, 0, 0}},
      {13, 2, {u"Tray 1", u"Tray 2"}, {1, 2}, {32, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    ItemValueList* list = List(c.item);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->item, c.item);
    EXPECT_EQ(list->kind, c.kind);
    ASSERT_EQ(list->count, static_cast<LONG>(c.names.size()));
    for (LONG i = 0; i < list->count; ++i) {
      EXPECT_EQ(Name(list, i), c.names[static_cast<std::size_t>(i)]);
      EXPECT_EQ(static_cast<LONG>(DdmListGetEntry(list, i)->value), c.values[static_cast<std::size_t>(i)]);
      const DdmIcon* icon = DdmListGetEntryIcon(list, i);
      const int side = c.iconSides[static_cast<std::size_t>(i)];
      // A side of 0 in the table means that the entry must have no icon at all.
      if (side == 0) {
        EXPECT_EQ(icon, nullptr);
      } else {
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->width, side);
        // Pixel (3, 1) has index (3 + 1) % 16 = 4 whatever the side. It is off the diagonal and
        // near the top, so it also catches rows read in the wrong order.
        EXPECT_EQ(DdmIconPixel(icon, 3, 1), 4u * 0x111111u);
        ASSERT_NE(DdmListGetEntryPalette(list, i), nullptr);
        EXPECT_EQ(DdmListGetEntryPalette(list, i)->count, 16);
      }
    }
    // The index one past the end and a negative index both give null instead of an entry.
    EXPECT_EQ(DdmListGetEntry(list, list->count), nullptr);
    EXPECT_EQ(DdmListGetEntry(list, -1), nullptr);
    EXPECT_EQ(DdmListFree(list), 1);
  }
  EXPECT_EQ(PsMemLiveCount(), live);
}

TEST_F(ItemListTest, NamedRangeHasNoThirdValue) {
  Open(Hex(IconDib(32)));
  ItemValueList* list = List(400);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->kind, kItemListNamedRange);
  ASSERT_EQ(list->count, 3);
  // For a text entry the value field carries a pointer to the text, hence the cast.
  EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(list->entries[0].value)), u"light");
  // The data gives the third entry the text "step", yet a named range keeps only its name and
  // leaves the value 0.
  EXPECT_EQ(list->entries[2].value, 0u);
  EXPECT_EQ(Name(list, 2), u"Step");
  DdmListFree(list);
}

// A text item's length limits are numbers while its default is a text: the
// list takes the limits' type and frees no number as a text. Entries of
// mixed types are refused whole, nothing left allocated.
TEST_F(ItemListTest, EntriesShareOneValueType) {
  Open(Hex(IconDib(32)));
  const LONG live = PsMemLiveCount();
  struct Case {
    WORD item;
    bool built;
    WORD kind;
    WORD valueType;
    std::vector<LONG> values;
  } cases[] = {
      {4664, true, kItemListNamedRange, kItemTypeU16, {1, 32, 0}},
      {4665, false, 0, 0, {}},
      {4666, false, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    ItemValueList* list = List(c.item);
    if (!c.built) {
      EXPECT_EQ(list, nullptr);
      // A refused list leaves nothing to free; the count after the loop shows whether entries
      // built before the refusal were released.
      continue;
    }
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->kind, c.kind);
    EXPECT_EQ(list->valueType, c.valueType);
    ASSERT_EQ(list->count, static_cast<LONG>(c.values.size()));
    for (LONG i = 0; i < list->count; ++i)
      EXPECT_EQ(static_cast<LONG>(list->entries[i].value), c.values[static_cast<std::size_t>(i)]);
    EXPECT_EQ(Name(list, 2), u"Default");
    EXPECT_EQ(DdmListFree(list), 1);
  }
  EXPECT_EQ(PsMemLiveCount(), live);
}

TEST_F(ItemListTest, ListsFromTheDescriptorRoutines) {
  Open(Hex(IconDib(32)));
  // The same five texts go into each case; the case's count decides how many are used, so 358 with
  // 2 takes the first two and 305 with 0 yields no list.
  const WCHAR* fonts[] = {u"KRT Sans", u"KRT Serif", u"KRT Mono", u"Gothic", u"Mincho"};
  struct Case {
    const char* what;
    WORD item, count;
    bool made;
    WORD kind;
    std::vector<LONG> values;
    std::vector<std::u16string> texts;
  } cases[] = {
      {"copies", 12, 0, true, kItemListRange, {1, 250, 1}, {}},
      {"caller texts", 305, 5, true, kItemListEnumeration, {}, {u"KRT Sans", u"KRT Serif", u"KRT Mono", u"Gothic", u"Mincho"}},
      {"caller texts without a count", 305, 0, false, 0, {}, {}},
      {"face names", 358, 2, true, kItemListEnumeration, {}, {u"KRT Sans", u"KRT Serif"}},
      {"no list routine", 15, 0, false, 0, {}, {}},
      {"no descriptor", 304, 0, false, 0, {}, {}},
  };
  const LONG live = PsMemLiveCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemValueList* list = List(c.item, c.count, fonts);
    if (!c.made) {
      EXPECT_EQ(list, nullptr);
      continue;
    }
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->kind, c.kind);
    // Values are compared as signed 16-bit numbers. The 250 for item 12 is the same number as in
    // field 4 of the model.
    for (std::size_t i = 0; i < c.values.size(); ++i)
      EXPECT_EQ(static_cast<SHORT>(list->entries[i].value), c.values[i]);
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      EXPECT_EQ(Name(list, static_cast<LONG>(i)), c.texts[i]);
      // The value points to the same text as the entry's name.
      EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(list->entries[i].value)), c.texts[i]);
    }
    DdmListFree(list);
  }
  EXPECT_EQ(PsMemLiveCount(), live);
  // Item 13 does give a list with a printer handle, so the null here comes from the missing handle
  // alone.
  EXPECT_EQ(DdmCreateItemList(nullptr, opened_->get(), 13, module_, 0, nullptr, b_->s(), b_->d()),
            nullptr);
}

TEST_F(ItemListTest, StampListStartsWithNoStamp) {
  Open(Hex(IconDib(32)));
  // Without a stamp store of the printer the built-in stamps are listed.
  DWORD size = 0, count = 0;
  // The first call has no buffer and only asks for the count and the size in bytes; the second
  // fills the names.
  StampRegListBuiltinNames(nullptr, &count, &size);
  // The extra element stays zero, so the walk over the names further down meets a terminator.
  std::vector<WCHAR> names(size / sizeof(WCHAR) + 1);
  ASSERT_EQ(StampRegListBuiltinNames(names.data(), &count, &size), 1);
  ASSERT_GT(count, 0u);
  const LONG live = PsMemLiveCount();
  ItemValueList* list = List(298);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->kind, kItemListEnumeration);
  // One more than the built-in stamps, for the leading entry that stands for no stamp.
  ASSERT_EQ(list->count, static_cast<LONG>(count + 1));
  EXPECT_EQ(Name(list, 0), u"(none)");
  EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(list->entries[0].value)), u"");
  // The names lie one after another, each ended by a zero, so the pointer moves in step with
  // entries 1 and up.
  const WCHAR* name = names.data();
  for (LONG i = 1; i < list->count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Name(list, i), std::u16string(name));
    EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(list->entries[i].value)),
              std::u16string(name));
    while (*name != 0) ++name;
    // Steps over the terminator to the first character of the next name.
    ++name;
  }
  DdmListFree(list);
  EXPECT_EQ(PsMemLiveCount(), live);
}

TEST_F(ItemListTest, ABadPictureFailsTheWholeList) {
  std::vector<BYTE> big = IconDib(32);
  // Byte 4 is the low byte of the width, just after the 4-byte size field. The height stays 64 and
  // the pixel data stays that of a 32-pixel icon.
  big[4] = 40;  // 40 pixels wide: more than the mask holds
  Open(Hex(big));
  const LONG live = PsMemLiveCount();
  // The second tray's picture is good, but no shortened list comes back.
  EXPECT_EQ(List(13), nullptr);
  EXPECT_EQ(PsMemLiveCount(), live);
}

}  // namespace
