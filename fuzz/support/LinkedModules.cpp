// Every fuzz target runs with the modules' code linked in. A module that cannot be reached stops
// the target before its first input, instead of failing every input as one that does not open.
// (The media, vision and network tables throw when they cannot be loaded; the pictures' is null.)
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "Platform/AV/MediaLibrary.hpp"
#include "Platform/Foundation/NetworkLibrary.hpp"
#include "Platform/Imaging/PictureLibrary.hpp"
#include "Platform/Vision/VisionLibrary.hpp"

namespace {

template <class Reach>
void requireModule(const char* module, Reach reach) {
    bool reached = false;
    try {
        reached = reach();
    } catch (const std::exception&) {
    }
    if (reached) return;
    std::fprintf(stderr, "fuzz target without the code it tests: the %s module cannot be reached\n", module);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    requireModule("media (libkavri_media.so)", [] { return (kavri::av::detail::mediaLibrary(), true); });
    requireModule("vision (libkavri_vision.so)", [] { return (kavri::vision::detail::visionLibrary(), true); });
    requireModule("network (libkavri_network.so)", [] { return (kavri::http::detail::networkLibrary(), true); });
    requireModule("pictures (libkavri_pictures.so)", [] { return kavri::imaging::detail::pictureLibrary() != nullptr; });
    return 0;
}
