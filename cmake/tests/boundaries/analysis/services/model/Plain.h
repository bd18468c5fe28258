#pragma once
// A plain model header that includes a service: refused.
#include "analysis/numerics/Result.h"
#include "analysis/services/Smooth/Smooth.h"
