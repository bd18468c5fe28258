/*
 * Converts settings text fields to numbers by passing them to core's string conversions.
 */
#include "MethodSettings.h"

#include "NumberText.h"

namespace methods {

int ReadInt(const std::string& field) {
    return core::StrToInt(field);
}

double ReadFloat(const std::string& field) {
    // Widens core's float result to double.
    return static_cast<double>(core::StrToFloat(field));
}

} // namespace methods
