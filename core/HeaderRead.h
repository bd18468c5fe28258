#pragma once
// The values a header just read measures its samples by, checked in one
// place for the SDF and the TSD reader.
#include "core/Prompt.h"
#include "core/ReadingFile.h"

#include <cstdint>
#include <string>

namespace core {

struct HeaderRead {
    int32_t DT = 0, BurstInterval = 0;
    uint8_t SampInterUnit = 2, BurstInterUnit = 2;
    const float *A = nullptr, *B = nullptr;
    const std::string* ChItem = nullptr; // UTF-8
    int channels = 0;
};

// Refuses (FormatError naming the field and FL) a coefficient that is no
// finite number, a sampling interval of 0 or less and a negative burst
// interval; asks about channels whose A is 0 (each value reads as B), once
// for each version of FL in the process while the user goes on. False when
// the user does not.
bool CheckHeaderRead(Prompter& prompt, const std::string& FL, const ReadingFile& file, const HeaderRead& h);

} // namespace core
