// The content operators the lexer recognises as operator objects, in search
// order, with their handlers. Each handler first takes its operands from the
// operand stack (the last one first; an empty stack raises 5 and an operand of
// the wrong kind 2), then does its work; to refuse is to raise 20.
#include <iterator>

#include "raster/mrc/pdf/PdfColour.h"
#include "raster/mrc/pdf/PdfContent.h"
#include "raster/mrc/pdf/PdfObject.h"

namespace {

// Operand kinds of an operator's signature: n number, i integer, N name,
// a array, d dictionary, D dictionary or name, s string, c name or array.
constexpr int32_t kMaxTaken = 6;

struct Operands {
  PdfObject* o[kMaxTaken];
  float number(int i) const {
    return o[i]->kind == kPdfInteger ? static_cast<float>(o[i]->data.integer) : o[i]->data.real;
  }
};

bool matches(char want, const PdfObject* o) {
  switch (want) {
    case 'n':
      return o->kind == kPdfInteger || o->kind == kPdfReal;
    case 'i':
      return o->kind == kPdfInteger;
    case 'N':
      return o->kind == kPdfName;
    case 'a':
      return o->kind == kPdfArray;
    case 'd':
      return o->kind == kPdfDictionary;
    case 'D':
      return o->kind == kPdfDictionary || o->kind == kPdfName;
    case 's':
      return o->kind == kPdfString;
    case 'c':
      return o->kind == kPdfName || o->kind == kPdfArray;
    default:
      return false;
  }
}

// Takes the operands of signature (in PDF order) from the stack.
template <size_t N>
Operands take(const char (&signature)[N]) {
  static_assert(N - 1 <= kMaxTaken);
  Operands taken{};
  for (size_t k = N - 1; k-- > 0;) {
    PdfObject* o = pdfPop();
    if (!matches(signature[k], o)) pdfRaise(kPdfWrongKind);
    taken.o[k] = o;
  }
  return taken;
}

[[noreturn]] void refuse() { pdfRaise(kPdfUnsupported); }

// The text rendering mode that draws no glyph.
constexpr int32_t kInvisibleText = 3;

// A text-showing operator: visible text is a refusal that a text object does
// not drop; invisible text passes (inside a text object) as the other text
// operators do.
[[noreturn]] void show_text() {
  if (pdfCurrentGState()->text_render != kInvisibleText) throw PdfRaised{kPdfUnsupported, true};
  refuse();
}

}  // namespace

namespace pdf_ops {

void b() { refuse(); }
void B() { refuse(); }
void b_star() { refuse(); }
void B_star() { refuse(); }
void BDC() { take("ND"); }
void BI() { refuse(); }  // inline images are not read
void BMC() { take("N"); }
void BT() { pdfDoc()->text_object = true; }
void BX() { pdfDoc()->compatibility = true; }
void c() {
  take("nnnnnn");
  refuse();
}
void cm() {
  const Operands t = take("nnnnnn");
  pdfConcatCtm(t.number(0), t.number(1), t.number(2), t.number(3), t.number(4), t.number(5));
}
void cs() { pdfCsOp(true, take("c").o[0]); }
void CS() { pdfCsOp(false, take("c").o[0]); }
void d() {
  take("an");
  refuse();
}
void d0() {
  take("nn");
  refuse();
}
void d1() {
  take("nnnnnn");
  refuse();
}
void Do() { pdfDoXObject(take("N").o[0]); }
void DP() { take("Nd"); }
void EI() {}
void EMC() {}
void ET() { pdfDoc()->text_object = false; }
void EX() { pdfDoc()->compatibility = false; }
void f() { refuse(); }
void F() { refuse(); }
void f_star() { refuse(); }
void g() { pdfGrayOp(true, take("n").number(0)); }
void G() { pdfGrayOp(false, take("n").number(0)); }
void gs() {
  take("N");
  refuse();
}
void h() { refuse(); }
void i() {
  take("n");
  refuse();
}
void ID() {}
void j() {
  take("i");
  refuse();
}
void J() {
  take("i");
  refuse();
}
void k() {
  take("nnnn");
  refuse();
}
void K() {
  take("nnnn");
  refuse();
}
void l() {
  take("nn");
  refuse();
}
void m() {
  take("nn");
  refuse();
}
void M() {
  take("n");
  refuse();
}
void MP() { take("N"); }
void n() { refuse(); }
void q() { pdfGSave(); }
void Q() { pdfGRestore(); }
void re() {
  take("nnnn");
  refuse();
}
void rg() {
  const Operands t = take("nnn");
  pdfRGBOp(true, t.number(0), t.number(1), t.number(2));
}
void RG() {
  const Operands t = take("nnn");
  pdfRGBOp(false, t.number(0), t.number(1), t.number(2));
}
void ri() {
  take("N");
  refuse();
}
void s() { refuse(); }
void S() { refuse(); }
void sc() { pdfScOp(true); }
void SC() { pdfScOp(false); }
void scn() { pdfScnOp(true); }
void SCN() { pdfScnOp(false); }
void sh() {
  take("N");
  refuse();
}
void Tc() {
  take("n");
  refuse();
}
void Td() {
  take("nn");
  refuse();
}
void TD() {
  take("nn");
  refuse();
}
void Tf() {
  take("Nn");
  refuse();
}
void Tj() {
  take("s");
  show_text();
}
void TJ() {
  take("a");
  show_text();
}
void TL() {
  take("n");
  refuse();
}
void Tm() { take("nnnnnn"); }
void Tr() {
  const int32_t mode = take("i").o[0]->data.integer;
  if (mode < 0 || mode > 7) pdfRaise(kPdfMalformed);
  pdfCurrentGState()->text_render = mode;
  refuse();
}
void Ts() {
  take("i");
  refuse();
}
void Tw() {
  take("n");
  refuse();
}
void Tz() {
  take("n");
  refuse();
}
void T_star() { refuse(); }
void v() {
  take("nnnn");
  refuse();
}
void w() {
  take("n");
  refuse();
}
void W() { refuse(); }
void W_star() { refuse(); }
void y() {
  take("nnnn");
  refuse();
}
void quote() {
  take("s");
  show_text();
}
void double_quote() {
  take("nns");
  show_text();
}

}  // namespace pdf_ops

using namespace pdf_ops;

PdfOperator pdfOperatorTable[] = {
    {"b", b},
    {"B", B},
    {"b*", b_star},
    {"B*", B_star},
    {"BDC", BDC},
    {"BI", BI},
    {"BMC", BMC},
    {"BT", BT},
    {"BX", BX},
    {"c", c},
    {"cm", cm},
    {"CS", CS},
    {"cs", cs},
    {"d", d},
    {"d0", d0},
    {"d1", d1},
    {"Do", Do},
    {"DP", DP},
    {"EI", EI},
    {"EMC", EMC},
    {"ET", ET},
    {"EX", EX},
    {"f", f},
    {"F", F},
    {"f*", f_star},
    {"G", G},
    {"g", g},
    {"gs", gs},
    {"h", h},
    {"i", i},
    {"ID", ID},
    {"j", j},
    {"J", J},
    {"K", K},
    {"k", k},
    {"l", l},
    {"m", m},
    {"M", M},
    {"MP", MP},
    {"n", n},
    {"q", q},
    {"Q", Q},
    {"re", re},
    {"RG", RG},
    {"rg", rg},
    {"ri", ri},
    {"s", s},
    {"S", S},
    {"SC", SC},
    {"sc", sc},
    {"SCN", SCN},
    {"scn", scn},
    {"sh", sh},
    {"T*", T_star},
    {"Tc", Tc},
    {"Td", Td},
    {"TD", TD},
    {"Tf", Tf},
    {"Tj", Tj},
    {"TJ", TJ},
    {"TL", TL},
    {"Tm", Tm},
    {"Tr", Tr},
    {"Ts", Ts},
    {"Tw", Tw},
    {"Tz", Tz},
    {"v", v},
    {"w", w},
    {"W", W},
    {"W*", W_star},
    {"y", y},
    {"'", quote},
    {"\"", double_quote},
};

const int32_t kPdfOperatorCount = static_cast<int32_t>(std::size(pdfOperatorTable));
static_assert(std::size(pdfOperatorTable) == 73);
