/*
 * Hands out one static table of the module's functions, listed in the order of MediaLibrary's
 * fields.
 */
#include "Platform/AV/MediaModuleParts.hpp"

extern "C" const kavri::av::detail::MediaLibrary* kavriMediaLibrary() {
    using namespace kavri::av::detail;
    static const MediaLibrary library{openFrameReader, openSampleReader,       openMovieWriter, openResampler,
                                      probeMedia,      readVideoSampleTimings, canEncode};
    return &library;
}
