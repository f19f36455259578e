/*
 * Finds an instruction by scanning in list order and skipping null entries, so the earlier one
 * wins an overlap.
 */
#include "Platform/AV/VideoComposition.hpp"

namespace kavri::av {

std::shared_ptr<const VideoCompositionInstruction> VideoComposition::instructionAt(const MediaTime& time) const {
    for (const auto& instruction : instructions)
        if (instruction && instruction->timeRange().containsTime(time)) return instruction;
    return nullptr;
}

}  // namespace kavri::av
