#pragma once
// A module's interface, included by another module: kept.
#include "analysis/main/Hooks.h"
#include "analysis/services/model/Plain.h"
