#include "core/LateLibrary.h"

#include <dlfcn.h>

#include <string>

namespace core {

void* LateLibrarySymbol(const char* soname, const char* name) {
    // Loading an already loaded library only counts it once more: no lock.
    void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        throw Error(std::string("ライブラリ ") + soname + " を読み込めません。" +
                    (why ? std::string("\n") + why : ""));
    }
    ::dlerror();
    void* symbol = ::dlsym(library, name);
    if (!symbol) throw Error(std::string("ライブラリ ") + soname + " に " + name + " がありません。");
    return symbol;
}

} // namespace core
