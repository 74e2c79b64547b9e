// Byte-at-a-time put and get through the buffered storages over 10 MB, against
// the storages below them used directly.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "raster/core/FileInputStorage.h"
#include "raster/core/FileOutputStorage.h"
#include "raster/core/InputStorageBuffer.h"
#include "raster/core/MemoryInputStorage.h"
#include "raster/core/MemoryOutputStorage.h"
#include "raster/core/OutputStorageBuffer.h"

namespace {

// Every benchmark moves the same 10,485,760 bytes one call at a time, through put_all() or
// get_all(), so the runs differ only in the storage behind the calls. Buffered runs take the
// buffer size from the benchmark argument. Write runs make a new storage per iteration, while read
// runs fill one beforehand and time only opening and reading it. The file runs share a single
// scratch path.
constexpr int64_t kBytes = 10 << 20;

// One scratch file for the run, removed at exit.
struct ScratchFile {
  // mkstemp creates the file and writes the final name into path itself. The descriptor is closed
  // at once because the benchmarks open the file by name.
  ScratchFile() {
    const int fd = mkstemp(path.data());
    if (fd >= 0) close(fd);
  }
  ~ScratchFile() { unlink(path.c_str()); }
  std::string path = "/tmp/rst-bench-XXXXXX";
};

// The file is created on the first call, so a run without file benchmarks makes none.
const std::string& temp_path() {
  static const ScratchFile file;
  return file.path;
}

void put_all(OutputStorage& out) {
  for (int64_t i = 0; i < kBytes; ++i) out.put(static_cast<int>(i));
}

// Ends at the first -1, so a stored byte 255 has to arrive as 255. The sum gives the caller a
// result that depends on every byte.
int64_t get_all(InputStorage& in) {
  int64_t sum = 0;
  for (int c = in.get(); c != -1; c = in.get()) sum += c;
  return sum;
}

void BM_PutMemory(benchmark::State& state) {
  for (auto _ : state) {
    // A new storage per iteration means that growing from empty is part of the time.
    MemoryOutputStorage out;
    put_all(out);
    benchmark::DoNotOptimize(out.size());
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_PutBufferedMemory(benchmark::State& state) {
  for (auto _ : state) {
    MemoryOutputStorage out;
    OutputStorageBuffer buffered(&out, state.range(0));
    put_all(buffered);
    // Close before asking for the size, since bytes still held in the buffer would not be counted
    // in out.
    buffered.close();
    benchmark::DoNotOptimize(out.size());
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_PutBufferedFile(benchmark::State& state) {
  for (auto _ : state) {
    // Opening the file is timed along with the writing.
    FileOutputStorage out;
    if (!out.open(temp_path())) state.SkipWithError("cannot open");
    OutputStorageBuffer buffered(&out, state.range(0));
    put_all(buffered);
    buffered.close();
    benchmark::DoNotOptimize(out.size());
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_GetMemory(benchmark::State& state) {
  MemoryOutputStorage out;
  put_all(out);
  for (auto _ : state) {
    // A new reader starts each iteration at the first byte; out has to outlive it.
    MemoryInputStorage in(out);
    benchmark::DoNotOptimize(get_all(in));
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_GetBufferedMemory(benchmark::State& state) {
  MemoryOutputStorage out;
  put_all(out);
  for (auto _ : state) {
    MemoryInputStorage in(out);
    InputStorageBuffer buffered(&in, state.range(0));
    benchmark::DoNotOptimize(get_all(buffered));
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_GetBufferedFile(benchmark::State& state) {
  {
    // The inner scope ends both objects before the first read, the buffer ahead of the file
    // because it was declared later.
    FileOutputStorage out;
    out.open(temp_path());
    OutputStorageBuffer buffered(&out, 1 << 16);
    put_all(buffered);
  }
  for (auto _ : state) {
    FileInputStorage in;
    if (!in.open(temp_path())) state.SkipWithError("cannot open");
    InputStorageBuffer buffered(&in, state.range(0));
    benchmark::DoNotOptimize(get_all(buffered));
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

BENCHMARK(BM_PutMemory)->Unit(benchmark::kMillisecond);
// With full buffers, 4096 bytes means 2560 transfers to the storage below and 65536 means 160.
BENCHMARK(BM_PutBufferedMemory)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PutBufferedFile)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetBufferedMemory)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetBufferedFile)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

}  // namespace
