// Plugs the main window's own commands: may include its ids.
#include "editor/main/CommandIds.h"
