// GDI family of the platform layer: the DDI records and codes, the engine's
// objects and services that drivers call back (surfaces, palettes and
// translations, clip regions, paths, transforms, brushes, fonts and strings,
// glyph sets, engine memory), the engine's drawing for drivers (blits,
// stretching and halftoning, text), DDI drivers and their devices, and the
// application-side GDI: device contexts of windows, memory bitmaps, the
// screen and a recording printer, with their objects, raster operations,
// DIBs, icons, fonts and text, and the installed font families.
// Library: platform_gdi.
#pragma once

#include "platform/gdi/ddi_device.h"
#include "platform/gdi/ddi_types.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/eng_blt.h"
#include "platform/gdi/eng_brush.h"
#include "platform/gdi/eng_clip.h"
#include "platform/gdi/eng_font.h"
#include "platform/gdi/eng_memory.h"
#include "platform/gdi/eng_paint.h"
#include "platform/gdi/eng_palette.h"
#include "platform/gdi/eng_path.h"
#include "platform/gdi/eng_stretch.h"
#include "platform/gdi/eng_surface.h"
#include "platform/gdi/eng_text.h"
#include "platform/gdi/eng_xform.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/glyph_set.h"
#include "platform/gdi/printer_dc.h"
