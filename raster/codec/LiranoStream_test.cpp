/*
 * Runs the stream records over several kinds of storage and checks that they behave alike. Two
 * tables of kinds each build a storage into a kit, which keeps alive whatever the storage stands
 * on; a test opens a stream over the kit's top storage and calls the record's entries with the
 * stored handle. Output tests then read back what reached the bottom storage. Further tests cover
 * refusals, null storages, a full array and a storage that throws.
 */
#include "raster/codec/LiranoStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "raster/codec/TamselObject.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/ByteArrayOutputStorage.h"
#include "raster/core/ConsecutiveInputStorage.h"
#include "raster/core/FileInputStorage.h"
#include "raster/core/FileOutputStorage.h"
#include "raster/core/InputStorageBuffer.h"
#include "raster/core/MemoryInputStorage.h"
#include "raster/core/MemoryOutputStorage.h"
#include "raster/core/NestedInputStorage.h"
#include "raster/core/OutputStorageBuffer.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestTempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An input storage of one kind over given bytes, with whatever it stands on.
struct InputKit {
  // Bottom first: a storage that wraps others comes after them, so the last one is what the stream
  // gets.
  std::vector<std::unique_ptr<InputStorage>> parts;
  std::unique_ptr<MemoryOutputStorage> memory;
  std::unique_ptr<RstTestTempDir> dir;
  Bytes prefix;
  // The array kinds point into this vector. It is filled before they are built and must not be
  // resized afterwards; the bytes passed to make are temporaries in these tests and cannot serve
  // instead.
  Bytes backing;
  InputStorage* top() const { return parts.back().get(); }
};

struct InputKind {
  std::string name;
  std::function<void(InputKit&, const Bytes&)> make;
};

std::vector<InputKind> input_kinds() {
  return {
      {"memory",
       [](InputKit& k, const Bytes& b) {
         k.memory = std::make_unique<MemoryOutputStorage>(4);
         k.memory->write(b.data(), static_cast<int64_t>(b.size()));
         // Reads from the output storage, which is why the kit keeps that one as well.
         k.parts.push_back(std::make_unique<MemoryInputStorage>(*k.memory));
       }},
      {"byte array",
       [](InputKit& k, const Bytes& b) {
         k.backing = b;
         k.parts.push_back(std::make_unique<ByteArrayInputStorage>(
             k.backing.data(), static_cast<int64_t>(k.backing.size())));
       }},
      {"file",
       [](InputKit& k, const Bytes& b) {
         k.dir = std::make_unique<RstTestTempDir>();
         auto f = std::make_unique<FileInputStorage>();
         // The gtest ASSERT macros contain a plain return, so make has to return void.
         ASSERT_TRUE(f->open(k.dir->write_file("in.bin", b)));
         k.parts.push_back(std::move(f));
       }},
      {"window",
       [](InputKit& k, const Bytes& b) {
         // Three bytes before the window that the stream must never see.
         k.backing = {0xAA, 0xBB, 0xCC};
         k.backing.insert(k.backing.end(), b.begin(), b.end());
         k.parts.push_back(std::make_unique<ByteArrayInputStorage>(
             k.backing.data(), static_cast<int64_t>(k.backing.size())));
         // The window begins where the base stands when it is built, so the seek past the three
         // foreign bytes has to come first.
         k.parts.back()->seek(3);
         k.parts.push_back(std::make_unique<NestedInputStorage>(k.parts.back().get(),
                                                                static_cast<int64_t>(b.size())));
       }},
      {"consecutive",
       [](InputKit& k, const Bytes& b) {
         k.backing = b;
         // Puts a seam inside the data: 6 bytes split 3 and 3, so a 32-bit value starting at
         // position 2 takes its bytes from both pieces.
         const int64_t half = static_cast<int64_t>(b.size() / 2);
         k.parts.push_back(std::make_unique<ByteArrayInputStorage>(k.backing.data(), half));
         k.parts.push_back(std::make_unique<ByteArrayInputStorage>(
             k.backing.data() + half, static_cast<int64_t>(b.size()) - half));
         // Plain pointers stay good when parts grows, since only the unique_ptrs move, not the
         // storages.
         std::vector<InputStorage*> pieces = {k.parts[0].get(), k.parts[1].get()};
         k.parts.push_back(std::make_unique<ConsecutiveInputStorage>(pieces));
       }},
      {"buffered",
       [](InputKit& k, const Bytes& b) {
         k.backing = b;
         k.parts.push_back(std::make_unique<ByteArrayInputStorage>(
             k.backing.data(), static_cast<int64_t>(k.backing.size())));
         // The argument is evaluated before the push, so back() is still the array storage here.
         k.parts.push_back(std::make_unique<InputStorageBuffer>(k.parts.back().get(), 3));
       }},
  };
}

// An output storage of one kind and a way to read back what reached it.
struct OutputKit {
  std::vector<std::unique_ptr<OutputStorage>> parts;
  std::unique_ptr<RstTestTempDir> dir;
  Bytes array = Bytes(64);
  OutputStorage* top() const { return parts.back().get(); }
  // Closes the decorators from the outermost inwards, stops short of parts.front(), then reads
  // that bottom storage back whole. With a single part the loop does nothing. Since it closes the
  // storages it belongs at the end of a test. If no input storage can be had the result is empty.
  Bytes written() {
    // Decorators pass on what they hold; to_input closes the storage itself.
    for (auto it = parts.rbegin(); it + 1 != parts.rend(); ++it) (*it)->close();
    std::unique_ptr<InputStorage> in = parts.front()->to_input();
    Bytes b(static_cast<size_t>(in ? in->size() : 0));
    if (in) in->read(b.data(), static_cast<int64_t>(b.size()));
    return b;
  }
};

struct OutputKind {
  std::string name;
  std::function<void(OutputKit&)> make;
};

std::vector<OutputKind> output_kinds() {
  return {
      {"memory", [](OutputKit& k) { k.parts.push_back(std::make_unique<MemoryOutputStorage>(4)); }},
      {"byte array",
       [](OutputKit& k) {
         k.parts.push_back(std::make_unique<ByteArrayOutputStorage>(
             k.array.data(), static_cast<int64_t>(k.array.size())));
       }},
      {"file",
       [](OutputKit& k) {
         k.dir = std::make_unique<RstTestTempDir>();
         auto f = std::make_unique<FileOutputStorage>();
         ASSERT_TRUE(f->open(k.dir->path("out.bin")));
         k.parts.push_back(std::move(f));
       }},
      {"buffered",
       [](OutputKit& k) {
         k.parts.push_back(std::make_unique<MemoryOutputStorage>(4));
         // As for input, back() is still the memory storage when the argument is evaluated; the
         // memory storage stays at the front for written().
         k.parts.push_back(std::make_unique<OutputStorageBuffer>(k.parts.back().get(), 3));
       }},
  };
}

// Ends a record through its own close entry. unique_ptr does not call this for null, so a failed
// creation needs no check here.
struct StreamCloser {
  void operator()(LiranoStream* s) const { s->close(s); }
};
using Stream = std::unique_ptr<LiranoStream, StreamCloser>;

// Reads the same six bytes twice, as one 16-bit and one 32-bit value, first in big and then in
// little order.
TEST(LiranoStream, ReadsValuesInEitherByteOrder) {
  for (const InputKind& kind : input_kinds()) {
    SCOPED_TRACE(kind.name);
    InputKit kit;
    kind.make(kit, {0x12, 0x34, 0x01, 0x02, 0x03, 0x04});
    // Declared after the kit, so it is destroyed first and the storage outlives the stream.
    Stream s(rstCreateStreamByLiranoInputStorage(kit.top()));
    ASSERT_TRUE(s);
    void* h = s->storage;
    EXPECT_EQ(s->byte_order(s.get()), 0);
    EXPECT_EQ(s->get16(h), 0x1234u);
    EXPECT_EQ(s->get32(h), 0x01020304u);
    EXPECT_EQ(s->seek(h, 0, 0), 0);
    // The answer is the order that held before the call, so the switch to little gives 0.
    EXPECT_EQ(s->set_byte_order(s.get(), 1), 0);
    EXPECT_EQ(s->byte_order(s.get()), 1);
    EXPECT_EQ(s->get16(h), 0x3412u);
    EXPECT_EQ(s->get32(h), 0x04030201u);
    EXPECT_EQ(s->set_byte_order(s.get(), 7), 1);  // any value but 0 is little-endian
    EXPECT_EQ(s->set_byte_order(s.get(), 0), 1);
    EXPECT_EQ(s->byte_order(s.get()), 0);
    // 2 + 4 bytes since the rewind: changing the order does not move the position.
    EXPECT_EQ(s->tell(h), 6);
  }
}

// Follows seven bytes to their end: read takes 1 to 4 and getc the fifth, so get32 finds only 6
// and 7 and has to fail.
TEST(LiranoStream, ReadEntriesAnswerAtTheEndOfTheData) {
  for (const InputKind& kind : input_kinds()) {
    SCOPED_TRACE(kind.name);
    InputKit kit;
    kind.make(kit, {1, 2, 3, 4, 5, 6, 7});
    Stream s(rstCreateStreamByLiranoInputStorage(kit.top()));
    ASSERT_TRUE(s);
    void* h = s->storage;
    uint8_t buf[8] = {};
    // The answer counts items, not bytes: two items of two bytes give 2.
    EXPECT_EQ(s->read(buf, 2, 2, h), 2u);  // all 4 bytes came
    EXPECT_EQ(buf[3], 4);
    EXPECT_EQ(s->getc(h), 5);
    // Three bytes left: a 32-bit value cannot come, whatever they were.
    EXPECT_EQ(s->get32(h), 0xFFFFFFFFu);
    // Goes to position 6 counted from the end, so it does not matter how far the failed get32 got.
    EXPECT_EQ(s->seek(h, -1, 2), 0);
    // One byte left: 0xFFFF, and the byte is used up.
    EXPECT_EQ(s->get16(h), 0xFFFFu);
    EXPECT_EQ(s->tell(h), 7);
    EXPECT_EQ(s->getc(h), -1);
    EXPECT_EQ(s->seek(h, 0, 0), 0);
    EXPECT_EQ(s->read(buf, 1, 8, h), 0u);  // 7 of 8 bytes: not all came
  }
}

struct SeekCase {
  int32_t offset;
  int32_t whence;
  int32_t result;
  int64_t position;  // after the seek, starting from position 4 of 10 bytes
};

// Checks answer and final position together, as a refused seek may still have moved the storage.
TEST(LiranoStream, SeekAnswersZeroExactlyWhenTheStorageReachesTheTarget) {
  // Targets outside the 10 bytes stop at the nearer edge and give -1: 11 ends at 10, and -11 from
  // the end ends at 0. Position 10 itself, just past the last byte, is a valid target. The last
  // two cases have an unknown whence and stay at 4.
  const SeekCase cases[] = {
      {2, 0, 0, 2},   {10, 0, 0, 10},  {11, 0, -1, 10}, {-1, 0, -1, 0}, {3, 1, 0, 7},
      {-4, 1, 0, 0},  {0, 1, 0, 4},    {7, 1, -1, 10},  {-3, 2, 0, 7},  {0, 2, 0, 10},
      {1, 2, -1, 10}, {-11, 2, -1, 0}, {0, 3, -1, 4},   {2, -1, -1, 4},
  };
  for (const InputKind& kind : input_kinds()) {
    for (const SeekCase& c : cases) {
      SCOPED_TRACE(kind.name + " offset " + std::to_string(c.offset) + " whence " +
                   std::to_string(c.whence));
      // A new storage for each case, so that a refused seek leaves nothing behind for the next
      // one.
      InputKit kit;
      kind.make(kit, Bytes(10, 9));
      Stream s(rstCreateStreamByLiranoInputStorage(kit.top()));
      ASSERT_TRUE(s);
      ASSERT_EQ(s->seek(s->storage, 4, 0), 0);
      EXPECT_EQ(s->seek(s->storage, c.offset, c.whence), c.result);
      EXPECT_EQ(s->tell(s->storage), c.position);
    }
  }
}

// Mixes both orders in one output, then checks the seeks and finally the bytes themselves.
TEST(LiranoStream, WritesValuesInEitherByteOrder) {
  for (const OutputKind& kind : output_kinds()) {
    SCOPED_TRACE(kind.name);
    OutputKit kit;
    kind.make(kit);
    Stream s(rstCreateStreamByLiranoOutputStorage(kit.top()));
    ASSERT_TRUE(s);
    void* h = s->storage;
    EXPECT_EQ(s->put16(0x1234, h), 0x1234u);
    EXPECT_EQ(s->set_byte_order(s.get(), 1), 0);
    EXPECT_EQ(s->byte_order(s.get()), 1);
    EXPECT_EQ(s->put16(0x1234, h), 0x1234u);
    EXPECT_EQ(s->put32(0x01020304, h), 0x01020304u);
    EXPECT_EQ(s->set_byte_order(s.get(), 0), 1);
    EXPECT_EQ(s->put32(0x01020304, h), 0x01020304u);
    EXPECT_EQ(s->putc(0x1AB, h), 0xAB);  // the low 8 bits
    const uint8_t tail[] = {7, 8, 9};
    EXPECT_EQ(s->write(tail, 1, 3, h), 3u);
    // 2 + 2 + 4 + 4 for the values, 1 for putc and 3 for write make 16.
    EXPECT_EQ(s->tell(h), 16);
    // Seeks stay inside what was written.
    EXPECT_EQ(s->seek(h, 2, 0), 0);
    EXPECT_EQ(s->seek(h, 3, 1), 0);
    EXPECT_EQ(s->seek(h, -1, 2), 0);
    // The seeks went to 2, then 5, then 16 - 1 = 15.
    EXPECT_EQ(s->tell(h), 15);
    EXPECT_EQ(s->seek(h, 1, 2), -1);
    EXPECT_EQ(s->seek(h, 0, 3), -1);
    // Closes the record while the storage lives on, so that written() can still read it back.
    s.reset();
    // In order: 0x1234 big, 0x1234 little, 0x01020304 little and then big, the masked putc byte
    // and the three tail bytes.
    EXPECT_EQ(kit.written(), (Bytes{0x12, 0x34, 0x34, 0x12, 4, 3, 2, 1, 1, 2, 3, 4, 0xAB, 7, 8, 9}))
        << "(the file and memory kinds keep every byte)";
  }
}

TEST(LiranoStream, EntriesOfTheWrongDirectionRefuse) {
  InputKit in;
  input_kinds()[0].make(in, {1, 2, 3, 4});
  OutputKit out;
  output_kinds()[0].make(out);
  Stream i(rstCreateStreamByLiranoInputStorage(in.top()));
  Stream o(rstCreateStreamByLiranoOutputStorage(out.top()));
  ASSERT_TRUE(i && o);
  uint8_t buf[4] = {5, 6, 7, 8};
  // Setting the order rewrites the 16- and 32-bit entries, the refusing ones included, so the
  // refusals are tried before a switch, after it and after switching back.
  for (int order : {0, 1, 0}) {
    SCOPED_TRACE(order);
    i->set_byte_order(i.get(), order);
    o->set_byte_order(o.get(), order);
    EXPECT_EQ(i->write(buf, 1, 4, i->storage), 0u);
    EXPECT_EQ(i->putc(1, i->storage), -1);
    EXPECT_EQ(i->put16(0x1234, i->storage), 0xFFFFu);
    EXPECT_EQ(i->put32(0x12345678, i->storage), 0xFFFFFFFFu);
    EXPECT_EQ(o->read(buf, 1, 4, o->storage), 0u);
    EXPECT_EQ(o->getc(o->storage), -1);
    EXPECT_EQ(o->get16(o->storage), 0xFFFFu);
    EXPECT_EQ(o->get32(o->storage), 0xFFFFFFFFu);
  }
  // An untouched position and an empty output show that the refusals did not reach the storages.
  EXPECT_EQ(in.top()->tell(), 0);
  EXPECT_EQ(out.top()->size(), 0);
}

TEST(LiranoStream, SpareEntriesGiveFixedResults) {
  InputKit in;
  input_kinds()[0].make(in, {1});
  OutputKit out;
  output_kinds()[0].make(out);
  // Held as raw pointers because the close entry is itself under test; after it the record is
  // gone.
  for (LiranoStream* s : {rstCreateStreamByLiranoInputStorage(in.top()),
                          rstCreateStreamByLiranoOutputStorage(out.top())}) {
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->spare13(s), 0);
    EXPECT_EQ(s->spare15(s), 0);
    EXPECT_EQ(s->spare16(s), 1);
    EXPECT_EQ(s->spare17(s), 0);
    EXPECT_EQ(s->close(s), 1);
  }
}

// Takes one byte through the stream and the next from the storage directly. That works because the
// stream keeps no bytes back and closing it leaves the storage open.
TEST(LiranoStream, CloseLeavesTheStorageUsable) {
  for (const InputKind& kind : input_kinds()) {
    SCOPED_TRACE(kind.name);
    InputKit kit;
    kind.make(kit, {1, 2, 3});
    LiranoStream* s = rstCreateStreamByLiranoInputStorage(kit.top());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getc(s->storage), 1);
    EXPECT_EQ(s->close(s), 1);
    EXPECT_FALSE(kit.top()->fail());
    EXPECT_EQ(kit.top()->get(), 2);
  }
  for (const OutputKind& kind : output_kinds()) {
    SCOPED_TRACE(kind.name);
    OutputKit kit;
    kind.make(kit);
    LiranoStream* s = rstCreateStreamByLiranoOutputStorage(kit.top());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->putc(1, s->storage), 1);
    EXPECT_EQ(s->close(s), 1);
    EXPECT_FALSE(kit.top()->fail());
    EXPECT_EQ(kit.top()->put(2), 2);
    // The first byte came through the stream, the second straight into the storage.
    EXPECT_EQ(kit.written(), (Bytes{1, 2}));
  }
}

TEST(LiranoStream, NullStorageGivesNoStreamAndNoReport) {
  // Collects the reports made during the test; a null storage must not add one.
  RstTestReportScope reports;
  EXPECT_EQ(rstCreateStreamByLiranoInputStorage(nullptr), nullptr);
  EXPECT_EQ(rstCreateStreamByLiranoOutputStorage(nullptr), nullptr);
  EXPECT_TRUE(reports.messages().empty());
}

// The first value takes two of the three bytes. One remains, too few for another 16-bit value, a
// 32-bit value or an item of two bytes, so each gives its failure answer.
TEST(LiranoStream, FullByteArrayRefusesWholeValues) {
  Bytes array(3);
  ByteArrayOutputStorage out(array.data(), 3);
  Stream s(rstCreateStreamByLiranoOutputStorage(&out));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->put16(0x0102, s->storage), 0x0102u);
  EXPECT_EQ(s->put16(0x0304, s->storage), 0xFFFFu);
  EXPECT_EQ(s->put32(0x0304, s->storage), 0xFFFFFFFFu);
  const uint8_t b[2] = {};
  EXPECT_EQ(s->write(b, 2, 1, s->storage), 0u);
}

// A storage whose every byte read throws, as a storage does whose failure is
// reported to a throwing observer.
class ThrowingInput : public StreamDecorator<InputStorage> {
 public:
  // Only the two reading calls are overridden here.
  explicit ThrowingInput(InputStorage* in) : StreamDecorator(in) {}
  int get() override { throw std::runtime_error("read failed"); }
  int64_t read(void*, int64_t) override { throw std::runtime_error("read failed"); }
};

// Both failing entries give their ordinary failure value and the exception comes out at the
// rethrow. Two reads threw, yet one rethrow empties the slot, so failures do not queue up.
TEST(LiranoStream, ExceptionsOfTheStorageWaitForTheNodeLayer) {
  const uint8_t bytes[4] = {1, 2, 3, 4};
  ByteArrayInputStorage base(bytes, 4);
  ThrowingInput in(&base);
  Stream s(rstCreateStreamByLiranoInputStorage(&in));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->getc(s->storage), -1);
  EXPECT_EQ(s->get16(s->storage), 0xFFFFu);
  EXPECT_THROW(rst_tamsel_rethrow_parked(), std::runtime_error);
  EXPECT_NO_THROW(rst_tamsel_rethrow_parked());  // the slot is empty again
}

}  // namespace
