/*
 * Fetches the update feed, turns its JSON into a release and answers whether that release suits
 * this machine. StudioUpdateTransport::fetch() checks the HTTP response and hands the body to
 * decodeStudioUpdateFeed(), which reads the fields through from_json() and then applies isValid().
 * Versions are compared as three integers from versionComponents(), both for the application and
 * for the system. Nothing is shared between calls; a refused feed surfaces as an exception, while
 * a refused version or link is an empty optional.
 */
#include "Updates/StudioUpdateFeed.hpp"

#include <sys/utsname.h>

#include "Platform/Foundation/HttpClient.hpp"
#include "Platform/Foundation/InternetDateTime.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"

#ifndef KAVRI_UPDATE_HOST
#define KAVRI_UPDATE_HOST ""
#endif
#ifndef KAVRI_UPDATE_DOWNLOAD_HOST
#define KAVRI_UPDATE_DOWNLOAD_HOST ""
#endif

namespace kavri {
namespace {

// Keeps empty pieces, so "1..2" gives "1", "" and "2", and callers can refuse them. The pieces are
// views into text and must not outlive it.
std::vector<std::string_view> splitAtDots(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        pieces.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return pieces;
        start = dot + 1;
    }
}

// Plain ASCII ranges, so the result does not depend on the locale as isdigit() and isalnum() may.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlphanumeric(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "^/downloads/[A-Za-z0-9][A-Za-z0-9._-]{0,180}\.zip$"
bool isArchivePath(std::string_view path) {
    constexpr std::string_view prefix = "/downloads/";
    constexpr std::string_view suffix = ".zip";
    // The minimum length of 16 leaves at least one character for the name, so "/downloads/.zip"
    // with its 15 is refused and name.front() below has something to read.
    if (path.size() < prefix.size() + 1 + suffix.size() || path.substr(0, prefix.size()) != prefix ||
        path.substr(path.size() - suffix.size()) != suffix)
        return false;
    const std::string_view name = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    // 181 is the first character plus the 180 that may follow it.
    if (name.size() > 181 || !isAlphanumeric(name.front())) return false;
    for (char c : name)
        if (!isAlphanumeric(c) && c != '.' && c != '_' && c != '-') return false;
    // Searches the whole path, not just the name: "a." passes the loop, but with its suffix it
    // becomes "a..zip" and is refused.
    return path.find("..") == std::string_view::npos;
}

// 64 digits are the 32 bytes of a SHA-256 digest. Uppercase is refused, which leaves one spelling
// per digest.
bool isLowercaseHexDigest(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!isDigit(c) && !(c >= 'a' && c <= 'f')) return false;
    return true;
}

bool isAcceptableNote(const std::string& note) {
    return !note.empty() && graphemeCount(note) <= StudioUpdateRelease::kMaximumNoteLength && unicodeScalars(note) &&
           !containsControlOrFormatScalar(note);
}

}  // namespace

StudioUpdateEndpoints StudioUpdateEndpoints::fromBuild() { return {KAVRI_UPDATE_HOST, KAVRI_UPDATE_DOWNLOAD_HOST, {}}; }

// The values are joined without escaping, so platform and channel must be query-safe as they
// stand. fetch() also compares this exact text with the URL that answered.
std::string StudioUpdateEndpoints::feedURL() const {
    return "https://" + updateHost + "/v1/desktop/updates?platform=" + std::string(kStudioUpdatePlatform) +
           "&channel=" + std::string(kStudioUpdateChannel);
}

// Takes two or three numbers and fills a missing third with 0, so "2.10" becomes {2, 10, 0}.
std::optional<std::array<std::int64_t, 3>> versionComponents(std::string_view text) {
    const auto pieces = splitAtDots(text);
    if (pieces.size() < 2 || pieces.size() > 3) return std::nullopt;
    std::array<std::int64_t, 3> result{0, 0, 0};
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string_view piece = pieces[i];
        // Six digits cap a piece at 999,999, which cannot overflow. A leading zero is refused
        // unless the piece is just "0": "0.9" passes, "1.09" does not.
        if (piece.empty() || piece.size() > 6 || (piece.size() > 1 && piece.front() == '0')) return std::nullopt;
        std::int64_t value = 0;
        for (char c : piece) {
            if (!isDigit(c)) return std::nullopt;
            value = value * 10 + (c - '0');
        }
        result[i] = value;
    }
    return result;
}

// The first differing number decides; if none differs, the shorter list comes first, so {1, 2}
// precedes {1, 2, 0}.
bool versionComponentsPrecede(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return a[i] < b[i];
    return a.size() < b.size();
}

// Both lists have three numbers here, so the length rule never decides and equal versions do not
// precede each other.
bool versionComponentsPrecede(const std::array<std::int64_t, 3>& a, const std::array<std::int64_t, 3>& b) {
    return versionComponentsPrecede(std::vector<std::int64_t>(a.begin(), a.end()), std::vector<std::int64_t>(b.begin(), b.end()));
}

std::optional<std::string> validatedDownloadURL(std::string_view text, std::string_view downloadHost) {
    if (text.size() > 512 || downloadHost.empty()) return std::nullopt;
    // The written form is checked too, since the URL parser normalises case and dot segments.
    const std::string origin = "https://" + std::string(downloadHost);
    // The prefix test alone would also let through a longer host that merely begins with
    // downloadHost; the comparison of the parsed host below rules that out.
    if (text.substr(0, origin.size()) != origin || text.find("..") != std::string_view::npos) return std::nullopt;
    const auto parts = http::parseUrl(text);
    if (!parts || parts->scheme != "https" || parts->host != downloadHost) return std::nullopt;
    if (parts->port && *parts->port != "443") return std::nullopt;
    if (parts->user || parts->password || parts->query || parts->fragment) return std::nullopt;
    if (!isArchivePath(parts->path)) return std::nullopt;
    // Returns the parser's form rather than the input, so what gets opened is what was checked.
    return parts->url;
}

// Reads up to three leading numbers and ignores the rest: "6.8.0-45-generic" gives 6, 8, 0, and
// "6.8-rc1" stops after 8.
OperatingSystemVersion OperatingSystemVersion::fromReleaseText(std::string_view text) {
    OperatingSystemVersion v;
    std::int64_t* fields[] = {&v.major, &v.minor, &v.patch};
    std::size_t at = 0;
    for (std::int64_t* field : fields) {
        std::size_t start = at;
        while (at < text.size() && isDigit(text[at]) && at - start < 6) *field = *field * 10 + (text[at++] - '0');
        // Stops when no digit was read, the text ended or something other than a dot follows. A
        // seventh digit also ends the scan here, which keeps each field within what
        // versionComponents() accepts.
        if (at == start || at >= text.size() || text[at] != '.') break;
        ++at;
    }
    return v;
}

// On Linux the release field of uname() is the kernel release, so minimumOS is measured against
// the kernel and not the distribution's version.
OperatingSystemVersion OperatingSystemVersion::current() {
    utsname name{};
    if (uname(&name) != 0) return {};
    return fromReleaseText(name.release);
}

std::string OperatingSystemVersion::text() const {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

bool StudioUpdateRelease::isValid(std::string_view downloadHost) const {
    std::size_t versionPieces = 0;
    for (std::string_view piece : splitAtDots(version)) versionPieces += piece.empty() ? 0 : 1;
    // The offered version needs all three numbers: "1.4" parses but is refused here, whereas
    // minimumOS may have two.
    if (!versionComponents(version) || versionPieces != 3) return false;
    if (build < 1 || build > kMaximumBuild) return false;
    if (!versionComponents(minimumOS)) return false;
    if (!validatedDownloadURL(downloadURL, downloadHost)) return false;
    if (!isLowercaseHexDigest(sha256)) return false;
    if (notes.size() > kMaximumNotes) return false;
    for (const std::string& note : notes)
        if (!isAcceptableNote(note)) return false;
    // The length is tested first, so an overlong text never reaches the date parser.
    return graphemeCount(publishedAt) <= kMaximumPublishedAtLength && parseInternetDateTime(publishedAt).has_value();
}

bool StudioUpdateRelease::isNewer(std::string_view runningVersion, std::int64_t runningBuild) const {
    const auto offered = versionComponents(version);
    const auto running = versionComponents(runningVersion);
    if (!offered || !running) return false;
    return versionComponentsPrecede(*running, *offered) || (*running == *offered && runningBuild < build);
}

// The minimum itself is enough: 6.5.0 meets "6.5". Numbers are compared, not text, so 6.10.0 meets
// "6.9".
bool StudioUpdateRelease::isSupported(const OperatingSystemVersion& system) const {
    const auto minimum = versionComponents(minimumOS);
    const auto running = versionComponents(system.text());
    if (!minimum || !running) return false;
    return !versionComponentsPrecede(*running, *minimum);
}

// The controller stores this text to recognise skipped and already shown releases; with a
// different format, stored keys would stop matching.
std::string StudioUpdateRelease::key() const { return version + "(" + std::to_string(build) + ")"; }

// Writes the same field names that from_json() reads, so the two must change together.
void to_json(Json& j, const StudioUpdateRelease& v) {
    j = Json::object();
    json::put(j, "version", v.version);
    json::put(j, "build", v.build);
    json::put(j, "minimumOS", v.minimumOS);
    json::put(j, "downloadURL", v.downloadURL);
    json::put(j, "sha256", v.sha256);
    json::put(j, "notes", v.notes);
    json::put(j, "publishedAt", v.publishedAt);
}

// Reads the fields without judging ranges or formats; a release filled here still needs isValid().
void from_json(const Json& j, StudioUpdateRelease& v) {
    json::requireObject(j);
    v.version = json::required<std::string>(j, "version");
    v.build = json::required<std::int64_t>(j, "build");
    v.minimumOS = json::required<std::string>(j, "minimumOS");
    v.downloadURL = json::required<std::string>(j, "downloadURL");
    v.sha256 = json::required<std::string>(j, "sha256");
    v.notes = json::required<std::vector<std::string>>(j, "notes");
    v.publishedAt = json::required<std::string>(j, "publishedAt");
}

std::optional<StudioUpdateRelease> decodeStudioUpdateFeed(std::string_view body, std::string_view downloadHost) {
    if (body.size() > kStudioUpdateFeedLimit) throw StudioUpdateInvalidResponse();
    // The feed is two levels deep; anything much deeper is refused before it is walked.
    const Json feed = json::parse(body, 8);
    json::requireObject(feed);
    // Separates a feed that lacks the key, which is refused, from one whose release decodes to
    // nothing, which means there is no release to offer.
    if (!feed.contains("release")) throw StudioUpdateInvalidResponse();
    const auto schemaVersion = json::required<std::int64_t>(feed, "schemaVersion");
    const auto platform = json::required<std::string>(feed, "platform");
    const auto channel = json::required<std::string>(feed, "channel");
    const auto release = json::optional<StudioUpdateRelease>(feed, "release");
    if (schemaVersion != 1 || platform != kStudioUpdatePlatform || channel != kStudioUpdateChannel)
        throw StudioUpdateInvalidResponse();
    if (!release) return std::nullopt;
    if (!release->isValid(downloadHost)) throw StudioUpdateInvalidResponse();
    return release;
}

std::optional<StudioUpdateRelease> StudioUpdateTransport::fetch(std::function<bool()> isCancelled) const {
    if (!endpoints_.checksEnabled()) throw StudioUpdateInvalidResponse();
    http::Request request;
    request.url = endpoints_.feedURL();
    request.headers = {{"Accept", "application/json"}};
    request.timeouts = {.idleSeconds = kTimeoutSeconds, .totalSeconds = kTimeoutSeconds};
    request.bodyLimit = kStudioUpdateFeedLimit;
    request.caFile = endpoints_.caFile;
    request.isCancelled = std::move(isCancelled);
    http::Response response;
    try {
        // Only an oversized body is turned into an invalid response here; other exceptions from
        // the client pass to the caller.
        response = http::get(request);
    } catch (const http::BodyTooLarge&) {
        throw StudioUpdateInvalidResponse();
    }
    // The URL must match exactly, so an answer that reports another address, as after a redirect,
    // is refused. The cast keeps the length comparison signed; a negative announcedLength would
    // otherwise convert to a huge number and be rejected.
    if (response.url != request.url || response.status != 200 || response.mimeType != "application/json" ||
        response.announcedLength > static_cast<std::int64_t>(kStudioUpdateFeedLimit))
        throw StudioUpdateInvalidResponse();
    return decodeStudioUpdateFeed(response.body, endpoints_.downloadHost);
}

}  // namespace kavri
