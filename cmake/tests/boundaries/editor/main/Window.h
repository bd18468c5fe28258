#pragma once
// crosses: a header includes the main window's ids (every module would see them)
#include "editor/main/CommandIds.h"
