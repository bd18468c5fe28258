#include "editor/main/SiteCommandIds.h"
