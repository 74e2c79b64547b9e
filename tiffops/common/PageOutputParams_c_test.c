/* Compiles the page-output block as C, as a page library written in C sees
 * it. The header checks its layout at compile time; this program also
 * checks it at run time against what the C compiler lays down. */
#include <stdio.h>
#include <string.h>

#include "tiffops/common/PageOutputParams.h"

int main(void) {
  PageOutputParams block;
  WorkDirBuffer work;
  int failed = 0;
  memset(&block, 0, sizeof block);
  memset(&work, 0, sizeof work);
  block.callType = PAGE_CALL_END_JOB;
  block.imagePlane = 2;
  block.listColours[8] = 0xFFFFFFFFu;
  work.slot1040[259] = 'x';
  failed |= sizeof block != 3528 || sizeof work != 1312;
  failed |= offsetof(PageOutputParams, blackPlane) != 104;
  failed |= offsetof(PageOutputParams, multiPageLibrary) != 3344;
  failed |= offsetof(PageOutputParams, imagePlane) != 3524;
  failed |= ((const unsigned char*)&block)[3524] != 2 || ((const unsigned char*)&block)[0] != 2;
  failed |= ((const unsigned char*)&work)[1299] != 'x';
  if (failed) fprintf(stderr, "page-output block differs in C\n");
  return failed;
}
