// The frame of the PDF core: the document state, the error exit, the private
// memory pool with its allocation scopes and segmented stacks, and the four
// entry points the page reader calls. One document is open at a time; the
// caller holds the PDF lock around every entry call.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

struct PdfList;
struct PdfObject;
struct PdfStreamReader;
struct PdfTableNode;
struct PdfXrefTable;

// Error codes raised through pdfRaise and returned by the entry points.
enum : int32_t {
  kPdfOk = 0,
  kPdfNotOpened = -1,
  kPdfMalformed = 1,
  kPdfWrongKind = 2,
  kPdfEmptyPage = 3,
  kPdfStackOverflow = 4,
  kPdfStackEmpty = 5,
  kPdfLineTooLong = 6,
  kPdfMissing = 7,
  kPdfFileAccess = 11,
  kPdfNoMemory = 13,
  kPdfBadData = 14,
  kPdfBadRotation = 16,
  kPdfUnsupported = 20,
};

// The exception pdfRaise throws; only the entry points (and the content
// interpreter inside a text object) catch it.
struct PdfRaised {
  int32_t code;
  bool ends_page = false;  // not dropped inside a text object either
};

[[noreturn]] void pdfRaise(int32_t code);

// ---- Pool -------------------------------------------------------------------

inline constexpr int32_t kPdfPoolBlocks = 511;
inline constexpr int32_t kPdfBlockSize = 65536;
inline constexpr size_t kPdfPoolSize = 33554432;  // the header table, then the blocks

struct PdfBlockHeader {
  unsigned char* data;
  int32_t size;
  int16_t run_length;  // blocks of the run in its first block, 1 when free, 0 inside a run
  int16_t next;        // first block of the next run of the chain, -1 for none
  int16_t previous;    // first block of the previous run of the chain, -1 for none
  int16_t in_use;
};

struct PdfScope {
  int32_t first_block;  // -1 while the scope owns no block
  int32_t last_block;
  unsigned char* base;
  unsigned char* end;
  unsigned char* next_free;
};

struct PdfStackSegment;

struct PdfStack {
  void** items;
  int32_t capacity;
  int32_t top;
  PdfStackSegment* first_segment;
  PdfStackSegment* current_segment;
};

// Returns 0, or 13 when the region cannot be obtained.
int32_t pdfPoolCreate();
void pdfPoolDestroy();
// First fit over runs of consecutive free blocks; the index of the run's first
// block, or -1 when no run is large enough.
int32_t pdfPoolAlloc(int32_t previous, uint64_t size, unsigned char** data, uint64_t* granted);
void pdfPoolFree(int32_t index, bool whole_chain);
int32_t pdfPoolFreeCount();
const PdfBlockHeader* pdfPoolBlock(int32_t index);

void* pdfScopeAlloc(PdfScope* scope, uint64_t n);
PdfScope* pdfScopeCreate();
void pdfScopeRelease(PdfScope* scope);
PdfScope* pdfScopeEnter();
void pdfScopeLeave();
PdfScope* pdfCurrentScope();
void pdfSetCurrentScope(PdfScope* scope);
void pdfScopesInit();
void pdfScopesRelease();
// pdfScopeAlloc on the current scope; raises 13 when the pool cannot hold n.
void* pdfAlloc(uint64_t n);

PdfStack* pdfStackCreate();
void pdfStackRelease(PdfStack* stack);
void pdfStackPush(PdfStack* stack, void* p);
void* pdfStackPop(PdfStack* stack);
void* pdfStackTop(PdfStack* stack);
int32_t pdfStackCount(const PdfStack* stack);

// The operand stack of the parsers and the content interpreter.
void pdfPush(PdfObject* object);
PdfObject* pdfPop();  // raises 5 when the stack is empty
int32_t pdfOperandCount();
// Empties the operand stack (its extra segments go back to the pool).
void pdfClearOperands();

// ---- Document state ---------------------------------------------------------

inline constexpr int32_t kPdfResourceDepth = 16;
inline constexpr int32_t kPdfMaxNesting = 64;  // arrays and dictionaries in one object
inline constexpr int64_t kPdfMaxDecodedBytes = int64_t{256} << 20;  // one stream's output
// Resolutions met while resolving (a stream's Length, an object stream's own
// entries) nest at most this deep.
inline constexpr int32_t kPdfMaxResolveDepth = 8;
// Filters of one stream's chain.
inline constexpr int32_t kPdfMaxFilters = 8;
// Levels of the page tree below its root.
inline constexpr int32_t kPdfMaxPageTreeDepth = 64;
// Levels of the graphics-state stack (q and Q).
inline constexpr int32_t kPdfGStateDepth = 20;
// Operands waiting on the content interpreter's stack; more is no content
// an operator could take.
inline constexpr int32_t kPdfMaxOperands = 65536;
// Content tokens of one page, over all its content streams: a page that
// draws images needs few, and a Contents array naming one stream many times
// cannot make the interpreter run without end.
inline constexpr int64_t kPdfMaxPageTokens = int64_t{1} << 24;
// Image records of one page table (heap nodes).
inline constexpr int32_t kPdfMaxPageRecords = 65536;
// Decoded image bytes one page may hold, each image counted once however
// often the page draws it: four times the largest page the readers take (an
// A0 page at 600 dpi in 24-bit colour, under 2^31 bytes, which is also the
// most one image may decode to), the bound the TIFF and BMP readers put on
// one decoded page. Without it a page of a few kilobytes could ask for tens
// of gigabytes through many distinct images.
inline constexpr int64_t kPdfMaxPageSamples = int64_t{1} << 33;

// An image of a page decoded into samples, found again by the stream it is
// read from: its object number, the offset of its data in the file and its
// decoded size.
struct PdfImageKey {
  int32_t object_number;
  int64_t data_offset;
  int64_t size;
  auto operator<=>(const PdfImageKey&) const = default;
};

// The colour part of a graphics-state level: the kind of the current colour
// space and the parameters of a calibrated one.
struct PdfColourState {
  int32_t kind;
  float white_point[3];
  float black_point[3];
  float gamma[3];
  float matrix[9];
  float range[4];
};

// One level of the graphics-state stack. The matrix maps user space to page
// pixels at 600 dpi: x' = a x + c y + e, y' = b x + d y + f.
struct PdfGState {
  unsigned char fill[3];  // red, green, blue
  float a, b, c, d, e, f;
  int32_t rotation;     // always 0: the page rotation travels in the table header
  int32_t text_render;  // the text rendering mode of Tr; 3 draws nothing
  PdfColourState colour;
};

// The Info strings are the stored bytes (null when absent), each followed by
// at least three zero bytes, so text in 16-bit units ends at a zero unit.
struct PdfDocInfo {
  int32_t page_count;
  int32_t version;
  const char* title;
  const char* author;
  const char* subject;
  const char* keywords;
  const char* creator;
  const char* producer;
  const char* creation_date;
  const char* mod_date;
};

// Everything one open document holds: made by pdfOpen, released whole by
// pdfClose. Every pointer into the pool is cleared when the pool is reset.
struct PdfDocument {
  // file
  int fd = -1;
  int64_t file_size = 0;
  // pool
  unsigned char* pool = nullptr;
  PdfBlockHeader* blocks = nullptr;
  int32_t free_blocks = 0;
  // scopes and stacks
  PdfScope root_scope{};
  PdfStack* scope_stack = nullptr;
  PdfScope* current_scope = nullptr;
  PdfStack* operand_stack = nullptr;
  void* resource_stack[kPdfResourceDepth] = {};
  int32_t resource_count = 0;
  // document structure
  PdfStreamReader* document_reader = nullptr;
  int32_t version = 0;
  PdfXrefTable* xref = nullptr;
  PdfList* pages = nullptr;
  PdfObject* root = nullptr;
  PdfObject* info = nullptr;
  PdfObject* encrypt = nullptr;
  PdfObject* id = nullptr;
  int32_t object_number = 0;
  int32_t generation = 0;
  int32_t resolve_depth = 0;  // resolutions in progress
  // object-stream skip: while active, every byte a reader delivers is counted
  bool skip_active = false;
  int64_t skip_count = 0;
  // parsing
  int32_t nesting = 0;         // open arrays and dictionaries of the file parser
  bool compatibility = false;  // between BX and EX
  bool text_object = false;    // between BT and ET
  int64_t decoded_limit = kPdfMaxDecodedBytes;
  // content interpreter
  PdfGState gstate[kPdfGStateDepth] = {};
  int32_t gstate_level = 0;
  float page_width = 0;  // the page box in points
  float page_height = 0;
  int32_t content_nesting = 0;  // open arrays and dictionaries among the operands
  int64_t page_tokens = 0;
  int64_t page_token_limit = kPdfMaxPageTokens;
  // the page object table of the last page run (heap nodes, kept until the
  // next page or pdfClose)
  PdfTableNode* table_head = nullptr;
  PdfTableNode* table_tail = nullptr;
  int32_t table_records = 0;
  // the images the current page has decoded, each once, the first time the
  // page draws it; every record that draws it shares the samples
  std::map<PdfImageKey, std::shared_ptr<const unsigned char>> page_images;
  int64_t page_samples = 0;  // their bytes
  int64_t page_samples_limit = kPdfMaxPageSamples;
  bool page_samples_refused = false;  // the page asked for more than the limit
  // image coding of the last stream set up (0 none, 1 JPEG, 2 G3 1-D, 4 G4)
  int32_t image_coding = 0;
  int32_t black_is_one = -1;
  // errors
  int32_t error = 0;
  bool failed = false;  // an entry point failed: only pdfClose may follow
};

// The open document, or null.
PdfDocument* pdfDoc();

// Entry points: 0 for success or an error code.
int32_t pdfOpen(const char* path);
int32_t pdfGetInfo(PdfDocInfo* info);
// Runs page n (from 1) and stores the first node of its page object table
// (PdfTableNode, raster/mrc/pdf/PdfPageTable.h). The table stays owned by
// the core: it is valid until the next pdfGetPage or pdfClose.
int32_t pdfGetPage(int32_t n, void** table);
int32_t pdfClose();

// Runs body under the error exit as an entry point does: an error releases
// all scopes and the operand stack, marks the document failed and returns the
// code. Used by the entry points and by tests.
int32_t pdfGuarded(void (*body)(void*), void* context);
