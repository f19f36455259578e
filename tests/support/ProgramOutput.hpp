#pragma once
// Runs a program (ffprobe, ffmpeg) with an argument vector, no shell, and collects what it wrote.

#include <string>
#include <vector>

namespace kavri::testing {

struct ProgramOutput {
    int status = -1;  // exit status; -1 when it could not start or did not exit normally
    std::string out;
    std::string err;
};

ProgramOutput runProgram(const std::vector<std::string>& arguments);

// One stream entry of `ffprobe -show_streams` as key=value pairs (first stream of the type).
struct ProbedStream {
    std::string codecName, profile, pixelFormat, colorPrimaries, colorTransfer, colorSpace;
    long long frames = -1;  // counted by decoding
    int width = 0, height = 0, channels = 0, sampleRate = 0;
};
struct ProbedMovie {
    bool probed = false;
    double duration = 0;
    std::vector<ProbedStream> video, audio;
};
ProbedMovie probeWithFFprobe(const std::string& path);

// Decodes every stream to nothing; true when ffmpeg reports no error.
bool decodesWithoutErrors(const std::string& path);

}  // namespace kavri::testing
