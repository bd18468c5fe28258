// The main window's source that includes a module: refused.
#include "analysis/main/Hooks.h"
#include "analysis/methods/Spectrum/SpectrumPages.h"
