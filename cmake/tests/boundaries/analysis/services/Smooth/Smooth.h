#pragma once
#include "analysis/services/model/Plain.h"
