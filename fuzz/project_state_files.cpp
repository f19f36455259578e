// Decodes arbitrary bytes as each of the small state files kept beside projects (the session
// record, the recent projects list and the managed folder's manifest). Whatever decodes must
// encode and decode again to the same value; a refusal must be a user-facing error.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "Model/AutomaticProjectSession.hpp"
#include "Model/ManagedProjectManifest.hpp"
#include "Model/RecentProjectLibrary.hpp"

namespace {

constexpr std::size_t kMaxDepth = 16;

template <class T>
void roundTrip(std::string_view text, bool (*same)(const T&, const T&)) {
    T value;
    try {
        value = kavri::json::decodeText<T>(text, kMaxDepth);
    } catch (const kavri::UserFacingError&) {
        return;
    }
    std::string written = kavri::json::writeCompact(kavri::json::encode(value));
    if (!same(kavri::json::decodeText<T>(written, kMaxDepth), value)) std::abort();
}

bool sameSession(const kavri::AutomaticProjectSession& a, const kavri::AutomaticProjectSession& b) {
    return a.projectURL == b.projectURL && a.recoveryURL == b.recoveryURL && a.projectID == b.projectID;
}

template <class T>
bool equal(const T& a, const T& b) {
    return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    roundTrip<kavri::AutomaticProjectSession>(text, sameSession);
    roundTrip<std::vector<kavri::RecentProject>>(text, equal);
    roundTrip<kavri::ManagedProjectManifest>(text, equal);
    return 0;
}
