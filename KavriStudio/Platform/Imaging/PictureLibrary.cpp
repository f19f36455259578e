#include "Platform/Imaging/PictureLibrary.hpp"

#include "Platform/Foundation/ModuleLoader.hpp"

namespace kavri::imaging::detail {

namespace {

const PictureLibrary* loadPictureLibrary() {
#ifdef KAVRI_PICTURE_LIBRARY_LINKED
    return kavriPictureLibrary();
#else
    return static_cast<const PictureLibrary*>(kavri::detail::loadModuleBeside(
        reinterpret_cast<const void*>(&pictureLibrary), "libkavri_pictures.so", "kavriPictureLibrary"));
#endif
}

}  // namespace

const PictureLibrary* pictureLibrary() {
    static const PictureLibrary* const library = loadPictureLibrary();
    return library;
}

}  // namespace kavri::imaging::detail
