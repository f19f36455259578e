/*
 * The static is initialised once, even with several threads calling, so later calls return the
 * same pointer, null included.
 */
#include "Platform/Imaging/PictureLibrary.hpp"

#include "Platform/Foundation/ModuleLoader.hpp"

namespace kavri::imaging::detail {

const PictureLibrary* pictureLibrary() {
    static const PictureLibrary* const library =
        kavri::detail::moduleTable(&kavriPictureLibrary, "libkavri_pictures.so", "kavriPictureLibrary");
    return library;
}

}  // namespace kavri::imaging::detail
