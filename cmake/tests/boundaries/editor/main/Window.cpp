#include "editor/main/Window.h"
// crosses: the site module's ids in the main window's folder, outside SiteCommands.cpp
#include "editor/main/SiteCommandIds.h"
