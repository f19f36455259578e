// The frame reader as a whole process, for the decoding benchmark's paired runs beside the ffmpeg
// command line: decodes every frame of the movie named to BGRA and drops it. Exit status 0 when
// the number of frames read is the one given.
#include <cstdlib>
#include <exception>
#include <string>

#include "Platform/AV/FrameReader.hpp"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    try {
        kavri::av::FrameReader reader(argv[1]);
        long frames = 0;
        while (reader.nextFrame()) ++frames;
        return frames == std::strtol(argv[2], nullptr, 10) ? 0 : 1;
    } catch (const std::exception&) {
        return 1;
    }
}
