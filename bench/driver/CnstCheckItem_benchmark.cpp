// The constraint check of every paper of a sample model's paper list, as the
// paper list of the device capabilities and the paper page of the user
// interface run it: one CnstCheckItem per value of the paper size item.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/constraints/CnstRules.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/defaults/DdmDefaults.h"
#include "driver/settings/items/SettingRecords.h"
#include "platform/text/wide_string.h"

namespace {

// Opens a sample model, builds its default settings once, collects the values of its paper size
// item and then checks each value against those settings. All of that set-up lies before the timed
// loop, so the time covers only the reset, the check and the sum. One result object serves every
// check, and the items counted are papers, not passes over the list.
constexpr WORD kPaperSize = 8;

// The values of the paper size item, in list order.
std::vector<std::int16_t> PaperList(DddInstance* ddd) {
  std::vector<std::int16_t> papers;
  // Entries are numbered from 1 and the loop has no bound of its own: the first read that does not
  // return 0 ends the list, so a model with no readable first entry gives an empty one.
  for (WORD n = 1;; ++n) {
    WORD kind = 0;
    DddRecord* entry = nullptr;
    if (DAccessReadItemEntry(TRUE, ddd->model, ddd->common, kPaperSize, n, &kind, &entry) != 0) {
      break;
    }
    std::int16_t value = 0;
    const auto* e = reinterpret_cast<const DddValueEntry*>(entry);
    // An entry without data stays in the list as 0. The copy takes two bytes and must come before
    // the record is freed below.
    if (e->value.data != nullptr) std::memcpy(&value, e->value.data, sizeof value);
    papers.push_back(value);
    // The kind reported by the read tells the free call what sort of record it gets.
    DAccessFreeRecord(reinterpret_cast<void**>(&entry), kind);
  }
  return papers;
}

void CheckPaperList(benchmark::State& state, const char* file) {
  const std::u16string path = platform::utf8_to_utf16(std::string(KRT_MODEL_DIR) + "/" + file);
  DddInstance* ddd = CdddOpenPath(path.c_str());
  if (ddd == nullptr) {
    state.SkipWithError("the sample model does not open");
    return;
  }
  auto settings = std::make_unique<SettingsBuffer>();
  auto device = std::make_unique<DeviceSettingsBlock>();
  DdmBuildDefaults(ddd, settings.get(), device.get(), u"Office");
  const std::vector<std::int16_t> papers = PaperList(ddd);
  ConstraintResult* result = CnstAllocResult();
  // No printer is opened: the handle is just the non-null value 1.
  HANDLE printer = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(1));
  std::int64_t fired = 0;
  for (auto _ : state) {
    for (std::int16_t paper : papers) {
      CnstResultReset(result);
      const WORD code = CnstCheckItem(0, printer, ddd, settings.get(), device.get(), nullptr,
                                      kPaperSize, 2, &paper, result, nullptr);
      benchmark::DoNotOptimize(code);
      fired += result->firstCount;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * papers.size()));
  state.counters["papers"] = static_cast<double>(papers.size());
  // The sum runs over all iterations and is divided by their number: 3000 fired in 1000 iterations
  // is shown as 3 for one pass over the list.
  state.counters["fired"] =
      benchmark::Counter(static_cast<double>(fired), benchmark::Counter::kAvgIterations);
  CnstFreeResult(result);
  CdddClose(ddd);
}

void BM_CnstCheckItemPaperListMonochrome(benchmark::State& state) {
  CheckPaperList(state, "KRTM35.DDD");
}
BENCHMARK(BM_CnstCheckItemPaperListMonochrome);

void BM_CnstCheckItemPaperListColour(benchmark::State& state) {
  CheckPaperList(state, "KRTC55F.DDD");
}
BENCHMARK(BM_CnstCheckItemPaperListColour);

}  // namespace
