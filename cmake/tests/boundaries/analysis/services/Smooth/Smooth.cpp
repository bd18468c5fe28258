// A service that includes the main window's folder: refused.
#include "analysis/services/Smooth/Smooth.h"
#include "analysis/main/Channels.h"
