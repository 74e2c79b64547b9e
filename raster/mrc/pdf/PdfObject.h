// PDF objects, the lists behind arrays and dictionaries, the two object
// parsers (file objects and content streams), the look-ups, and the opening of
// a stream object's data. Everything is made in the current scope and goes
// when the scope is released.
#pragma once

#include <cstdint>

#include "raster/mrc/pdf/PdfLexer.h"
#include "raster/mrc/pdf/PdfStreamReader.h"

enum : int32_t {
  kPdfOperator = 0,
  kPdfBoolean = 1,
  kPdfInteger = 2,
  kPdfReal = 3,
  kPdfString = 4,
  kPdfName = 5,
  kPdfArray = 6,
  kPdfDictionary = 7,
  kPdfStream = 8,
  kPdfNull = 9,
  kPdfReference = 10,
  kPdfMark = 11,
  kPdfEndOfData = 12,
};

struct PdfList;

struct PdfReference {
  int32_t number;
  int32_t generation;
};

using PdfOperatorHandler = void (*)();

struct PdfOperator {
  const char* name;
  PdfOperatorHandler handler;
};

extern PdfOperator pdfOperatorTable[];
extern const int32_t kPdfOperatorCount;

struct PdfObject {
  int32_t kind;
  int32_t length;  // bytes of a string, characters of a name
  union {
    int32_t integer;  // integers and booleans
    float real;
    char* bytes;  // strings and names, followed by a zero byte
    PdfList* list;
    PdfReference* reference;  // null for the bare R marker
    const PdfOperator* op;
  } data;
  PdfStreamReader* stream;  // the data of a stream; data.list is its dictionary
};

struct PdfListNode {
  PdfListNode* next;
  void* element;
  int32_t key;
  const char* name;
};

struct PdfList {
  PdfListNode* head;
  int32_t length;
};

PdfObject* pdfNewObject(int32_t kind);

PdfList* pdfListCreate();
void pdfListPush(PdfList* list, void* element);
void pdfListPushKeyed(PdfList* list, void* element, int32_t key);
void* pdfListAt(const PdfList* list, int32_t n);
int32_t pdfListLength(const PdfList* list);
void* pdfListFindKey(const PdfList* list, int32_t key);
void pdfDictAdd(PdfObject* dictionary, const char* key, int32_t key_length, PdfObject* value);

// The entry without resolving a reference, or null.
PdfObject* pdfDictGetRaw(const PdfObject* dictionary, const char* key);
// The entry, a reference resolved; null when absent.
PdfObject* pdfDictGet(const PdfObject* dictionary, const char* key);
PdfObject* pdfArrayGet(const PdfObject* array, int32_t n);
// Integers converted to float, reals as they are, -1 for a missing element or
// any other kind.
float pdfArrayNumberAt(const PdfObject* array, int32_t n);
void pdfArrayNumbers(const PdfObject* array, int32_t n, float* values);
struct PdfRect {
  float v[4];
};
PdfRect pdfReadRect(const PdfObject* array);
const PdfOperator* pdfFindOperator(const char* keyword);

// Resolves an indirect reference to its object; other objects pass unchanged.
PdfObject* pdfResolve(PdfObject* object);

// Collect the operand stack down to the nearest mark into an array or a
// dictionary (raise 5 when there is no mark).
PdfObject* pdfBuildArray();
PdfObject* pdfBuildDict();

int32_t pdfParseObject(PdfStreamReader* reader, PdfObject* object);
int32_t pdfParseContentObject(PdfStreamReader* reader, PdfObject* object);
PdfObject* pdfReadObject(PdfStreamReader* reader);
PdfObject* pdfReadContentToken(PdfStreamReader* reader);
PdfStreamReader* pdfOpenStream(PdfStreamReader* reader, PdfObject* dictionary);
