#include "driver/ui/UiMsg.h"
