/*
 * Makes the recording with external programs: espeak-ng speaks into a side file that ffmpeg fits
 * to length, or ffmpeg generates everything when the version query does not exit with 0.
 */
#include "support/SpeechFixture.hpp"

#include <stdexcept>

#include "support/ProgramOutput.hpp"

namespace kavri::testing {

bool hasSpeechSynthesiser() { return runProgram({"espeak-ng", "--version"}).status == 0; }

void writeSpeechFile(const std::filesystem::path& path, double seconds) {
    const std::string length = std::to_string(seconds);
    if (hasSpeechSynthesiser()) {
        // A separate name, as ffmpeg cannot overwrite its own input: talk.wav gives
        // talk-spoken.wav.
        const std::filesystem::path spoken = path.parent_path() / (path.stem().string() + "-spoken.wav");
        const std::string text =
            "안녕하세요. 오늘은 자동 자막을 시험합니다. 음성 인식은 이 컴퓨터 안에서만 실행됩니다. "
            "문장 사이에는 잠깐 쉬어 갑니다. 자막은 클립의 시작 위치에 맞춰 들어갑니다. "
            "마지막으로 한 번 더 말합니다. 감사합니다.";
        if (runProgram({"espeak-ng", "-v", "ko", "-s", "140", "-g", "12", "-w", spoken.string(), text}).status != 0)
            throw std::runtime_error("espeak-ng failed");
        // apad adds endless silence, so -t ends the output: 10 s of speech gains 20 s when 30 are
        // asked.
        const ProgramOutput made = runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", spoken.string(), "-af",
                                               "apad", "-t", length, "-ar", "22050", "-ac", "1", "-c:a", "pcm_s16le",
                                               path.string()});
        if (made.status != 0) throw std::runtime_error("ffmpeg failed: " + made.err);
        return;
    }
    // At t = 4 mod gives 1, audible; at t = 5 it gives 2, silent. eval=frame recomputes this over
    // time.
    const ProgramOutput made = runProgram(
        {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=310:sample_rate=22050:duration=" + length,
         "-af", "volume='if(lt(mod(t,3),2),0.6*(0.6+0.4*sin(7*t)),0)':eval=frame", "-ac", "1", "-c:a", "pcm_s16le",
         path.string()});
    if (made.status != 0) throw std::runtime_error("ffmpeg failed: " + made.err);
}

}  // namespace kavri::testing
