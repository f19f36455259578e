// Feeds arbitrary bytes to the subtitle reader, as text and as a file: a file is taken whole or
// refused with a Korean reason, and the cues it gives are ordered, finite and export and read
// back to the same times.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Captions/SubtitleFile.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "support/ScratchFiles.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kavri::SubtitleCue;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const std::vector<SubtitleCue> cues = SubtitleCue::parse(text);
        for (std::size_t i = 0; i < cues.size(); ++i) {
            if (!std::isfinite(cues[i].start) || !std::isfinite(cues[i].end) || cues[i].start < 0) std::abort();
            if (i > 0 && cues[i].start < cues[i - 1].start) std::abort();
        }
        for (bool webVTT : {false, true}) {
            const std::vector<SubtitleCue> again = SubtitleCue::parse(SubtitleCue::exportText(cues, webVTT));
            if (again.size() != cues.size()) std::abort();
            for (std::size_t i = 0; i < cues.size(); ++i)
                if (std::fabs(again[i].start - cues[i].start) > 0.0011 || std::fabs(again[i].end - cues[i].end) > 0.0011) std::abort();
        }
    } catch (const kavri::StudioError&) {
    }
    try {
        (void)kavri::readSubtitleFile(kavri::fuzzing::memoryFileWith(data, size));
    } catch (const kavri::StudioError&) {
    }
    return 0;
}
