#pragma once
// Fixture writers save through the header writers as the programs do; the
// file they write appears when the writer's scope ends.
#include "core/SDFdata.h"

namespace testfiles {

struct CommitAtEnd {
    core::SDFdata& d;
    ~CommitAtEnd() { d.CommitSave(); }
};

} // namespace testfiles
