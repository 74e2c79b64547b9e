// The content-stream operators the lexer recognises as operator objects, in
// search order. Handlers are attached by the content interpreter.
#include <iterator>

#include "raster/mrc/pdf/PdfObject.h"

PdfOperator pdfOperatorTable[] = {
    {"b", nullptr},   {"B", nullptr},   {"b*", nullptr}, {"B*", nullptr}, {"BDC", nullptr},
    {"BI", nullptr},  {"BMC", nullptr}, {"BT", nullptr}, {"BX", nullptr}, {"c", nullptr},
    {"cm", nullptr},  {"CS", nullptr},  {"cs", nullptr}, {"d", nullptr},  {"d0", nullptr},
    {"d1", nullptr},  {"Do", nullptr},  {"DP", nullptr}, {"EI", nullptr}, {"EMC", nullptr},
    {"ET", nullptr},  {"EX", nullptr},  {"f", nullptr},  {"F", nullptr},  {"f*", nullptr},
    {"G", nullptr},   {"g", nullptr},   {"gs", nullptr}, {"h", nullptr},  {"i", nullptr},
    {"ID", nullptr},  {"j", nullptr},   {"J", nullptr},  {"K", nullptr},  {"k", nullptr},
    {"l", nullptr},   {"m", nullptr},   {"M", nullptr},  {"MP", nullptr}, {"n", nullptr},
    {"q", nullptr},   {"Q", nullptr},   {"re", nullptr}, {"RG", nullptr}, {"rg", nullptr},
    {"ri", nullptr},  {"s", nullptr},   {"S", nullptr},  {"SC", nullptr}, {"sc", nullptr},
    {"SCN", nullptr}, {"scn", nullptr}, {"sh", nullptr}, {"T*", nullptr}, {"Tc", nullptr},
    {"Td", nullptr},  {"TD", nullptr},  {"Tf", nullptr}, {"Tj", nullptr}, {"TJ", nullptr},
    {"TL", nullptr},  {"Tm", nullptr},  {"Tr", nullptr}, {"Ts", nullptr}, {"Tw", nullptr},
    {"Tz", nullptr},  {"v", nullptr},   {"w", nullptr},  {"W", nullptr},  {"W*", nullptr},
    {"y", nullptr},   {"'", nullptr},   {"\"", nullptr},
};

const int32_t kPdfOperatorCount = static_cast<int32_t>(std::size(pdfOperatorTable));
static_assert(std::size(pdfOperatorTable) == 73);
