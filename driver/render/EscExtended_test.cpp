/*
 * Runs the escapes 4209 to 4212 against a test PDEV and checks both the returned code and the
 * state left behind in its escJobSetting, clip and job records. Requests are built as raw bytes at
 * fixed offsets, so the tests also pin the binary layout that callers use. Prepare sets the
 * version, the mode and the device's abilities before the first call, because the answers depend
 * on them. The chunk bookkeeping is tested first on a bare record, then through the escape with
 * complete bitmap inputs. Those inputs start from one valid layout, and each refusal case changes
 * a single detail of it.
 */
#include "driver/render/EscExtended.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/render/Clip.h"
#include "driver/render/EscJobSetting.h"
#include "driver/render/testing/EscapeTestPdev.h"
#include "platform/gdi/gdi_records.h"
#include "platform/win/win_records.h"

namespace {

using escape_test::EscTarget;
using escape_test::Put16;
using escape_test::Put32;
using escape_test::U16At;
using escape_test::U32At;
using escape_test::U32Bytes;

// The result -1 as the escape call returns it, in an unsigned 32-bit value.
constexpr ULONG kBad = 0xFFFFFFFF;
// Converts a negative result to the unsigned form that Call returns, for example -4 to 0xFFFFFFFC.
ULONG Code(int v) { return static_cast<ULONG>(v); }

// An 8-byte request of EXTESC_ENABLE or EXTESC_JOB_SETTING.
std::vector<BYTE> Request(WORD subCode, WORD value, DWORD sizeField = 8) {
  // The buffer is 8 bytes whatever sizeField says, so passing 7 tests the announced size apart
  // from the size actually given.
  std::vector<BYTE> b(8);
  Put32(b, 0, sizeField);
  Put16(b, 4, subCode);
  Put16(b, 6, value);
  return b;
}

// A target whose extended escapes know the version; the mode as given.
void Prepare(EscTarget& target, DWORD version, DWORD mode, DWORD duplex = 1, DWORD subMode = 1) {
  // A failed ASSERT leaves only this helper, not the calling test. The mode is written after the
  // initialisation so that the caller's value is the one that stands.
  ASSERT_EQ(EscJobSettingInit(&target.pdev()->escJobSetting, version, duplex, subMode), 0);
  target.pdev()->escJobSetting.mode = mode;
}

// With the mode off, the answer must be 0 both to the call itself and to QUERYESCSUPPORT. 4209 has
// to work in that state, since it is the only one of the four that can switch the mode on.
TEST(ExtendedEscapes, AnswerZeroBeforeTheModeIsOn) {
  EscTarget target;
  ASSERT_TRUE(target.ok());
  Prepare(target, 0x1010701, 0);
  target.OpenPage();
  std::vector<BYTE> in(64, 0);
  std::vector<BYTE> out(4);
  for (ULONG code : {4210u, 4211u, 4212u}) {
    EXPECT_EQ(target.Call(code, &in, &out), 0u) << code;
    std::vector<BYTE> query = U32Bytes(code);
    EXPECT_EQ(target.Call(QUERYESCSUPPORT, &query, nullptr), 0u) << code;
  }
  // Sub-code 1 switches the mode on and sub-code 2 off; the same three queries change from 0 to 1
  // in between.
  std::vector<BYTE> on = Request(1, 0);
  EXPECT_EQ(target.Call(4209, &on, nullptr), 1u);
  EXPECT_EQ(target.pdev()->escJobSetting.mode, 1u);
  for (ULONG code : {4210u, 4211u, 4212u}) {
    std::vector<BYTE> query = U32Bytes(code);
    EXPECT_EQ(target.Call(QUERYESCSUPPORT, &query, nullptr), 1u) << code;
  }
  std::vector<BYTE> off = Request(2, 0);
  EXPECT_EQ(target.Call(4209, &off, nullptr), 1u);
  EXPECT_EQ(target.pdev()->escJobSetting.mode, 0u);
}

TEST(ExtendedEscapes, EnableChecksItsRequest) {
  EscTarget target;
  ASSERT_TRUE(target.ok());
  Prepare(target, 0x1010701, 0);
  std::vector<BYTE> out(20);
  // The size can be wrong in two ways, and both give -4: here 8 bytes arrive but the field says 7;
  // below, the field says 8 but only 6 bytes arrive. A missing input is a different error, -1.
  std::vector<BYTE> seven = Request(1, 0, 7);
  EXPECT_EQ(target.Call(4209, &seven, &out), Code(-4));
  std::vector<BYTE> truncated = Request(1, 0);
  truncated.resize(6);
  EXPECT_EQ(target.Call(4209, &truncated, &out), Code(-4));
  EXPECT_EQ(target.Call(4209, nullptr, &out), kBad);
  std::vector<BYTE> unknown = Request(4, 0);
  EXPECT_EQ(target.Call(4209, &unknown, &out), Code(-2));
  // The signature is answered although the mode is off, and asking for it leaves the mode off, as
  // the last check shows.
  std::vector<BYTE> signature = Request(25989, 0);
  EXPECT_EQ(target.Call(4209, &signature, &out), 1u);
  EXPECT_EQ(U32At(out, 0), 0x5A4E5045u);  // "ZNPE", first character highest
  EXPECT_EQ(target.Call(4209, &signature, nullptr), kBad);
  EXPECT_EQ(target.pdev()->escJobSetting.mode, 0u);
}

// Sub-code 3 describes a function from the first descriptor row the job
// settings' version reaches.
TEST(ExtendedEscapes, EnableDescribesFunctionsByVersion) {
  struct Case {
    DWORD version;
    WORD function;
    ULONG result;
    DWORD flags;
  };
  // The versions sit on both sides of the row limits. 0x1010701 reaches the row with flags 0x30,
  // while 0x1010700, one less, falls to the row with 0x10. In the same way 0x1010601 still gets
  // 0x10 and 0x1010600 gets 0. 0x1020001 is above all the limits and takes the first row.
  const Case cases[] = {
      {0x1010701, 0x1102, 1, 0x30},     {0x1020001, 0x1102, 1, 0x30}, {0x1010700, 0x1102, 1, 0x10},
      {0x1010601, 0x1102, 1, 0x10},     {0x1010600, 0x1102, 1, 0},    {0x1010501, 0x1102, 1, 0},
      {0x1010501, 0x1199, Code(-3), 0},
  };
  for (const Case& c : cases) {
    // The trace shows the version in decimal: 0x1010701 appears as 16844545.
    SCOPED_TRACE(std::to_string(c.version));
    EscTarget target;
    ASSERT_TRUE(target.ok());
    Prepare(target, c.version, 1);
    std::vector<BYTE> in = Request(3, c.function);
    // The 0xEE filler reveals which bytes the call leaves alone. It also shows that an output of
    // exactly 20 bytes is accepted whatever its first word holds, here 0xEEEEEEEE.
    std::vector<BYTE> out(20, 0xEE);
    EXPECT_EQ(target.Call(4209, &in, &out), c.result);
    // A refused function has no descriptor to compare.
    if (c.result != 1) continue;
    EXPECT_EQ(U16At(out, 4), 4210);
    EXPECT_EQ(U32At(out, 8), c.flags);
    EXPECT_EQ(U32At(out, 0), 0xEEEEEEEEu);  // the caller's word stays
  }
  EscTarget target;
  ASSERT_TRUE(target.ok());
  Prepare(target, 0x1010701, 1);
  std::vector<BYTE> in = Request(3, 0x1101);
  // A larger output must announce 20 bytes; a smaller one never holds them.
  std::vector<BYTE> larger(24, 0);
  // The first word is still 0, so the 24-byte output is refused; with 20 written there the same
  // buffer is accepted.
  EXPECT_EQ(target.Call(4209, &in, &larger), Code(-4));
  Put32(larger, 0, 20);
  EXPECT_EQ(target.Call(4209, &in, &larger), 1u);
  EXPECT_EQ(U32At(larger, 8), 0xFu);
  EXPECT_EQ(U32At(larger, 12), 0xFF00u);
  std::vector<BYTE> smaller(16, 0);
  Put32(smaller, 0, 20);
  EXPECT_EQ(target.Call(4209, &in, &smaller), Code(-4));
  EXPECT_EQ(target.Call(4209, &in, nullptr), kBad);
}

// 4609 opens the sub-mode and 4610 closes it; 4611 to 4613 are accepted only between the two.
TEST(ExtendedEscapes, SubModeKeepsItsOrder) {
  EscTarget target;
  ASSERT_TRUE(target.ok());
  Prepare(target, 0x1010701, 1);
  auto call = [&](WORD code) {
    std::vector<BYTE> in(2);
    Put16(in, 0, code);
    return target.Call(4211, &in, nullptr);
  };
  EXPECT_EQ(call(4612), Code(-6));  // before 4609
  // 4608 and 4614 lie just outside the known codes. They give -3 even though the sub-mode has not
  // been started, so an unknown code is recognised before the order is judged.
  EXPECT_EQ(call(4608), Code(-3));
  EXPECT_EQ(call(4614), Code(-3));
  target.pdev()->ddiState |= kDdiDocumentStarted;
  EXPECT_EQ(call(4609), Code(-6));  // inside a document
  // The document flag must be cleared again, or the 4609 that follows would be refused as well.
  target.pdev()->ddiState = 0;
  EXPECT_EQ(call(4609), 1u);
  EXPECT_EQ(target.pdev()->escJobSetting.subModeStarted, 1u);
  EXPECT_EQ(target.pdev()->escJobSetting.subMode, 0);
  // The modes run 2, 1, 0 because subMode is 0 after 4609: in this order each call has to change
  // the field to pass.
  for (auto [code, mode] : {std::pair<WORD, WORD>{4612, 2}, {4611, 1}, {4613, 0}}) {
    EXPECT_EQ(call(code), 1u);
    EXPECT_EQ(target.pdev()->escJobSetting.subMode, mode);
  }
  EXPECT_EQ(call(4610), 1u);
  EXPECT_EQ(call(4611), Code(-6));
  // An input too short for the 2-byte code gives -1, not the -4 that a bad size gives in 4209 and
  // 4212.
  std::vector<BYTE> one(1);
  EXPECT_EQ(target.Call(4211, &one, nullptr), kBad);
  // A device without the sub-mode does not offer it.
  Prepare(target, 0x1010701, 1, 1, 0);
  EXPECT_EQ(call(4609), 0u);
}

TEST(ExtendedEscapes, JobSettingRequestsDuplexAndPages) {
  EscTarget target;
  ASSERT_TRUE(target.ok());
  Prepare(target, 0x1010701, 1);
  // Points into the PDEV's own record, so each check below sees what the latest call left there.
  // Entries 0 to 4 belong to the pages request and entry 5 to duplex.
  const WORD* requested = target.pdev()->escJobSetting.requested;
  auto call = [&](WORD group, WORD value, std::vector<BYTE>* out = nullptr) {
    std::vector<BYTE> in = Request(group, value);
    return target.Call(4212, &in, out);
  };
  // Only the duplex bit of setting 6 is cleared; inverting the mask at 64 bits keeps the others.
  // Without that bit 0x1312 is refused with -6, but 0x1311 is still accepted.
  ASSERT_EQ(target.test().set(6, target.test().engine(6) & ~ULONGLONG{DM_DUPLEX}), 0);
  EXPECT_EQ(call(0x1302, 0x1312), Code(-6));
  EXPECT_EQ(call(0x1302, 0x1311), 1u);
  EXPECT_EQ(requested[5], 1);
  ASSERT_EQ(target.test().set(6, target.test().engine(6) | DM_DUPLEX), 0);
  // The stored value is the code less 0x1310, so 0x1313 becomes 3. 0x1314 does not follow this: it
  // withdraws the request.
  EXPECT_EQ(call(0x1302, 0x1313), 1u);
  EXPECT_EQ(requested[5], 3);
  EXPECT_EQ(call(0x1302, 0x1315), Code(-5));
  EXPECT_EQ(call(0x1302, 0x1314), 1u);
  EXPECT_EQ(requested[5], kEscNoRequest);

  std::vector<BYTE> out(2);
  // A missing output gives -4 here, whereas 4209 answers -1 to it.
  EXPECT_EQ(call(0x1301, 0, nullptr), Code(-4));
  // Reading works the other way round: setting 16 at 2 is reported as 0x1310 + 2 = 0x1312. A
  // setting of 0 matches no code and makes the call fail.
  ASSERT_EQ(target.test().set(16, 2), 0);
  EXPECT_EQ(call(0x1301, 0, &out), 1u);
  EXPECT_EQ(U16At(out, 0), 0x1312);
  ASSERT_EQ(target.test().set(16, 0), 0);
  EXPECT_EQ(call(0x1301, 0, &out), kBad);

  // One pages value fills five entries at once: 4 pages give 4, 3, 1, no request and 0. For 2
  // pages the second entry becomes 1, and 3 pages are refused with -5.
  EXPECT_EQ(call(0x1304, 4), 1u);
  EXPECT_EQ(std::vector<WORD>(requested, requested + 5),
            (std::vector<WORD>{4, 3, 1, kEscNoRequest, 0}));
  EXPECT_EQ(call(0x1304, 2), 1u);
  EXPECT_EQ(requested[1], 1);
  EXPECT_EQ(call(0x1304, 3), Code(-5));
  // The value 0 withdraws the whole request, so all five entries must go back.
  EXPECT_EQ(call(0x1304, 0), 1u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(requested[i], kEscNoRequest);

  ASSERT_EQ(target.test().set(321, 0), 0);
  ASSERT_EQ(target.test().set(295, 4), 0);
  EXPECT_EQ(call(0x1303, 0, &out), 1u);
  EXPECT_EQ(U16At(out, 0), 4);
  EXPECT_EQ(call(0x1303, 0, nullptr), Code(-4));

  EXPECT_EQ(call(0x1305, 0), Code(-3));
  std::vector<BYTE> seven = Request(0x1304, 1, 7);
  EXPECT_EQ(target.Call(4212, &seven, nullptr), Code(-4));
}

// ---------------------------------------------------------------- bitmaps

TEST(BitmapChunkAccept, KeepsOneIdOverATransfer) {
  EscJobSetting record{};
  ASSERT_EQ(EscJobSettingInit(&record, 0x1010701, 1, 1), 0);
  // The first 100 of 200 bytes. The fields are total, position, length and id.
  BitmapChunk first{200, 0, 100, 0};
  const WORD id = BitmapChunkAccept(&record, &first);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(record.transferId, id);
  // Starts at 50 although the last chunk ended at 100. The refusal leaves the transfer open, so
  // the right chunk can still follow.
  BitmapChunk gap{200, 50, 100, id};  // not where the last ended
  EXPECT_EQ(BitmapChunkAccept(&record, &gap), 0);
  EXPECT_EQ(record.transferId, id);
  // Starts at the right place, but 100 + 101 = 201 exceeds the total of 200.
  BitmapChunk tooLong{200, 100, 101, id};
  EXPECT_EQ(BitmapChunkAccept(&record, &tooLong), 0);
  // 100 + 100 reaches the total, so the id is returned one last time while the record's own id
  // goes back to 0.
  BitmapChunk second{200, 100, 100, id};
  EXPECT_EQ(BitmapChunkAccept(&record, &second), id);
  EXPECT_EQ(record.transferId, 0);
  EXPECT_EQ(BitmapChunkAccept(&record, &second), 0);  // the transfer ended
  // Another id ends a transfer.
  EXPECT_EQ(BitmapChunkAccept(&record, &first), 2);
  // The running id is 2, so 9 is foreign. Unlike a gap or an excess length, this closes the
  // transfer.
  BitmapChunk stranger{200, 100, 100, 9};
  EXPECT_EQ(BitmapChunkAccept(&record, &stranger), 0);
  EXPECT_EQ(record.transferId, 0);
  // A transfer starts only at position 0 with id 0.
  BitmapChunk late{200, 100, 100, 0};
  EXPECT_EQ(BitmapChunkAccept(&record, &late), 0);
  // After 0x3FFF the ids start again at 1.
  record.transferCounter = 0x3FFE;
  // A chunk as long as the total starts and completes a transfer in one call, so it can be sent
  // twice in a row. The counter outlives each transfer and goes from 0x3FFF to 1, skipping 0,
  // which means refusal.
  BitmapChunk whole{10, 0, 10, 0};
  EXPECT_EQ(BitmapChunkAccept(&record, &whole), 0x3FFF);
  EXPECT_EQ(BitmapChunkAccept(&record, &whole), 1);
}

// The input of EXTESC_BITMAP: header (40 bytes), picture record at 40 (48
// bytes), BITMAPINFO at 88 with a palette of `paletteEntries`, an optional
// clip record, then the chunk's bytes.
struct BitmapInput {
  // The defaults describe the first half of a 200-byte JPEG transfer; a test changes only the
  // fields it is about.
  DWORD total = 200;
  DWORD position = 0;
  DWORD length = 100;
  WORD id = 0;
  WORD rotation = 0;
  DWORD rop = SRCCOPY;
  DWORD compression = 4;  // JPEG
  WORD bitCount = 24;
  DWORD paletteEntries = 0;
  bool clip = false;
  // Goes into the picture record only. The bitmap header's width is fixed at 16 in Build, so
  // another value here makes the two disagree.
  DWORD sourceWidth = 16;

  std::vector<BYTE> Build() const {
    const DWORD picture = 40;
    const DWORD info = 88;
    // The parts follow one another without gaps. With 256 palette entries and a clip record, the
    // clip starts at 88 + 40 + 1024 = 1152 and the chunk's bytes at 1160.
    const DWORD clipAt = info + 40 + 4 * paletteEntries;
    const DWORD data = clipAt + (clip ? 8 : 0);
    // Whatever is not written below stays 0, including the reserved fields and the image bytes
    // themselves.
    std::vector<BYTE> b(data + length, 0);
    Put32(b, 0, static_cast<DWORD>(b.size()));
    Put32(b, 8, picture);
    Put32(b, 12, total);
    Put32(b, 16, position);
    Put32(b, 20, length);
    Put16(b, 24, id);
    Put16(b, 26, rotation);
    // An offset of 0 means that there is no clip record.
    Put32(b, 36, clip ? clipAt : 0);
    // The destination is 32 x 16 at (10, 20), twice the 16 x 8 source in each direction.
    Put32(b, picture + 4, 10);
    Put32(b, picture + 8, 20);
    Put32(b, picture + 12, 32);
    Put32(b, picture + 16, 16);
    Put32(b, picture + 28, sourceWidth);
    Put32(b, picture + 32, 8);
    // This offset and the next count from the start of the input, not from the picture record.
    Put32(b, picture + 36, data);
    Put32(b, picture + 40, info);
    Put32(b, picture + 44, rop);
    Put32(b, info, 40);
    Put32(b, info + 4, 16);
    Put32(b, info + 8, 8);
    Put16(b, info + 14, bitCount);
    Put32(b, info + 16, compression);
    // In a bitmap header 0 colours used means the full palette for the bit count, 256 entries at 8
    // bits. A smaller palette has to state its size.
    Put32(b, info + 32, paletteEntries < 256 ? paletteEntries : 0);
    if (clip) {
      Put16(b, clipAt, 1);
      Put16(b, clipAt + 2, 2);
      Put16(b, clipAt + 4, 300);
      Put16(b, clipAt + 6, 400);
    }
    return b;
  }
};

class BitmapEscape : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(target_.ok());
    Prepare(target_, 0x1010701, 1);
    target_.OpenPage();
  }
  // The input in a block of exactly its size, which AddressSanitizer watches.
  ULONG Send(const std::vector<BYTE>& input) {
    // A vector shortened with resize keeps its old capacity, where a read past the end could go
    // unnoticed; a block of the exact size has no such slack.
    auto block = std::make_unique<BYTE[]>(input.size());
    std::memcpy(block.get(), input.data(), input.size());
    return target_.Call(4210, block.get(), static_cast<ULONG>(input.size()), nullptr, 0);
  }
  EscTarget target_;
};

TEST_F(BitmapEscape, TwoChunksKeepOneIdAndAThirdIsRefused) {
  BitmapInput first;
  const ULONG id = Send(first.Build());
  EXPECT_GE(id, 1u);
  // This bound is what excludes the error codes: -4 arrives as 0xFFFFFFFC, which also satisfies
  // the lower bound.
  EXPECT_LE(id, 0x3FFFu);
  EXPECT_EQ(target_.pdev()->job.state.pageColour, 2);  // the page is marked colour
  BitmapInput second;
  second.position = 100;
  second.id = static_cast<WORD>(id);
  EXPECT_EQ(Send(second.Build()), id);
  EXPECT_EQ(target_.pdev()->escJobSetting.transferId, 0);
  // The second chunk completed the 200 bytes, so its id no longer names an open transfer.
  EXPECT_EQ(Send(second.Build()), Code(-4));
}

TEST_F(BitmapEscape, ClipRecordOrThePageBecomesTheClip) {
  BitmapInput withClip;
  withClip.clip = true;
  // Total and length are equal, so the transfer is over after one call and the next input can
  // start its own.
  withClip.length = withClip.total = 50;
  EXPECT_GE(Send(withClip.Build()), 1u);
  EXPECT_EQ(target_.pdev()->clipState, kClipRect);
  // A reference, not a copy: the checks after the second call read the rectangle which that call
  // set.
  const RECTL& r = target_.pdev()->clipRect;
  EXPECT_EQ(std::vector<LONG>({r.left, r.top, r.right, r.bottom}),
            (std::vector<LONG>{1, 2, 300, 400}));
  BitmapInput page;
  page.length = page.total = 50;
  EXPECT_GE(Send(page.Build()), 1u);
  // A4 at 600 dpi: 4960 x 7015 pixels, each plus 1.
  EXPECT_NEAR(r.right, 4961, 1);
  // 297 mm at 600 dpi are about 7015.7 pixels; the tolerance of 1 allows for either rounding.
  EXPECT_NEAR(r.bottom, 7016, 1);
}

TEST_F(BitmapEscape, PictureParametersAreChecked) {
  struct Case {
    const char* name;
    BitmapInput input;
    ULONG result;
  };
  auto with = [](auto change) {
    BitmapInput b;
    // One chunk carries the whole image, so no case needs a second one.
    b.length = b.total = 40;
    change(b);
    return b;
  };
  const Case cases[] = {
      {"rotation 45", with([](BitmapInput& b) { b.rotation = 45; }), Code(-5)},
      {"rotation 270", with([](BitmapInput& b) { b.rotation = 270; }), 1},
      {"source size not the header's", with([](BitmapInput& b) { b.sourceWidth = 17; }), Code(-5)},
      {"uncompressed", with([](BitmapInput& b) { b.compression = BI_RGB; }), kBad},
      {"4-bit PNG", with([](BitmapInput& b) {
         // Compression 5 is PNG and 4 is JPEG, the default used by the cases that do not set it.
         b.compression = 5;
         b.bitCount = 4;
       }),
       kBad},
      {"8-bit PNG with its palette", with([](BitmapInput& b) {
         b.compression = 5;
         b.bitCount = 8;
         b.paletteEntries = 256;
       }),
       1},
      {"8-bit PNG with 16 colours", with([](BitmapInput& b) {
         b.compression = 5;
         b.bitCount = 8;
         b.paletteEntries = 16;
       }),
       1},
      {"another raster operation", with([](BitmapInput& b) { b.rop = 0x008800C6; }), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case begins with no transfer open, whatever the previous one left.
    target_.pdev()->escJobSetting.transferId = 0;
    const ULONG result = Send(c.input.Build());
    if (c.result == 1)
      EXPECT_GE(result, 1u);
    else
      EXPECT_EQ(result, c.result);
  }
  std::vector<BYTE> reserved = with([](BitmapInput&) {}).Build();
  // Offset 20 of the picture record is its first reserved field, which Build leaves at 0.
  Put32(reserved, 40 + 20, 1);
  target_.pdev()->escJobSetting.transferId = 0;
  EXPECT_EQ(Send(reserved), Code(-5));
}

// Every part the input addresses must lie within its size; nothing of the
// transfer changes for an input that does not hold together.
TEST_F(BitmapEscape, PartsBeyondTheInputAreRefused) {
  // The base input contains every optional part, palette and clip included, so that each offset in
  // the table has a real part to move.
  BitmapInput base;
  base.length = base.total = 40;
  base.compression = 5;
  base.bitCount = 8;
  base.paletteEntries = 256;
  base.clip = true;
  const std::vector<BYTE> good = base.Build();
  struct Case {
    const char* name;
    // In every case the value is written as a u32 at this byte offset; the size field is simply
    // offset 0.
    std::size_t at;  // 0xFFFF: size field; otherwise a u32 written at `at`
    DWORD value;
    std::size_t keep;  // bytes of the input given
  };
  const DWORD picture = 40;
  // The good input is 1200 bytes long, with its chunk at 1160. A picture record at 1160 leaves 40
  // of its 48 bytes, a clip at 1196 leaves 4 of 8, and a bitmap header at 1180 leaves 20 of 40. A
  // chunk of 41 bytes, or one of 40 bytes starting at 1161, ends at 1201, one byte too far.
  const Case cases[] = {
      {"size field 1", 0, 1, good.size()},
      {"size field 3", 0, 3, good.size()},
      {"size field beyond the input", 0, static_cast<DWORD>(good.size() + 1), good.size()},
      {"size field short of the picture", 0, 60, good.size()},
      {"no picture record", 8, 0, good.size()},
      {"picture record beyond", 8, static_cast<DWORD>(good.size() - 40), good.size()},
      {"clip record beyond", 36, static_cast<DWORD>(good.size() - 4), good.size()},
      {"bitmap header beyond", picture + 40, static_cast<DWORD>(good.size() - 20), good.size()},
      {"chunk beyond", 20, 41, good.size()},
      {"chunk data beyond", picture + 36, static_cast<DWORD>(good.size() - 39), good.size()},
      {"header cut", 0, 0, 39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> input(good);
    Put32(input, c.at, c.value);
    if (c.keep < 40) Put32(input, 0, 0);
    // With the size field at 0 the buffer's size counts, so the cut case is refused for its 39
    // bytes, one short of the header.
    input.resize(c.keep);
    // The counter is compared as well as the id, because a transfer that was started and closed
    // again would show only there.
    const EscJobSetting before = target_.pdev()->escJobSetting;
    EXPECT_EQ(Send(input), Code(-4));
    EXPECT_EQ(target_.pdev()->escJobSetting.transferCounter, before.transferCounter);
    EXPECT_EQ(target_.pdev()->escJobSetting.transferId, 0);
  }
  // A palette of 256 entries needs 1024 bytes behind the bitmap header.
  BitmapInput noChunk(base);
  // Without a clip record and chunk bytes the palette is the last part, so removing one byte
  // shortens the palette and nothing else.
  noChunk.clip = false;
  noChunk.length = 0;
  std::vector<BYTE> palette = noChunk.Build();
  ASSERT_EQ(palette.size(), 88u + 40 + 1024);
  std::vector<BYTE> cut(palette.begin(), palette.end() - 1);
  // The size field is corrected to 1151 so that the palette is at fault, not a mismatch of sizes.
  // With 0 in the field the same limit comes from the buffer.
  Put32(cut, 0, static_cast<DWORD>(cut.size()));
  EXPECT_EQ(Send(cut), Code(-4));
  Put32(cut, 0, 0);
  EXPECT_EQ(Send(cut), Code(-4));
  EXPECT_EQ(target_.pdev()->escJobSetting.transferCounter, 0);
  // The unchanged input comes after the counter check, since accepting it would move the counter
  // away from 0.
  EXPECT_GE(Send(good), 1u);
  std::vector<BYTE> unsized(good);
  Put32(unsized, 0, 0);  // size not given: the buffer's size holds
  EXPECT_GE(Send(unsized), 1u);
  EXPECT_EQ(target_.Call(4210, nullptr, 64, nullptr, 0), kBad);
}

TEST_F(BitmapEscape, NeedsAStartedJob) {
  // Clearing the flags makes the job count as not started. The default input is only half of its
  // transfer, so accepting it would leave an id in the record; the 0 below shows that none was
  // taken.
  target_.pdev()->job.state.flags = 0;
  BitmapInput b;
  EXPECT_EQ(Send(b.Build()), kBad);
  EXPECT_EQ(target_.pdev()->escJobSetting.transferId, 0);
}

}  // namespace
