// Names a tree header in angle brackets (refused) and a system one (kept).
#include <analysis/main/Window.h>
#include <vector>
