/*
 * Collects the names through two nested enumerations: the family callback starts one over the
 * fonts of its family, and the font callback appends to the list. Both reach the state through the
 * callback value. A 0 from the font callback comes back as the family callback's own answer, so a
 * failed allocation ends the outer walk as well. Each name takes two tracked buffers, the node and
 * its text, which SubsFtFreeList releases one by one.
 */
#include "driver/job/SubsFt.h"

#include <cstring>

#include "driver/job/Regdat.h"
#include "driver/settings/base/PsMem.h"
#include "platform/text/wide_string.h"

namespace {

SubsFtState* StateOf(LPARAM state) { return reinterpret_cast<SubsFtState*>(state); }

// A linear search made for each TrueType font reported, so the work of a walk grows with the
// square of the names kept.
bool HasName(const SubsFtState* state, const WCHAR* name) {
  for (const SubsFtName* node = state->head; node != nullptr; node = node->next)
    if (lstrcmpW(node->name, name) == 0) return true;
  return false;
}

// The full name of an enumerated font, cut to its field when unterminated.
void FullNameOf(const LOGFONTW* font, WCHAR* name) {
  const auto* full = reinterpret_cast<const ENUMLOGFONTW*>(font);
  lstrcpynW(name, full->elfFullName, static_cast<int>(LF_FULLFACESIZE));
}

}  // namespace

SubsFtState* SubsFtNewState(HDC dc, SubsFtEnumerate enumerate) {
  auto* state = static_cast<SubsFtState*>(PSMEM_ALLOC(sizeof(SubsFtState)));
  if (state == nullptr) return nullptr;
  state->dc = dc;
  state->enumerate = enumerate;
  state->success = 1;
  return state;
}

int SubsFtFamilyProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD fontType, LPARAM state) {
  SubsFtState* s = StateOf(state);
  if ((fontType & TRUETYPE_FONTTYPE) == 0) return 1;
  if (font == nullptr || s == nullptr || s->enumerate == nullptr) return 0;
  WCHAR face[LF_FACESIZE];
  lstrcpynW(face, font->lfFaceName, static_cast<int>(LF_FACESIZE));
  return s->enumerate(s->dc, face, SubsFtFontProc, state);
}

int SubsFtFontProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD fontType, LPARAM state) {
  SubsFtState* s = StateOf(state);
  if ((fontType & TRUETYPE_FONTTYPE) == 0) return 1;
  if (font == nullptr || s == nullptr) return 0;
  WCHAR name[LF_FULLFACESIZE];
  FullNameOf(font, name);
  if (HasName(s, name)) return 1;
  const int length = lstrlenW(name);
  auto* node = static_cast<SubsFtName*>(PSMEM_ALLOC(sizeof(SubsFtName)));
  auto* copy =
      node != nullptr ? static_cast<WCHAR*>(PSMEM_ALLOC((length + 1) * sizeof(WCHAR))) : nullptr;
  // Also null when the node failed, so one test covers both; a node without its text never reaches
  // the list.
  if (copy == nullptr) {
    if (node != nullptr) PSMEM_FREE(node);
    s->success = 0;
    return 0;
  }
  std::memcpy(copy, name, (length + 1) * sizeof(WCHAR));
  // The node's next link is not set here: the list's end relies on PSMEM_ALLOC returning
  // zero-filled memory.
  node->name = copy;
  SubsFtName** tail = &s->head;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = node;
  // Arial adds (5 + 1) x 2 = 12 bytes.
  s->totalBytes += static_cast<DWORD>(length + 1) * sizeof(WCHAR);
  ++s->count;
  return 1;
}

void SubsFtFreeList(SubsFtState** state) {
  if (state == nullptr || *state == nullptr) return;
  SubsFtState* s = *state;
  for (SubsFtName* node = s->head; node != nullptr;) {
    // Read before the node is freed, since the link lies in the node.
    SubsFtName* next = node->next;
    PSMEM_FREE(node->name);
    PSMEM_FREE(node);
    node = next;
  }
  s->head = nullptr;
  s->count = 0;
  RegdatFree(s->fontSubTable);
  if (s->buffer != nullptr) PSMEM_FREE(s->buffer);
  PSMEM_FREE(s);
  *state = nullptr;
}
