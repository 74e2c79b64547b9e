// The structure of a PDF document: the header, the chain of cross-reference
// sections (classic tables, cross-reference streams and hybrid files), the
// trailer, the resolution of indirect references (objects in object streams
// among them), the page tree with its inherited values, and the document
// information strings. Everything lives in the root scope until pdfClose.
#pragma once

#include <cstdint>

#include "raster/mrc/pdf/PdfCore.h"
#include "raster/mrc/pdf/PdfObject.h"

// ---- File-level keywords ------------------------------------------------------

enum : int32_t {
  kPdfKeywordNone = -1,  // a word that is not in the table
  kPdfKeywordXref = 0,
  kPdfKeywordTrailer = 1,
  kPdfKeywordStartxref = 2,
  kPdfKeywordObj = 3,
};

struct PdfKeyword {
  const char* text;
  int32_t id;
};

extern const PdfKeyword pdfKeywordTable[4];

// The id of word in pdfKeywordTable, kPdfKeywordNone for any other word.
int32_t pdfKeywordId(const char* word);

// ---- Cross-reference table ------------------------------------------------------

enum : char {
  kPdfXrefInUse = 'n',
  kPdfXrefFree = 'f',
  kPdfXrefCompressed = 'i',
};

struct PdfXrefEntry {
  int32_t field1;  // offset (n), next free number (f), object stream number (i)
  int32_t field2;  // generation (n, f), index within the object stream (i)
  char type;
};

struct PdfXrefSubsection {
  int32_t first;
  int32_t count;
  PdfXrefEntry* entries;
  PdfXrefSubsection* next;  // the next subsection made
};

// The subsections in the order they were made (the newest section first), and
// the offsets of the sections read, which a chain may not reach twice.
struct PdfXrefTable {
  PdfXrefSubsection* first;
  PdfXrefSubsection* last;
  PdfList* sections_read;
};

// Appends a subsection of count zeroed entries; raises 13 when the pool
// cannot hold them.
PdfXrefSubsection* pdfXrefSubsectionCreate(int32_t first, int32_t count);
// Fills the entry of number unless an earlier section filled it already.
void pdfXrefSet(int32_t number, int32_t field1, int32_t field2, char type);
// The entry of number in the first subsection that covers it, or null.
PdfXrefEntry* pdfXrefFind(int32_t number);

// ---- Document -------------------------------------------------------------------

// The body of pdfGetInfo: reads the document's structure and page list, fills
// info and returns the page count.
int32_t pdfParseDocument(PdfDocInfo* info);
// Reads the cross-reference section at the document reader's position;
// returns the Prev offset, or -1.
int32_t pdfReadXrefSection();
// Reads a classic trailer; returns Prev, or -1.
int32_t pdfReadTrailer();
// Reads a cross-reference stream object; with only_entries set it stops after
// the entries and returns 0, otherwise it returns Prev, or -1.
int32_t pdfReadXrefStream(bool only_entries);

// ---- Page tree ------------------------------------------------------------------

// The values a page takes from its own node or from the nearest ancestor that
// has them.
struct PdfPageValues {
  PdfObject* resources;
  PdfList* annots;
  PdfRect* media_box;
  PdfRect* crop_box;
  int32_t rotate;  // -1 when no node has one
};

struct PdfPage {
  PdfObject* contents;  // raw: a reference, a stream or an array, or null
  PdfObject* thumb;     // raw, or null
  PdfObject* resources;
  PdfList* annots;
  PdfRect* media_box;
  PdfRect* crop_box;
  int32_t rotate;
};

// The numbers of the page-tree nodes on the path from the root to the node
// being read; a node met again on its own path is refused.
struct PdfPageTreePath {
  int32_t numbers[kPdfMaxPageTreeDepth + 1];
  int32_t depth;
};

// Makes the page list and returns the page count.
int32_t pdfReadPageTree();
// Reads one node below the root: a page when it has no Kids, otherwise its
// kids in order, each with the node's values.
void pdfReadPageNode(PdfObject* node, PdfPageValues inherited, int32_t* counter,
                     PdfPageTreePath* path);
PdfPage* pdfPageCreate(PdfObject* contents, PdfObject* thumb, const PdfPageValues& values);
// Page n (from 1) of the page list, or null.
PdfPage* pdfPageAt(int32_t n);
