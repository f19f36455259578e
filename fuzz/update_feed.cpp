// Feeds arbitrary bytes to the update feed decoder; an accepted release must be valid and encode
// and decode back to the same value.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Updates/StudioUpdateFeed.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::string_view host = "download.example.test";
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    try {
        const auto release = kavri::decodeStudioUpdateFeed(body, host);
        if (release) {
            if (!release->isValid(host)) std::abort();
            if (kavri::Json(*release).get<kavri::StudioUpdateRelease>() != *release) std::abort();
        }
    } catch (const kavri::StudioUpdateInvalidResponse&) {
    } catch (const kavri::JsonDecodingError&) {
    }
    return 0;
}
