#pragma once
// A shared library loaded when one of its functions is first needed. The
// programs are built against its header alone, so a start does not load and
// link the library, nor what it brings, when nothing asks for it (FFTW for
// spectra, the workbook libraries for spreadsheets). The library is named by
// its soname, taken from the library found at configure time
// (suite_late_library, cmake/SuiteLateLibraries.cmake); once loaded it stays.
#include "core/Errors.h"

#include <cstring>

namespace core {

// The address of function `name` of library `soname`, loading the library
// first; throws core::Error naming both when either is missing.
void* LateLibrarySymbol(const char* soname, const char* name);

// The same as a pointer of function type F (decltype(&function)).
template <class F> F LateLibraryFunction(const char* soname, const char* name) {
    void* symbol = LateLibrarySymbol(soname, name);
    F function = nullptr;
    static_assert(sizeof function == sizeof symbol);
    std::memcpy(&function, &symbol, sizeof function);
    return function;
}

} // namespace core

// A member of a struct of a late library's functions: the function `name`,
// found in library `soname` as the struct is made (one struct, made at the
// first call, per library).
#define CORE_LATE_FUNCTION(soname, name)                                                                     \
    decltype(&::name) name = ::core::LateLibraryFunction<decltype(&::name)>(soname, #name)
