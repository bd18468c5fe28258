// A test may build the main window's state to drive a module: kept.
#include "analysis/main/Window.h"

int Rows(const ChannelList& list);
