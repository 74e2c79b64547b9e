/*
 * Runs the two callbacks against a played font list instead of GDI. The fixture's Enumeration is
 * passed off as the device context, so the double gets its list back from the handle that the
 * state carries. Walk starts the family pass with a null face, and SubsFtFamilyProc calls the same
 * Enumerate again with a face for the fonts of that family. TearDown frees the state and then
 * expects the live buffer count the test began with, so each test also checks for leaks.
 */
#include "driver/job/SubsFt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/settings/base/PsMem.h"
#include "platform/text/wide_string.h"

namespace {

// One font of the enumeration double.
struct Font {
  std::u16string family;
  std::u16string fullName;
  DWORD type;
};

// The font enumeration of a screen device context, played from a list: the
// families (each once, as their first font), or the fonts of one family.
struct Enumeration {
  std::vector<Font> fonts;
  // Counts the fonts reported for a given face, not the calls: a family of three fonts adds 3.
  int familyCalls = 0;

  static Enumeration* of(HDC dc) { return reinterpret_cast<Enumeration*>(dc); }

  static int Enumerate(HDC dc, const WCHAR* face, FONTENUMPROCW callback, LPARAM data) {
    Enumeration* e = of(dc);
    std::vector<std::u16string> seen;
    // Stays 1 when no font matches, so an empty family does not stop the outer walk.
    int answer = 1;
    for (const Font& f : e->fonts) {
      if (face == nullptr) {
        bool known = false;
        for (const std::u16string& s : seen) known = known || s == f.family;
        if (known) continue;
        // The family is reported with the type of this first font, which therefore decides whether
        // SubsFtFamilyProc enters it.
        seen.push_back(f.family);
      } else if (f.family != face) {
        continue;
      } else {
        ++e->familyCalls;
      }
      // The callback gets a pointer to the leading LOGFONTW and casts it back to read the full
      // name, so the whole larger record has to stand behind it.
      ENUMLOGFONTW font{};
      lstrcpynW(font.elfLogFont.lfFaceName, f.family.c_str(), LF_FACESIZE);
      lstrcpynW(font.elfFullName, f.fullName.c_str(), LF_FULLFACESIZE);
      NEWTEXTMETRICW metrics{};
      answer =
          callback(&font.elfLogFont, reinterpret_cast<const TEXTMETRICW*>(&metrics), f.type, data);
      if (answer == 0) break;
    }
    return answer;
  }

  // Runs the whole walk as the rendering side does.
  int Walk(SubsFtState* state) {
    return Enumerate(reinterpret_cast<HDC>(this), nullptr, SubsFtFamilyProc,
                     reinterpret_cast<LPARAM>(state));
  }
};

std::vector<std::u16string> Names(const SubsFtState* state) {
  std::vector<std::u16string> names;
  for (const SubsFtName* n = state->head; n != nullptr; n = n->next) names.push_back(n->name);
  return names;
}

class SubsFtTest : public ::testing::Test {
 protected:
  SubsFtState* Start() {
    state_ = SubsFtNewState(reinterpret_cast<HDC>(&enumeration_), Enumeration::Enumerate);
    return state_;
  }
  void TearDown() override {
    // Lifts the allocation limit, so that it cannot carry over into the next test.
    PsMemFailAfterForTest(-1);
    SubsFtFreeList(&state_);
    EXPECT_EQ(PsMemLiveCount(), live_);
  }
  // Initialised with the fixture, before a test calls Start, so the state itself counts as a leak
  // if it is not freed.
  LONG live_ = PsMemLiveCount();
  Enumeration enumeration_;
  SubsFtState* state_ = nullptr;
};

TEST_F(SubsFtTest, CollectsEachTrueTypeFullNameOnceInTheOrderSeen) {
  enumeration_.fonts = {
      {u"Arial", u"Arial", TRUETYPE_FONTTYPE},
      {u"Arial", u"Arial Bold", TRUETYPE_FONTTYPE},
      {u"Arial", u"Arial", TRUETYPE_FONTTYPE},    // a style sharing the full name
      {u"Courier", u"Courier", RASTER_FONTTYPE},  // a bitmap family
      {u"Modern", u"Modern", 0},                  // a vector family
      {u"Device", u"Device", DEVICE_FONTTYPE},
      {u"Times", u"Times New Roman", TRUETYPE_FONTTYPE | DEVICE_FONTTYPE},
      {u"Times", u"times new roman", TRUETYPE_FONTTYPE},  // case counts
  };
  ASSERT_NE(Start(), nullptr);
  EXPECT_EQ(enumeration_.Walk(state_), 1);
  const std::vector<std::u16string> expected = {u"Arial", u"Arial Bold", u"Times New Roman",
                                                u"times new roman"};
  EXPECT_EQ(Names(state_), expected);
  EXPECT_EQ(state_->count, 4u);
  DWORD bytes = 0;
  // The four names take 6 + 11 + 16 + 16 = 49 characters with their terminators, 98 bytes.
  for (const std::u16string& n : expected) bytes += static_cast<DWORD>(n.size() + 1) * 2;
  EXPECT_EQ(state_->totalBytes, bytes);
  EXPECT_EQ(state_->success, 1u);
  // Only the TrueType families had their fonts enumerated.
  EXPECT_EQ(enumeration_.familyCalls, 5);
}

TEST_F(SubsFtTest, ABitmapOrVectorFamilyAddsNothing) {
  enumeration_.fonts = {{u"Courier", u"Courier", RASTER_FONTTYPE}, {u"Modern", u"Modern", 0}};
  ASSERT_NE(Start(), nullptr);
  EXPECT_EQ(enumeration_.Walk(state_), 1);
  EXPECT_EQ(state_->head, nullptr);
  EXPECT_EQ(state_->count, 0u);
  EXPECT_EQ(state_->totalBytes, 0u);
  EXPECT_EQ(enumeration_.familyCalls, 0);
}

TEST_F(SubsFtTest, AFailedAllocationStopsTheWalkKeepingTheNamesSoFar) {
  enumeration_.fonts = {{u"A", u"A One", TRUETYPE_FONTTYPE},
                        {u"B", u"B One", TRUETYPE_FONTTYPE},
                        {u"C", u"C One", TRUETYPE_FONTTYPE}};
  // Node and copy fail in turn: after one name, after one name and a node.
  for (long granted : {2L, 3L}) {
    SCOPED_TRACE(granted);
    // Drops the state of the round before; in the first round there is none and the call does
    // nothing.
    SubsFtFreeList(&state_);
    ASSERT_NE(Start(), nullptr);
    // Set after Start, so the state does not use up a grant. With 2, the first name gets its node
    // and text and the second node fails; with 3, the second node is granted and its text fails,
    // so that node has to be freed again.
    PsMemFailAfterForTest(granted);
    EXPECT_EQ(enumeration_.Walk(state_), 0);
    PsMemFailAfterForTest(-1);
    EXPECT_EQ(Names(state_), std::vector<std::u16string>{u"A One"});
    EXPECT_EQ(state_->count, 1u);
    EXPECT_EQ(state_->success, 0u);
  }
}

TEST_F(SubsFtTest, LongListsAreCountedInFullWidth) {
  // 1200 names of 31 characters: 76,800 bytes, past a 16-bit count.
  for (int i = 0; i < 1200; ++i) {
    std::u16string name = platform::utf8_to_utf16("Font number " + std::to_string(10000 + i));
    // The 17 characters with the number come first, so the names stay distinct after padding. 31
    // characters and a terminator just fill LF_FACESIZE; a longer family would be cut and no
    // longer match its own face.
    name.resize(31, u'x');
    enumeration_.fonts.push_back({name, name, TRUETYPE_FONTTYPE});
  }
  ASSERT_NE(Start(), nullptr);
  EXPECT_EQ(enumeration_.Walk(state_), 1);
  EXPECT_EQ(state_->count, 1200u);
  // Each name takes (31 + 1) x 2 = 64 bytes; a 16-bit total would have wrapped to 11,264.
  EXPECT_EQ(state_->totalBytes, 1200u * 64u);
}

TEST_F(SubsFtTest, ReleaseFreesNamesBuffersAndTheState) {
  ASSERT_NE(Start(), nullptr);
  SubsFtFreeList(&state_);  // empty list, no buffers: only the state
  EXPECT_EQ(state_, nullptr);
  EXPECT_EQ(PsMemLiveCount(), live_);
  enumeration_.fonts = {{u"A", u"A One", TRUETYPE_FONTTYPE}};
  ASSERT_NE(Start(), nullptr);
  EXPECT_EQ(enumeration_.Walk(state_), 1);
  // Both buffers are tracked ones, so the live count in TearDown shows whether the release reached
  // them.
  state_->fontSubTable = PsMemAlloc(16, "test", 0);
  state_->buffer = PsMemAlloc(8, "test", 0);
  SubsFtFreeList(&state_);
  EXPECT_EQ(state_, nullptr);
  SubsFtFreeList(&state_);  // nothing left: nothing happens
  SubsFtFreeList(nullptr);
}

}  // namespace
