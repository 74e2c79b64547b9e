// Device-font data of random bytes (a 6-byte head and a font metrics image)
// built into a device font in a private heap, then queried for its metrics,
// kerning pairs, widths and extents. The data is copied into a block of
// exactly its size, which ASan watches: every offset and count the image
// gives must be checked before it is read.
#include <vector>

#include "driver/render/DeviceFont.h"
#include "fuzz/FuzzInput.h"
#include "platform/gdi/eng_font.h"
#include "platform/system/heap.h"

namespace {

class NoGlyphs : public platform::gdi::GlyphSource {
 public:
  bool glyph(HGLYPH, platform::gdi::GlyphImage*) override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const HGLYPH glyph = static_cast<HGLYPH>(in.take(2));
  std::vector<BYTE> font(in.rest(), in.rest() + in.rest_size());
  RmPdev pdev{};
  pdev.signature = kRmPdevSignature;
  pdev.trailingSignature = kRmPdevSignature;
  pdev.heap = HeapCreate(0, 8192, 0);
  DeviceFont* built = DeviceFontBuild(&pdev, font.data(), static_cast<DWORD>(font.size()));
  if (built != nullptr) {
    DeviceFont* table[1] = {built};
    pdev.deviceFonts = table;
    pdev.deviceFontCount = 1;
    const auto handle = reinterpret_cast<DHPDEV>(&pdev);
    ULONG_PTR id = 0;
    DrvQueryFontImpl(handle, 0, 1, &id);
    DrvQueryFontTreeImpl(handle, 0, 1, QFT_KERNPAIRS, &id);
    NoGlyphs source;
    auto fo =
        platform::gdi::EngFont::create(&source, XFORML{0.5f, 0, 0, 0.5f, 0, 0}, 1, FO_TYPE_DEVICE);
    FD_DEVICEMETRICS metrics{};
    DrvQueryFontDataImpl(handle, fo.get(), QFD_MAXEXTENTS, 0, nullptr, &metrics, sizeof metrics);
    GLYPHDATA glyphData{};
    DrvQueryFontDataImpl(handle, fo.get(), QFD_GLYPHANDBITMAP, glyph, &glyphData, nullptr, 0);
    USHORT width = 0;
    HGLYPH handles[1] = {glyph};
    DrvQueryAdvanceWidthsImpl(handle, fo.get(), QAW_GETWIDTHS, handles, &width, 1);
  }
  HeapDestroy(pdev.heap);
  return 0;
}
