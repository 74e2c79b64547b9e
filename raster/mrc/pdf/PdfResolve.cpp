// Resolution of indirect references. The cross-reference table that answers
// them is read with the document structure; until it is there, a reference
// names an object that cannot be found.
#include "raster/mrc/pdf/PdfCore.h"
#include "raster/mrc/pdf/PdfObject.h"

PdfObject* pdfResolve(PdfObject* object) {
  if (object != nullptr && object->kind == kPdfReference) pdfRaise(kPdfMissing);
  return object;
}
