#pragma once
// A speech recording for the local transcription tests: espeak-ng speaking Korean sentences when
// it is installed, padded or cut to the asked length by ffmpeg; without espeak-ng, ffmpeg's own
// tone bursts (two seconds on, one off) stand in. Either way a 22,050 Hz mono 16-bit WAV file.

#include <filesystem>
#include <string>

namespace kavri::testing {

// True when espeak-ng can be run.
bool hasSpeechSynthesiser();
// Writes the recording; throws std::runtime_error when ffmpeg fails.
void writeSpeechFile(const std::filesystem::path& path, double seconds);

}  // namespace kavri::testing
