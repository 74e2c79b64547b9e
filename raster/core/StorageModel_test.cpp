// Random operation sequences run against every storage and a plain vector
// model; results, position and size must agree at every step.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/ByteArrayOutputStorage.h"
#include "raster/core/ConsecutiveInputStorage.h"
#include "raster/core/FileInputStorage.h"
#include "raster/core/FileOutputStorage.h"
#include "raster/core/InputStorageBuffer.h"
#include "raster/core/MemoryInputStorage.h"
#include "raster/core/MemoryOutputStorage.h"
#include "raster/core/MovableInputStreamBound.h"
#include "raster/core/MoveInMoveOutInputStorage.h"
#include "raster/core/NestedInputStorage.h"
#include "raster/core/OutputStorageBuffer.h"
#include "raster/core/testing/RstTestTempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---- models -------------------------------------------------------------

struct OutputModel {
  Bytes data;
  int64_t pos = 0;
  int64_t size() const { return static_cast<int64_t>(data.size()); }
  // Limits a target to 0..size, so a seek or move stops at either end: with 10 bytes, 12 becomes
  // 10 and -3 becomes 0.
  int64_t clamp(int64_t t) const { return t < 0 ? 0 : (t > size() ? size() : t); }
  int put(uint8_t b) {
    // Overwrites inside the data and grows it only at the end. pos never exceeds the size, so
    // equality is the whole test.
    if (pos == size())
      data.push_back(b);
    else
      data[pos] = b;
    ++pos;
    return b;
  }
  int64_t write(const Bytes& b) {
    for (uint8_t v : b) put(v);
    return static_cast<int64_t>(b.size());
  }
  int64_t pad(int64_t n) {
    // A zero or negative length changes nothing and returns 0.
    if (n <= 0) return 0;
    const int64_t t = pos + n;
    // Zeros appear only past the old end; existing bytes are stepped over and keep their values.
    // With size 10 and pos 8, a pad of 5 keeps bytes 8 and 9 and adds zeros at 10 to 12.
    if (t > size()) data.resize(t, 0);
    pos = t;
    return n;
  }
  int64_t move(int64_t n) {
    // The result is the distance really moved, not the one asked for: from position 3, a move by
    // -5 returns -3.
    const int64_t t = clamp(pos + n), d = t - pos;
    pos = t;
    return d;
  }
};

struct InputModel {
  Bytes data;
  int64_t pos = 0;
  int64_t size() const { return static_cast<int64_t>(data.size()); }
  int64_t clamp(int64_t t) const { return t < 0 ? 0 : (t > size() ? size() : t); }
  // At the end it returns -1 and the position stays.
  int get() { return pos < size() ? data[pos++] : -1; }
  Bytes read(int64_t n) {
    // Cuts the request to the bytes left, so a read near the end comes back short, and a length of
    // 0 or below gives nothing.
    const int64_t k = n <= 0 ? 0 : std::min(n, size() - pos);
    Bytes out(data.begin() + pos, data.begin() + pos + k);
    pos += k;
    return out;
  }
  int64_t move(int64_t n) {
    const int64_t t = clamp(pos + n), d = t - pos;
    pos = t;
    return d;
  }
};

// ---- drivers ------------------------------------------------------------

// A buffered storage's unput takes a pending byte back instead of stepping
// over it, so for those `unput_steps_back` is false and unput is left out.
void run_output_ops(OutputStorage& s, OutputModel& m, uint32_t seed, int steps,
                    bool unput_steps_back) {
  // A fixed seed makes a failure repeatable. The mapping to a range is left to the standard
  // library, so another library may produce another sequence.
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int i = 0; i < steps; ++i) {
    int op = pick(0, 10);
    // Replaced by a seek to the end, not drawn again, so each pass still performs exactly one
    // operation.
    if (op == 9 && !unput_steps_back) op = 10;
    SCOPED_TRACE(testing::Message() << "step " << i << " op " << op);
    switch (op) {
      case 0:
      case 1: {
        const int b = pick(0, 255);
        ASSERT_EQ(s.put(b), m.put(static_cast<uint8_t>(b)));
        break;
      }
      case 2:
      case 3: {
        // Lengths from 0 to 300 cover the empty write as well as writes far larger than the small
        // buffers.
        Bytes b(pick(0, 300));
        for (auto& v : b) v = static_cast<uint8_t>(pick(0, 255));
        ASSERT_EQ(s.write(b.data(), static_cast<int64_t>(b.size())), m.write(b));
        break;
      }
      case 4: {
        const int n = pick(-3, 40);
        ASSERT_EQ(s.pad(n), m.pad(n));
        break;
      }
      case 5: {
        // Reaches 10 beyond either end of the present size, so clamping is exercised on both
        // sides.
        const int64_t p = pick(-10, static_cast<int>(m.size()) + 10);
        m.pos = m.clamp(p);
        ASSERT_EQ(s.seek(p), m.pos);
        break;
      }
      case 6: {
        const int n = pick(-200, 200);
        ASSERT_EQ(s.move(n), m.move(n));
        break;
      }
      case 7:
        ASSERT_TRUE(s.rewind());
        m.pos = 0;
        break;
      case 8: {
        const int off = pick(-100, 10);
        m.pos = m.clamp(m.size() + off);
        // The result is the reached position relative to the end, after clamping: with 50 bytes,
        // an offset of -100 lands on 0 and returns -50.
        ASSERT_EQ(s.seek_from_end(off), m.pos - m.size());
        break;
      }
      case 9:
        // The expected flag is worked out before the model steps back; at position 0 there is
        // nothing to undo and the result is false. Only the position changes, the size does not.
        ASSERT_EQ(s.unput(), m.pos > 0);
        if (m.pos > 0) --m.pos;
        break;
      default:
        ASSERT_TRUE(s.seek_end());
        m.pos = m.size();
        break;
    }
    // Checked after every operation, so a mismatch is caught at the step that caused it. A failed
    // ASSERT leaves only this function; the caller has to ask whether one failed.
    ASSERT_EQ(s.tell(), m.pos);
    ASSERT_EQ(s.size(), m.size());
  }
}

void run_input_ops(InputStorage& s, InputModel& m, uint32_t seed, int steps) {
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int size = static_cast<int>(m.size());
  ASSERT_EQ(s.size(), m.size());
  for (int i = 0; i < steps; ++i) {
    const int op = pick(0, 10);
    SCOPED_TRACE(testing::Message() << "step " << i << " op " << op << " at " << m.pos);
    switch (op) {
      case 0:
      case 1:
        ASSERT_EQ(s.get(), m.get());
        break;
      case 2:
      case 3: {
        const int n = pick(-2, 300);
        const Bytes want = m.read(n);
        // At least one byte, because n may be negative and would otherwise turn into a huge size.
        Bytes got(std::max(n, 1), 0xEE);
        const int64_t r = s.read(got.data(), n);
        // Comes before the resize, so that a negative or oversized result ends the run and never
        // becomes a vector size.
        ASSERT_EQ(r, static_cast<int64_t>(want.size()));
        got.resize(r);
        ASSERT_EQ(got, want);
        break;
      }
      case 4: {
        const int n = pick(-3, 100);
        // Unlike move, skip goes forwards only: a count of 0 or below leaves the position alone.
        ASSERT_EQ(s.skip(n), n > 0 ? m.move(n) : 0);
        break;
      }
      case 5: {
        const int p = pick(-10, size + 10);
        m.pos = m.clamp(p);
        ASSERT_EQ(s.seek(p), m.pos);
        break;
      }
      case 6: {
        const int n = pick(-200, 200);
        ASSERT_EQ(s.move(n), m.move(n));
        break;
      }
      case 7:
        ASSERT_TRUE(s.rewind());
        m.pos = 0;
        break;
      case 8: {
        // Starts 10 bytes before the beginning and stops at the end itself, so clamping is tried
        // at the start only.
        const int off = pick(-size - 10, 0);
        m.pos = m.clamp(m.size() + off);
        ASSERT_EQ(s.seek_from_end(off), m.pos - m.size());
        break;
      }
      case 9:
        ASSERT_EQ(s.unget(), m.pos > 0);
        if (m.pos > 0) --m.pos;
        break;
      default:
        // The end counts as reached as soon as the position equals the size; no failed read is
        // needed first.
        ASSERT_EQ(s.eof(), m.pos == m.size());
        break;
    }
    ASSERT_EQ(s.tell(), m.pos);
  }
  // Reading and seeking must not have altered the size.
  ASSERT_EQ(s.size(), m.size());
}

Bytes random_bytes(uint32_t seed, size_t n) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& v : b) v = static_cast<uint8_t>(rng());
  return b;
}

// ---- storages under test ------------------------------------------------

// An output storage with whatever it needs kept alive.
struct OutputUnderTest {
  // Keeps the owner alive whatever its type: the shared pointer remembers how to delete the object
  // it was made from. The storage pointer leads into that object, so it is valid only while this
  // is held.
  std::shared_ptr<void> keep;
  OutputStorage* storage;
};

OutputUnderTest buffered_memory(int64_t capacity) {
  struct Keep {
    // Declared before the buffer, so it is destroyed after it: the buffer's destructor may still
    // write pending bytes into this memory.
    MemoryOutputStorage memory{64};
    std::unique_ptr<OutputStorageBuffer> buffer;
  };
  auto k = std::make_shared<Keep>();
  k->buffer = std::make_unique<OutputStorageBuffer>(&k->memory, capacity);
  return OutputUnderTest{k, k->buffer.get()};
}

struct OutputCase {
  const char* name;
  // Called anew for each seed, so each run starts with an empty storage.
  std::function<OutputUnderTest(RstTestTempDir&)> make;
  bool unput_steps_back = true;
};

std::vector<OutputCase> output_cases() {
  return {
      {"file",
       [](RstTestTempDir& dir) {
         auto s = std::make_shared<FileOutputStorage>();
         // A non-fatal check, since the fatal kind returns void and cannot be used in a function
         // that returns a value.
         EXPECT_TRUE(s->open(dir.path("out.bin")));
         return OutputUnderTest{s, s.get()};
       }},
      {"memory",
       [](RstTestTempDir&) {
         auto s = std::make_shared<MemoryOutputStorage>(8192);
         return OutputUnderTest{s, s.get()};
       }},
      {"memory_small_blocks",
       [](RstTestTempDir&) {
         auto s = std::make_shared<MemoryOutputStorage>(7);
         return OutputUnderTest{s, s.get()};
       }},
      {"byte_array",
       [](RstTestTempDir&) {
         struct Keep {
           // The array cannot grow, so it must hold the longest run: 1500 steps of at most 300
           // bytes make 450000, below 1048576. The 0xCD fill reveals a pad that fails to write its
           // zeros. It precedes the storage, whose initialiser uses its address.
           Bytes buffer = Bytes(1 << 20, 0xCD);
           ByteArrayOutputStorage storage{buffer.data(), static_cast<int64_t>(buffer.size())};
         };
         auto k = std::make_shared<Keep>();
         return OutputUnderTest{k, &k->storage};
       }},
      {"buffer_1_over_memory", [](RstTestTempDir&) { return buffered_memory(1); }, false},
      {"buffer_8_over_memory", [](RstTestTempDir&) { return buffered_memory(8); }, false},
      {"buffer_4096_over_memory", [](RstTestTempDir&) { return buffered_memory(4096); }, false},
      {"buffer_16_over_file",
       [](RstTestTempDir& dir) {
         struct Keep {
           // The file comes first for the same reason as the memory above: the buffer must go
           // before it.
           FileOutputStorage file;
           std::unique_ptr<OutputStorageBuffer> buffer;
         };
         auto k = std::make_shared<Keep>();
         EXPECT_TRUE(k->file.open(dir.path("out.bin")));
         k->buffer = std::make_unique<OutputStorageBuffer>(&k->file, 16);
         return OutputUnderTest{k, k->buffer.get()};
       },
       false},
  };
}

class OutputStorageModel : public ::testing::TestWithParam<OutputCase> {};

TEST_P(OutputStorageModel, AgreesWithVectorAtEveryStep) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    // Declared ahead of the storage, so a file in it is released before the directory object goes
    // away.
    RstTestTempDir dir;
    OutputUnderTest out = GetParam().make(dir);
    OutputModel model;
    run_output_ops(*out.storage, model, seed, 1500, GetParam().unput_steps_back);
    // The fatal checks above only left the driver, so without this the contents would be compared
    // after a run that had stopped halfway.
    if (HasFatalFailure()) return;
    std::unique_ptr<InputStorage> in = out.storage->to_input();
    ASSERT_NE(in, nullptr);
    // Once converted, the output no longer accepts work and says so, while the new input starts at
    // 0.
    EXPECT_TRUE(out.storage->fail());
    ASSERT_EQ(in->tell(), 0);
    // Asks for one byte more than the model holds, so surplus bytes in the storage would show up
    // in the count.
    Bytes all(model.data.size() + 1);
    ASSERT_EQ(in->read(all.data(), static_cast<int64_t>(all.size())), model.size());
    all.resize(model.data.size());
    EXPECT_EQ(all, model.data);
  }
}

INSTANTIATE_TEST_SUITE_P(Storages, OutputStorageModel, ::testing::ValuesIn(output_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct InputUnderTest {
  std::shared_ptr<void> keep;
  InputStorage* storage;
};

InputUnderTest buffered_file(RstTestTempDir& dir, const Bytes& b, int64_t capacity) {
  struct Keep {
    FileInputStorage file;
    std::unique_ptr<InputStorageBuffer> buffer;
  };
  auto k = std::make_shared<Keep>();
  // The file has to be complete before it is opened for reading on the next line.
  dir.write_file("in.bin", b);
  EXPECT_TRUE(k->file.open(dir.path("in.bin")));
  k->buffer = std::make_unique<InputStorageBuffer>(&k->file, capacity);
  return InputUnderTest{k, k->buffer.get()};
}

struct InputCase {
  const char* name;
  std::function<InputUnderTest(RstTestTempDir&, const Bytes&)> make;
};

std::vector<InputCase> input_cases() {
  return {
      {"file",
       [](RstTestTempDir& dir, const Bytes& b) {
         dir.write_file("in.bin", b);
         auto s = std::make_shared<FileInputStorage>();
         EXPECT_TRUE(s->open(dir.path("in.bin")));
         return InputUnderTest{s, s.get()};
       }},
      {"memory",
       [](RstTestTempDir&, const Bytes& b) {
         auto out = std::make_shared<MemoryOutputStorage>(100);
         out->write(b.data(), static_cast<int64_t>(b.size()));
         // Only s is kept; the output is released when the lambda returns, so the input has to
         // stay usable without it.
         auto s = std::make_shared<MemoryInputStorage>(*out);
         return InputUnderTest{s, s.get()};
       }},
      {"byte_array",
       [](RstTestTempDir&, const Bytes& b) {
         // b is the model's own vector. It outlives the storage in the test, and the driver never
         // changes its bytes.
         auto s = std::make_shared<ByteArrayInputStorage>(b.data(), static_cast<int64_t>(b.size()));
         return InputUnderTest{s, s.get()};
       }},
      {"consecutive",
       [](RstTestTempDir&, const Bytes& b) {
         struct Keep {
           // Owns the parts and is declared before the joined storage, so they outlive it.
           std::vector<std::unique_ptr<InputStorage>> parts;
           std::unique_ptr<ConsecutiveInputStorage> all;
         };
         auto k = std::make_shared<Keep>();
         // Neighbouring cuts bound one part. For 1011 bytes they are 0, 1, 337, 337, 1006 and
         // 1011, giving parts of 1, 336, 0, 669 and 5 bytes; the empty one must be passed over
         // unnoticed. At least 5 bytes are needed, or the subtraction wraps round.
         const size_t cuts[] = {0, 1, b.size() / 3, b.size() / 3, b.size() - 5, b.size()};
         std::vector<InputStorage*> raw;
         for (size_t i = 0; i + 1 < std::size(cuts); ++i) {
           k->parts.push_back(
               std::make_unique<ByteArrayInputStorage>(b.data() + cuts[i], b.data() + cuts[i + 1]));
           // The plain pointers stay valid while the vector grows, because growing moves the
           // owning pointers and not the objects.
           raw.push_back(k->parts.back().get());
         }
         k->all = std::make_unique<ConsecutiveInputStorage>(raw);
         return InputUnderTest{k, k->all.get()};
       }},
      {"buffer_1_over_file",
       [](RstTestTempDir& dir, const Bytes& b) { return buffered_file(dir, b, 1); }},
      {"buffer_2_over_file",
       [](RstTestTempDir& dir, const Bytes& b) { return buffered_file(dir, b, 2); }},
      {"buffer_8_over_file",
       [](RstTestTempDir& dir, const Bytes& b) { return buffered_file(dir, b, 8); }},
      {"buffer_4096_over_file",
       [](RstTestTempDir& dir, const Bytes& b) { return buffered_file(dir, b, 4096); }},
      {"nested_window",
       [](RstTestTempDir&, const Bytes& b) {
         // The bytes lie inside a larger storage, 30 bytes from its start.
         struct Keep {
           Bytes outer;
           std::unique_ptr<ByteArrayInputStorage> storage;
           std::unique_ptr<NestedInputStorage> window;
         };
         auto k = std::make_shared<Keep>();
         k->outer = Bytes(30, 0xEE);
         k->outer.insert(k->outer.end(), b.begin(), b.end());
         // Filler in front and behind differs from the clamped window's role: a position or size
         // error would bring in 0xEE or 0xDD. The vector must have its final size before its
         // address is taken below, as growing may move the bytes.
         k->outer.resize(k->outer.size() + 20, 0xDD);
         k->storage = std::make_unique<ByteArrayInputStorage>(
             k->outer.data(), static_cast<int64_t>(k->outer.size()));
         // The window begins at the storage's current position, so the seek has to come before its
         // construction.
         k->storage->seek(30);
         k->window =
             std::make_unique<NestedInputStorage>(k->storage.get(), static_cast<int64_t>(b.size()));
         return InputUnderTest{k, k->window.get()};
       }},
      {"window_over_view",
       [](RstTestTempDir&, const Bytes& b) {
         struct Keep {
           Bytes outer;
           std::unique_ptr<ByteArrayInputStorage> shared;
           std::unique_ptr<MovableInputStreamBound<MoveInMoveOutInputStorage>> window;
         };
         auto k = std::make_shared<Keep>();
         k->outer = Bytes(11, 0xEE);
         k->outer.insert(k->outer.end(), b.begin(), b.end());
         k->outer.resize(k->outer.size() + 9, 0xDD);
         k->shared = std::make_unique<ByteArrayInputStorage>(k->outer.data(),
                                                             static_cast<int64_t>(k->outer.size()));
         // Here the bounds are given as positions in the shared storage, 11 up to but not
         // including 11 plus the size, so no seek is needed.
         k->window = std::make_unique<MovableInputStreamBound<MoveInMoveOutInputStorage>>(
             k->shared.get(), 11, 11 + static_cast<int64_t>(b.size()));
         return InputUnderTest{k, k->window.get()};
       }},
      {"buffer_8_over_nested_window",
       [](RstTestTempDir&, const Bytes& b) {
         struct Keep {
           Bytes outer;
           std::unique_ptr<ByteArrayInputStorage> storage;
           std::unique_ptr<NestedInputStorage> window;
           std::unique_ptr<InputStorageBuffer> buffer;
         };
         auto k = std::make_shared<Keep>();
         k->outer = Bytes(5, 0xEE);
         k->outer.insert(k->outer.end(), b.begin(), b.end());
         k->outer.push_back(0xDD);
         k->storage = std::make_unique<ByteArrayInputStorage>(
             k->outer.data(), static_cast<int64_t>(k->outer.size()));
         // Puts the start of the window behind the 5 filler bytes.
         k->storage->seek(5);
         k->window =
             std::make_unique<NestedInputStorage>(k->storage.get(), static_cast<int64_t>(b.size()));
         // Three layers: the buffer asks the window for 8 bytes at a time, and near the end the
         // window must give fewer and not let the 0xDD behind it through.
         k->buffer = std::make_unique<InputStorageBuffer>(k->window.get(), 8);
         return InputUnderTest{k, k->buffer.get()};
       }},
  };
}

class InputStorageModel : public ::testing::TestWithParam<InputCase> {};

TEST_P(InputStorageModel, AgreesWithVectorAtEveryStep) {
  for (uint32_t seed : {11u, 12u, 13u}) {
    SCOPED_TRACE(seed);
    RstTestTempDir dir;
    InputModel model;
    // Sizes of 1011, 1012 and 1013 are not multiples of 8, so a buffer of 8 also meets a last
    // piece that does not fill it.
    model.data = random_bytes(seed, 1000 + seed);
    InputUnderTest in = GetParam().make(dir, model.data);
    run_input_ops(*in.storage, model, seed, 2000);
  }
}

// The case names become part of the test names, which is why they hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Storages, InputStorageModel, ::testing::ValuesIn(input_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
