/*
 * Runs the merge and paper form functions against a sample printer set up by the fixture. Several
 * tests are tables whose cases take fresh copies of the default settings, write the items they are
 * about, call one function and read the result back. Forms are added in thousandths of a
 * millimetre while settings hold tenths, so 210000 in a form is read as 2100. Item 6 is dmFields,
 * 8 the paper size, 9 the length, 10 the width, 19 the form name, 20 and 21 the resolution.
 */
#include "driver/settings/reconcile/DdmReconcile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/testing/PrinterTestSupport.h"
#include "driver/settings/items/DdmItemIo.h"
#include "driver/settings/reconcile/DdmPaperForm.h"

namespace {

using printer_test::PrinterFixture;

// A null pointer becomes "(none)", since building a std::u16string from null is undefined; a
// missing text also stays distinct from an empty one.
std::u16string Text(const WCHAR* text) { return text ? std::u16string(text) : u"(none)"; }

// The odd start value shows up in the caller's comparison when a read fails. EXPECT is used
// because gtest's ASSERT macros need a function returning void.
LONG Read(WORD item, void* s, void* d) {
  LONG v = -12345;
  EXPECT_TRUE(DdmReadInt(item, s, d, &v)) << "item " << item;
  return v;
}

std::u16string ReadText(WORD item, void* s, void* d) {
  const WCHAR* text = nullptr;
  EXPECT_TRUE(DdmReadText(item, s, d, &text)) << "item " << item;
  return Text(text);
}

class ReconcileTest : public PrinterFixture {
 protected:
  void SetUp() override { InstallSample("KRTM35.DDD", "KRTM35CM.DDD"); }

  // A second settings buffer: a copy of the defaults.
  std::unique_ptr<SettingsBuffer> Copy() {
    auto copy = std::make_unique<SettingsBuffer>();
    std::memcpy(copy.get(), settings_.get(), sizeof *copy);
    return copy;
  }
};

// Checks the order of preference among forms that share a size: requested name, form number, the
// driver's own paper, a custom slot's built-in name, then the first form. Custom Size2 has to win
// although Alpha has the same size and was added earlier. An expected form number of 0 is not
// compared.
TEST_F(ReconcileTest, FormBySizeChoosesAmongFormsOfOneSize) {
  AddForm(u"Alpha", 123400, 567800);
  AddForm(u"Custom Size2", 123400, 567800);
  AddForm(u"Beta", 111100, 222200);
  AddForm(u"Gamma", 111100, 222200);
  struct Case {
    const char* what;
    WORD width, length, number;
    const char16_t* name;
    int answer;
    WORD formNumber;
    const char16_t* formName;
  } cases[] = {
      {"the request's name wins", 2100, 2970, 0, u"A4 Small", 1, 10, u"A4 Small"},
      {"the name wins over the number", 2100, 2970, 9, u"A4 Small", 1, 10, u"A4 Small"},
      {"the number without a name", 2100, 2970, 10, nullptr, 1, 10, u"A4 Small"},
      {"the driver's paper of that size", 2100, 2970, 0, nullptr, 1, 9, u"A4"},
      {"a built-in custom name", 1234, 5678, 0, nullptr, 1, 0, u"Custom Size2"},
      {"else the first", 1111, 2222, 0, nullptr, 1, 0, u"Beta"},
      {"no form of the size", 1000, 1000, 0, nullptr, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PaperRequest request{c.number, c.width, c.length, const_cast<WCHAR*>(c.name)};
    PaperRequest out{};
    ASSERT_EQ(DdmFindForm(instance_, s(), d(), printer_, kDdmFormBySize, &request, &out), c.answer);
    if (c.answer == 0) continue;
    EXPECT_EQ(Text(out.name), c.formName);
    if (c.formNumber != 0) {
      EXPECT_EQ(out.formNumber, c.formNumber);
    }
    EXPECT_EQ(out.width, c.width);
    EXPECT_EQ(out.length, c.length);
    DdmFreePaperRequest(&out);
  }
}

// The target starts as Letter (1, 2159 x 2794), so a case that wants Letter back shows the paper
// was left alone. The source's dmFields choose what counts: 0x2 paper size, 0x4 length, 0x8 width,
// 0x10000 form name.
TEST_F(ReconcileTest, PaperFieldsFollowTheFormTheSourceMeans) {
  AddForm(u"Office A4", 210000, 297000);
  AddForm(u"Odd", 123400, 234500);
  // Added forms follow the 118 built-in ones in name order.
  const WORD officeA4 = 120, odd = 119;
  // Odd sorts before Office A4, hence 119 and 120 although Office A4 was added first. Form 120
  // ends as 9 because 210 x 297 mm is the size of the driver's A4, while 1234 x 2345 fits no
  // driver paper. The last case has A5's size, but a name starting with "Custom Size1" stops the
  // search.
  struct Case {
    const char* what;
    DWORD fields;
    LONG size, width, length;
    const char16_t* formName;
    LONG wantSize, wantWidth, wantLength;
    const char16_t* wantName;
  } cases[] = {
      {"a user size stays", 0x2, 256, 1000, 2000, u"", 1, 2159, 2794, u"Letter"},
      {"the number wins over an unknown name", 0x10002, 8, 0, 0, u"Nothing", 8, 2970, 4200, u"A3"},
      {"an unknown name alone changes nothing", 0x10000, 0, 0, 0, u"Nothing", 1, 2159, 2794,
       u"Letter"},
      {"a name finds its form", 0x10000, 0, 0, 0, u"A5", 11, 1480, 2100, u"A5"},
      {"a user form of a driver size becomes the driver's form", 0x2, officeA4, 0, 0, u"", 9, 2100,
       2970, u"A4"},
      {"a user form the driver does not know changes nothing", 0x2, odd, 0, 0, u"", 1, 2159, 2794,
       u"Letter"},
      {"a size finds its form", 0xC, 0, 1480, 2100, u"", 11, 1480, 2100, u"A5"},
      {"a size under a custom slot name is not searched", 0x1000C, 0, 1480, 2100, u"Custom Size1 x",
       1, 2159, 2794, u"Letter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto target = Copy();
    auto source = Copy();
    ASSERT_TRUE(DdmWriteInt(8, target.get(), d(), 1));
    ASSERT_TRUE(DdmWriteInt(9, target.get(), d(), 2794));
    ASSERT_TRUE(DdmWriteInt(10, target.get(), d(), 2159));
    ASSERT_TRUE(DdmWriteText(19, target.get(), d(), u"Letter"));
    ASSERT_TRUE(DdmWriteInt(6, source.get(), d(), static_cast<LONG>(c.fields)));
    ASSERT_TRUE(DdmWriteInt(8, source.get(), d(), c.size));
    // Item 9 takes the length and item 10 the width, the reverse of the order in the table.
    ASSERT_TRUE(DdmWriteInt(9, source.get(), d(), c.length));
    ASSERT_TRUE(DdmWriteInt(10, source.get(), d(), c.width));
    ASSERT_TRUE(DdmWriteText(19, source.get(), d(), c.formName));
    EXPECT_EQ(DdmReconcilePaperFields(instance_, target.get(), source.get(), d(), printer_), 1);
    EXPECT_EQ(Read(8, target.get(), d()), c.wantSize);
    EXPECT_EQ(Read(10, target.get(), d()), c.wantWidth);
    EXPECT_EQ(Read(9, target.get(), d()), c.wantLength);
    EXPECT_EQ(ReadText(19, target.get(), d()), c.wantName);
  }
}

// Each source announces a single field, so the paper step does not run and scale and resolution
// are seen apart. In lenient mode 600 lands in items 20 and 21, while -3 leaves both at 0.
TEST_F(ReconcileTest, MergeTakesTheAcceptedPublicFields) {
  struct Case {
    const char* what;
    WORD mode;
    DWORD fields;
    bool ownDevmode;
    LONG scaleFlag;
    LONG scale, quality;
    LONG wantScale, wantQuality, wantY;
  } cases[] = {
      {"scale with the scale switch on", kDdmMergeStrict, 0x10, true, 1, 150, 0, 150, 0, 0},
      {"scale with the switch off", kDdmMergeStrict, 0x10, true, 0, 150, 0, 100, 0, 0},
      {"print quality in lenient mode", kDdmMergeLenient, 0x400, true, 0, 100, 600, 100, 600, 600},
      {"a named quality changes nothing", kDdmMergeLenient, 0x400, true, 0, 100, -3, 100, 0, 0},
      {"a foreign devmode's scale follows our switch", kDdmMergeStrict, 0x10, false, 1, 150, 0, 100,
       0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto target = Copy();
    auto source = Copy();
    ASSERT_TRUE(DdmWriteInt(11, target.get(), d(), 100));
    ASSERT_TRUE(DdmWriteInt(20, target.get(), d(), 0));
    ASSERT_TRUE(DdmWriteInt(21, target.get(), d(), 0));
    ASSERT_TRUE(DdmWriteInt(6, source.get(), d(), static_cast<LONG>(c.fields)));
    ASSERT_TRUE(DdmWriteInt(1324, source.get(), d(), c.scaleFlag));
    ASSERT_TRUE(DdmWriteInt(11, source.get(), d(), c.scale));
    ASSERT_TRUE(DdmWriteInt(20, source.get(), d(), c.quality));
    if (!c.ownDevmode) {
      // A different model name makes the header check fail, so the target's scale switch decides,
      // not the source's 1; the expected 100 relies on that switch being off in the defaults.
      ASSERT_TRUE(DdmWriteText(259, source.get(), d(), u"Other Model"));
    }
    EXPECT_EQ(DdmMergePublicFields(instance_, target.get(), source.get(), d(), printer_, c.mode),
              1);
    EXPECT_EQ(Read(11, target.get(), d()), c.wantScale);
    EXPECT_EQ(Read(20, target.get(), d()), c.wantQuality);
    EXPECT_EQ(Read(21, target.get(), d()), c.wantY);
  }
}

// With dmFields at 0 no public field is taken over, and item 295 shows whether the private part
// was copied: 4 arrives for this model, 1 stays for another. Version 5888 does not make the source
// foreign, because item 3 is not among the header items checked.
TEST_F(ReconcileTest, OwnDevmodeBringsItsPrivatePartButNotItsVersion) {
  struct Case {
    const char* what;
    const char16_t* model;
    LONG wantPages;
  } cases[] = {
      {"this model", u"Tessik Calvoro KRT-M35", 4},
      {"another model", u"Tessik Calvoro KRT-C55F", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto target = Copy();
    auto source = Copy();
    ASSERT_TRUE(DdmWriteInt(295, target.get(), d(), 1));
    ASSERT_TRUE(DdmWriteInt(295, source.get(), d(), 4));
    ASSERT_TRUE(DdmWriteInt(3, source.get(), d(), 5888));
    ASSERT_TRUE(DdmWriteInt(6, source.get(), d(), 0));
    ASSERT_TRUE(DdmWriteText(259, source.get(), d(), c.model));
    EXPECT_EQ(
        DdmMergePublicFields(instance_, target.get(), source.get(), d(), printer_, kDdmMergeStrict),
        1);
    EXPECT_EQ(Read(295, target.get(), d()), c.wantPages);
    EXPECT_EQ(Read(3, target.get(), d()), 6152);
  }
}

// A missing target or device block fails, a missing source means nothing to merge and succeeds,
// and mode 4 is neither merge mode, so the resolution merge refuses it.
TEST_F(ReconcileTest, MergeArguments) {
  EXPECT_EQ(DdmMergePublicFields(instance_, nullptr, s(), d(), printer_, 2), 0);
  EXPECT_EQ(DdmMergePublicFields(instance_, s(), s(), nullptr, printer_, 2), 0);
  EXPECT_EQ(DdmMergePublicFields(instance_, s(), nullptr, d(), printer_, 2), 1);
  EXPECT_EQ(DdmMergeResolution(instance_, s(), s(), d(), 4), 0);
}

// The slot name must be a prefix of the text, not the reverse: "My A4" matches "My A4
// (210x297mm)", but the text "My A" is too short to contain it.
TEST_F(ReconcileTest, CustomSlotNames) {
  ASSERT_TRUE(DdmWriteText(5427, s(), d(), u"My A4"));
  struct Case {
    const char16_t* text;
    int mode;
    int answer;
  } cases[] = {
      {u"Custom Size10", 2, 1},  // "Custom Size1" is a prefix already
      {u"Custom Size4 (210x297mm)", 2, 1},
      {u"Custom 4", 2, 0},
      {u"My A4 (210x297mm)", 1, 1},
      {u"My A", 1, 0},
      {u"Custom Size2", 1, 1},  // slot 2 keeps its default name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::utf16_to_utf8(c.text));
    EXPECT_EQ(DdmMatchCustomPaperName(s(), d(), c.text, c.mode), c.answer);
  }
  // Paper id 287 belongs to slot 6: stored names start at item 5427, so 5432 is the sixth. The
  // value 9 is A4 and no custom slot's id.
  ULONGLONG value = 287;
  WORD w = 0, l = 0, n = 0;
  WCHAR name[kDdmCustomNameChars] = {};
  ASSERT_EQ(DdmFindCustomPaperSlot(&value, 2, &w, &l, &n, name), 1);
  EXPECT_EQ(w, 5412);
  EXPECT_EQ(l, 5422);
  EXPECT_EQ(n, 5432);
  EXPECT_EQ(Text(name), u"Custom Size6");
  value = 9;
  EXPECT_EQ(DdmFindCustomPaperSlot(&value, 2, &w, &l, &n, name), 0);
}

// Length, width and name start as 0, 0 and "stale", so the values read back show whether a form
// was written. Size 200 fails and leaves them all as they were; 262 is the id of custom slot 1,
// and the paper size is rewritten to the user form's number, 119.
TEST_F(ReconcileTest, FormNameFollowsThePaperSize) {
  struct Case {
    const char* what;
    LONG size;
    int answer;
    LONG wantSize;
    const char16_t* wantName;
    LONG wantWidth, wantLength;
  } cases[] = {
      {"a built-in form", 11, 1, 11, u"A5", 1480, 2100},
      {"a built-in form of a paper code past the oldest ones", 70, 1, 70, u"A6", 1050, 1480},
      {"a paper the driver does not have", 200, 0, 200, u"stale", 0, 0},
      // No built-in form: the custom slot's name finds the user's form of
      // that name, the first number after the built-in forms.
      {"a custom paper, a user form of its name", 262, 1, 119, u"Custom Size1", 1000, 1500},
  };
  AddForm(u"Custom Size1", 100000, 150000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto settings = Copy();
    ASSERT_TRUE(DdmWriteInt(8, settings.get(), d(), c.size));
    ASSERT_TRUE(DdmWriteInt(9, settings.get(), d(), 0));
    ASSERT_TRUE(DdmWriteInt(10, settings.get(), d(), 0));
    ASSERT_TRUE(DdmWriteText(19, settings.get(), d(), u"stale"));
    EXPECT_EQ(DdmSyncFormName(instance_, printer_, settings.get(), d()), c.answer);
    EXPECT_EQ(Read(8, settings.get(), d()), c.wantSize);
    EXPECT_EQ(ReadText(19, settings.get(), d()), c.wantName);
    EXPECT_EQ(Read(10, settings.get(), d()), c.wantWidth);
    EXPECT_EQ(Read(9, settings.get(), d()), c.wantLength);
  }
  EXPECT_EQ(DdmSyncFormName(nullptr, printer_, s(), d()), 0);
}

}  // namespace
