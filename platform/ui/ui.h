// UI family of the platform layer: the headless window tree, dialogs from
// resource templates, the standard controls, program windows (message loop,
// menus, accelerators, toolbar, status bar, scrolling, drops) and the user
// agent that answers message boxes and drives dialogs and program windows;
// property sheets and the common property sheet host, the common choosers,
// and opening documents and help pages.
// Library: platform_ui.
#pragma once

#include "platform/ui/accelerator.h"
#include "platform/ui/bars.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/compstui.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/program_window.h"
#include "platform/ui/prop_sheet.h"
#include "platform/ui/shell_open.h"
#include "platform/ui/user_agent.h"
#include "platform/ui/window.h"
#include "platform/ui/window_agent.h"
