/*
 * Builds PDF objects from lexer tokens and gives access to the lists behind them. The file parser
 * recurses into arrays and dictionaries, while the content parser handles one token per call and
 * leaves pushing the result to its caller. Both collect elements on the shared operand stack above
 * a mark, and the builders pop back to that mark. Both also share one token buffer, so text must
 * be copied out before the next token is read. pdfReadObject adds a look ahead for stream data,
 * which pdfOpenStream wraps in a reader with its filters.
 */
#include "raster/mrc/pdf/PdfObject.h"

#include <cstdlib>
#include <cstring>

#include "raster/mrc/pdf/PdfCore.h"
#include "raster/mrc/pdf/PdfFilters.h"

namespace {

// One token buffer serves every parse: a token's text is copied into its
// object before the next token is read.
PdfTokenBuffer g_token;

// Counts the open arrays and dictionaries of the file parser; a crafted file
// cannot nest deeper than kPdfMaxNesting.
class NestingGuard {
 public:
  NestingGuard() : d_(*pdfDoc()) {
    // The check comes before the increment, so a refused level leaves the count unchanged.
    if (d_.nesting >= kPdfMaxNesting) pdfRaise(kPdfMalformed);
    ++d_.nesting;
  }
  ~NestingGuard() { --d_.nesting; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  PdfDocument& d_;
};

char* copy_bytes(const char* text, int32_t length) {
  // The length is widened before the one for the zero byte is added, so the sum cannot overflow.
  auto* p = static_cast<char*>(pdfAlloc(static_cast<uint64_t>(length) + 1));
  std::memcpy(p, text, static_cast<size_t>(length));
  p[length] = '\0';
  return p;
}

// A reference without a target is what the keyword R leaves behind; pop_value turns it into a real
// one.
bool is_marker(const PdfObject* o) {
  return o->kind == kPdfReference && o->data.reference == nullptr;
}

// Pops one operand; a bare R marker takes the number and generation below it.
PdfObject* pop_value() {
  PdfObject* o = pdfPop();
  if (!is_marker(o)) return o;
  // The operands come off in reverse: for 4 0 R the generation 0 is popped first, then the number
  // 4. A mark in either place is not an integer, so [0 R] is refused instead of reaching past its
  // bracket.
  PdfObject* generation = pdfPop();
  if (generation->kind != kPdfInteger) pdfRaise(kPdfWrongKind);
  PdfObject* number = pdfPop();
  if (number->kind != kPdfInteger) pdfRaise(kPdfWrongKind);
  auto* ref = static_cast<PdfReference*>(pdfAlloc(sizeof(PdfReference)));
  ref->number = number->data.integer;
  ref->generation = generation->data.integer;
  PdfObject* r = pdfNewObject(kPdfReference);
  r->data.reference = ref;
  return r;
}

// Fills o from a token that is neither a bracket nor a keyword.
void fill_simple(PdfObject* o, int32_t kind) {
  switch (kind) {
    case kPdfTokenInteger:
      o->kind = kPdfInteger;
      // The lexer has already limited the value to 32 bits, so the cast loses nothing. A lone sign
      // has no digits and reads as 0.
      o->data.integer = static_cast<int32_t>(std::strtoll(g_token.text, nullptr, 10));
      break;
    case kPdfTokenReal:
      o->kind = kPdfReal;
      o->data.real = std::strtof(g_token.text, nullptr);
      break;
    case kPdfTokenString:
      o->kind = kPdfString;
      o->length = g_token.length;
      o->data.bytes = copy_bytes(g_token.text, g_token.length);
      break;
    case kPdfTokenHexString: {
      // Two digits make a byte and an odd last digit is padded with 0: <414> gives n = 2 and the
      // bytes 0x41 and 0x40. The lexer has let only hex digits through, so pdfHexValue cannot
      // return -1 here.
      const int32_t n = (g_token.length + 1) / 2;
      char* p = static_cast<char*>(pdfAlloc(static_cast<uint64_t>(n) + 1));
      for (int32_t i = 0; i < n; ++i) {
        const int hi = pdfHexValue(g_token.text[2 * i]);
        const int lo = 2 * i + 1 < g_token.length ? pdfHexValue(g_token.text[2 * i + 1]) : 0;
        p[i] = static_cast<char>(hi * 16 + lo);
      }
      p[n] = '\0';
      o->kind = kPdfString;
      o->length = n;
      o->data.bytes = p;
      break;
    }
    case kPdfTokenName:
      o->kind = kPdfName;
      o->length = g_token.length;
      o->data.bytes = copy_bytes(g_token.text, g_token.length);
      break;
    default:
      pdfRaise(kPdfMalformed);
  }
}

// Keywords both parsers know; false for any other.
bool fill_keyword(PdfObject* o) {
  const char* k = g_token.text;
  if (std::strcmp(k, "null") == 0) {
    o->kind = kPdfNull;
  } else if (std::strcmp(k, "true") == 0 || std::strcmp(k, "false") == 0) {
    o->kind = kPdfBoolean;
    o->data.integer = k[0] == 't' ? 1 : 0;
  } else if (std::strcmp(k, "R") == 0) {
    o->kind = kPdfReference;
    o->data.reference = nullptr;
  } else if (const PdfOperator* op = pdfFindOperator(k)) {
    o->kind = kPdfOperator;
    // The object points into the operator table itself; nothing is copied.
    o->data.op = op;
  } else {
    return false;
  }
  return true;
}

// Moves a built collection into an object the caller already holds. Length and stream are not
// touched; the builders leave them zero in their result.
void take(PdfObject* o, const PdfObject* built) {
  o->kind = built->kind;
  o->data = built->data;
}

// Pushes a mark and then each element until the expected closing token, and lets the builder
// gather them. References need no care here: 1, 0 and R are pushed as three objects and joined
// when the builder pops them.
void parse_collection(PdfStreamReader* r, PdfObject* o, int32_t closing) {
  NestingGuard guard;
  PdfObject* mark = pdfNewObject(kPdfMark);
  pdfPush(mark);
  for (;;) {
    // Each element needs an object of its own, because the finished list keeps the pointer.
    PdfObject* child = pdfNewObject(kPdfNull);
    const int32_t kind = pdfParseObject(r, child);
    if (kind == closing) break;
    // The wrong closing bracket or the end of data inside a collection is an error; the right one
    // has already left the loop.
    if (kind == kPdfTokenArrayClose || kind == kPdfTokenDictClose || kind == kPdfTokenEnd) {
      pdfRaise(kPdfMalformed);
    }
    pdfPush(child);
  }
  take(o, closing == kPdfTokenArrayClose ? pdfBuildArray() : pdfBuildDict());
}

// Returns the list if the object has the wanted kind, null otherwise. A stream passes as a
// dictionary, so its entries can be looked up directly.
const PdfList* list_of(const PdfObject* o, int32_t kind) {
  if (o == nullptr) return nullptr;
  if (o->kind == kind || (kind == kPdfDictionary && o->kind == kPdfStream)) return o->data.list;
  return nullptr;
}

}  // namespace

PdfObject* pdfNewObject(int32_t kind) {
  auto* o = static_cast<PdfObject*>(pdfAlloc(sizeof(PdfObject)));
  // Clearing everything gives a new object a null stream and a length of 0, which later code
  // relies on.
  std::memset(o, 0, sizeof(PdfObject));
  o->kind = kind;
  return o;
}

PdfList* pdfListCreate() {
  auto* list = static_cast<PdfList*>(pdfAlloc(sizeof(PdfList)));
  list->head = nullptr;
  list->length = 0;
  return list;
}

namespace {
// Adds at the front, so the newest element has index 0. The builders depend on this: they pop the
// last element first, and adding at the front restores the file order.
PdfListNode* push_node(PdfList* list, void* element) {
  auto* node = static_cast<PdfListNode*>(pdfAlloc(sizeof(PdfListNode)));
  node->next = list->head;
  node->element = element;
  node->key = 0;
  node->name = nullptr;
  list->head = node;
  ++list->length;
  return node;
}
}  // namespace

void pdfListPush(PdfList* list, void* element) { push_node(list, element); }

void pdfListPushKeyed(PdfList* list, void* element, int32_t key) {
  push_node(list, element)->key = key;
}

// Walks from the head, so the cost grows with n. A null list, a negative index and one past the
// end all give null.
void* pdfListAt(const PdfList* list, int32_t n) {
  if (list == nullptr || n < 0) return nullptr;
  const PdfListNode* node = list->head;
  for (; node != nullptr && n > 0; --n) node = node->next;
  return node != nullptr ? node->element : nullptr;
}

int32_t pdfListLength(const PdfList* list) { return list != nullptr ? list->length : 0; }

// Of several elements with the same key, the one pushed last is found. Elements pushed without a
// key carry 0 and match a search for 0.
void* pdfListFindKey(const PdfList* list, int32_t key) {
  if (list == nullptr) return nullptr;
  for (const PdfListNode* node = list->head; node != nullptr; node = node->next) {
    if (node->key == key) return node->element;
  }
  return nullptr;
}

// The key is copied, the value is kept by pointer. The new entry goes to the front and so hides an
// older one with an equal key.
void pdfDictAdd(PdfObject* dictionary, const char* key, int32_t key_length, PdfObject* value) {
  push_node(dictionary->data.list, value)->name = copy_bytes(key, key_length);
}

PdfObject* pdfDictGetRaw(const PdfObject* dictionary, const char* key) {
  const PdfList* list = list_of(dictionary, kPdfDictionary);
  if (list == nullptr) return nullptr;
  for (const PdfListNode* node = list->head; node != nullptr; node = node->next) {
    // Nodes added by the plain list functions have no name and are passed over.
    if (node->name != nullptr && std::strcmp(node->name, key) == 0) {
      return static_cast<PdfObject*>(node->element);
    }
  }
  return nullptr;
}

PdfObject* pdfDictGet(const PdfObject* dictionary, const char* key) {
  PdfObject* o = pdfDictGetRaw(dictionary, key);
  return o != nullptr ? pdfResolve(o) : nullptr;
}

PdfObject* pdfArrayGet(const PdfObject* array, int32_t n) {
  auto* o = static_cast<PdfObject*>(pdfListAt(list_of(array, kPdfArray), n));
  return o != nullptr ? pdfResolve(o) : nullptr;
}

float pdfArrayNumberAt(const PdfObject* array, int32_t n) {
  const PdfObject* o = pdfArrayGet(array, n);
  // A real -1 in the array cannot be told apart from a missing or non-numeric element.
  if (o == nullptr) return -1.0f;
  if (o->kind == kPdfInteger) return static_cast<float>(o->data.integer);
  if (o->kind == kPdfReal) return o->data.real;
  return -1.0f;
}

// The count is the caller's, not the array's: values must have room for n floats, and places past
// the end of the array are filled with -1.
void pdfArrayNumbers(const PdfObject* array, int32_t n, float* values) {
  for (int32_t i = 0; i < n; ++i) values[i] = pdfArrayNumberAt(array, i);
}

// Takes exactly four elements and keeps them in file order, without sorting the corners. An
// element that is not a number becomes -1. The array itself is not resolved, so a reference passed
// here raises kPdfWrongKind.
PdfRect pdfReadRect(const PdfObject* array) {
  if (array == nullptr || array->kind != kPdfArray) pdfRaise(kPdfWrongKind);
  if (pdfListLength(array->data.list) != 4) pdfRaise(kPdfWrongKind);
  PdfRect rect{};
  pdfArrayNumbers(array, 4, rect.v);
  return rect;
}

const PdfOperator* pdfFindOperator(const char* keyword) {
  for (int32_t i = 0; i < kPdfOperatorCount; ++i) {
    if (std::strcmp(pdfOperatorTable[i].name, keyword) == 0) return &pdfOperatorTable[i];
  }
  return nullptr;
}

// Copies an object with everything nested in it. References are copied as references and not
// followed, so the copy stops at them. The elements of a list must be PdfObjects, because each is
// copied as one.
PdfObject* pdfCopyObject(const PdfObject* object) {
  if (object == nullptr) return nullptr;
  PdfObject* copy = pdfNewObject(object->kind);
  copy->length = object->length;
  copy->data = object->data;
  // The reader is shared with the original, so reading through one object moves the position for
  // the other too.
  copy->stream = object->stream;
  switch (object->kind) {
    case kPdfString:
    case kPdfName:
      copy->data.bytes = copy_bytes(object->data.bytes, object->length);
      break;
    case kPdfReference:
      if (object->data.reference != nullptr) {
        auto* ref = static_cast<PdfReference*>(pdfAlloc(sizeof(PdfReference)));
        *ref = *object->data.reference;
        copy->data.reference = ref;
      }
      break;
    case kPdfArray:
    case kPdfDictionary:
    case kPdfStream: {
      // A bare stream keyword makes an object of this kind without a list.
      if (object->data.list == nullptr) break;
      // The nodes are copied in their order; nesting is bounded by the parse.
      PdfList* list = pdfListCreate();
      // Appending through the tail keeps the order. Using push_node would reverse it, changing
      // array indexes and which of two equal keys is found.
      PdfListNode** tail = &list->head;
      for (const PdfListNode* n = object->data.list->head; n != nullptr; n = n->next) {
        auto* node = static_cast<PdfListNode*>(pdfAlloc(sizeof(PdfListNode)));
        node->next = nullptr;
        node->element = pdfCopyObject(static_cast<const PdfObject*>(n->element));
        node->key = n->key;
        node->name = n->name != nullptr
                         ? copy_bytes(n->name, static_cast<int32_t>(std::strlen(n->name)))
                         : nullptr;
        *tail = node;
        tail = &node->next;
        ++list->length;
      }
      copy->data.list = list;
      break;
    }
    default:
      break;
  }
  return copy;
}

// For [1 0 R 2] the stack holds mark, 1, 0, R, 2. The 2 is popped first, then R takes 0 and 1 with
// it, then the mark ends the loop; the list reads reference, 2.
PdfObject* pdfBuildArray() {
  PdfObject* array = pdfNewObject(kPdfArray);
  array->data.list = pdfListCreate();
  for (;;) {
    PdfObject* o = pop_value();
    if (o->kind == kPdfMark) break;
    pdfListPush(array->data.list, o);
  }
  return array;
}

// Pops pairs, value before key, down to the mark. The first pair of the file is added last and
// ends up at the front, so the first of two equal keys wins.
PdfObject* pdfBuildDict() {
  PdfObject* dict = pdfNewObject(kPdfDictionary);
  dict->data.list = pdfListCreate();
  for (;;) {
    PdfObject* value = pop_value();
    if (value->kind == kPdfMark) break;
    // With an odd number of operands, as in << /A >>, the name is taken as the value and the mark
    // turns up here as the key, which raises kPdfWrongKind.
    PdfObject* key = pdfPop();
    if (key->kind != kPdfName) pdfRaise(kPdfWrongKind);
    pdfDictAdd(dict, key->data.bytes, key->length, value);
  }
  return dict;
}

// Fills o with the next file object and returns the token kind, not the object kind. That is how
// parse_collection and pdfReadObject notice a closing bracket, for which o is left as it was.
int32_t pdfParseObject(PdfStreamReader* r, PdfObject* o) {
  const int32_t kind = pdfNextToken(r, &g_token);
  switch (kind) {
    case kPdfTokenEnd:
      o->kind = kPdfEndOfData;
      break;
    case kPdfTokenKeyword:
      // Only the kind is set here; pdfReadObject opens the data when the keyword follows a
      // dictionary.
      if (std::strcmp(g_token.text, "stream") == 0) {
        o->kind = kPdfStream;
      } else if (!fill_keyword(o)) {
        pdfRaise(kPdfMalformed);
      }
      break;
    case kPdfTokenArrayOpen:
      parse_collection(r, o, kPdfTokenArrayClose);
      break;
    case kPdfTokenDictOpen:
      parse_collection(r, o, kPdfTokenDictClose);
      break;
    case kPdfTokenArrayClose:
    case kPdfTokenDictClose:
      break;  // the caller decides
    default:
      fill_simple(o, kind);  // malformed tokens and braces are refused there
      break;
  }
  return kind;
}

// Does not recurse: an opening bracket becomes a mark that the caller has to push along with the
// operands after it, and the closing token builds the collection from the stack at once.
int32_t pdfParseContentObject(PdfStreamReader* r, PdfObject* o) {
  const int32_t kind = pdfNextToken(r, &g_token);
  switch (kind) {
    case kPdfTokenEnd:
      o->kind = kPdfEndOfData;
      break;
    case kPdfTokenKeyword:
      if (!fill_keyword(o)) {
        // In compatibility mode an unknown keyword turns into a null object, so that reading can
        // go on.
        if (!pdfDoc()->compatibility) pdfRaise(kPdfMalformed);
        o->kind = kPdfNull;
      }
      break;
    case kPdfTokenArrayOpen:
    case kPdfTokenDictOpen:
    case kPdfTokenBraceOpen:
    case kPdfTokenBraceClose:
      o->kind = kPdfMark;
      break;
    case kPdfTokenArrayClose:
      take(o, pdfBuildArray());
      break;
    case kPdfTokenDictClose:
      take(o, pdfBuildDict());
      break;
    default:
      fill_simple(o, kind);
      break;
  }
  return kind;
}

PdfObject* pdfReadObject(PdfStreamReader* r) {
  PdfObject* o = pdfNewObject(kPdfNull);
  const int32_t kind = pdfParseObject(r, o);
  if (kind == kPdfTokenArrayClose || kind == kPdfTokenDictClose) pdfRaise(kPdfMalformed);
  if (o->kind == kPdfDictionary && pdfReaderIsPlain(r)) {
    // The position is taken before the look ahead, so a token other than stream can be read again
    // by the next call.
    const int64_t at = pdfReaderTell(r);
    if (pdfNextToken(r, &g_token) == kPdfTokenKeyword && std::strcmp(g_token.text, "stream") == 0) {
      // The list stays in data.list, so the object still answers look-ups as a dictionary.
      o->stream = pdfOpenStream(r, o);
      o->kind = kPdfStream;
    } else {
      pdfReaderSeek(r, at);
    }
  }
  return o;
}

PdfObject* pdfReadContentToken(PdfStreamReader* r) {
  PdfObject* o = pdfNewObject(kPdfNull);
  pdfParseContentObject(r, o);
  return o;
}

// Expects the reader just behind the stream keyword. The data starts after the rest of that line
// and runs for Length bytes, whatever they contain.
PdfStreamReader* pdfOpenStream(PdfStreamReader* r, PdfObject* dictionary) {
  const int64_t start = pdfReaderSkipLine(r);
  const PdfObject* length = pdfDictGet(dictionary, "Length");
  if (length == nullptr) pdfRaise(kPdfMissing);
  if (length->kind != kPdfInteger) pdfRaise(kPdfWrongKind);
  // A negative Length, or data that would run past the end of the file, is
  // refused rather than clipped.
  if (length->data.integer < 0) pdfRaise(kPdfMalformed);
  // The start is a 64-bit value, so the sum cannot wrap. Data that ends exactly at the end of the
  // file is accepted.
  if (start + length->data.integer > pdfDoc()->file_size) pdfRaise(kPdfMalformed);
  PdfStreamReader* data = pdfReaderCreate(start, length->data.integer, pdfDoc()->object_number);
  const PdfObject* filter = pdfDictGet(dictionary, "Filter");
  if (filter == nullptr) return data;
  if (filter->kind == kPdfName) {
    pdfSetupFilter(data, filter->data.bytes, dictionary, 0);
  } else if (filter->kind == kPdfArray) {
    // A chain: each filter decodes the output of the one before, with the
    // DecodeParms element of its own place. An image coding passed on as
    // stored can only come last, since nothing here decodes it.
    const int32_t count = pdfListLength(filter->data.list);
    if (count > kPdfMaxFilters) pdfRaise(kPdfUnsupported);
    for (int32_t i = 0; i < count; ++i) {
      const PdfObject* name = pdfArrayGet(filter, i);
      // An element that is not a name is skipped, but the later filters keep their own index and
      // so their own parameters.
      if (name == nullptr || name->kind != kPdfName) continue;
      if (i + 1 < count && pdfIsImageCoding(name->data.bytes)) pdfRaise(kPdfUnsupported);
      pdfSetupFilter(data, name->data.bytes, dictionary, i);
    }
  } else {
    pdfRaise(kPdfUnsupported);
  }
  return data;
}
