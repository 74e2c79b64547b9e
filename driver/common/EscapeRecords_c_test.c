/* Compiles the escape records as C: the user interface library's document
 * events and the graphics library must see the same bytes in either
 * language. The sizes and offsets are checked by the header itself at
 * compile time; this program also checks them at run time against the
 * numbers the C compiler lays down. */
#include <stdio.h>

#include "driver/common/EscapeRecords.h"

int main(void) {
  AnnotationQuery query = {0};
  JobInfoRecord info = {0};
  PaperMarginTail tail = {0};
  int failed = 0;
  query.sheetLength = 1.0f;
  info.time[5] = 1;
  tail.margins[3] = 1;
  failed |= sizeof query != 44 || offsetof(AnnotationQuery, sheetLength) != 40;
  failed |= sizeof info != 768 || offsetof(JobInfoRecord, time) != 754;
  failed |= sizeof tail != 10 || offsetof(PaperMarginTail, margins) != 2;
  failed |= DRVESC_QUERY_ANNOTATIONS != 20481 || DRVESC_SET_PAPER_MARGINS != 20496;
  if (failed) fprintf(stderr, "escape records differ in C\n");
  return failed;
}
