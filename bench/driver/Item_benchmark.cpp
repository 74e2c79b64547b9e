// Reading every setting item by id, as the defaults, constraint checks and
// device capabilities do in their loops: one linear lookup per access.
#include <benchmark/benchmark.h>

#include <vector>

#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingRecords.h"

namespace {

// Times a read of every item id in the setting tables and, apart from that, a write of a fixed
// range of flag items, both on zeroed settings held on the stack. The ids are gathered before the
// timed loop, by a walk that stops at a null items pointer for the ranges and at id 0 for the rows
// of a range.
std::vector<WORD> AllIds() {
  std::vector<WORD> ids;
  for (const SettingItemRange* r = kSettingItemRanges; r->items != nullptr; ++r) {
    for (const SettingItemDef* row = r->items; row->id != 0; ++row) ids.push_back(row->id);
  }
  return ids;
}

void BM_ItemGetValueAllIds(benchmark::State& state) {
  SettingsBuffer settings{};
  DeviceSettingsBlock device{};
  const std::vector<WORD> ids = AllIds();
  for (auto _ : state) {
    for (WORD id : ids) {
      WORD type = 0;
      DWORD size = 0;
      ULONGLONG value = 0;
      benchmark::DoNotOptimize(ItemGetValue(id, &settings, &device, &type, &size, &value));
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * ids.size()));
}
BENCHMARK(BM_ItemGetValueAllIds);

void BM_ItemSetIntFlags(benchmark::State& state) {
  SettingsBuffer settings{};
  DeviceSettingsBlock device{};
  for (auto _ : state) {
    // Both ends are included: 1376 - 1281 + 1 = 96 writes, the number the item count below uses,
    // so the two must change together.
    for (WORD id = 1281; id <= 1376; ++id) {
      // Odd ids get 1 and even ids 0, the same on each pass.
      benchmark::DoNotOptimize(ItemSetInt(&settings, &device, id, kItemTypeFlag, id & 1));
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 96));
}
BENCHMARK(BM_ItemSetIntFlags);

}  // namespace
