/*
 * Checks the pool, the stacks and the entry points of the PDF core against a real open document.
 * The pool and stack tests compare free block counts before and after an action, so a lost or
 * doubly freed block shows up as a wrong number. The entry tests cover refused files, missing
 * pages, reopening, and errors raised while scopes, operands or a stream are in use, each followed
 * by a close.
 */
#include "raster/mrc/pdf/PdfCore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "raster/mrc/pdf/PdfFilters.h"
#include "raster/mrc/pdf/PdfObject.h"
#include "raster/mrc/pdf/testing/PdfTestSupport.h"

namespace {

TEST(PdfPool, LargeRequestTakesConsecutiveBlocksAndSmallTailRequestChainsANewRun) {
  PdfTestFile f("%PDF-1.4\n");
  ASSERT_EQ(f.open_code(), 0);
  EXPECT_EQ(0, pdf_run([] {
              PdfScope* scope = pdfScopeEnter();
              // Counted after entering, because the scope's record comes from the outer scope and
              // the new scope owns no block yet.
              const int32_t free_before = pdfPoolFreeCount();
              void* big = pdfAlloc(100000);
              const int32_t first = scope->first_block;
              ASSERT_GE(first, 0);
              // 100,000 bytes need two blocks of 65,536, and only the first carries the run's
              // length.
              EXPECT_EQ(pdfPoolBlock(first)->run_length, 2);
              EXPECT_EQ(pdfPoolBlock(first + 1)->run_length, 0);
              EXPECT_EQ(pdfPoolBlock(first + 1)->in_use, 1);
              EXPECT_EQ(big, pdfPoolBlock(first)->data);
              EXPECT_EQ(pdfPoolFreeCount(), free_before - 2);
              // 31,072 bytes remain in the run's tail: 40,000 take a new run chained after it.
              void* tail = pdfAlloc(40000);
              EXPECT_NE(scope->last_block, first);
              EXPECT_EQ(tail, pdfPoolBlock(scope->last_block)->data);
              EXPECT_EQ(pdfPoolBlock(first)->next, scope->last_block);
              EXPECT_EQ(pdfPoolBlock(scope->last_block)->previous, first);
              EXPECT_EQ(pdfPoolFreeCount(), free_before - 3);
              // Small requests are bump-allocated with 8-byte rounding in the same run.
              auto* a = static_cast<unsigned char*>(pdfAlloc(3));
              auto* b = static_cast<unsigned char*>(pdfAlloc(1));
              // The 3-byte request is rounded up to 8, so the next one starts 8 bytes further on.
              EXPECT_EQ(b - a, 8);
              pdfScopeLeave();
              // Leaving frees both runs, the two-block one and the one chained behind it.
              EXPECT_EQ(pdfPoolFreeCount(), free_before);
            }));
}

TEST(PdfPool, NonAdjacentFreeBlocksRefuseALargeRequestWith13) {
  PdfTestFile f("%PDF-1.4\n");
  ASSERT_EQ(f.open_code(), 0);
  EXPECT_EQ(kPdfNoMemory, pdf_run([] {
              std::vector<int32_t> taken;
              unsigned char* data = nullptr;
              uint64_t granted = 0;
              // Each 1-byte request takes a whole block and starts a chain of its own, until no
              // block is left.
              for (int32_t i; (i = pdfPoolAlloc(-1, 1, &data, &granted)) >= 0;) taken.push_back(i);
              EXPECT_EQ(pdfPoolFreeCount(), 0);
              // Freeing every second block leaves plenty of bytes in total but no two free
              // neighbours.
              for (size_t k = 0; k < taken.size(); k += 2) pdfPoolFree(taken[k], false);
              EXPECT_GT(int64_t{pdfPoolFreeCount()} * kPdfBlockSize, 100000);
              // 65,537 bytes are one more than a block holds, so two adjacent blocks would be
              // needed.
              EXPECT_EQ(pdfPoolAlloc(-1, 65537, &data, &granted), -1);
              pdfScopeEnter();
              // The same request through a scope raises instead of returning -1, and that code
              // ends the run.
              pdfAlloc(65537);
            }));
}

TEST(PdfPool, SizesBeyondThePoolAreRefusedWithoutWrapping) {
  PdfTestFile f("%PDF-1.4\n");
  // The first size is one byte over the 511 blocks. The last two would wrap to 0 when rounded up
  // to a multiple of 8, so they must be refused before the rounding.
  ASSERT_EQ(f.open_code(), 0);
  for (uint64_t n : {uint64_t{kPdfPoolBlocks} * kPdfBlockSize + 1, uint64_t{1} << 40, ~uint64_t{0},
                     ~uint64_t{0} - 6}) {
    SCOPED_TRACE(n);
    unsigned char* data = nullptr;
    uint64_t granted = 0;
    EXPECT_EQ(pdfPoolAlloc(-1, n, &data, &granted), -1);
    EXPECT_EQ(pdfScopeAlloc(pdfCurrentScope(), n), nullptr);
  }
  // The whole pool in one request is possible while it is empty but for the
  // blocks the document's stacks hold.
  unsigned char* data = nullptr;
  uint64_t granted = 0;
  // This size passes the limit check but finds no run, as the document's stacks already hold some
  // blocks.
  EXPECT_EQ(pdfPoolAlloc(-1, uint64_t{kPdfPoolBlocks} * kPdfBlockSize, &data, &granted), -1);
  const uint64_t free_bytes = uint64_t(pdfPoolFreeCount()) * kPdfBlockSize;
  // Works only because the free blocks are still one unbroken stretch.
  EXPECT_GE(pdfPoolAlloc(-1, free_bytes, &data, &granted), 0);
  EXPECT_EQ(pdfPoolFreeCount(), 0);
}

TEST(PdfPool, FreeingAChainReleasesEveryRunAndASingleRunUnlinks) {
  PdfTestFile f("%PDF-1.4\n");
  ASSERT_EQ(f.open_code(), 0);
  const int32_t before = pdfPoolFreeCount();
  unsigned char* data = nullptr;
  uint64_t granted = 0;
  const int32_t a = pdfPoolAlloc(-1, 70000, &data, &granted);
  const int32_t b = pdfPoolAlloc(a, 10, &data, &granted);
  // Three blocks hold 196,608 bytes, too few for 200,000, so this run takes four.
  const int32_t c = pdfPoolAlloc(b, 200000, &data, &granted);
  EXPECT_EQ(pdfPoolFreeCount(), before - 7);  // 2 + 1 + 4 blocks
  pdfPoolFree(b, false);                      // a and c are linked past it
  EXPECT_EQ(pdfPoolBlock(a)->next, c);
  EXPECT_EQ(pdfPoolBlock(c)->previous, a);
  EXPECT_EQ(pdfPoolFreeCount(), before - 6);
  // Frees the 2 blocks of a and the 4 of c, which is reached through the link that now skips b.
  pdfPoolFree(a, true);
  EXPECT_EQ(pdfPoolFreeCount(), before);
  pdfPoolFree(a, true);  // a second release finds nothing in use
  EXPECT_EQ(pdfPoolFreeCount(), before);
}

TEST(PdfStack, GrowsBySegmentsAndGivesThemBackWhenPopped) {
  PdfTestFile f("%PDF-1.4\n");
  ASSERT_EQ(f.open_code(), 0);
  EXPECT_EQ(0, pdf_run([] {
              PdfStack* s = pdfStackCreate();
              const int32_t free_after_create = pdfPoolFreeCount();
              const int32_t capacity = s->capacity;
              // Fills the first two segments and puts 5 entries in a third, so two blocks are
              // taken beyond the one from creation.
              const int32_t n = capacity * 2 + 5;
              // Values start at 1 because a null entry would look like an empty stack.
              for (intptr_t i = 1; i <= n; ++i) pdfStackPush(s, reinterpret_cast<void*>(i));
              EXPECT_EQ(pdfStackCount(s), n);
              EXPECT_EQ(pdfPoolFreeCount(), free_after_create - 2);
              for (intptr_t i = n; i >= 1; --i) {
                // Looking before each pop also covers the moment when the upper segment is empty
                // and the top entry lies in the one below.
                ASSERT_EQ(pdfStackTop(s), reinterpret_cast<void*>(i));
                ASSERT_EQ(pdfStackPop(s), reinterpret_cast<void*>(i));
              }
              EXPECT_EQ(pdfStackPop(s), nullptr);
              EXPECT_EQ(pdfStackTop(s), nullptr);
              EXPECT_EQ(pdfPoolFreeCount(), free_after_create);
              pdfStackRelease(s);
              // The first segment comes back only with the release; the header stays in its scope.
              EXPECT_EQ(pdfPoolFreeCount(), free_after_create + 1);
            }));
}

TEST(PdfStack, PoppingAnEmptyOperandStackRaises5) {
  PdfTestFile f("%PDF-1.4\n");
  ASSERT_EQ(f.open_code(), 0);
  EXPECT_EQ(kPdfStackEmpty, pdf_run([] {
              pdfPush(pdfNewObject(kPdfNull));
              EXPECT_EQ(pdfOperandCount(), 1);
              pdfPop();
              // The only operand is already gone, so this second pop raises.
              pdfPop();
            }));
}

TEST(PdfEntry, OpeningAMissingFileReturnsMinus1AndLeavesNothingOpen) {
  EXPECT_EQ(pdfOpen("/nonexistent/file.pdf"), kPdfNotOpened);
  EXPECT_EQ(pdfDoc(), nullptr);
  EXPECT_EQ(pdfOpen(nullptr), kPdfNotOpened);
  // A directory is refused with the same code as a missing file.
  EXPECT_EQ(pdfOpen("/tmp"), kPdfNotOpened);
  EXPECT_EQ(pdfDoc(), nullptr);
  // Closing with nothing open is allowed and reports success.
  EXPECT_EQ(pdfClose(), 0);
  PdfDocInfo info{};
  EXPECT_EQ(pdfGetInfo(&info), kPdfNotOpened);
}

TEST(PdfEntry, FilesOf2GiBOrMoreAreRefusedWith1) {
  const std::string path = pdf_write_temp("%PDF-1.4\n");
  // Growing the file with truncate leaves a hole, so these sizes need hardly any disk space.
  for (off_t size : {off_t{1} << 31, (off_t{1} << 31) + 1}) {
    ASSERT_EQ(truncate(path.c_str(), size), 0);
    EXPECT_EQ(pdfOpen(path.c_str()), kPdfMalformed);
    EXPECT_EQ(pdfDoc(), nullptr);
  }
  // 2^31 - 1 bytes is the largest size accepted; opening does not parse the document, so the zero
  // filling does no harm.
  ASSERT_EQ(truncate(path.c_str(), (off_t{1} << 31) - 1), 0);
  EXPECT_EQ(pdfOpen(path.c_str()), 0);
  EXPECT_EQ(pdfClose(), 0);
  unlink(path.c_str());
}

TEST(PdfEntry, APageThatIsNotInThePageListGives7AndNoTable) {
  PdfTestFile f(pdf_file({}));
  ASSERT_EQ(f.open_code(), 0);
  PdfDocInfo info{};
  EXPECT_EQ(pdfGetInfo(&info), 0);
  EXPECT_EQ(info.page_count, 0);
  // A non-null start value shows that pdfGetPage itself clears the pointer when it fails.
  void* table = reinterpret_cast<void*>(1);
  EXPECT_EQ(pdfGetPage(1, &table), kPdfMissing);
  EXPECT_EQ(table, nullptr);
}

// An error at each stage of the work, with structures of every kind live in
// the pool; pdfClose afterwards releases once and returns 0.
TEST(PdfEntry, CloseAfterAnErrorAtEachStageReturns0) {
  const std::string flate = zlib_compress(png_predict(std::string(100000, 'x'), 7, 1, {2}));
  const std::string file =
      pdf_stream_object("/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 7 >>", flate);
  struct Stage {
    const char* name;
    std::function<void()> body;
    int32_t code;
  };
  const std::vector<Stage> stages = {
      {"after open", [] {}, 0},
      {"raise at once", [] { pdfRaise(kPdfMalformed); }, kPdfMalformed},
      {"nested scopes",
       [] {
         pdfScopeEnter();
         pdfAlloc(100000);
         pdfScopeEnter();
         pdfAlloc(10);
         // Neither scope is left in the normal way; the error exit has to free both.
         pdfRaise(kPdfWrongKind);
       },
       kPdfWrongKind},
      {"operands on the stack",
       [] {
         // 20,000 operands exceed two segments of 8,189 entries, so the error arrives with three
         // segments in use.
         for (int i = 0; i < 20000; ++i) pdfPush(pdfNewObject(kPdfInteger));
         pdfRaise(kPdfStackOverflow);
       },
       kPdfStackOverflow},
      {"inside an inflate",
       [] {
         PdfObject* o = pdfReadObject(pdfReaderCreate(0, -1, 0));
         // Reads only part of the 100,000 decoded bytes, so the error arrives in the middle of the
         // stream.
         for (int i = 0; i < 5000; ++i) pdfReaderGetByte(o->stream);
         pdfRaise(kPdfBadData);
       },
       kPdfBadData},
      {"pool exhausted",
       [] {
         // Two pieces of 60,000 bytes do not fit in one block, so the loop keeps taking new blocks
         // until the pool runs out and raises.
         for (;;) pdfAlloc(60000);
       },
       kPdfNoMemory},
  };
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.name);
    const std::string path = pdf_write_temp(file);
    ASSERT_EQ(pdfOpen(path.c_str()), 0);
    EXPECT_EQ(pdf_run(stage.body), stage.code);
    if (stage.code != 0) {
      // The document is not used again: the entries return the stored error.
      EXPECT_EQ(pdfDoc()->current_scope, nullptr);
      // All 511 blocks are free, even those of the root scope and the document's own stacks.
      EXPECT_EQ(pdfPoolFreeCount(), kPdfPoolBlocks);
      PdfDocInfo info{};
      EXPECT_EQ(pdfGetInfo(&info), stage.code);
      // The empty body would give 0 if it ran; the stored code shows that it is skipped.
      EXPECT_EQ(pdf_run([] {}), stage.code);
    }
    EXPECT_EQ(pdfClose(), 0);
    EXPECT_EQ(pdfDoc(), nullptr);
    EXPECT_EQ(pdfClose(), 0);
    unlink(path.c_str());
  }
}

TEST(PdfEntry, OpeningAgainClosesThePreviousDocument) {
  const std::string a = pdf_write_temp("%PDF-1.4\n");
  const std::string b = pdf_write_temp("%PDF-1.5\n");
  ASSERT_EQ(pdfOpen(a.c_str()), 0);
  // The scope is left open on purpose, as a successful run releases nothing, so the next pdfOpen
  // has live state to drop.
  EXPECT_EQ(pdf_run([] { pdfScopeEnter(); }), 0);
  ASSERT_EQ(pdfOpen(b.c_str()), 0);
  EXPECT_EQ(pdfDoc()->file_size, 9);
  EXPECT_EQ(pdfClose(), 0);
  unlink(a.c_str());
  unlink(b.c_str());
}

}  // namespace
