/*
 * Works out which pages share each side of a folded booklet; pairs are counted outwards from the
 * middle, or inwards from the ends when reversed.
 */
#include "driver/job/Booklet.h"

WORD BookletSideCount(WORD first, WORD last) {
  if (last < first) return 0;
  const DWORD pages = DWORD{last} - first + 1;
  return static_cast<WORD>((pages + 3) / 4 * 2);
}

int BookletPageForHalf(WORD first, WORD last, WORD side, int binding, int half, int reversed) {
  const DWORD n = BookletSideCount(first, last);
  const bool p = ((side % 2) != 0) != (binding == 1);
  // Side parity, binding and half each flip the choice, so with binding 1 pages 0..7 give 3 and 4
  // on side 0, 5 and 2 on side 1.
  const bool t = p != (half == 1);
  DWORD page;
  if (reversed == 0) {
    page = t ? DWORD{first} + n - side - 1 : DWORD{first} + n + side;
  } else {
    page = t ? DWORD{first} + 2 * n - side - 1 : DWORD{first} + side;
  }
  // A side beyond the count wraps far above last in 32 bits.
  if (page > last) return kBookletBlankPage;
  return static_cast<int>(page);
}

int BookletSectionState(WORD first, WORD last, WORD sheetsPerSection) {
  if (sheetsPerSection == 0 || last < first) return 2;
  const DWORD pages = DWORD{last} - first + 1;
  return pages >= 4 * DWORD{sheetsPerSection} ? 1 : 2;
}
