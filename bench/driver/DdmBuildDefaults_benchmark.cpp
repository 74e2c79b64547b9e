// Building complete default settings (devmode, non-device block and device
// block) from a sample model's driver data, as every new printer, default
// devmode and version repair does.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DdmDefaults.h"
#include "driver/settings/items/SettingRecords.h"
#include "platform/text/wide_string.h"

namespace {

// Times DdmBuildDefaults on a sample model that is opened once before the loop and closed after
// it. Each iteration writes into the same two heap blocks, so neither opening the model nor
// allocating the blocks counts in the time. The monochrome and colour benchmarks differ only in
// the model file they pass.
void BuildDefaults(benchmark::State& state, const char* file) {
  const std::u16string path = platform::utf8_to_utf16(std::string(KRT_MODEL_DIR) + "/" + file);
  DddInstance* inst = CdddOpenPath(path.c_str());
  if (inst == nullptr) {
    state.SkipWithError("the sample model does not open");
    return;
  }
  auto settings = std::make_unique<SettingsBuffer>();
  auto device = std::make_unique<DeviceSettingsBlock>();
  for (auto _ : state) {
    benchmark::DoNotOptimize(DdmBuildDefaults(inst, settings.get(), device.get(), u"Office"));
    // Nothing here reads the blocks back, so this keeps the compiler from treating the writes to
    // them as dead.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  // The byte rate counts the full size of both blocks for each build, however much of them a build
  // writes.
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * (kSettingsBufferSize + kDeviceSettingsBlockSize)));
  CdddClose(inst);
}

void BM_DdmBuildDefaultsMonochrome(benchmark::State& state) { BuildDefaults(state, "KRTM35.DDD"); }
BENCHMARK(BM_DdmBuildDefaultsMonochrome);

void BM_DdmBuildDefaultsColour(benchmark::State& state) { BuildDefaults(state, "KRTC55F.DDD"); }
BENCHMARK(BM_DdmBuildDefaultsColour);

}  // namespace
