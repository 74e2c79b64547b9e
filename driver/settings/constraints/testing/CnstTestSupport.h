// Helpers of the constraint engine's tests: a small printer model compiled at
// run time with rules of every shape the tests need, settings buffers, the
// resource file of the build, and typed values.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/constraints/CnstResult.h"
#include "driver/settings/constraints/CnstValue.h"
#include "driver/settings/defaults/testing/CdddTestModels.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingRecords.h"
#include "platform/ui/message_box.h"
#include "platform/ui/user_agent.h"

namespace cnst_test {

// Common file: papers, sources with custom ranges, size records.
inline const char kCommon[] = R"(
identification "constraint test common"
version "Version:1.2.4"
data-level 6000
model-name "constraint test common"
size 2 2100 2970
size 4 1050 1480
size 7 2159 2794
size 40 900 1480 2970 4320     # custom range 90 x 148 to 297 x 432 mm
size 41 1480 1000 4320 2970    # custom range 148 x 100 to 432 x 297 mm
size 50 1000 1000 3000 3000    # a size range of a value entry
size 60 42 42 42 42
size 61 0 0 0 0
paper 9 "A4" size=2 range=2 margin=60
paper 1 "Letter" size=7 range=7 margin=60
paper 70 "A6" size=4 range=4 margin=60
paper 262 "Custom Size 1" size=40 range=40 margin=61
source 1 "Tray 1" size=40 papers=9,1,262
source 2 "Tray 2" size=41 papers=9,262
source 3 "Cassette" size=40 papers=9,1
source 4 "Bypass" size=40 papers=9,262
source 264 "Large Bypass" size=41 papers=262
source2 1 "Top Bin" size=40 papers=9,262
source2 2 "Side Bin" size=41 papers=9,262
)";

// Model file. Item 16 carries the rules of the evaluation tests, item 262
// the paper-size rules.
inline const char kModel[] = R"(
identification "constraint test"
version "Version:1.2.4"
data-level 6000
model-name "Constraint Test"
common-file "CNSTCM.DDD"
field 26 u32 0x00000020

table lists type=i16 size=2 values=4,9
table misses type=i16 size=2 values=2,3

flag-item 4097 "Option" type=flag default=2
  value "Not Installed" flag:0
  value "Installed" flag:1
item 7 "Orientation" type=i16 default=1
  value "Portrait" i16:1
  value "Landscape" i16:2
item 8 "Paper" type=i16 default=1
  value "A4" i16:9 link=10:9
  value "Letter" i16:1 link=10:1
  value "Custom Size 1" i16:262 link=10:262
item 11 "Scale" type=i16 default=1
  value "Minimum" i16:25
  value "Maximum" i16:400
item 12 "Copies" type=i16 default=1
  value "Minimum" i16:1
item 13 "Paper Source" type=i16 default=1
  value "Tray 1" i16:1 link=5:1
  value "Tray 2" i16:2 link=5:2
  value "Cassette" i16:3 link=5:3
item 18 "Collate" type=i16 default=1
  value "Off" i16:0
  value "On" i16:1
item 263 "Zoom" type=u16 default=1
  value "Minimum" u16:25
  value "Maximum" u16:400
item 296 "Tiles" type=u16 default=1
  value "1 x 1" u16:257
item 1281 "Manual Zoom" type=flag default=1
  value "Off" flag:0
  value "On" flag:1
item 268 "Gamma" type=u16 default=1
  value "Low" u16:10
  value "High" u16:30
item 351 "Left Margin" type=u32 default=1
  value "Minimum" u32:42
  value "Maximum" u32:2000
item 16 "2-sided Printing" type=i16 default=1 rules1=item-closed
  value "1-sided" i16:1
  value "Long Edge" i16:2 rules1=warn-long,ask-long
  value "Short Edge" i16:3 rules1=tell-short,quiet-short
  value "Booklet" i16:4 rules1=listed,missed
  value "Always" i16:5 rules1=a1,a2,a3,a4,a5,a6,a7,a8,a9
  value "Entering" i16:6 rules2=entering,entering-always
  value "Groups" i16:7 rules1=group-or,group-two
  value "Layout Test" i16:8 rules1=layout
item 267 "Layout" type=byte default=1
  value "Normal" byte:1
  value "Booklet" byte:2
item 262 "Output Paper" type=u16 default=1
  value "A4" u16:9 link=10:9
  value "Custom Size 1" u16:262 link=10:262 range=50 rules1=fit-tray
item 265 "Input Tray" type=u16 default=1
  value "Tray 1" u16:1 link=5:1
  value "Tray 2" u16:2 link=5:2
  value "Cassette" u16:3 link=5:3
  value "Bypass" u16:4 link=5:4

# Item level: 2-sided printing is closed without the option.
rule item-closed pass=1 mode=1
  when 16 any any
  if 4097 == flag:0 end

rule ask-long pass=1 mode=3
  when 16 == i16:2
  if 7 == i16:2 and
  if 13 == i16:2 end
  set 16 i16:1
rule warn-long pass=1 mode=2
  when 16 == i16:2
  if 7 == i16:2 end
rule tell-short pass=1 mode=9
  when 16 == i16:3
  if 18 == i16:0 end
  set 18 i16:1
rule quiet-short pass=1 mode=4
  when 16 == i16:3
  if 18 == i16:0 end
  set 13 i16:1
rule listed pass=1 mode=2
  when 16 == table:lists
  if 7 == i16:2 end
rule missed pass=1 mode=7
  when 16 == table:misses
  if 7 == i16:2 end
rule group-or pass=1 mode=2
  when 16 == i16:7
  if 7 == i16:2 end
  if 18 == i16:1 end
rule group-two pass=1 mode=4
  when 16 == i16:7
  if 13 == i16:3 end
rule a1 pass=1 mode=4
  when 16 == i16:1
rule a2 pass=1 mode=4
  when 16 == i16:1
rule a3 pass=1 mode=4
  when 16 == i16:1
rule a4 pass=1 mode=4
  when 16 == i16:1
rule a5 pass=1 mode=4
  when 16 == i16:1
rule a6 pass=1 mode=4
  when 16 == i16:1
rule a7 pass=1 mode=4
  when 16 == i16:1
rule a8 pass=1 mode=4
  when 16 == i16:1
rule a9 pass=1 mode=4
  when 16 == i16:1
rule fit-tray pass=1 mode=0x0402
  when 262 == u16:262
rule layout pass=1 mode=5
  when 16 == i16:8
  set 267 byte:2
rule entering pass=2 mode=2
  when 16 == i16:6
  if 7 == i16:2 end
rule entering-always pass=2 mode=4
  when 16 == i16:6
)";

// The compiled test model, opened for one test.
class Model {
 public:
  // Compiles both texts into the folder and opens the model. The common file must be stored under
  // the name in the common-file line of kModel, CNSTCM.DDD, because the papers, sources and sizes
  // come from there.
  Model() {
    // EXPECT and not ASSERT, since ASSERT returns from the function, which does not compile in a
    // constructor. After a failure the test therefore goes on.
    EXPECT_TRUE(folder_.Compile(kModel, "CNST.DDD", kCommon, "CNSTCM.DDD"));
    instance_ = std::make_unique<cddd_test::Opened>(folder_.wide("CNST.DDD"));
    EXPECT_NE(instance_->get(), nullptr);
  }
  // The instance stays owned by this Model, so a context made from it must not outlive the Model.
  DddInstance* ddd() const { return instance_->get(); }

 private:
  // Declared before instance_, so the opened model is destroyed first and the folder after it.
  cddd_test::Folder folder_;
  // Held by pointer because it can be opened only after the constructor body has compiled the
  // files.
  std::unique_ptr<cddd_test::Opened> instance_;
};

// Settings buffers with typed setters.
struct Settings {
  // Both records live on the heap, so the addresses given out by s() and d() stay the same for the
  // life of the object, even if it is moved.
  std::unique_ptr<SettingsBuffer> settings = std::make_unique<SettingsBuffer>();
  std::unique_ptr<DeviceSettingsBlock> device = std::make_unique<DeviceSettingsBlock>();

  void* s() const { return settings.get(); }
  void* d() const { return device.get(); }
  // The context borrows the buffers: a Set call made later is seen through a context made earlier,
  // as the fixtures rely on.
  CnstContext ctx(DddInstance* ddd) const { return {ddd, s(), d()}; }

  // Writes a number with the size of the item's own type.
  void Set(WORD id, LONGLONG value) {
    // ItemLookup is called for the two types alone; the address, offset, area and sizes it also
    // delivers are not used.
    WORD type = 0, presented = 0;
    DWORD typeSize = 0, size = 0;
    BYTE* address = nullptr;
    ULONGLONG offset = 0;
    WORD area = 0;
    // A failing ASSERT ends only Set, not the test that called it, which goes on with the item
    // unchanged.
    ASSERT_EQ(
        ItemLookup(id, &type, &presented, &typeSize, &size, s(), d(), &address, &offset, &area),
        kItemOk)
        << id;
    // A presented type other than 0 takes precedence over the stored type, both for the size and
    // for the type passed to ItemSetValue.
    const WORD t = presented != 0 ? presented : type;
    DWORD bytes = ItemTypeValueSize(t);
    // On a little-endian machine the low bytes come first, so a 2-byte item takes the start of the
    // slot: 262 is 0x0106 and goes over as the bytes 06 01.
    ULONGLONG slot = static_cast<ULONGLONG>(value);
    ASSERT_EQ(ItemSetValue(id, s(), d(), t, bytes, &slot), kItemOk) << id;
  }
  void SetText(WORD id, const std::u16string& text) {
    const char16_t* slot = text.c_str();
    // A text is passed as the address of a slot holding its pointer, hence &slot. The size is in
    // bytes with the terminator: u"abc" gives (3 + 1) * 2 = 8.
    ASSERT_EQ(
        ItemSetValue(id, s(), d(), kItemTypeText, static_cast<DWORD>((text.size() + 1) * 2), &slot),
        kItemOk)
        << id;
  }
  // The stored value as a number, or the text of a text item.
  LONGLONG Get(WORD id) const {
    ULONGLONG slot = 0;
    WORD type = 0;
    // An item that cannot be read gives -99999, which no 8-bit, 16-bit or unsigned item can hold,
    // so a comparison with an expected value fails visibly. A text item gives 0, as CnstNumber has
    // no number for it.
    return Read(id, &slot, &type) ? CnstNumber(type, &slot) : -99999;
  }
  std::u16string Text(WORD id) const {
    ULONGLONG slot = 0;
    WORD type = 0;
    // The type is checked before the slot is taken as a pointer; a number in it would otherwise be
    // followed as an address.
    if (!Read(id, &slot, &type) || type != kItemTypeText) return u"<unreadable>";
    return reinterpret_cast<const char16_t*>(slot);
  }
  bool Read(WORD id, ULONGLONG* slot, WORD* type) const {
    DWORD size = 0;
    return ItemGetValue(id, s(), d(), type, &size, slot) == kItemOk;
  }
};

// The resource file of the build, as the driver module's own.
class Resources {
 public:
  Resources() {
    // Reset here and again in the destructor, so the module set below lasts only as long as this
    // object.
    LibResetModule();
    // Cuts off the last part of the path: "/out/res/x" gives "/out/res". A path without a slash
    // stays whole.
    const std::string dir = std::string(KRT_IVREL).substr(0, std::string(KRT_IVREL).rfind('/'));
    const std::u16string path = cddd_test::Wide(dir + "/libemberlu.so");
    LibInitModule(nullptr, path.c_str());
  }
  ~Resources() { LibResetModule(); }
};

// The scripted user: answers and the boxes shown.
class Agent {
 public:
  // The user agent is a single instance shared by the process, so only one Agent should live at a
  // time. The reset comes first so that it cannot undo the echo setting and the answers.
  explicit Agent(const std::vector<int>& answers = {}) {
    auto& a = platform::UserAgent::instance();
    a.reset();
    a.set_echo(false);
    a.script_answers(answers);
  }
  ~Agent() { platform::UserAgent::instance().reset(); }
  // Returns a copy, which stays usable after the destructor has reset the agent.
  std::vector<platform::ShownMessageBox> shown() const {
    return platform::UserAgent::instance().shown();
  }
};

// A result record released at the end of the scope.
struct Result {
  // Owned by this object and freed by its destructor, so pass the record on with get() and keep
  // one Result per record.
  ConstraintResult* r = CnstAllocResult();
  ~Result() { CnstFreeResult(r); }
  ConstraintResult* operator->() const { return r; }
  ConstraintResult* get() const { return r; }
  // The braces select the vector's iterator constructor, since pointers cannot be WORD elements.
  // The ids are copied and stay valid after the record is freed; a count of 0 gives an empty
  // vector.
  std::vector<WORD> first() const { return {r->firstList, r->firstList + r->firstCount}; }
  std::vector<WORD> second() const { return {r->secondList, r->secondList + r->secondCount}; }
  std::vector<WORD> involved() const {
    return {r->involvedList, r->involvedList + r->involvedCount};
  }
};

// A zero-terminated id list handed out by the engine, as a vector (freed).
inline std::vector<WORD> Take(WORD* list) {
  // Takes the list over: it is freed here, so it must come from the tracked allocator and must not
  // be used again. The ids 16, 13, 0 give a vector of 16 and 13, and a null list gives an empty
  // one.
  std::vector<WORD> ids;
  if (list == nullptr) return ids;
  for (const WORD* p = list; *p != 0; ++p) ids.push_back(*p);
  PSMEM_FREE(list);
  return ids;
}

// Any printer handle will do where no stamp is counted.
inline HANDLE FakePrinter() {
  // An arbitrary value that is not null, with no printer behind it. The step through uintptr_t
  // widens the number to pointer size before the cast.
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x5150));
}

}  // namespace cnst_test
