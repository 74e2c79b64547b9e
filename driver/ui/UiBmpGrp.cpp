/*
 * Picks a bitmap resource from a few setting values and turns it into a picture list. Each picture
 * function checks its arguments and clears its outputs, reads the items, looks up an id in the
 * constant tables or computes it, then loads that bitmap and wraps it in a one-element list. The
 * colour-settings picture goes through the find, palette and bitmap routines here and needs a
 * palette, while the two second-colour pictures use the general loader and accept bitmaps without
 * one. Nothing is kept between calls; bitmaps and palettes pass to the caller through the output
 * pointers.
 */
#include "driver/ui/UiBmpGrp.h"

#include <cstddef>
#include <memory>

#include "driver/settings/items/Item.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/gdi_api.h"
#include "platform/modules/resource_file.h"

namespace {

constexpr WORD kItemColorMode = 270;
constexpr WORD kItem271 = 271;
constexpr WORD kItemMatching = 293;
constexpr WORD kItem390 = 390;
constexpr WORD kItemSecondColor = 442;
constexpr WORD kItemLevelFirst = 443;
constexpr WORD kItemLevelSecond = 444;
constexpr WORD kItem458 = 458;
constexpr WORD kItemFlag1311 = 1311;

constexpr LONG kNoPicture = -1;

// {key, bitmap id} pairs ended by the id -3.
struct KeyedBitmap {
  LONG key;
  LONG id;
};
constexpr LONG kEndId = -3;

// The end is recognised by the id, not the key, and is tested first, so a table may hold key 0
// although the end row has key 0 too.
LONG find_key(const KeyedBitmap* table, LONG key) {
  for (; table->id != kEndId; ++table)
    if (table->key == key) return table->id;
  return kNoPicture;
}

// Columns of tables A and B by the value of item 390.
constexpr LONG kLevels[6] = {0, 1, 2, 4, 6, 8};
// The column is the position of the value, not the value: 4 gives column 3, while 3 is not listed
// and gives -1.
int level_column(LONG item390) {
  for (int i = 0; i < 6; ++i)
    if (kLevels[i] == item390) return i;
  return -1;
}

// Table A: colour mode 0 or 3 with matching method 2 (0: no picture).
struct MethodRow {
  // Values of item 271 that share this row of pictures; rows with fewer than three are filled up
  // with -1.
  LONG keys[3];
  LONG ids[6];
};
constexpr MethodRow kTableA[] = {
    {{1, 264, -1}, {900, 909, 926, 940, 947, 925}},
    {{8, 769, 776}, {898, 908, 919, 939, 946, 918}},
    {{257, 513, -1}, {897, 0, 924, 938, 945, 0}},
    {{1032, -1, -1}, {899, 910, 948, 941, 933, 920}},
};
// Colour mode 2 with matching method 2. Here 257 shares the row of 1, and 264, 513 and 776 have no
// row, so they give no picture.
constexpr MethodRow kTableB[] = {
    {{1, 257, -1}, {906, 912, 936, 943, 931, 922}},
    {{8, 769, -1}, {905, 911, 935, 942, 932, 921}},
    {{1032, -1, -1}, {907, 913, 937, 944, 930, 923}},
};

// The row count comes from the array type, so these tables need no end row. In table A, 776 with
// level 6 takes column 4 of the second row, 946; 513 with level 1 meets a 0 there, which becomes
// -1.
template <std::size_t N>
LONG method_table(const MethodRow (&table)[N], LONG item271, LONG item390) {
  const int column = level_column(item390);
  if (column < 0) return kNoPicture;
  for (const MethodRow& row : table)
    for (LONG key : row.keys)
      if (key == item271) return row.ids[column] != 0 ? row.ids[column] : kNoPicture;
  return kNoPicture;
}

// Used for colour mode 1, where item 271 alone decides; several values share a bitmap.
constexpr KeyedBitmap kMonochrome[] = {{1, 903},   {513, 901}, {769, 902}, {8, 902},
                                       {264, 903}, {776, 901}, {257, 902}, {0, kEndId}};
// Keyed by the matching method for modes 0 and 3. Method 2 is absent because it goes to the method
// tables before this one is searched.
constexpr KeyedBitmap kColorMethods[] = {{1, 895}, {3, 914}, {4, 916}, {0, kEndId}};
constexpr KeyedBitmap kTwoColorMethods[] = {{1, 896}, {3, 915}, {4, 917}, {0, kEndId}};
constexpr KeyedBitmap kSecondColor[] = {{0, 5237}, {1, 5238}, {0, kEndId}};

// The outputs are cleared only once the arguments pass, so a refused call leaves them as they were
// and a later failure leaves the list null. A palette handle already in the slot is overwritten,
// not deleted; the caller must have dealt with it.
bool arguments_ok(const UiSetDat* working, PreviewBitmapItem** list, HPALETTE* palette) {
  if (list == nullptr || working == nullptr || !UiSetDatValid(working)) return false;
  *list = nullptr;
  if (palette != nullptr) *palette = nullptr;
  return true;
}

// Loads a second-colour bitmap through the picture control's loader.
WORD load_list(HINSTANCE module, HWND window, LONG id, PreviewBitmapItem** list,
               HPALETTE* palette) {
  HBITMAP bitmap = nullptr;
  // The id is narrowed to 16 bits here, so callers must have ruled out -1 first.
  const WORD r = UiBmpLoad(module, window, static_cast<WORD>(id), palette, &bitmap);
  if (r != kUiBmpOk) return r;
  return UiBmpOneItemList(bitmap, list);
}

}  // namespace

const BITMAPINFOHEADER* UiBmpGrpFindBitmap(HINSTANCE module, WORD id, HGLOBAL* resource,
                                           DWORD* size) {
  if (resource != nullptr) *resource = nullptr;
  if (size != nullptr) *size = 0;
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_BITMAP);
  if (found == nullptr) return nullptr;
  HGLOBAL loaded = LoadResource(module, found);
  const DWORD bytes = SizeofResource(module, found);
  const auto* data = static_cast<const BYTE*>(LockResource(loaded));
  if (data == nullptr) return nullptr;
  platform::gdi::DibView view;
  // The order matters: the header size is compared with the resource size before the subtraction,
  // which is unsigned and would wrap to a huge length. Only then are the bytes that remain checked
  // against the rows the header promises.
  if (!platform::gdi::read_dib_header(reinterpret_cast<const BITMAPINFO*>(data), bytes,
                                      DIB_RGB_COLORS, &view) ||
      view.header_bytes > bytes ||
      !platform::gdi::attach_dib_bits(&view, data + view.header_bytes, bytes - view.header_bytes,
                                      static_cast<std::uint64_t>(view.height))) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(data);
  // The routines here read a plain 40-byte header with its colour table.
  if (header->biSize != sizeof(BITMAPINFOHEADER) || UiBmpGrpColorCount(header) < 0) return nullptr;
  // The outputs are filled after the last check, so a null result comes with a null handle and
  // size 0.
  if (resource != nullptr) *resource = loaded;
  if (size != nullptr) *size = bytes;
  return header;
}

LONG UiBmpGrpColorCount(const BITMAPINFOHEADER* header) {
  if (header == nullptr) return -1;
  const WORD bits = header->biBitCount;
  const LONG full = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
  if (header->biClrUsed == 0) return full;
  // The comparison is unsigned, so a huge biClrUsed cannot pass as negative. A 4-bit header may
  // give up to 16 entries, and 17 is refused; a 24-bit one may carry an optional table of up to
  // 256.
  if (header->biClrUsed > DWORD(full == 0 ? 256 : full)) return -1;
  return static_cast<LONG>(header->biClrUsed);
}

HPALETTE UiBmpGrpCreatePalette(const BITMAPINFOHEADER* bitmap) {
  const LONG count = UiBmpGrpColorCount(bitmap);
  // Covers a null header (-1) as well as a bitmap without a colour table (0).
  if (count <= 0) return nullptr;
  // LOGPALETTE already contains one entry, hence count - 1: 256 colours take 8 + 4 * 255 = 1028
  // bytes.
  const std::size_t bytes = sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * std::size_t(count - 1);
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[bytes]);
  if (!block) return nullptr;
  auto* palette = reinterpret_cast<LOGPALETTE*>(block.get());
  // The version number that Windows expects in a LOGPALETTE.
  palette->palVersion = 0x300;
  palette->palNumEntries = static_cast<WORD>(count);
  const auto* colours =
      reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(bitmap) + bitmap->biSize);
  // Copied member by member because RGBQUAD stores blue first and PALETTEENTRY red first.
  for (LONG i = 0; i < count; ++i)
    palette->palPalEntry[i] =
        PALETTEENTRY{colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue, 0};
  return CreatePalette(palette);
}

// The two headers may differ in their colours, which lets a caller draw the same bits with another
// table. They must have the same number of entries, since the position of the bits in `resource`
// is worked out from the count in `header`.
HBITMAP UiBmpGrpCreateBitmap(HWND window, const BITMAPINFOHEADER* header,
                             const BITMAPINFOHEADER* resource, HPALETTE palette) {
  const LONG colours = UiBmpGrpColorCount(header);
  if (header == nullptr || resource == nullptr || colours < 0) return nullptr;
  // A negative height marks rows stored top down. The device bitmap needs the positive size, while
  // SetDIBits still reads the sign from the header.
  const LONG height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  const BYTE* bits =
      reinterpret_cast<const BYTE*>(resource) + resource->biSize + 4 * std::size_t(colours);
  HDC screen = GetDC(window);
  if (screen == nullptr) return nullptr;
  HBITMAP bitmap = nullptr;
  HDC memory = CreateCompatibleDC(screen);
  if (memory != nullptr) {
    HPALETTE previous = palette != nullptr ? SelectPalette(memory, palette, FALSE) : nullptr;
    if (palette != nullptr) RealizePalette(memory);
    // Made from the window's context, not the memory one: a new memory context holds a monochrome
    // bitmap, and a bitmap compatible with it would be monochrome too.
    bitmap = CreateCompatibleBitmap(screen, header->biWidth, height);
    if (bitmap != nullptr &&
        SetDIBits(memory, bitmap, 0, static_cast<UINT>(height), bits,
                  reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS) == 0) {
      DeleteObject(bitmap);
      bitmap = nullptr;
    }
    // The palette is taken out of the context before that goes, so the caller can delete it later.
    if (previous != nullptr) SelectPalette(memory, previous, FALSE);
    DeleteDC(memory);
  }
  ReleaseDC(window, screen);
  return bitmap;
}

LONG UiBmpGrpColorBitmapId(LONG colorMode, LONG item271, LONG item390, LONG method) {
  switch (colorMode) {
    case 0:
    case 3:
      // Only method 2 looks at items 271 and 390; the other methods have one bitmap each.
      return method == 2 ? method_table(kTableA, item271, item390)
                         : find_key(kColorMethods, method);
    case 1:
      return find_key(kMonochrome, item271);
    case 2:
      return method == 2 ? method_table(kTableB, item271, item390)
                         : find_key(kTwoColorMethods, method);
    default:
      return kNoPicture;
  }
}

LONG UiBmpGrpLevelBitmapId(BOOL flag1311, LONG item458, LONG item442, LONG level) {
  if (item442 != 0 && item442 != 1) return kNoPicture;
  // Three yes-or-no choices number eight groups of seven bitmaps. All three set gives group 7,
  // whose first id is 5276 + 49 = 5325.
  const LONG group = (flag1311 ? 2 : 0) + (item458 != 0 ? 1 : 0) + (item442 == 1 ? 4 : 0);
  LONG step = 6;
  if (level <= 0) {
    step = 0;
  } else if (level <= 249) {
    // Levels 1 to 50 give step 1, 51 to 101 step 2, and so on to step 5 at 249; from 250 on the
    // step stays 6. Higher steps have lower ids, so group 0 runs from 5276 down to 5270.
    step = 1 + level / 51;
  }
  return 5276 + 7 * group - step;
}

WORD UiBmpGrpColorPicture(HINSTANCE module, HWND window, DWORD controlId, const UiSetDat* working,
                          PreviewBitmapItem** list, HPALETTE* palette) {
  (void)controlId;
  if (!arguments_ok(working, list, palette) || palette == nullptr) return kUiBmpMissingArgument;
  LONG mode = 0;
  LONG item271 = 0;
  LONG item390 = 0;
  LONG method = 0;
  if (!UiBmpReadValue(working, kItemColorMode, &mode) ||
      !UiBmpReadValue(working, kItem271, &item271) ||
      !UiBmpReadValue(working, kItem390, &item390) ||
      !UiBmpReadValue(working, kItemMatching, &method))
    return kUiBmpReadFailure;
  const LONG id = UiBmpGrpColorBitmapId(mode, item271, item390, method);
  // Must come before the cast to WORD, which would turn -1 into the resource id 65535.
  if (id < 0) return kUiBmpFailure;
  HGLOBAL resource = nullptr;
  const BITMAPINFOHEADER* bitmap = UiBmpGrpFindBitmap(module, static_cast<WORD>(id), &resource);
  if (bitmap == nullptr) return kUiBmpMissingResource;
  *palette = UiBmpGrpCreatePalette(bitmap);
  // A bitmap without a colour table ends here as well, so this picture works only with palette
  // bitmaps.
  if (*palette == nullptr) return kUiBmpNoMemory;
  HBITMAP made = UiBmpGrpCreateBitmap(window, bitmap, bitmap, *palette);
  // From here on a failure leaves a palette in the slot with a null list, and the caller still has
  // to delete that palette.
  if (made == nullptr) return kUiBmpFailure;
  return UiBmpOneItemList(made, list);
}

WORD UiBmpGrpPlusColorPicture(HINSTANCE module, HWND window, DWORD controlId,
                              const UiSetDat* working, PreviewBitmapItem** list,
                              HPALETTE* palette) {
  (void)controlId;
  if (!arguments_ok(working, list, palette)) return kUiBmpMissingArgument;
  LONG second = 0;
  if (!UiBmpReadValue(working, kItemSecondColor, &second)) return kUiBmpReadFailure;
  const LONG id = find_key(kSecondColor, second);
  if (id < 0) return kUiBmpFailure;
  return load_list(module, window, id, list, palette);
}

WORD UiBmpGrpPlusLevelPicture(HINSTANCE module, HWND window, DWORD controlId,
                              const UiSetDat* working, PreviewBitmapItem** list,
                              HPALETTE* palette) {
  (void)controlId;
  if (!arguments_ok(working, list, palette)) return kUiBmpMissingArgument;
  LONG flag = 0;
  LONG item458 = 0;
  LONG second = 0;
  if (!UiBmpReadValue(working, kItemFlag1311, &flag) ||
      !UiBmpReadValue(working, kItem458, &item458) ||
      !UiBmpReadValue(working, kItemSecondColor, &second))
    return kUiBmpReadFailure;
  // Checked before the level is read, because this value decides which of the two level items
  // applies. It also keeps the id function below from answering -1.
  if (second != 0 && second != 1) return kUiBmpReadFailure;
  LONG level = 0;
  if (!UiBmpReadValue(working, second == 0 ? kItemLevelFirst : kItemLevelSecond, &level))
    return kUiBmpReadFailure;
  return load_list(module, window, UiBmpGrpLevelBitmapId(flag != 0, item458, second, level), list,
                   palette);
}
