// Cost of reading and writing stored settings: a value query, a value
// write, a write of the value already held, and the entry a work file gets
// for its life (key made, default value set, key deleted) in a hive that
// holds a driver's worth of keys and values.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/registry/registry.h"
#include "platform/system/system.h"
#include "platform/text/text.h"

namespace {

void fill(HKEY base, int keys, int values) {
  for (int k = 0; k < keys; ++k) {
    HKEY key = nullptr;
    std::u16string name = u"Printer " + platform::utf8_to_utf16(std::to_string(k));
    RegCreateKeyW(base, name.c_str(), &key);
    for (int v = 0; v < values; ++v) {
      std::u16string vn = u"Item" + platform::utf8_to_utf16(std::to_string(v));
      DWORD d = static_cast<DWORD>(v);
      RegSetValueExW(key, vn.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&d), 4);
    }
    RegCloseKey(key);
  }
}

void BM_RegistryQuery(benchmark::State& state) {
  platform::ScopedTestRoot root;
  HKEY base = nullptr;
  RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Bench", &base);
  fill(base, static_cast<int>(state.range(0)), 50);
  HKEY key = nullptr;
  RegOpenKeyExW(base, u"Printer 0", 0, KEY_READ, &key);
  for (auto _ : state) {
    DWORD d = 0, size = 4;
    benchmark::DoNotOptimize(
        RegQueryValueExW(key, u"Item25", nullptr, nullptr, reinterpret_cast<BYTE*>(&d), &size));
  }
  RegCloseKey(key);
  RegCloseKey(base);
}
BENCHMARK(BM_RegistryQuery)->Arg(1)->Arg(20);

// Arguments: the keys in the hive, and 1 to write the value already held.
void BM_RegistryWrite(benchmark::State& state) {
  platform::ScopedTestRoot root;
  HKEY base = nullptr;
  RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Bench", &base);
  fill(base, static_cast<int>(state.range(0)), 50);
  const DWORD step = state.range(1) != 0 ? 0 : 1;
  DWORD d = 0;
  for (auto _ : state) {
    d += step;
    benchmark::DoNotOptimize(
        RegSetValueExW(base, u"Counter", 0, REG_DWORD, reinterpret_cast<BYTE*>(&d), 4));
  }
  RegCloseKey(base);
}
BENCHMARK(BM_RegistryWrite)->Args({1, 0})->Args({20, 0})->Args({20, 1});

void BM_RegistryWorkFileEntry(benchmark::State& state) {
  platform::ScopedTestRoot root;
  HKEY base = nullptr;
  RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Bench", &base);
  fill(base, static_cast<int>(state.range(0)), 50);
  const char16_t stamp[] = u"[2026,01/02,03:04:05]";
  for (auto _ : state) {
    HKEY key = nullptr;
    RegCreateKeyW(base, u"TempFile\\C:/Temp/ZNP12.tmp", &key);
    RegSetValueW(key, nullptr, REG_SZ, stamp, sizeof stamp);
    RegCloseKey(key);
    benchmark::DoNotOptimize(RegDeleteKeyW(base, u"TempFile\\C:/Temp/ZNP12.tmp"));
  }
  RegCloseKey(base);
}
BENCHMARK(BM_RegistryWorkFileEntry)->Arg(1)->Arg(20);

}  // namespace
