// The frame reader as a whole process, for the decoding benchmark's paired runs beside the ffmpeg
// command line: decodes every frame of the movie named to BGRA and drops it, reading on only as an
// export's readers do (no recent frames kept for going back). Exit status 0 when the number of
// frames read is the one given.
#include <cstdlib>
#include <exception>
#include <string>

#include "Platform/AV/FrameReader.hpp"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    try {
        kavri::av::FrameReaderOptions options;
        options.keepsRecentFrames = false;
        kavri::av::FrameReader reader(argv[1], options);
        long frames = 0;
        while (reader.nextFrame()) ++frames;
        return frames == std::strtol(argv[2], nullptr, 10) ? 0 : 1;
    } catch (const std::exception&) {
        return 1;
    }
}
