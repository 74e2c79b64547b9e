// The control tables of the pages against the sample models' data: every
// item a check box shows lists its "on" value first, so that a ticked box
// (value 0 of the list) means what its label says.
#include <gtest/gtest.h>

#include <string>

#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/items/DdmValue.h"
#include "driver/ui/UiCtrlTable.h"
#include "platform/text/wide_string.h"

namespace {

// The page slots the tables are looked up by.
constexpr int kLastSlot = 40;

TEST(UiPageTables, EveryCheckBoxOfTheSampleModelsIsTickedForOn) {
  int boxes = 0;
  for (const char* model : {"KRTM35.DDD", "KRTC55F.DDD"}) {
    SCOPED_TRACE(model);
    const std::string path = std::string(KRT_MODEL_DIR) + "/" + model;
    DddInstance* instance = CdddOpenPath(platform::utf8_to_utf16(path).c_str());
    ASSERT_NE(instance, nullptr);
    for (int slot = 0; slot <= kLastSlot; ++slot) {
      const UiCtrlTable* table = UiCtrTblStaticTable(slot);
      if (table == nullptr) continue;
      for (WORD r = 0; r < table->rowCount; ++r) {
        const UiCtrlRow& row = table->rows[r];
        if (row.type != UICT_CHECK_BOX) continue;
        for (LONG i = 0; i < row.itemCount; ++i) {
          const WORD item = row.items[i].itemId;
          SCOPED_TRACE(testing::Message()
                       << "slot " << slot << ", control " << row.controlId << ", item " << item);
          WORD kind = 0, error = 0;
          DWORD count = 0;
          const WCHAR* name = nullptr;
          DddRecord* record = nullptr;
          if (!CdddGetItemInfo(instance, item, &kind, &count, &name, &record, &error)) continue;
          CdddFreeRecord(record);
          ASSERT_EQ(count, 2u);
          UINT values[2] = {};
          for (WORD n = 1; n <= 2; ++n) {
            DddEntryCopy* entry = nullptr;
            ASSERT_EQ(CdddGetItemEntry(instance, item, n, &entry, &error), 1);
            const void* value = nullptr;
            WORD type = 0;
            CdddGetEntryFields(entry, &value, nullptr, &type, nullptr);
            values[n - 1] = DdmValueToUInt(type, value);
            CdddFreeRecord(entry);
          }
          EXPECT_NE(values[0], 0u);
          EXPECT_EQ(values[1], 0u);
          ++boxes;
        }
      }
    }
    CdddClose(instance);
  }
  EXPECT_GT(boxes, 20);
}

}  // namespace
