// The content interpreter: runs a page's content streams and collects one
// image record for each image drawn (raster/mrc/pdf/PdfPageTable.h). It
// carries out only what an image-only page needs: the graphics-state stack,
// the matrix, image XObjects, fill colours and colour spaces, marked content,
// text-object and compatibility brackets. Every other operator refuses the
// page with 20, except inside a text object, where a fault drops the rest of
// the operator and the interpretation goes on. Text that would be seen
// refuses the page even there: only invisible text (rendering mode 3, the
// searchable layer of a scanned page) passes, so that no page loses what it
// shows.
#pragma once

#include <cstdint>

#include "raster/mrc/pdf/PdfCore.h"
#include "raster/mrc/pdf/PdfDocument.h"

struct PdfObject;
struct PdfStreamReader;

// The body of pdfGetPage: builds the page object table of page n.
void pdfRunPage(int32_t n);

void pdfSetupPage(const PdfPage* page);
void pdfStartPageTable(float width, float height, int32_t rotate);
void pdfResetGState();
void pdfPageTranslate(float scale, float tx, float ty);
// cm: the operand matrix times the current one. A result that is not finite
// raises 1 and leaves the matrix as it was.
void pdfConcatCtm(float a, float b, float c, float d, float e, float f);
void pdfGSave();
void pdfGRestore();
PdfGState* pdfCurrentGState();
// True when x is finite and truncates to a 32-bit signed integer.
bool pdfFitsInt32(float x);

void pdfRunContents(PdfObject* contents);
void pdfRunContentStream(PdfStreamReader* stream);
// Runs one operator's handler. Inside a text object a fault other than
// running out of memory (13), a file access (11), bad compressed data (14)
// or visible text drops the rest of the operator; the scopes it entered are
// left.
void pdfRunOperator(const PdfOperator* op);
void pdfDoXObject(const PdfObject* name);

void pdfResourceStackCreate();
void pdfPushResources(PdfObject* dictionary);
void pdfPopResources();
PdfObject* pdf_current_resources();

// The operator handlers of pdfOperatorTable.
namespace pdf_ops {
void b();
void B();
void b_star();
void B_star();
void BDC();
void BI();
void BMC();
void BT();
void BX();
void c();
void cm();
void cs();
void CS();
void d();
void d0();
void d1();
void Do();
void DP();
void EI();
void EMC();
void ET();
void EX();
void f();
void F();
void f_star();
void g();
void G();
void gs();
void h();
void i();
void ID();
void j();
void J();
void k();
void K();
void l();
void m();
void M();
void MP();
void n();
void q();
void Q();
void re();
void rg();
void RG();
void ri();
void s();
void S();
void sc();
void SC();
void scn();
void SCN();
void sh();
void Tc();
void Td();
void TD();
void Tf();
void Tj();
void TJ();
void TL();
void Tm();
void Tr();
void Ts();
void Tw();
void Tz();
void T_star();
void v();
void w();
void W();
void W_star();
void y();
void quote();
void double_quote();
}  // namespace pdf_ops
