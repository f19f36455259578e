/*
 * Each method writes one file under the given name into the shared temporary folder and returns
 * its full path, which a test can then hand to an import. The methods don't depend on one another
 * and can be called in any order.
 */
#pragma once

// Media files made in code for the store's import tests: a short movie with sound, a tone, a
// small picture and a tiny RAW file.

#include <fstream>
#include <string>

#include "Platform/AV/AudioFile.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"
#include "Platform/Imaging/TinyDNG.hpp"
#include "support/MediaFixtures.hpp"

namespace kavri::test {

struct GeneratedMediaFiles {
    testing::TempFolder media;

    // Fifteen frames of 1/30 s make half a second of picture. With withSound false the audio
    // settings are left unset.
    std::string movie(const char* name, bool withSound = true) {
        av::MovieWriterSettings s;
        s.width = 64;
        s.height = 32;
        s.frameDuration = av::MediaTime(1, 30);
        if (withSound) s.audio = av::AudioWriterSettings{48000, 2, 96000};
        const std::string path = media.file(name);
        testing::writeIndexMovie(path, s, 15);
        return path;
    }
    std::string tone(const char* name) {
        const std::string path = media.file(name);
        av::AudioFileWriter writer(path, {av::AudioFileType::wav, av::AudioSampleEncoding::int16, 48000, 1});
        // 24000 samples at 48000 Hz last half a second, as long as the movie. With one channel, a
        // frame is a single float, so the same count serves the write below.
        const std::vector<float> samples = testing::tone(0, 24000, 1, 48000);
        writer.write(samples.data(), 24000);
        writer.close();
        return path;
    }
    std::string picture(const char* name) {
        const std::string path = media.file(name);
        imaging::ImageContext context;
        imaging::ImageWriteOptions options;
        options.format = imaging::ImageFileFormat::png;
        imaging::writeImage(imaging::testing::rampImage(6, 4), context, path, options);
        return path;
    }
    std::string raw(const char* name) {
        const std::string path = media.file(name);
        auto bytes = imaging::testing::TinyDNG::make([](int, int) -> std::array<double, 3> { return {0.3, 0.3, 0.3}; });
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
};

}  // namespace kavri::test
