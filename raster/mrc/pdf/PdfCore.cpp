/*
 * Holds the state of the one open PDF document and the memory pool its structures live in. pdfOpen
 * maps the pool, opens the file, then sets up the scopes and the operand stack; pdfGetInfo and
 * pdfGetPage run their work through pdfGuarded, which turns exceptions into codes. Scopes carve
 * small pieces out of runs of blocks, while stack segments take whole blocks straight from the
 * pool. The first failure frees all blocks at once and sticks to the document until it is closed
 * or another is opened.
 */
#include "raster/mrc/pdf/PdfCore.h"

#include <sys/mman.h>

#include <algorithm>
#include <iterator>
#include <new>

#include "raster/mrc/pdf/PdfContent.h"
#include "raster/mrc/pdf/PdfDocument.h"
#include "raster/mrc/pdf/PdfFile.h"
#include "raster/mrc/pdf/PdfPageTable.h"

namespace {

PdfDocument* g_document = nullptr;

// 33,554,432 bytes less 511 blocks of 65,536 leaves 65,536, so the header table has the room of
// one block and the data blocks start right behind it.
constexpr size_t kTableBytes = kPdfPoolSize - size_t{kPdfPoolBlocks} * kPdfBlockSize;
static_assert(sizeof(PdfBlockHeader) * kPdfPoolBlocks <= kTableBytes);

PdfDocument& doc() {
  if (g_document == nullptr) pdfRaise(kPdfNotOpened);
  return *g_document;
}

// Makes every block a free run of its own, whatever was allocated before. The contents stay, so a
// later allocation can find old bytes in its memory.
void reset_blocks(PdfDocument& d) {
  for (int32_t i = 0; i < kPdfPoolBlocks; ++i) {
    PdfBlockHeader& b = d.blocks[i];
    b.data = d.pool + kTableBytes + static_cast<size_t>(i) * kPdfBlockSize;
    b.size = kPdfBlockSize;
    b.run_length = 1;
    b.next = -1;
    b.previous = -1;
    b.in_use = 0;
  }
  d.free_blocks = kPdfPoolBlocks;
}

void empty_scope(PdfScope* scope) {
  scope->first_block = -1;
  scope->last_block = -1;
  scope->base = scope->end = scope->next_free = nullptr;
}

// Frees the blocks of the run that starts at index.
void free_run(PdfDocument& d, int32_t index) {
  PdfBlockHeader* b = d.blocks;
  // The length is read before the loop resets it. A run of three at index 10 clears headers 10 to
  // 12 and adds 3 to the free count.
  const int32_t n = std::max<int32_t>(b[index].run_length, 1);
  d.free_blocks += n;
  for (int32_t i = index; i < index + n && i < kPdfPoolBlocks; ++i) {
    b[i].run_length = 1;
    b[i].next = b[i].previous = -1;
    b[i].in_use = 0;
  }
}

// Everything that lives in the pool goes at once: the blocks become free and
// every pointer into them is cleared, so nothing released can be reached.
void release_all(PdfDocument& d) {
  if (d.pool != nullptr) reset_blocks(d);
  empty_scope(&d.root_scope);
  d.scope_stack = nullptr;
  d.current_scope = nullptr;
  d.operand_stack = nullptr;
  std::fill(std::begin(d.resource_stack), std::end(d.resource_stack), nullptr);
  d.resource_count = 0;
  d.document_reader = nullptr;
  d.xref = nullptr;
  d.pages = nullptr;
  d.root = d.info = d.encrypt = d.id = nullptr;
  d.skip_active = false;
  d.skip_count = 0;
  d.resolve_depth = 0;
  d.nesting = 0;
  d.compatibility = false;
  d.text_object = false;
  d.content_nesting = 0;
  d.page_tokens = 0;
}

}  // namespace

// Sits at the start of its own pool block, with the entries directly behind it.
struct PdfStackSegment {
  PdfStackSegment* next;
  PdfStackSegment* previous;
  int32_t block;
  int32_t capacity;
  void** entries() { return reinterpret_cast<void**>(this + 1); }
};

void pdfRaise(int32_t code) { throw PdfRaised{code}; }

PdfDocument* pdfDoc() { return g_document; }

// ---- Pool -------------------------------------------------------------------

int32_t pdfPoolCreate() {
  PdfDocument& d = doc();
  if (d.pool == nullptr) {
    // Mapped rather than allocated: pages are committed only when touched,
    // and the region is one mapping that goes whole with the document.
    void* region = mmap(nullptr, kPdfPoolSize, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (region == MAP_FAILED) return kPdfNoMemory;
    d.pool = static_cast<unsigned char*>(region);
    // The headers have no values yet; reset_blocks below fills them in.
    d.blocks = new (d.pool) PdfBlockHeader[kPdfPoolBlocks];
  }
  reset_blocks(d);
  return kPdfOk;
}

void pdfPoolDestroy() {
  if (g_document == nullptr) return;
  if (g_document->pool != nullptr) munmap(g_document->pool, kPdfPoolSize);
  g_document->pool = nullptr;
  g_document->blocks = nullptr;
  g_document->free_blocks = 0;
}

// Extends a free stretch only until it covers size, so 100,000 bytes take two blocks and granted
// becomes 131,072. The next link of previous is overwritten, so previous should be the last run of
// its chain.
int32_t pdfPoolAlloc(int32_t previous, uint64_t size, unsigned char** data, uint64_t* granted) {
  PdfDocument& d = doc();
  if (d.blocks == nullptr) return -1;
  PdfBlockHeader* b = d.blocks;
  if (size > uint64_t{kPdfPoolBlocks} * kPdfBlockSize) return -1;
  int32_t i = 0;
  while (i < kPdfPoolBlocks && b[i].in_use) ++i;
  while (i < kPdfPoolBlocks) {
    uint64_t sum = 0;
    int32_t j = i;
    while (sum < size && j < kPdfPoolBlocks && !b[j].in_use) sum += b[j++].size;
    if (sum >= size) {
      *data = b[i].data;
      *granted = sum;
      const int32_t n = j - i;
      if (n == 0) return i;  // an empty request takes no block
      if (previous >= 0 && previous < kPdfPoolBlocks) {
        b[previous].next = static_cast<int16_t>(i);
        b[i].previous = static_cast<int16_t>(previous);
      }
      // The next link needs no reset, because free blocks already hold -1 there.
      b[i].run_length = static_cast<int16_t>(n);
      b[i].in_use = 1;
      for (int32_t k = i + 1; k < j; ++k) {
        b[k].run_length = 0;
        b[k].in_use = 1;
      }
      d.free_blocks -= n;
      return i;
    }
    // The stretch ending before block j was too short, so no later start inside it can succeed
    // either.
    i = j;
    while (i < kPdfPoolBlocks && b[i].in_use) ++i;
  }
  return -1;
}

// index must be the first block of a run. With whole_chain, this run and those after it are freed
// and the earlier ones stay; otherwise only this run goes and its neighbours are joined.
void pdfPoolFree(int32_t index, bool whole_chain) {
  PdfDocument& d = doc();
  if (d.blocks == nullptr || index < 0 || index >= kPdfPoolBlocks || !d.blocks[index].in_use)
    return;
  PdfBlockHeader* b = d.blocks;
  if (whole_chain) {
    if (b[index].previous >= 0) b[b[index].previous].next = -1;
    // A chain never holds more runs than there are blocks.
    for (int32_t i = index, guard = 0; i >= 0 && guard < kPdfPoolBlocks && b[i].in_use; ++guard) {
      // free_run clears the link, so it has to be read first.
      const int32_t next = b[i].next;
      free_run(d, i);
      i = next;
    }
    return;
  }
  const int16_t prev = b[index].previous;
  const int16_t next = b[index].next;
  if (prev >= 0) b[prev].next = next;
  if (next >= 0) b[next].previous = prev;
  free_run(d, index);
}

int32_t pdfPoolFreeCount() { return doc().free_blocks; }

const PdfBlockHeader* pdfPoolBlock(int32_t index) {
  PdfDocument& d = doc();
  if (d.blocks == nullptr || index < 0 || index >= kPdfPoolBlocks) return nullptr;
  return &d.blocks[index];
}

// ---- Scopes -----------------------------------------------------------------

void* pdfScopeAlloc(PdfScope* scope, uint64_t n) {
  // This limit also keeps the rounding below from wrapping: 2^64 - 1 plus 7 would round to 0 and
  // seem to fit.
  if (n > uint64_t{kPdfPoolBlocks} * kPdfBlockSize) return nullptr;
  unsigned char* data = nullptr;
  uint64_t granted = 0;
  if (scope->first_block < 0) {
    const int32_t run = pdfPoolAlloc(-1, n, &data, &granted);
    if (run < 0) return nullptr;
    // Only a request for 0 bytes is granted nothing; the scope still owns no block then.
    if (granted == 0) return data;
    scope->first_block = scope->last_block = run;
    scope->base = scope->next_free = data;
    scope->end = data + granted;
  }
  if (n == 0) return scope->next_free;
  // Multiples of 8 keep next_free aligned: 3 bytes take 8, 9 bytes take 16. A first run has room
  // for the rounded size, since whole blocks are themselves multiples of 8.
  const uint64_t rounded = (n + 7) & ~uint64_t{7};
  if (rounded <= static_cast<uint64_t>(scope->end - scope->next_free)) {
    void* p = scope->next_free;
    scope->next_free += rounded;
    return p;
  }
  // What is left of the old run stays unused until the scope is released. Linking the new run
  // behind last_block lets one chain release from first_block reach it.
  const int32_t run = pdfPoolAlloc(scope->last_block, rounded, &data, &granted);
  if (run < 0) return nullptr;
  if (granted < rounded) {
    pdfPoolFree(run, false);
    return nullptr;
  }
  scope->last_block = run;
  scope->base = data;
  scope->end = data + granted;
  scope->next_free = data + rounded;
  return data;
}

// The record is allocated in the scope that is current now, not in the new one, so it stays
// readable while the new scope's blocks are released.
PdfScope* pdfScopeCreate() {
  auto* scope = static_cast<PdfScope*>(pdfAlloc(sizeof(PdfScope)));
  empty_scope(scope);
  return scope;
}

void pdfScopeRelease(PdfScope* scope) {
  if (scope == nullptr) return;
  if (scope->first_block >= 0) pdfPoolFree(scope->first_block, true);
  empty_scope(scope);
}

PdfScope* pdfScopeEnter() {
  PdfDocument& d = doc();
  PdfScope* scope = pdfScopeCreate();
  pdfStackPush(d.scope_stack, scope);
  d.current_scope = scope;
  return scope;
}

void pdfScopeLeave() {
  PdfDocument& d = doc();
  if (d.scope_stack == nullptr) return;
  auto* scope = static_cast<PdfScope*>(pdfStackPop(d.scope_stack));
  pdfScopeRelease(scope);
  d.current_scope = static_cast<PdfScope*>(pdfStackTop(d.scope_stack));
}

PdfScope* pdfCurrentScope() { return doc().current_scope; }

// Redirects pdfAlloc without touching the scope stack, so the next pdfScopeEnter or pdfScopeLeave
// replaces this choice.
void pdfSetCurrentScope(PdfScope* scope) { doc().current_scope = scope; }

void pdfScopesInit() {
  PdfDocument& d = doc();
  empty_scope(&d.root_scope);
  // The root scope must be current before pdfStackCreate, which allocates the stack's header from
  // the current scope.
  d.current_scope = &d.root_scope;
  d.scope_stack = pdfStackCreate();
  pdfStackPush(d.scope_stack, &d.root_scope);
}

void pdfScopesRelease() {
  PdfDocument& d = doc();
  if (d.scope_stack != nullptr) {
    PdfStack* stack = d.scope_stack;
    const int32_t first_block = stack->first_segment->block;
    while (auto* scope = static_cast<PdfScope*>(pdfStackPop(stack))) {
      if (scope == &d.root_scope) {
        // The stack's header lives in the root scope: free its segments first.
        while (pdfStackPop(stack) != nullptr) {
        }
        pdfPoolFree(first_block, true);
        pdfScopeRelease(scope);
        break;
      }
      pdfScopeRelease(scope);
    }
  }
  d.scope_stack = nullptr;
  d.current_scope = nullptr;
}

void* pdfAlloc(uint64_t n) {
  PdfScope* scope = doc().current_scope;
  void* p = scope != nullptr ? pdfScopeAlloc(scope, n) : nullptr;
  if (p == nullptr) pdfRaise(kPdfNoMemory);
  return p;
}

// ---- Segmented stacks -------------------------------------------------------

namespace {

// Takes exactly one block. Chaining it behind previous_block lets a single pool call on the first
// segment free all later ones.
PdfStackSegment* new_segment(int32_t previous_block) {
  unsigned char* data = nullptr;
  uint64_t granted = 0;
  const int32_t block = pdfPoolAlloc(previous_block, kPdfBlockSize, &data, &granted);
  if (block < 0) pdfRaise(kPdfNoMemory);
  auto* segment = reinterpret_cast<PdfStackSegment*>(data);
  segment->next = segment->previous = nullptr;
  segment->block = block;
  // With 8-byte pointers the header takes 24 bytes, which leaves (65,536 - 24) / 8 = 8,189
  // entries.
  segment->capacity =
      static_cast<int32_t>((kPdfBlockSize - sizeof(PdfStackSegment)) / sizeof(void*));
  return segment;
}

void enter_segment(PdfStack* stack, PdfStackSegment* segment, int32_t top) {
  stack->current_segment = segment;
  stack->items = segment->entries();
  stack->capacity = segment->capacity;
  stack->top = top;
}

}  // namespace

// The header belongs to the current scope but the segments do not, so releasing that scope does
// not return them. pdfStackRelease does, and has to run while the header still exists.
PdfStack* pdfStackCreate() {
  auto* stack = static_cast<PdfStack*>(pdfAlloc(sizeof(PdfStack)));
  PdfStackSegment* first = new_segment(-1);
  stack->first_segment = first;
  enter_segment(stack, first, 0);
  return stack;
}

// The cleared fields make later pops and counts see an empty stack, and a second release returns
// at once.
void pdfStackRelease(PdfStack* stack) {
  if (stack == nullptr || stack->first_segment == nullptr) return;
  pdfPoolFree(stack->first_segment->block, true);
  stack->first_segment = stack->current_segment = nullptr;
  stack->items = nullptr;
  stack->capacity = stack->top = 0;
}

void pdfStackPush(PdfStack* stack, void* p) {
  // A new segment is opened only when the current one is full, so those below it are full too;
  // pop, top and count rely on this.
  if (stack->top == stack->capacity) {
    PdfStackSegment* current = stack->current_segment;
    PdfStackSegment* segment = new_segment(current->block);
    segment->previous = current;
    current->next = segment;
    enter_segment(stack, segment, 0);
  }
  stack->items[stack->top++] = p;
}

// A segment emptied by one pop is freed by the next, so a push in between reuses it. Null means
// empty, so a stored null could not be told apart from the end.
void* pdfStackPop(PdfStack* stack) {
  if (stack->items == nullptr) return nullptr;
  if (stack->top == 0) {
    PdfStackSegment* current = stack->current_segment;
    if (current == stack->first_segment) return nullptr;
    PdfStackSegment* previous = current->previous;
    pdfPoolFree(current->block, true);
    previous->next = nullptr;
    enter_segment(stack, previous, previous->capacity);
  }
  return stack->items[--stack->top];
}

void* pdfStackTop(PdfStack* stack) {
  if (stack->items == nullptr) return nullptr;
  if (stack->top > 0) return stack->items[stack->top - 1];
  // The current segment can be empty after a pop; the top entry is then the last one of the full
  // segment below.
  PdfStackSegment* previous = stack->current_segment->previous;
  return previous != nullptr ? previous->entries()[previous->capacity - 1] : nullptr;
}

int32_t pdfStackCount(const PdfStack* stack) {
  if (stack->items == nullptr) return 0;
  int32_t count = stack->top;
  for (PdfStackSegment* s = stack->current_segment->previous; s != nullptr; s = s->previous) {
    count += s->capacity;
  }
  return count;
}

void pdfPush(PdfObject* object) {
  PdfStack* stack = doc().operand_stack;
  if (stack == nullptr) pdfRaise(kPdfStackEmpty);
  pdfStackPush(stack, object);
}

PdfObject* pdfPop() {
  PdfStack* stack = doc().operand_stack;
  void* p = stack != nullptr ? pdfStackPop(stack) : nullptr;
  if (p == nullptr) pdfRaise(kPdfStackEmpty);
  return static_cast<PdfObject*>(p);
}

int32_t pdfOperandCount() {
  PdfStack* stack = doc().operand_stack;
  return stack != nullptr ? pdfStackCount(stack) : 0;
}

// The stack and its first segment stay, ready for the next push.
void pdfClearOperands() {
  PdfStack* stack = doc().operand_stack;
  if (stack == nullptr) return;
  while (pdfStackPop(stack) != nullptr) {
  }
}

// ---- Entry points -----------------------------------------------------------

int32_t pdfGuarded(void (*body)(void*), void* context) {
  // Tested here because doc() would raise outside the try block.
  if (g_document == nullptr) return kPdfNotOpened;
  PdfDocument& d = *g_document;
  // The body is not run after a failure, since the pool structures are gone; the first error code
  // is returned again.
  if (d.failed) return d.error;
  int32_t code = kPdfOk;
  try {
    body(context);
    return kPdfOk;
  } catch (const PdfRaised& e) {
    code = e.code;
  } catch (const std::bad_alloc&) {
    code = kPdfNoMemory;
  } catch (...) {
    code = kPdfMalformed;
  }
  d.error = code;
  d.failed = true;
  // The open file and the page table are untouched here; destroy_document deals with them.
  release_all(d);
  return code;
}

namespace {

void init_document(void*) {
  PdfDocument& d = doc();
  pdfScopesInit();
  d.operand_stack = pdfStackCreate();
  d.resource_count = 0;
}

// release_all still writes headers inside the pool, and pdfPoolDestroy reads the mapping's address
// from the document, so the pool goes after the first and the document last.
void destroy_document() {
  if (g_document == nullptr) return;
  release_all(*g_document);
  pdfFreePageTable(g_document->table_head);
  g_document->table_head = g_document->table_tail = nullptr;
  pdfFileClose();
  pdfPoolDestroy();
  delete g_document;
  g_document = nullptr;
}

}  // namespace

// A document already open is closed even if the new path then fails. The pool must exist before
// init_document allocates from it, and a failure at any step tears down what was built.
int32_t pdfOpen(const char* path) {
  destroy_document();
  g_document = new (std::nothrow) PdfDocument;
  if (g_document == nullptr) return kPdfNoMemory;
  if (pdfPoolCreate() != kPdfOk) {
    destroy_document();
    return kPdfNoMemory;
  }
  int32_t code = pdfFileOpen(path);
  if (code == kPdfOk) code = pdfGuarded(init_document, nullptr);
  if (code != kPdfOk) destroy_document();
  return code;
}

namespace {

void read_document(void* info) { pdfParseDocument(static_cast<PdfDocInfo*>(info)); }

struct PageRequest {
  int32_t n;
  void** table;
};

void run_page(void* context) {
  auto* request = static_cast<PageRequest*>(context);
  // If this raises, the table pointer is not stored and the caller keeps the null set by
  // pdfGetPage.
  pdfRunPage(request->n);
  *request->table = pdfDoc()->table_head;
}

}  // namespace

int32_t pdfGetInfo(PdfDocInfo* info) {
  if (info == nullptr) return kPdfWrongKind;
  *info = PdfDocInfo{};
  const int32_t code = pdfGuarded(read_document, info);
  if (code != kPdfOk) *info = PdfDocInfo{};  // nothing of a partial parse is used
  return code;
}

int32_t pdfGetPage(int32_t n, void** table) {
  if (table == nullptr) return kPdfWrongKind;
  *table = nullptr;
  PageRequest request{n, table};
  return pdfGuarded(run_page, &request);
}

int32_t pdfClose() {
  destroy_document();
  return kPdfOk;
}
