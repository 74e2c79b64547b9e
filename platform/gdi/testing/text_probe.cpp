// Test support: a program that measures one text with DrawTextW and
// DT_CALCRECT in its own process and prints the rectangle and the answer,
// "left top right bottom height". Arguments: face, height, weight, box
// width, format bits, text (ASCII).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/gdi/gdi_api.h"

int main(int argc, char** argv) {
  if (argc != 7) return 2;
  LOGFONTW lf{};
  lf.lfHeight = std::atoi(argv[2]);
  lf.lfWeight = std::atoi(argv[3]);
  const std::string face = argv[1];
  for (std::size_t i = 0; i < face.size() && i < LF_FACESIZE - 1; ++i)
    lf.lfFaceName[i] = WCHAR(face[i]);
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  const std::string text = argv[6];
  const std::u16string wide(text.begin(), text.end());
  RECT rect{0, 0, std::atoi(argv[4]), 0};
  const int height = DrawTextW(dc, wide.c_str(), -1, &rect, UINT(std::atoi(argv[5])) | DT_CALCRECT);
  std::printf("%d %d %d %d %d\n", int(rect.left), int(rect.top), int(rect.right), int(rect.bottom),
              height);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  return height > 0 ? 0 : 1;
}
