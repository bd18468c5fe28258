// Plugs the main window's own commands: may include its ids.
#include "editor/main/CommandIds.h"
// Closes the main window: the main window's own code may include its header.
#include "editor/main/TForm1.h"
