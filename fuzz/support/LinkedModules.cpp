// Every fuzz target runs with the modules' code linked in. A module that cannot be reached stops
// the target before its first input, instead of failing every input as one that does not open.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "Platform/AV/MediaLibrary.hpp"
#include "Platform/Foundation/NetworkLibrary.hpp"
#include "Platform/Imaging/PictureLibrary.hpp"
#include "Platform/Vision/VisionLibrary.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    try {
        kavri::av::detail::mediaLibrary();
        kavri::vision::detail::visionLibrary();
        kavri::http::detail::networkLibrary();
        if (!kavri::imaging::detail::pictureLibrary())
            throw std::runtime_error("the picture module libkavri_pictures.so could not be loaded");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz target without the code it tests: %s\n", e.what());
        std::abort();
    }
    return 0;
}
