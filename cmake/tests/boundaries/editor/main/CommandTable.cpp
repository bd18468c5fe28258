// The main window's table adds its own rows: may include its ids.
#include "editor/main/CommandIds.h"
