#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// Where update checks go. Both hosts are build settings; an empty update host turns checks off.
struct StudioUpdateEndpoints {
    std::string updateHost;    // host name, optionally with ":port"
    std::string downloadHost;  // the only host a release's archive link may name
    std::string caFile;        // empty: the system's certificate authorities

    static StudioUpdateEndpoints fromBuild();
    bool checksEnabled() const { return !updateHost.empty(); }
    // "https://<updateHost>/v1/desktop/updates?platform=linux-x86_64&channel=stable"
    std::string feedURL() const;
};

inline constexpr std::string_view kStudioUpdatePlatform = "linux-x86_64";
inline constexpr std::string_view kStudioUpdateChannel = "stable";
inline constexpr std::size_t kStudioUpdateFeedLimit = 65'536;

// Three integers (major, minor, patch) of a version text of two or three dot-separated numbers;
// none for any other text ("1.2.3.4", "1..2", "01.2", a piece longer than six digits).
std::optional<std::array<std::int64_t, 3>> versionComponents(std::string_view text);
// True when a sorts before b (the first differing element decides; a shorter list sorts first).
bool versionComponentsPrecede(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b);
bool versionComponentsPrecede(const std::array<std::int64_t, 3>& a, const std::array<std::int64_t, 3>& b);

// The archive link when it is an https link to one ".zip" name directly under "/downloads/" on
// `downloadHost` (port absent or 443, no user, query or fragment); none otherwise.
std::optional<std::string> validatedDownloadURL(std::string_view text, std::string_view downloadHost);

// The running system's version (the kernel release on Linux).
struct OperatingSystemVersion {
    std::int64_t major = 0;
    std::int64_t minor = 0;
    std::int64_t patch = 0;

    static OperatingSystemVersion current();
    // Leading "major.minor[.patch]" of a release text such as "6.1.0-18-amd64".
    static OperatingSystemVersion fromReleaseText(std::string_view text);
    std::string text() const;
    friend bool operator==(const OperatingSystemVersion&, const OperatingSystemVersion&) = default;
};

// One advertised release. `sha256` is shown to the user so they can check the archive they
// download; this system never compares it with anything.
struct StudioUpdateRelease {
    std::string version;
    std::int64_t build = 0;
    std::string minimumOS;
    std::string downloadURL;
    std::string sha256;
    std::vector<std::string> notes;
    std::string publishedAt;

    friend bool operator==(const StudioUpdateRelease&, const StudioUpdateRelease&) = default;

    bool isValid(std::string_view downloadHost) const;
    bool isNewer(std::string_view runningVersion, std::int64_t runningBuild) const;
    bool isSupported(const OperatingSystemVersion& system) const;
    // "1.4.0(57)": how the stored preferences name a release.
    std::string key() const;

    static constexpr std::int64_t kMaximumBuild = 2'147'483'647;
    static constexpr std::size_t kMaximumNotes = 12;
    static constexpr std::size_t kMaximumNoteLength = 240;
    static constexpr std::size_t kMaximumPublishedAtLength = 40;
};

void to_json(Json& j, const StudioUpdateRelease& v);
void from_json(const Json& j, StudioUpdateRelease& v);

// Every response the feed checks refuse.
class StudioUpdateInvalidResponse : public std::runtime_error {
public:
    StudioUpdateInvalidResponse() : std::runtime_error("invalid update response") {}
};

// The release a feed body offers, or none when its "release" is null. Throws
// StudioUpdateInvalidResponse for a refused feed and JsonDecodingError for malformed JSON.
std::optional<StudioUpdateRelease> decodeStudioUpdateFeed(std::string_view body, std::string_view downloadHost);

// One feed request over HTTPS (loaded afresh each time: no cache, cookies or credentials).
class StudioUpdateTransport {
public:
    explicit StudioUpdateTransport(StudioUpdateEndpoints endpoints) : endpoints_(std::move(endpoints)) {}

    // Throws StudioUpdateInvalidResponse for a refused response, http::TransferError for a failed
    // transfer, http::RequestCancelled when isCancelled answers true, and the decoding errors.
    std::optional<StudioUpdateRelease> fetch(std::function<bool()> isCancelled = {}) const;

    static constexpr double kTimeoutSeconds = 8.0;

private:
    StudioUpdateEndpoints endpoints_;
};

}  // namespace kavri
