// Speed of the code-page conversions on a page of mixed Japanese and ASCII
// text, the way driver texts and file names pass through them.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "platform/text/text.h"

namespace {

std::u16string mixed_text(std::size_t units) {
  std::mt19937 rng(932);
  std::u16string s;
  const char16_t pool[] = u"ABCxyz 0123\u3042\u3044\u30C6\u30B9\u30C8\u8868\u6587\u66F8\uFF71";
  while (s.size() < units) s.push_back(pool[rng() % (sizeof pool / sizeof pool[0] - 1)]);
  return s;
}

void BM_WideToCp932(benchmark::State& state) {
  std::u16string wide = mixed_text(static_cast<std::size_t>(state.range(0)));
  std::string out(wide.size() * 2, '\0');
  platform::to_multibyte(u"warm", 932);  // the page's tables are built once, outside the timing
  for (auto _ : state) {
    int n = WideCharToMultiByte(932, 0, wide.data(), static_cast<int>(wide.size()), out.data(),
                                static_cast<int>(out.size()), nullptr, nullptr);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) * 2);
}
BENCHMARK(BM_WideToCp932)->Arg(256)->Arg(65536);

void BM_Cp932ToWide(benchmark::State& state) {
  std::string mb =
      platform::to_multibyte(mixed_text(static_cast<std::size_t>(state.range(0))), 932);
  std::u16string out(mb.size(), u'\0');
  for (auto _ : state) {
    int n = MultiByteToWideChar(932, 0, mb.data(), static_cast<int>(mb.size()), out.data(),
                                static_cast<int>(out.size()));
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(mb.size()));
}
BENCHMARK(BM_Cp932ToWide)->Arg(256)->Arg(65536);

}  // namespace
