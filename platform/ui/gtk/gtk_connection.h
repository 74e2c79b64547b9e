// The X connection under the display backend, kept apart from the window
// headers (Xlib's macros clash with their names).
#pragma once

namespace platform::gtk {

// Opens the toolkit on the display DISPLAY names (X11 only); false when it
// cannot be opened. From then on a broken connection does not end the
// process: display_lost() turns true and the loops stop.
bool open_connection();
bool display_lost();

}  // namespace platform::gtk
