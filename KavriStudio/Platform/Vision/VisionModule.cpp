/*
 * Hands out the address of the module's function table, built once on the first call.
 */
#include "Platform/Vision/VisionModuleParts.hpp"

extern "C" const kavri::vision::detail::VisionLibrary* kavriVisionLibrary() {
    using namespace kavri::vision::detail;
    // Filled by position, so the order must follow VisionLibrary's fields.
    static const VisionLibrary library{detectFaces, grabCutForeground, edgeConnectedBackground, refineMatte,
                                       matteRegions, readNetwork,       startTracker};
    return &library;
}
