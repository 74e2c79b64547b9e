#include "raster/mrc/pdf/PdfDocument.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "raster/mrc/pdf/PdfLexer.h"
#include "raster/mrc/pdf/PdfStreamReader.h"

const PdfKeyword pdfKeywordTable[4] = {
    {"xref", kPdfKeywordXref},
    {"trailer", kPdfKeywordTrailer},
    {"startxref", kPdfKeywordStartxref},
    {"obj", kPdfKeywordObj},
};

int32_t pdfKeywordId(const char* word) {
  for (const PdfKeyword& k : pdfKeywordTable) {
    if (std::strcmp(k.text, word) == 0) return k.id;
  }
  return kPdfKeywordNone;
}

namespace {

constexpr int64_t kObjectNumberLimit = int64_t{1} << 31;  // one past the last 32-bit number
constexpr int32_t kHeaderLine = 80;

// The token buffer of the structure reader; each token's value is taken
// before the next one is read.
PdfTokenBuffer g_token;

PdfDocument& doc() {
  PdfDocument* d = pdfDoc();
  if (d == nullptr) pdfRaise(kPdfNotOpened);
  return *d;
}

int32_t next_token(PdfStreamReader* r) { return pdfNextToken(r, &g_token); }

// The value of the integer token just read; a value outside 32 bits is no
// value any well-formed file holds.
int32_t token_integer() {
  const long long v = std::strtoll(g_token.text, nullptr, 10);
  if (v < INT32_MIN || v > INT32_MAX) pdfRaise(kPdfMalformed);
  return static_cast<int32_t>(v);
}

int32_t expect_integer(PdfStreamReader* r) {
  if (next_token(r) != kPdfTokenInteger) pdfRaise(kPdfMalformed);
  return token_integer();
}

void expect_keyword(PdfStreamReader* r, int32_t id) {
  if (next_token(r) != kPdfTokenKeyword || pdfKeywordId(g_token.text) != id) {
    pdfRaise(kPdfMalformed);
  }
}

// A subsection's first number and count: neither negative, and every number
// of it within 32 bits.
void check_subsection(int64_t first, int64_t count) {
  if (first < 0 || count < 0 || first + count > kObjectNumberLimit) pdfRaise(kPdfMalformed);
}

bool section_was_read(int32_t offset) {
  for (const PdfListNode* n = doc().xref->sections_read->head; n != nullptr; n = n->next) {
    if (n->key == offset) return true;
  }
  return false;
}

// Every section of a Prev or XRefStm chain is read once: a chain that comes
// back to an offset already read is refused instead of looping.
void enter_section(int32_t offset) {
  if (section_was_read(offset)) pdfRaise(kPdfMalformed);
  pdfListPushKeyed(doc().xref->sections_read, nullptr, offset);
}

// Root, ID, Encrypt and Info of the newest trailer (a dictionary or the
// dictionary of a cross-reference stream).
void record_trailer(PdfObject* trailer) {
  PdfDocument& d = doc();
  PdfObject* root = pdfDictGetRaw(trailer, "Root");
  if (root == nullptr) pdfRaise(kPdfMissing);
  if (root->kind != kPdfReference || root->data.reference == nullptr) pdfRaise(kPdfWrongKind);
  d.root = root;
  if (PdfObject* id = pdfDictGet(trailer, "ID")) {
    if (id->kind != kPdfArray) pdfRaise(kPdfWrongKind);
    const PdfObject* first = pdfArrayGet(id, 0);
    if (first == nullptr || first->kind != kPdfString) pdfRaise(kPdfWrongKind);
    d.id = id;
  }
  if (d.encrypt == nullptr) d.encrypt = pdfDictGetRaw(trailer, "Encrypt");
  d.info = pdfDictGetRaw(trailer, "Info");
}

// Prev of a trailer: -1 when absent.
int32_t trailer_prev(PdfObject* trailer) {
  const PdfObject* prev = pdfDictGetRaw(trailer, "Prev");
  if (prev == nullptr) return -1;
  if (prev->kind != kPdfInteger) pdfRaise(kPdfWrongKind);
  return prev->data.integer;
}

// One field of a cross-reference stream entry: width bytes, the first most
// significant. Wider fields than 4 bytes are read too, but their value must
// still fit 32 bits.
uint32_t read_field(PdfStreamReader* r, int32_t width) {
  uint32_t v = 0;
  for (int32_t i = 0; i < width; ++i) {
    const int c = pdfReaderGetByte(r);
    if (c < 0) pdfRaise(kPdfMalformed);
    if ((v >> 24) != 0) pdfRaise(kPdfMalformed);
    v = (v << 8) | static_cast<uint32_t>(c);
  }
  return v;
}

int32_t integer_entry(const PdfObject* o) {
  if (o == nullptr) pdfRaise(kPdfMissing);
  if (o->kind != kPdfInteger) pdfRaise(kPdfWrongKind);
  return o->data.integer;
}

// The eight strings of the Info dictionary, in the order of PdfDocInfo.
struct InfoKey {
  const char* key;
  const char* PdfDocInfo::*field;
};

constexpr InfoKey kInfoKeys[] = {
    {"Title", &PdfDocInfo::title},
    {"Author", &PdfDocInfo::author},
    {"Subject", &PdfDocInfo::subject},
    {"Keywords", &PdfDocInfo::keywords},
    {"Producer", &PdfDocInfo::producer},
    {"Creator", &PdfDocInfo::creator},
    {"CreationDate", &PdfDocInfo::creation_date},
    {"ModDate", &PdfDocInfo::mod_date},
};

void read_info(PdfDocInfo* info) {
  PdfDocument& d = doc();
  if (d.info == nullptr) return;
  const PdfObject* dictionary = pdfResolve(d.info);
  // An Info entry that is no dictionary is passed over: the strings stay null.
  if (dictionary == nullptr || dictionary->kind != kPdfDictionary) return;
  for (const InfoKey& k : kInfoKeys) {
    const PdfObject* s = pdfDictGet(dictionary, k.key);
    if (s == nullptr) continue;
    if (s->kind != kPdfString) pdfRaise(kPdfWrongKind);
    // Three zero bytes follow the text: a reader of 16-bit units that stops
    // at the first zero unit stays inside the copy whether the length is
    // even or odd.
    auto* copy = static_cast<char*>(pdfAlloc(static_cast<uint64_t>(s->length) + 3));
    std::memcpy(copy, s->data.bytes, static_cast<size_t>(s->length));
    std::memset(copy + s->length, 0, 3);
    info->*k.field = copy;
  }
}

}  // namespace

// ---- Cross-reference table ----------------------------------------------------

PdfXrefSubsection* pdfXrefSubsectionCreate(int32_t first, int32_t count) {
  PdfXrefTable* table = doc().xref;
  if (table == nullptr) pdfRaise(kPdfMalformed);
  check_subsection(first, count);
  auto* s = static_cast<PdfXrefSubsection*>(pdfAlloc(sizeof(PdfXrefSubsection)));
  s->first = first;
  s->count = count;
  s->next = nullptr;
  const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(PdfXrefEntry);
  s->entries = static_cast<PdfXrefEntry*>(pdfAlloc(bytes));
  std::memset(s->entries, 0, bytes);
  if (table->last != nullptr) {
    table->last->next = s;
  } else {
    table->first = s;
  }
  table->last = s;
  return s;
}

PdfXrefEntry* pdfXrefFind(int32_t number) {
  const PdfXrefTable* table = doc().xref;
  if (table == nullptr || number < 0) return nullptr;
  for (PdfXrefSubsection* s = table->first; s != nullptr; s = s->next) {
    if (number >= s->first && int64_t{number} < int64_t{s->first} + s->count) {
      return &s->entries[number - s->first];
    }
  }
  return nullptr;
}

void pdfXrefSet(int32_t number, int32_t field1, int32_t field2, char type) {
  if (number < 0) pdfRaise(kPdfMalformed);
  PdfXrefEntry* e = pdfXrefFind(number);
  if (e == nullptr) e = pdfXrefSubsectionCreate(number, 1)->entries;
  // The newest section is read first: the first value written wins.
  if (e->field1 != 0) return;
  e->field1 = field1;
  e->field2 = field2;
  e->type = type;
}

// ---- Sections and trailers ------------------------------------------------------

int32_t pdfReadXrefSection() {
  PdfStreamReader* r = doc().document_reader;
  const int32_t kind = next_token(r);
  if (kind == kPdfTokenInteger) {
    // The object number of a cross-reference stream, its generation and obj.
    expect_integer(r);
    expect_keyword(r, kPdfKeywordObj);
    return pdfReadXrefStream(false);
  }
  if (kind != kPdfTokenKeyword || pdfKeywordId(g_token.text) != kPdfKeywordXref) {
    pdfRaise(kPdfMalformed);
  }
  int32_t ending = next_token(r);
  while (ending == kPdfTokenInteger) {
    const int32_t first = token_integer();
    const int32_t count = expect_integer(r);
    check_subsection(first, count);
    pdfXrefSubsectionCreate(first, count);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t field1 = expect_integer(r);
      const int32_t field2 = expect_integer(r);
      if (next_token(r) != kPdfTokenKeyword || g_token.length != 1 ||
          (g_token.text[0] != kPdfXrefFree && g_token.text[0] != kPdfXrefInUse)) {
        pdfRaise(kPdfMalformed);
      }
      pdfXrefSet(first + i, field1, field2, g_token.text[0]);
    }
    ending = next_token(r);
  }
  if (ending != kPdfTokenKeyword) pdfRaise(kPdfMalformed);
  const int32_t id = pdfKeywordId(g_token.text);
  if (id != kPdfKeywordNone && id != kPdfKeywordTrailer) pdfRaise(kPdfMalformed);
  return pdfReadTrailer();
}

int32_t pdfReadTrailer() {
  PdfDocument& d = doc();
  PdfStreamReader* r = d.document_reader;
  PdfObject* trailer = pdfReadObject(r);
  if (trailer->kind != kPdfDictionary) pdfRaise(kPdfMalformed);
  const int32_t prev = trailer_prev(trailer);
  const bool newest = d.root == nullptr;
  if (newest) record_trailer(trailer);
  // The stream of a hybrid section holds the entries of its compressed
  // objects. It is read for the older sections of the chain as well, so that
  // an update of a hybrid file keeps the objects of its older streams; an
  // older trailer that repeats a stream already read adds nothing and is
  // passed over.
  if (const PdfObject* stm = pdfDictGetRaw(trailer, "XRefStm")) {
    if (stm->kind != kPdfInteger) pdfRaise(kPdfWrongKind);
    if (!newest && section_was_read(stm->data.integer)) return prev;
    enter_section(stm->data.integer);
    pdfReaderSeek(r, stm->data.integer);
    expect_integer(r);
    expect_integer(r);
    expect_keyword(r, kPdfKeywordObj);
    pdfReadXrefStream(true);
  }
  return prev;
}

int32_t pdfReadXrefStream(bool only_entries) {
  PdfDocument& d = doc();
  PdfObject* s = pdfReadObject(d.document_reader);
  if (s->kind != kPdfStream || s->stream == nullptr) pdfRaise(kPdfMalformed);
  const PdfObject* type = pdfDictGet(s, "Type");
  if (type == nullptr) pdfRaise(kPdfMissing);
  if (type->kind != kPdfName || std::strcmp(type->data.bytes, "XRef") != 0) {
    pdfRaise(kPdfWrongKind);
  }
  const int32_t size = integer_entry(pdfDictGet(s, "Size"));
  const PdfObject* index = pdfDictGet(s, "Index");
  int32_t pairs = 1;
  if (index != nullptr) {
    if (index->kind != kPdfArray || pdfListLength(index->data.list) % 2 != 0) {
      pdfRaise(kPdfWrongKind);
    }
    pairs = pdfListLength(index->data.list) / 2;
  }
  const PdfObject* w = pdfDictGet(s, "W");
  if (w == nullptr) pdfRaise(kPdfMissing);
  if (w->kind != kPdfArray || pdfListLength(w->data.list) != 3) pdfRaise(kPdfWrongKind);
  int32_t widths[3];
  for (int32_t i = 0; i < 3; ++i) {
    const PdfObject* e = pdfArrayGet(w, i);
    if (e == nullptr || e->kind != kPdfInteger) pdfRaise(kPdfWrongKind);
    if (e->data.integer < 0) pdfRaise(kPdfMalformed);
    widths[i] = e->data.integer;
  }
  PdfStreamReader* data = s->stream;
  for (int32_t p = 0; p < pairs; ++p) {
    int32_t first = 0;
    int32_t count = size;
    if (index != nullptr) {
      const PdfObject* f = pdfArrayGet(index, 2 * p);
      if (f == nullptr || f->kind != kPdfInteger) pdfRaise(kPdfWrongKind);
      first = f->data.integer;
      count = integer_entry(pdfArrayGet(index, 2 * p + 1));
    }
    check_subsection(first, count);
    pdfXrefSubsectionCreate(first, count);
    for (int32_t i = 0; i < count; ++i) {
      char entry_type = kPdfXrefInUse;
      if (widths[0] > 0) {
        const uint32_t t = read_field(data, widths[0]);
        entry_type = t == 0 ? kPdfXrefFree : t == 1 ? kPdfXrefInUse : kPdfXrefCompressed;
      }
      const auto field1 = static_cast<int32_t>(read_field(data, widths[1]));
      const auto field2 = static_cast<int32_t>(read_field(data, widths[2]));
      pdfXrefSet(first + i, field1, field2, entry_type);
    }
  }
  pdfReaderClose(data);
  if (only_entries) return 0;
  if (d.root == nullptr) record_trailer(s);
  return trailer_prev(s);
}

// ---- Document -------------------------------------------------------------------

int32_t pdfParseDocument(PdfDocInfo* info) {
  PdfDocument& d = doc();
  d.root = d.id = d.encrypt = nullptr;
  d.document_reader = pdfReaderCreate(0, -1, 0);
  PdfStreamReader* r = d.document_reader;

  char line[kHeaderLine];
  pdfReaderReadLine(r, line, kHeaderLine);
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (std::strncmp(line, "%PDF-", 5) != 0 || !digit(line[5]) || line[6] != '.' || !digit(line[7])) {
    pdfRaise(kPdfMalformed);
  }
  d.version = 10 * (line[5] - '0') + (line[7] - '0');

  pdfReaderSeekEnd(r);
  pdfReaderFindBackward(r, "%%EOF");
  pdfReaderFindBackward(r, "startxref");
  expect_keyword(r, kPdfKeywordStartxref);
  int32_t offset = expect_integer(r);
  if (offset < 0) pdfRaise(kPdfEmptyPage);

  auto* table = static_cast<PdfXrefTable*>(pdfAlloc(sizeof(PdfXrefTable)));
  table->first = table->last = nullptr;
  table->sections_read = pdfListCreate();
  d.xref = table;
  while (offset != -1) {
    enter_section(offset);
    pdfReaderSeek(r, offset);
    offset = pdfReadXrefSection();
  }
  if (d.encrypt != nullptr) pdfRaise(kPdfUnsupported);

  const int32_t pages = pdfReadPageTree();
  read_info(info);
  info->page_count = pages;
  info->version = d.version;
  return pages;
}
