// UI family of the platform layer (first part): the user agent that answers
// the user interface headlessly, MessageBoxW/A and GetActiveWindow.
// Library: platform_ui.
#pragma once

#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "platform/ui/user_agent.h"
