// The text document of the printing benchmarks: a PostScript generator of
// `pages` A4 pages, 60 lines of text each in four fonts at 8 to 14 points,
// which Ghostscript turns into the PDF the benchmarks print.
#pragma once

#include <string>

inline std::string TextPagesPostScript(int pages) {
  return "%!PS\n/fonts [/Times-Roman /Helvetica /Courier /Times-Bold] def\n"
         "1 1 " + std::to_string(pages) + " { /page exch def\n"
         "  0 1 59 { /i exch def fonts i 4 mod get findfont 8 i 7 mod add scalefont setfont\n"
         "    40 800 i 13 mul sub moveto\n"
         "    (Page ) show page 3 string cvs show ( line ) show i 3 string cvs show\n"
         "    (: the quick brown fox jumps over the lazy dog, 0123456789.) show } for\n"
         "  showpage } for\n";
}
