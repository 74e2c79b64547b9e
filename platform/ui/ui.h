// UI family of the platform layer: the headless window tree, dialogs from
// resource templates, the standard controls and the user agent that answers
// message boxes and drives dialogs. Library: platform_ui.
#pragma once

#include "platform/ui/control_messages.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/user_agent.h"
#include "platform/ui/window.h"
