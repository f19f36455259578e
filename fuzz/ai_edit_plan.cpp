// Feeds arbitrary bytes to the edit plan reader as a provider's reply: a reply is read as a
// plan or refused with the plan's own Korean messages, and an accepted plan encodes and decodes
// back to the same actions.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "AIEditing/AIEditPlan.hpp"
#include "Platform/Foundation/Errors.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    try {
        const kavri::AIEditPlan plan = kavri::AIEditPlan::parse(reply);
        const kavri::AIEditPlan again = kavri::decodeAIEditPlan(kavri::encodeAIEditPlan(plan));
        if (kavri::encodeAIEditPlan(again) != kavri::encodeAIEditPlan(plan)) std::abort();
    } catch (const kavri::StudioError&) {
    }
    return 0;
}
