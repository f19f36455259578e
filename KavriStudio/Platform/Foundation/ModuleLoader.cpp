/*
 * Finds a module beside the library that holds this very code, whatever the working directory, and
 * calls its entry point.
 */
#include "Platform/Foundation/ModuleLoader.hpp"

#include <dlfcn.h>

#include <filesystem>

namespace kavri::detail {

const void* loadModuleBeside(const char* fileName, const char* entryPoint) {
    Dl_info self{};
    if (dladdr(reinterpret_cast<const void*>(&loadModuleBeside), &self) == 0 || !self.dli_fname) return nullptr;
    const std::filesystem::path module = std::filesystem::path(self.dli_fname).parent_path() / fileName;
    // The handle is not closed on success, because the returned table points into the module.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    using Entry = const void* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(handle, entryPoint));
    return entry ? entry() : nullptr;
}

}  // namespace kavri::detail
