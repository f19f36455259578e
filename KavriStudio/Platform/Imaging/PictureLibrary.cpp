#include "Platform/Imaging/PictureLibrary.hpp"

#include <dlfcn.h>

#include <filesystem>

namespace kavri::imaging::detail {

namespace {

const PictureLibrary* loadPictureLibrary() {
#ifdef KAVRI_PICTURE_LIBRARY_LINKED
    return kavriPictureLibrary();
#else
    // The module is installed beside this library, in the build tree as when installed.
    Dl_info self{};
    if (dladdr(reinterpret_cast<const void*>(&pictureLibrary), &self) == 0 || !self.dli_fname) return nullptr;
    const std::filesystem::path module = std::filesystem::path(self.dli_fname).parent_path() / "libkavri_pictures.so";
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    using Entry = const PictureLibrary* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(handle, "kavriPictureLibrary"));
    return entry ? entry() : nullptr;
#endif
}

}  // namespace

const PictureLibrary* pictureLibrary() {
    static const PictureLibrary* const library = loadPictureLibrary();
    return library;
}

}  // namespace kavri::imaging::detail
