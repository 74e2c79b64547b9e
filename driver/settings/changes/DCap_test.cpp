/*
 * Checks the capability answers against a small model that is compiled from text and installed for
 * each test. The model holds one paper rule and two tray rules, so switching an installed option
 * on or off must change the lists. Queries go through DCapDispatch as a caller would make them: a
 * count without a buffer, then a fill into a buffer of that size. The remaining answers are
 * checked in a table over index and availability flags.
 */
#include "driver/settings/changes/DCap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/testing/PrinterTestSupport.h"
#include "driver/settings/items/DdmItemIo.h"

namespace {

// A model whose rules exclude the envelope while no duplex unit is installed
// and tray 3 while it is not installed.
const char* const kModel = R"(identification "test"
version "Version:1.2.0"
data-level 6000
model-name "Caps Model"
common-file "CAPSCM.DDD"
field 4 u16 250
field 5 u8 18
field 16 u16 40
size 1 2100 2970
size 2 2159 2794
size 3 1048 2413
size 4 2100 10000
size 5 900 1480 2970 4318
paper 9 "A4" size=1 margin=1 range=1
paper 1 "Letter" size=2 margin=1 range=2
paper 20 "Envelope #10" size=3 margin=1 range=3
paper 300 "Banner Long" size=4 margin=1 range=4
paper 262 "Custom Size 1" size=1 margin=1 range=5
flag-item 4103 "Duplex Unit" type=flag default=1
  value "Not Installed" flag:0
  value "Installed" flag:1
flag-item 4098 "Tray 3" type=flag default=1
  value "Not Installed" flag:0
  value "Installed" flag:1
item 8 "Paper Size" type=i16 default=1
  value "A4" i16:9 link=10:9
  value "Letter" i16:1 link=10:1
  value "Envelope #10" i16:20 link=10:20 rules1=envelope-duplex
  value "Banner Long" i16:300 link=10:300
  value "Custom" i16:262 link=10:262
item 13 "Paper Source" type=i16 default=1
  value "Auto" i16:7
  value "Tray 1" i16:1
  value "Tray 3" i16:3 rules1=tray3-installed
  value "Bypass Tray Long Name Cut" i16:4
item 265 "Tray" type=u16 default=1
  value "Tray 1" u16:1
  value "Tray 3" u16:3 rules1=tray3-265
item 14 "Resolution" type=u32 default=1
  value "600 dpi" u32:0x02580258
  value "1200 x 600 dpi" u32:0x025804B0
rule envelope-duplex pass=1 mode=1
  when 8 == i16:20
  if 4103 == flag:0 end
rule tray3-installed pass=1 mode=6
  when 13 == i16:3
  if 4098 == flag:0 end
rule tray3-265 pass=1 mode=6
  when 265 == u16:3
  if 4098 == flag:0 end
)";

// The common data the model names as its common-file. It has a header but no items, so every item
// the tests rely on comes from the model above.
const char* const kCommon = R"(identification "test"
version "Version:1.2.0"
data-level 6000
model-name "common"
)";

// Each test starts from a fresh installation, so settings written by one test do not need undoing
// in another.
class DCapTest : public printer_test::PrinterFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Compile(kModel, "CAPS.DDD", kCommon, "CAPSCM.DDD"));
    Install(folder_.path().string(), "CAPS.DDD", "CAPSCM.DDD");
  }
  // The default of 7 sets all three availability flags; tests pass fewer to see how an answer
  // behaves without its inputs.
  DWORD Ask(WORD index, void* output, WORD flags = 7) {
    return DCapDispatch(printer_, index, output, flags, s(), d(), instance_);
  }
  struct Papers {
    std::vector<WORD> ids;
    std::vector<POINT> sizes;
    std::vector<std::u16string> names;
  };
  // Asks for the count through all three paper queries and requires them to agree before sizing
  // the buffers, then fills each and requires the same count again.
  Papers AskPapers() {
    Papers p;
    const DWORD n = Ask(DC_PAPERS, nullptr);
    EXPECT_EQ(Ask(DC_PAPERSIZE, nullptr), n);
    EXPECT_EQ(Ask(DC_PAPERNAMES, nullptr), n);
    if (n == kDCapFailed) return p;
    p.ids.resize(n);
    p.sizes.resize(n);
    // Fixed fields of 64 characters per name, plus one so that the buffer is never empty. Each
    // string is read from the start of its field up to its terminator.
    std::vector<WCHAR> names(n * kDCapPaperNameChars + 1);
    EXPECT_EQ(Ask(DC_PAPERS, p.ids.data()), n);
    EXPECT_EQ(Ask(DC_PAPERSIZE, p.sizes.data()), n);
    EXPECT_EQ(Ask(DC_PAPERNAMES, names.data()), n);
    for (DWORD i = 0; i < n; ++i) p.names.emplace_back(names.data() + i * kDCapPaperNameChars);
    return p;
  }
  cddd_test::Folder folder_;
};

TEST_F(DCapTest, ExcludedPapersAreMissingFromAllThreeAnswers) {
  // Form sizes are in thousandths of a millimetre, so 1000000 is the one-metre height that
  // triggers the long paper handling.
  AddForm(u"Banner Long", 210000, 1000000);   // form 119
  AddForm(u"Custom Size 1", 210000, 297000);  // form 120
  ASSERT_TRUE(DdmWriteText(5427, s(), d(), u"N"));
  // A length of 1200 millimetres, expected below as a height of 12000 while the long flag is off.
  ASSERT_TRUE(DdmWriteInt(373, s(), d(), 1200));
  struct Case {
    const char* what;
    LONG duplexUnit, longFlag;
    std::vector<WORD> ids;
    std::vector<std::u16string> names;
    std::vector<LONG> widths, heights;
  } cases[] = {
      {"no duplex unit: the envelope is excluded",
       0,
       0,
       {9, 1, 119, 120},
       {u"A4", u"Letter", u"Banner Long", u"N (210x297mm)"},
       {2100, 2159, 2100, 2100},
       {2970, 2794, 12000, 2970}},
      {"with the unit it is listed; long paper at the long flag",
       1,
       1,
       {9, 1, 20, 119, 120},
       {u"A4", u"Letter", u"Envelope #10", u"Banner Long", u"N (210x297mm)"},
       {2100, 2159, 1048, 2100, 2100},
       {2970, 2794, 2413, 250000, 2970}},
  };
  // The cases share one set of settings, so each writes both options itself and does not rely on
  // what the one before left.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(DdmWriteInt(4103, s(), d(), c.duplexUnit));
    ASSERT_TRUE(DdmWriteInt(1285, s(), d(), c.longFlag));
    const Papers p = AskPapers();
    EXPECT_EQ(p.ids, c.ids);
    EXPECT_EQ(p.names, c.names);
    ASSERT_EQ(p.sizes.size(), c.widths.size());
    for (std::size_t i = 0; i < p.sizes.size(); ++i) {
      EXPECT_EQ(p.sizes[i].x, c.widths[i]) << i;
      EXPECT_EQ(p.sizes[i].y, c.heights[i]) << i;
    }
    // With the envelope listed, both minimums are its own, 1048 and 2413. Without it the width
    // comes from A4 and the height from Letter, a pair that no single paper has.
    EXPECT_EQ(Ask(DC_MINEXTENT, nullptr),
              c.duplexUnit ? (2413u << 16 | 1048u) : (2794u << 16 | 2100u));
    // The maximum height stays 10000 in both cases, although DC_PAPERSIZE reports 12000 or 250000
    // for the same paper.
    EXPECT_EQ(Ask(DC_MAXEXTENT, nullptr), 10000u << 16 | 2159u);
    // The media list is not filtered.
    EXPECT_EQ(Ask(DC_MEDIAREADY, nullptr), 5u);
  }
}

// No form is added here, so the paper's name finds none and the slot's own items supply the size,
// with id 0. The custom entry comes last in item 8, which is why back() finds it.
TEST_F(DCapTest, ACustomPaperWithoutFormKeepsItsOwnSize) {
  ASSERT_TRUE(DdmWriteText(5427, s(), d(), u"Poster"));
  ASSERT_TRUE(DdmWriteInt(5407, s(), d(), 3000));
  ASSERT_TRUE(DdmWriteInt(5417, s(), d(), 4500));
  const Papers p = AskPapers();
  ASSERT_FALSE(p.ids.empty());
  EXPECT_EQ(p.ids.back(), 0);
  EXPECT_EQ(p.names.back(), u"Poster (300x450mm)");
  EXPECT_EQ(p.sizes.back().x, 3000);
  EXPECT_EQ(p.sizes.back().y, 4500);
  // A slot name of its full length keeps its whole size suffix.
  ASSERT_TRUE(DdmWriteText(5427, s(), d(), u"Fourteen chars"));
  EXPECT_EQ(AskPapers().names.back(), u"Fourteen chars (300x450mm)");
}

// Tray 3 carries a rule in both the source and the tray item, each tied to item 4098. The other
// sources have no rule and must keep their order around it.
TEST_F(DCapTest, SourcesFollowTheRules) {
  struct Case {
    LONG tray3;
    std::vector<WORD> bins;
    std::vector<std::u16string> names;
  } cases[] = {
      {0, {7, 1, 4}, {u"Auto", u"Tray 1", u"Bypass Tray Long Name C"}},
      {1, {7, 1, 3, 4}, {u"Auto", u"Tray 1", u"Tray 3", u"Bypass Tray Long Name C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tray3);
    // Tray 3 disappears from the middle of the list when this is 0, so the expected values also
    // show that the remaining sources close up.
    ASSERT_TRUE(DdmWriteInt(4098, s(), d(), c.tray3));
    const DWORD n = Ask(DC_BINS, nullptr);
    ASSERT_EQ(n, c.bins.size());
    EXPECT_EQ(Ask(DC_BINNAMES, nullptr), n);
    std::vector<WORD> bins(n);
    std::vector<WCHAR> names(n * kDCapBinNameChars);
    EXPECT_EQ(Ask(DC_BINS, bins.data()), n);
    EXPECT_EQ(Ask(DC_BINNAMES, names.data()), n);
    EXPECT_EQ(bins, c.bins);
    // The last source's name has 25 characters and is cut to 23, since a field of 24 includes the
    // terminator.
    for (DWORD i = 0; i < n; ++i)
      EXPECT_EQ(std::u16string(names.data() + i * kDCapBinNameChars), c.names[i]);
  }
}

TEST_F(DCapTest, SimpleAnswersAndMissingFlags) {
  DWORD supported = 0;
  // The expected mask is taken from the same function the handler calls, so the case checks that
  // the mask is passed on unchanged, not which bits it has.
  ASSERT_TRUE(DdmGetSupportedFields(instance_, &supported, kDdmFieldAccepted));
  struct Case {
    const char* what;
    WORD index;
    WORD flags;
    DWORD answer;
  } cases[] = {
      {"copies without data", DC_COPIES, 0, 999},
      {"copies", DC_COPIES, 1, 250},
      {"fields without anything", DC_FIELDS, 0, 0x1FF13},
      {"fields from the data", DC_FIELDS, 1, supported},
      {"papers need every flag", DC_PAPERS, 3, kDCapFailed},
      {"bins need every flag", DC_BINS, 6, kDCapFailed},
      {"size without settings", DC_SIZE, 0, 220},
      {"extra without settings", DC_EXTRA, 0, 2664},
      {"version without settings", DC_VERSION, 0, 0x0500},
      {"version", DC_VERSION, 7, 0x0401},
      {"driver", DC_DRIVER, 7, 0x1808},
      {"duplex needs the device", DC_DUPLEX, 2, kDCapFailed},
      {"duplex not installed", DC_DUPLEX, 7, 0},
      {"true type", DC_TRUETYPE, 0, 6},
      {"orientation", DC_ORIENTATION, 0, 90},
      {"collate", DC_COLLATE, 0, 1},
      {"print rate", DC_PRINTRATE, 1, 40},
      {"print rate without data", DC_PRINTRATEPPM, 0, kDCapFailed},
      {"rate unit", DC_PRINTRATEUNIT, 0, 1},
      {"colour device", DC_COLORDEVICE, 1, 1},
      {"staple", DC_STAPLE, 5, 0},
      {"resolutions", DC_ENUMRESOLUTIONS, 1, 2},
      {"media without data", DC_MEDIAREADY, 0, kDCapFailed},
      {"N-up is not answered", 28, 7, kDCapFailed},
      {"media types are not answered", 34, 7, kDCapFailed},
  };
  // No case passes a buffer, so list queries answer with their count here. Flags 3 lack the device
  // block and 6 lack the open instance, and each must fail a list that needs all three.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Ask(c.index, nullptr, c.flags), c.answer);
  }
  LONG pairs[4] = {};
  // Flag 1 alone is enough, as resolutions come from the model data. The second pair is stored as
  // 0x025804B0, so the low word, 1200, must come out first.
  ASSERT_EQ(Ask(DC_ENUMRESOLUTIONS, pairs, 1), 2u);
  EXPECT_EQ(pairs[0], 600);
  EXPECT_EQ(pairs[1], 600);
  EXPECT_EQ(pairs[2], 1200);
  EXPECT_EQ(pairs[3], 600);
  // The buffer starts with text in it, so a zero in the first place shows that the handler wrote
  // the empty string itself.
  WCHAR files[4] = {u'x', u'y', 0, 0};
  EXPECT_EQ(Ask(DC_FILEDEPENDENCIES, files, 0), 0u);
  EXPECT_EQ(files[0], 0);
  ASSERT_TRUE(DdmWriteInt(1324, s(), d(), 1));
  // Flag 2 alone sends the query to the settings and not to the model data. Both states of item
  // 1324 are tried, because the bit has to be cleared as well as set.
  EXPECT_EQ(Ask(DC_FIELDS, nullptr, 2) & 0x10, 0x10u);
  ASSERT_TRUE(DdmWriteInt(1324, s(), d(), 0));
  EXPECT_EQ(Ask(DC_FIELDS, nullptr, 2) & 0x10, 0u);
}

}  // namespace
