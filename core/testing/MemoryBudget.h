#pragma once
// A memory limit for one test: while a MemoryBudget lives, the bytes held
// through operator new may not grow by more than the budget; an allocation
// that would pass it throws std::bad_alloc, as under a real limit. Builds
// without AddressSanitizer also lower the address-space limit (setrlimit) by
// the same amount; ASan reserves far more address space than it uses, so
// there the counting alone holds the line.
//
// Link MemoryBudget.cpp into the test program (it replaces operator new and
// delete to count).
#include <cstddef>
#include <sys/resource.h>

namespace testfiles {

class MemoryBudget {
  public:
    explicit MemoryBudget(std::size_t bytes);
    ~MemoryBudget();
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    // Most bytes held above the start while the budget lived.
    std::size_t Peak() const;
    // True when the address-space limit is set too.
    bool AddressLimitSet() const { return rlimitSet_; }

  private:
    rlimit old_{};
    bool rlimitSet_ = false;
};

} // namespace testfiles
