// Colour-to-monochrome conversion of an A4 300 dpi colour page (2480 x 3508),
// by error diffusion and by the screen dither, side by side with ImageMagick's
// grey Floyd-Steinberg on the same pixels. Items are pixels. The counter
// max_rss_growth_kB is how far the process's peak resident size rose over the
// page's own buffers (ours: the pipeline's lines and error rows; the peer: its
// whole process, ru_maxrss of the children).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/raster/PhotoPage.h"
#include "tiffops/galtie/ColorToMono.h"

namespace {

struct Page {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> bgr;
  std::vector<std::uint8_t> out;
};

const Page& page() {
  static const Page p = [] {
    const bench_pages::RgbPage rgb = bench_pages::make_photo_page(300, 20261214);
    Page q;
    q.width = rgb.width;
    q.height = rgb.height;
    q.bgr.resize(rgb.pixels.size());
    for (std::size_t i = 0; i < rgb.pixels.size(); i += 3) {
      q.bgr[i] = rgb.pixels[i + 2];
      q.bgr[i + 1] = rgb.pixels[i + 1];
      q.bgr[i + 2] = rgb.pixels[i];
    }
    q.out.resize(std::size_t(q.width + 7) / 8 * q.height);
    return q;
  }();
  return p;
}

long max_rss_kb(int who) {
  rusage u{};
  getrusage(who, &u);
  return u.ru_maxrss;
}

void BM_ChangeColorToMono(benchmark::State& state) {
  const Page& p = page();
  std::vector<std::uint8_t> out(p.out.size());
  const long before = max_rss_kb(RUSAGE_SELF);
  for (auto _ : state) {
    if (!change_color_to_mono(p.bgr.data(), int(p.width), int(p.height), out.data(), 0, 0,
                              int(state.range(0)), 128)) {
      state.SkipWithError("conversion failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(p.width) * p.height);
  state.counters["max_rss_growth_kB"] = double(max_rss_kb(RUSAGE_SELF) - before);
}

void BM_ImageMagickGreyFloydSteinberg(benchmark::State& state) {
  const Page& p = page();
  char dir[] = "/tmp/galtie-bench-XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string in = std::string(dir) + "/page.ppm", out = std::string(dir) + "/page.pbm";
  {
    std::ofstream ppm(in, std::ios::binary);
    ppm << "P6\n" << p.width << " " << p.height << "\n255\n";
    for (std::size_t i = 0; i < p.bgr.size(); i += 3) {
      const char px[3] = {char(p.bgr[i + 2]), char(p.bgr[i + 1]), char(p.bgr[i])};
      ppm.write(px, 3);
    }
  }
  const std::string command =
      "convert-im6.q16 " + in + " -colorspace gray -dither FloydSteinberg -monochrome " + out;
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("convert-im6.q16 failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(p.width) * p.height);
  state.counters["max_rss_growth_kB"] = double(max_rss_kb(RUSAGE_CHILDREN));
  std::remove(in.c_str());
  std::remove(out.c_str());
  rmdir(dir);
}

BENCHMARK(BM_ChangeColorToMono)
    ->ArgName("type")
    ->Arg(kColorToMonoErrorDiffusion)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ImageMagickGreyFloydSteinberg)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
