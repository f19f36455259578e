// Reads arbitrary bytes as the effect drag data another process may offer. Reading never throws;
// what it accepts is valid and reads back the same after a write.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Effects/EffectDragPayload.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<kavri::EffectDragPayload> payload = kavri::EffectDragPayload::decoded(text);
    if (!payload) return 0;
    if (!payload->isValid()) std::abort();
    if (kavri::EffectDragPayload::decoded(kavri::json::writeCompact(kavri::Json(*payload))) != payload) std::abort();
    return 0;
}
