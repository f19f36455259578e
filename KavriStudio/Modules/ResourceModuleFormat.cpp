/*
 * Reads and writes the JSON of a module's manifest and signature, and decides whether such a
 * module is acceptable. Decoding settles the shape alone: the values of a decoded manifest stay
 * unchecked until validate() has run on it with a host version. verifyModuleSignature works on the
 * raw manifest bytes, so a caller has to keep the bytes it decoded rather than encode the struct
 * again. sha256HexOfFile yields the text that a resource's digest is compared with, which ties the
 * files to the manifest.
 */
#include "Modules/ResourceModuleFormat.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <vector>

#include "Modules/ModuleZIP.hpp"
#include "Platform/Foundation/Ed25519.hpp"
#include "Platform/Foundation/Sha256.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"
#include "Updates/StudioUpdateFeed.hpp"

namespace kavri {
namespace {

constexpr std::int64_t kVersionComponentLimit = 100'000;

// The limit counts graphemes, not bytes: a name of 100 Hangul syllables passes although it takes
// 300 bytes in UTF-8.
bool isDisplayName(const std::string& name) { return !name.empty() && graphemeCount(name) <= 100; }

// Capitals are refused because digests are compared as plain text with the lower-case output of
// sha256HexOfFile; an upper-case digest could not match its own file.
bool isLowerHexDigest(std::string_view text) {
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string lowercasedExtension(std::string_view path) {
    // The folder part is cut off first so that a dot in it is not taken for an extension:
    // "resources/v1.2/cover" gives an empty text, "resources/a.b.PNG" gives "png".
    const auto slash = path.rfind('/');
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = file.rfind('.');
    if (dot == std::string_view::npos) return {};
    return lowercasedASCII(file.substr(dot + 1));
}

bool extensionFits(ResourceModuleKind kind, const std::string& extension) {
    switch (kind) {
        case ResourceModuleKind::colorPreset:
        case ResourceModuleKind::audioPreset: return extension == "json";
        case ResourceModuleKind::lut: return extension == "cube";
        case ResourceModuleKind::image: return extension == "png" || extension == "jpg" || extension == "jpeg";
    }
    // Reached by a value outside the enumerators, which then fits no extension.
    return false;
}

bool isValidResource(const ResourceModuleManifest::Resource& r) {
    return r.path.starts_with("resources/") && ModuleZIP::isSafePath(r.path) && !r.path.ends_with("/") &&
           isDisplayName(r.name) && r.bytes >= 1 && r.bytes <= kModuleResourceByteLimit && isLowerHexDigest(r.sha256) &&
           extensionFits(r.kind, lowercasedExtension(r.path));
}

std::vector<std::int64_t> asList(const std::array<std::int64_t, 3>& v) { return {v.begin(), v.end()}; }

}  // namespace

void to_json(Json& j, const ResourceModuleManifest::Resource& v) {
    j = Json::object();
    json::put(j, "path", v.path);
    json::put(j, "name", v.name);
    json::put(j, "kind", v.kind);
    json::put(j, "sha256", v.sha256);
    json::put(j, "bytes", v.bytes);
}

void from_json(const Json& j, ResourceModuleManifest::Resource& v) {
    json::requireObject(j);
    v.path = json::required<std::string>(j, "path");
    v.name = json::required<std::string>(j, "name");
    v.kind = json::required<ResourceModuleKind>(j, "kind");
    v.sha256 = json::required<std::string>(j, "sha256");
    v.bytes = json::required<std::int64_t>(j, "bytes");
}

void to_json(Json& j, const ResourceModuleManifest& v) {
    j = Json::object();
    json::put(j, "formatVersion", v.formatVersion);
    json::put(j, "id", v.id);
    json::put(j, "name", v.name);
    json::put(j, "version", v.version);
    json::put(j, "minimumHostVersion", v.minimumHostVersion);
    json::put(j, "maximumHostMajor", v.maximumHostMajor);
    json::put(j, "workspaces", v.workspaces);
    json::put(j, "resources", v.resources);
}

// Ranges are left to validate(): a manifest with formatVersion 7 decodes here and is refused
// there. Fields are set in order, so a throw at a later key leaves the earlier ones filled in.
void from_json(const Json& j, ResourceModuleManifest& v) {
    json::requireObject(j);
    v.formatVersion = json::required<std::int64_t>(j, "formatVersion");
    v.id = json::required<std::string>(j, "id");
    v.name = json::required<std::string>(j, "name");
    v.version = json::required<std::string>(j, "version");
    v.minimumHostVersion = json::required<std::string>(j, "minimumHostVersion");
    v.maximumHostMajor = json::required<std::int64_t>(j, "maximumHostMajor");
    v.workspaces = json::required<std::vector<Workspace>>(j, "workspaces");
    v.resources = json::required<std::vector<ResourceModuleManifest::Resource>>(j, "resources");
}

void to_json(Json& j, const ResourceModuleSignature& v) {
    j = Json::object();
    json::put(j, "keyID", v.keyID);
    json::put(j, "signature", v.signature);
}

void from_json(const Json& j, ResourceModuleSignature& v) {
    json::requireObject(j);
    v.keyID = json::required<std::string>(j, "keyID");
    v.signature = json::required<std::string>(j, "signature");
}

ResourceModuleManifest decodeModuleManifest(std::string_view bytes) {
    try {
        // A manifest nests three levels; anything deeper is refused before it is walked.
        return json::decodeText<ResourceModuleManifest>(bytes, 8);
    } catch (const std::exception&) {
        // The decoder's own texts are English and technical.
        throw StudioError(kModuleManifestUnreadableMessage);
    }
}

ResourceModuleSignature decodeModuleSignature(std::string_view bytes) {
    try {
        return json::decodeText<ResourceModuleSignature>(bytes, 4);
    } catch (const std::exception&) {
        throw StudioError(kModuleSignatureMessage);
    }
}

std::string lowercasedASCII(std::string_view text) {
    std::string out(text);
    // Bytes from 0x80 up pass through unchanged, which keeps UTF-8 text intact, and the result
    // does not depend on the locale. 'A' (65) becomes 'a' (97).
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

bool isValidModuleIdentifier(std::string_view text) {
    // The id doubles as a folder name under the modules root. Starting with a letter rules out
    // "..", and hidden names such as the staging folders; the character set below rules out "/",
    // so an id stays a single path component.
    if (text.empty() || text.size() > 80 || !(text.front() >= 'a' && text.front() <= 'z')) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
}

std::optional<std::array<std::int64_t, 3>> parseModuleVersion(std::string_view text) {
    std::array<std::int64_t, 3> result{};
    std::size_t part = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        std::string_view piece = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Tested before the piece is stored, which keeps the index into result within 0 to 2.
        if (part >= 3) return std::nullopt;
        bool negative = false;
        if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
            negative = piece.front() == '-';
            piece.remove_prefix(1);
        }
        if (piece.empty()) return std::nullopt;
        std::int64_t value = 0;
        for (char c : piece) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
            // Tested after each digit, so value cannot pass 1,000,009 before the return, and a
            // piece of any length cannot overflow it.
            if (value > kVersionComponentLimit) return std::nullopt;
        }
        // "-0" counts as 0, while "-1" is refused.
        if (negative && value != 0) return std::nullopt;
        result[part++] = value;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (part != 3) return std::nullopt;
    return result;
}

void ResourceModuleManifest::validate(std::string_view hostVersion) const {
    const auto unusable = [] { return StudioError(kModuleUnusableMessage); };
    if (formatVersion != 1 || !isValidModuleIdentifier(id) || !isDisplayName(name)) throw unusable();
    const auto own = parseModuleVersion(version);
    const auto minimum = parseModuleVersion(minimumHostVersion);
    const auto host = parseModuleVersion(hostVersion);
    if (!own || !minimum || !host) throw unusable();
    // The upper end of the host range is a major number alone, the lower end a full version. With
    // host 0.9.0, a minimum of 0.8.0 and a maximum major of 0 pass, while a minimum of 0.9.1 fails
    // at the next check. A maximum below the minimum's own major would be an empty range.
    if (maximumHostMajor < (*minimum)[0] || maximumHostMajor < (*host)[0]) throw unusable();
    if (versionComponentsPrecede(asList(*host), asList(*minimum))) throw unusable();
    if (workspaces.empty() || std::set<Workspace>(workspaces.begin(), workspaces.end()).size() != workspaces.size())
        throw unusable();
    if (resources.empty() || resources.size() > kModuleResourceCountLimit) throw unusable();
    std::set<std::string> paths;
    // Duplicates get their own pass before the resources are checked, so a repeated path reports
    // the module as unusable even if an entry is also malformed.
    for (const Resource& r : resources)
        if (!paths.insert(r.path).second) throw unusable();
    // The sum cannot overflow: at most 512 resources of at most 67,108,864 bytes make
    // 34,359,738,368. That relies on the count check above and on isValidResource running before
    // the addition.
    std::int64_t total = 0;
    for (const Resource& r : resources) {
        if (!isValidResource(r)) throw StudioError(kModuleResourceListMessage);
        total += r.bytes;
    }
    if (total > kModuleTotalByteLimit) throw StudioError(kModuleTooLargeMessage);
}

void verifyModuleSignature(std::string_view manifestBytes, const std::optional<ResourceModuleSignature>& signature,
                           const ModuleTrustedKeys& trustedKeys, bool requireSignature) {
    if (!signature) {
        if (requireSignature) throw StudioError(kModuleSignatureRequiredMessage);
        return;
    }
    const auto key = trustedKeys.find(signature->keyID);
    if (key == trustedKeys.end()) throw StudioError(kModuleSignatureMessage);
    const std::optional<Bytes> decoded = base64Decode(signature->signature);
    // Key texts from the settings may decode to any length, so the key's form is tested before it
    // is used. An unknown key, bad Base64 and a wrong signature share one message.
    if (!decoded || !isEd25519PublicKey(key->second) || !verifyEd25519(manifestBytes, *decoded, key->second))
        throw StudioError(kModuleSignatureMessage);
}

std::string sha256HexOfFile(const std::filesystem::path& file, const dispatch::CancellationToken& cancellation) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throwPosixError("open " + file.string());
    // Closes the descriptor on every way out, including the throws for a failed read and for
    // cancellation.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    Sha256Hasher hasher;
    std::vector<std::uint8_t> buffer(1'048'576);
    while (true) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            // A signal interrupted the call before it delivered any data, so the same read is
            // simply tried again.
            if (errno == EINTR) continue;
            throwPosixError("read " + file.string());
        }
        // End of file is tested before the token, so a cancellation that arrives after the last
        // chunk still yields a digest.
        if (got == 0) break;
        cancellation.throwIfCancelled();
        // A read may deliver less than the buffer holds; hashing the full buffer would mix in
        // stale bytes.
        hasher.update(buffer.data(), static_cast<std::size_t>(got));
    }
    return hasher.finishHex();
}

}  // namespace kavri
