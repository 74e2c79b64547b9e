// GTK for the display backend. The platform's TRUE and FALSE are constants
// and GLib's are macros: the platform's must be declared first, so every
// file of the backend takes GTK through this header.
#pragma once

// clang-format off
#include "platform/win/win.h"
#include <gtk/gtk.h>
#include <glib-unix.h>
// clang-format on
