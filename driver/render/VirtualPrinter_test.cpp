/*
 * Checks the virtual printer against a sample PDEV whose job record draws into a small in-memory
 * band. VpPdev builds these pieces in order and ends the printer first, so a test only needs to
 * ask ok() before using it. Colour and raster results are compared with what the underlying
 * functions write into a blank job record, fills are judged by the inked rows of the band, and
 * allocation failures are forced through the PsMem test hook.
 */
#include "driver/render/VirtualPrinter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "driver/common/RmPdev.h"
#include "driver/common/testing/PdevTestSupport.h"
#include "driver/render/Cmd.h"
#include "driver/render/testing/BandTestSupport.h"
#include "driver/settings/base/PsMem.h"

namespace {

// The virtual printer ended with its record, whatever the test does.
struct VpEnd {
  void operator()(VirtualPrinter* vp) const { VpDestroy(vp); }
};
using VpHolder = std::unique_ptr<VirtualPrinter, VpEnd>;

// A PDEV of the sample model with a job record over a one-plane band, and
// its virtual printer with `memory` bytes of device memory.
struct VpPdev {
  std::unique_ptr<pdev_test::TestPdev> t = pdev_test::MakeSamplePdev("KRTM35.DDD");
  std::unique_ptr<RmJobData> job = std::make_unique<RmJobData>();
  std::vector<BYTE> plane;
  // Must stay the last member: members are destroyed in reverse order of declaration, and the
  // printer points at the job record.
  VpHolder vp;  // ended before the records it uses
  explicit VpPdev(DWORD memory = 0) {
    if (t == nullptr) return;
    // The job record is attached before VpCreate, which copies the PDEV's jobData pointer into the
    // printer.
    band_test::AttachOnePlaneBand(pdev(), job.get(), &plane, 64, 16);
    vp.reset(VpCreate(pdev(), memory));
  }
  bool ok() const { return t != nullptr && vp != nullptr; }
  RmPdev* pdev() { return &t->pdev; }
  // Takes a row as 8 bytes and counts it once if one of them is non-zero. The last row of the
  // plane is not looked at, so rectangles under test should end above it.
  int inkedRows() const {
    int rows = 0;
    for (size_t y = 0; y + 1 < plane.size() / 8; ++y) {
      bool any = false;
      for (size_t i = 0; i < 8; ++i) any = any || plane[y * 8 + i] != 0;
      rows += any ? 1 : 0;
    }
    return rows;
  }
};

TEST(VpCreate, StartsWithItsPageModeAllocatorAndGraphicsState) {
  VpPdev p(1000);
  ASSERT_TRUE(p.ok());
  VirtualPrinter* vp = p.vp.get();
  EXPECT_EQ(vp->pageMode, 1);
  EXPECT_EQ(vp->resetPerPage, 1);
  EXPECT_EQ(vp->job, p.job.get());
  EXPECT_EQ(vp->allocatorSize, 1000u);
  EXPECT_EQ(VpAllocatorActive(vp), 1);
  ASSERT_NE(vp->graphicsState, nullptr);
  EXPECT_EQ(vp->graphicsState->drawing, 1u);
  // The expected version is read from the sample's own data, so the test does not fix a number for
  // it.
  EXPECT_EQ(vp->deviceVersion, static_cast<INT>(p.t->engine(5404)));
  // Compared as unsigned, because deviceVersion is stored as a signed INT.
  EXPECT_EQ(vp->newFeatures, static_cast<DWORD>(vp->deviceVersion) >= kVpNewFeaturesVersion);
  // The job's region allocator: 1000 bytes hold 960, 100 bytes take 128.
  EXPECT_EQ(VpAllocatorAlloc(vp, 1, 2, 3, 100, 0), 832);
  // The call before had place 0 and reserved nothing, so the first placed region gets the same
  // start. Regions go down from the top: 960 - 128 = 832, then 832 - 128 = 704.
  EXPECT_EQ(VpAllocatorAlloc(vp, 1, 2, 3, 100, 1), 832);
  EXPECT_EQ(VpAllocatorAlloc(vp, 1, 2, 3, 100, 1), 704);
  // 960 is the whole usable size, and 256 bytes of it are already taken.
  EXPECT_EQ(VpAllocatorAlloc(vp, 1, 2, 3, 960, 1), -1);
  // The page end makes a new allocator: the top is free again.
  EXPECT_EQ(VpEndPage(vp), 0);
  EXPECT_EQ(VpAllocatorAlloc(vp, 1, 2, 3, 100, 1), 832);
}

TEST(VpCreate, WithoutDeviceMemoryThereIsNoAllocator) {
  VpPdev p(0);
  ASSERT_TRUE(p.ok());
  VirtualPrinter* vp = p.vp.get();
  EXPECT_EQ(VpAllocatorActive(vp), 0);
  EXPECT_EQ(VpAllocatorAlloc(vp, 0, 0, 0, 64, 1), -1);
  // Resetting an inactive allocator counts as success, which is what lets VpEndPage answer 0 for a
  // job without device memory.
  EXPECT_EQ(VpAllocatorReset(vp), 0);
  EXPECT_EQ(VpAllocatorActive(vp), 0);
  EXPECT_EQ(VpEndPage(vp), 0);
}

TEST(VpCreate, AFailedCreationLeavesNothingBehind) {
  VpPdev p;
  ASSERT_NE(p.t, nullptr);
  // Taken after the fixture is built, so that its own live allocations are part of the baseline.
  const LONG live = PsMemLiveCount();
  // The record, the graphics state, the allocator handle and its node.
  for (long granted = 0; granted < 4; ++granted) {
    SCOPED_TRACE(granted);
    // The first `granted` allocations succeed and the next one fails, so the loop stops the
    // creation at a different point on each pass.
    PsMemFailAfterForTest(granted);
    VirtualPrinter* vp = VpCreate(p.pdev(), 4096);
    // The limit is lifted before the expectations, so that it cannot disturb later allocations.
    PsMemFailAfterForTest(-1);
    EXPECT_EQ(vp, nullptr);
    EXPECT_EQ(PsMemLiveCount(), live);
  }
  // Four grants are enough for a full creation, which shows that the loop above covered its
  // failure points.
  PsMemFailAfterForTest(4);
  VirtualPrinter* vp = VpCreate(p.pdev(), 4096);
  PsMemFailAfterForTest(-1);
  ASSERT_NE(vp, nullptr);
  EXPECT_EQ(VpDestroy(vp), 0);
  EXPECT_EQ(PsMemLiveCount(), live);
  EXPECT_EQ(VpCreate(nullptr, 0), nullptr);
  EXPECT_EQ(VpDestroy(nullptr), -1);
}

TEST(VpEndPage, AFailedAllocatorResetIsReported) {
  VpPdev p(4096);
  ASSERT_TRUE(p.ok());
  VirtualPrinter* vp = p.vp.get();
  // The page end destroys the old allocator before asking for a new one, so a refusal here leaves
  // the printer with none.
  PsMemFailAfterForTest(0);
  EXPECT_EQ(VpEndPage(vp), -1);
  PsMemFailAfterForTest(-1);
  EXPECT_EQ(VpAllocatorActive(vp), 0);
  EXPECT_EQ(VpAllocatorAlloc(vp, 0, 0, 0, 64, 1), -1);
  // Without the reset per page the allocator keeps its regions.
  VpPdev q(4096);
  ASSERT_TRUE(q.ok());
  VirtualPrinter* kept = q.vp.get();
  // With the second value 0, VpEndPage leaves out the allocator reset and the band reset.
  VpSetPageMode(kept, 2, 0);
  EXPECT_EQ(kept->pageMode, 2);
  EXPECT_EQ(VpAllocatorAlloc(kept, 0, 0, 0, 64, 1), 4032);
  EXPECT_EQ(VpEndPage(kept), 0);
  // 4032 - 64 = 3968: the region placed before the page end is still held. After a reset the
  // answer would be 4032 again.
  EXPECT_EQ(VpAllocatorAlloc(kept, 0, 0, 0, 64, 1), 3968);
}

TEST(VpTransform, StoredUnlessEqualBitForBitAndResetAtThePageEnd) {
  VpPdev p(0);
  ASSERT_TRUE(p.ok());
  VirtualPrinter* vp = p.vp.get();
  VpGraphicsState* gs = vp->graphicsState;
  const LayoutTransform zero{};
  LayoutTransform negativeZero{};
  negativeZero.m[0] = -0.0f;
  const LayoutTransform nan{{std::numeric_limits<float>::quiet_NaN(), 0, 0, 1, 0, 0}};
  EXPECT_EQ(VpGsTransformEquals(gs, &zero), 1);
  EXPECT_EQ(VpGsTransformEquals(gs, &negativeZero), 0);  // equal as numbers, not as bits
  ASSERT_EQ(VpSetTransform(vp, &nan), 0);
  EXPECT_EQ(VpGsTransformEquals(gs, &nan), 1);  // the same bits, though NaN != NaN
  const LayoutTransform t{{2, 0, 0, 2, 10, 20}};
  ASSERT_EQ(VpStoreTransform(vp, &t), 0);
  LayoutTransform out{};
  ASSERT_EQ(VpGetTransform(vp, &out), 0);
  EXPECT_EQ(std::memcmp(&out, &t, sizeof t), 0);
  // With drawing off nothing compares equal.
  EXPECT_EQ(VpSetDrawingEnabled(vp, 0), 1);
  EXPECT_EQ(VpGsTransformEquals(gs, &t), 0);
  // The switch answers its state before the call: 1 when it was turned off above, 0 here.
  EXPECT_EQ(VpSetDrawingEnabled(vp, 1), 0);
  // Both start at 9, so the zeroes expected below must have been written by the call.
  BYTE b = 9;
  INT v = 9;
  ASSERT_EQ(VpGetGraphicsValues(vp, &b, &v), 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(v, 0);
  // The page end clears the transform and frees the owned buffer; the
  // drawing switch stays.
  gs->ownedBuffer = static_cast<BYTE*>(PSMEM_ALLOC(32));
  // A non-zero mark that the band reset has to clear without waiting for a page end.
  gs->bandFields[0] = 7;
  VpResetGraphicsState(vp);
  EXPECT_EQ(gs->bandFields[0], 0u);
  // Turned off before the page end, because a new graphics state starts with drawing at 1 and a
  // switch wrongly reset would otherwise go unnoticed.
  VpSetDrawingEnabled(vp, 0);
  ASSERT_EQ(VpEndPage(vp), 0);
  EXPECT_EQ(gs->ownedBuffer, nullptr);
  // `out` still holds the earlier transform, so a read that wrote nothing would fail the
  // comparison with zero.
  ASSERT_EQ(VpGetTransform(vp, &out), 0);
  EXPECT_EQ(std::memcmp(&out, &zero, sizeof zero), 0);
  EXPECT_EQ(gs->drawing, 0u);
}

TEST(VpSetColour, BytesAreBlueGreenRedOrOneGrey) {
  struct Case {
    const char* what;
    int kind;
    BYTE bytes[3];
    int r, g, b;
  };
  // The grey case carries two further bytes that must not reach the result. In the second case the
  // first byte, 0x10, has to end up as blue.
  const Case cases[] = {
      {"kind 3 is one grey byte", 3, {0x80, 0x11, 0x22}, 128, 128, 128},
      {"bytes 0x10, 0x20, 0x30", 1, {0x10, 0x20, 0x30}, 0x30, 0x20, 0x10},
      {"black", 2, {0, 0, 0}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VpPdev p(0);
    ASSERT_TRUE(p.ok());
    VirtualPrinter* vp = p.vp.get();
    // The same colour is set directly on a blank record, so the test checks the order in which the
    // bytes are read and leaves the conversion to CmdSetColour. The 0xDEAD passed below is a
    // parameter that VpSetColour ignores.
    RmJobData expected{};
    CmdSetColour(&expected, c.r, c.g, c.b);
    EXPECT_EQ(VpSetColour(vp, 0xDEAD, c.kind, c.bytes), 0);
    EXPECT_EQ(p.job->page.drawColour, expected.page.drawColour);
    EXPECT_EQ(p.job->page.fillColour, expected.page.fillColour);
    EXPECT_EQ(p.job->page.fillGrey, expected.page.fillGrey);
    RmJobData back{};
    CmdSetHatchBackColour(&back, c.r, c.g, c.b);
    EXPECT_EQ(VpSetHatchBackColour(vp, 0, c.kind, 1, c.bytes), 0);
    EXPECT_EQ(p.job->page.hatchBackGrey, back.page.hatchBackGrey);
    // `back` never had a draw colour set through CmdSetColour, whereas the job record did, yet the
    // two must agree after the hatch call.
    EXPECT_EQ(p.job->page.drawColour, back.page.drawColour);
  }
  // Background mode 2: a transparent white background.
  VpPdev p(0);
  ASSERT_TRUE(p.ok());
  VirtualPrinter* vp = p.vp.get();
  RmJobData expected{};
  CmdSetRop(&expected, 'n', 'o');
  CmdSetHatchBackColour(&expected, 255, 255, 255);
  // A colour that is not white, to show that mode 2 ignores the bytes it is given.
  const BYTE red[3] = {0, 0, 255};
  EXPECT_EQ(VpSetHatchBackColour(vp, 0, 1, 2, red), 0);
  EXPECT_EQ(p.job->page.fillKind, expected.page.fillKind);
  EXPECT_EQ(p.job->page.rasterOp, expected.page.rasterOp);
  EXPECT_EQ(p.job->page.hatchBackGrey, expected.page.hatchBackGrey);
}

TEST(VpSetRop, TranslatesThroughTheBandRasteriser) {
  VpPdev p(0);
  ASSERT_TRUE(p.ok());
  VirtualPrinter* vp = p.vp.get();
  RmJobData expected{};
  // The expectation comes from the translation function itself, so only the forwarding and the
  // target record are tested here.
  ASSERT_EQ(RopToBandOperation(&expected, 2, 0x5A), 0);
  EXPECT_EQ(VpSetRop(vp, 2, 0x5A), 0);
  EXPECT_EQ(p.job->page.fillKind, expected.page.fillKind);
  EXPECT_EQ(p.job->page.rasterOp, expected.page.rasterOp);
  // Kind 3 is neither a MIX nor a ternary operation, so the translation has to fail.
  EXPECT_EQ(VpSetRop(vp, 3, 0xCC), -1);
}

TEST(VpFillRect, OneSpanPerRow) {
  struct Case {
    const char* what;
    RECTL rect;
    int rows;
  };
  // Rectangles are given as left, top, right, bottom. In the last case the width is |4 - 20| = 16
  // and rows 0 and 1 are filled.
  const Case cases[] = {
      {"y0 = y1 fills nothing", {4, 3, 20, 3}, 0},
      {"three rows", {4, 3, 20, 6}, 3},
      {"bottom above top fills nothing", {4, 6, 20, 3}, 0},
      {"right of left or not, the width is the distance", {20, 0, 4, 2}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new band for each case, so that ink from an earlier rectangle is not counted.
    VpPdev p(0);
    ASSERT_TRUE(p.ok());
    VirtualPrinter* vp = p.vp.get();
    EXPECT_EQ(VpFillRect(vp, &c.rect), 0);
    // Only rows are counted; where a span lies within its row is not checked.
    EXPECT_EQ(p.inkedRows(), c.rows);
  }
}

TEST(VpNop, DoesNothing) {
  EXPECT_EQ(VpNop(), 0);
  EXPECT_EQ(VpNopCheck(nullptr), 0);
  // The overload with a printer uses none of its arguments, so null is accepted.
  EXPECT_EQ(VpNop(nullptr, 2, 7, 'A', 210.0f, 297.0f), 0);
}

TEST(MonJobRecordReset, SetsTheModeAndForgetsTheJob) {
  // Starts with values other than the expected ones, so that both changes show.
  MonJobRecord record{5, 0x1234567890ull};
  EXPECT_EQ(MonJobRecordReset(&record, nullptr, 2), 0);
  EXPECT_EQ(record.mode, 2u);
  EXPECT_EQ(record.client, 0u);
  EXPECT_EQ(MonJobRecordReset(nullptr, nullptr, 2), -1);
}

}  // namespace
