/*
 * Captures a source file's size and modification date, checks the numbers held for a multicam
 * placement, and converts both to and from JSON. A signature sits inside an angle and the angles
 * inside the clip reference, so the JSON functions nest in the same way. Decoding applies no range
 * checks, so a decoded reference is known to be sound only once its validity checks have passed.
 */
#include "Multicam/MulticamClipReference.hpp"

#include <cerrno>
#include <unordered_set>

#include <sys/stat.h>

namespace kavri {

namespace {
constexpr double kMaxOffset = 120;
constexpr double kUpperSlack = 0.000001;
constexpr std::int64_t kMaxPixels = 100000;
// Equals twice kMaxOffset plus a microsecond: a switch from an angle at +120 s to one at -120 s
// moves sourceIn by 240 s, and the effect offset has to make up for all of it.
constexpr double kMaxEffectTimeOffset = 240.000001;

bool finite(double v) { return std::isfinite(v); }
}  // namespace

MulticamFileSignature MulticamFileSignature::ofFile(const std::string& path, const std::string& assetName) {
    struct stat info {};
    // stat follows symbolic links, so a link yields the size and date of its target.
    if (::stat(path.c_str(), &info) != 0) throwPosixError(path);
    if (!S_ISREG(info.st_mode) || info.st_size < 1) throw StudioError(kMulticamSourceUnreadablePrefix + assetName);
    // Signatures compare exactly, so this arithmetic must stay the same for stored ones to keep
    // matching. Near 1.7e9 s a double resolves about 0.24 µs, so the finest digits of the
    // nanoseconds are rounded away.
    const double unixSeconds = static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) * 1e-9;
    return {static_cast<std::int64_t>(info.st_size), Date::fromUnixSeconds(unixSeconds)};
}

bool MulticamReferenceAngle::isValid() const {
    // NaN makes every ordered comparison false, so without this test a NaN offset would pass the
    // limit check below.
    if (!finite(offset) || !finite(lower) || !finite(upper) || !finite(sourceDuration)) return false;
    if (std::abs(offset) > kMaxOffset) return false;
    if (!(lower >= 0 && lower < upper)) return false;
    // The slack absorbs rounding: with a duration of 10 s, an upper of 10.0000005 passes and
    // 10.00001 fails.
    if (!(sourceDuration > 0 && upper <= sourceDuration + kUpperSlack)) return false;
    if (width < 0 || width > kMaxPixels || height < 0 || height > kMaxPixels) return false;
    if (fileSignature && (fileSignature->size < 1 || !finite(fileSignature->modified.unixSeconds()))) return false;
    return true;
}

bool MulticamClipReference::hasValidAngles() const {
    if (angles.size() < 2 || angles.size() > 4) return false;
    // angleIndex returns the first match, so a second angle on the same asset could never be
    // found.
    std::unordered_set<Uuid> seen;
    for (const auto& angle : angles)
        if (!seen.insert(angle.assetID).second) return false;
    for (const auto& angle : angles)
        if (!angle.isValid()) return false;
    return true;
}

bool MulticamClipReference::hasValidEffectTimeOffset() const {
    return finite(effectTimeOffset) && std::abs(effectTimeOffset) <= kMaxEffectTimeOffset;
}

std::optional<std::size_t> MulticamClipReference::angleIndex(const Uuid& assetID) const {
    for (std::size_t i = 0; i < angles.size(); ++i)
        if (angles[i].assetID == assetID) return i;
    return std::nullopt;
}

// In each pair of JSON functions the keys must stay identical, or written data no longer reads
// back.
void to_json(Json& j, const MulticamFileSignature& v) {
    j = Json::object();
    json::put(j, "size", v.size);
    json::put(j, "modified", v.modified);
}

void from_json(const Json& j, MulticamFileSignature& v) {
    json::requireObject(j);
    v.size = json::required<std::int64_t>(j, "size");
    v.modified = json::required<Date>(j, "modified");
}

void to_json(Json& j, const MulticamReferenceAngle& v) {
    j = Json::object();
    json::put(j, "assetID", v.assetID);
    json::put(j, "offset", v.offset);
    json::put(j, "lower", v.lower);
    json::put(j, "upper", v.upper);
    json::put(j, "sourceDuration", v.sourceDuration);
    json::put(j, "width", v.width);
    json::put(j, "height", v.height);
    json::put(j, "fileSignature", v.fileSignature);
}

void from_json(const Json& j, MulticamReferenceAngle& v) {
    json::requireObject(j);
    v.assetID = json::required<Uuid>(j, "assetID");
    v.offset = json::required<double>(j, "offset");
    v.lower = json::required<double>(j, "lower");
    v.upper = json::required<double>(j, "upper");
    v.sourceDuration = json::required<double>(j, "sourceDuration");
    v.width = json::required<std::int64_t>(j, "width");
    v.height = json::required<std::int64_t>(j, "height");
    // Read as optional, unlike the other fields, because isValid accepts an angle without a
    // signature.
    v.fileSignature = json::optional<MulticamFileSignature>(j, "fileSignature");
}

void to_json(Json& j, const MulticamClipReference& v) {
    j = Json::object();
    json::put(j, "sessionID", v.sessionID);
    json::put(j, "angles", v.angles);
    json::put(j, "effectTimeOffset", v.effectTimeOffset);
}

void from_json(const Json& j, MulticamClipReference& v) {
    json::requireObject(j);
    v.sessionID = json::required<Uuid>(j, "sessionID");
    v.angles = json::required<std::vector<MulticamReferenceAngle>>(j, "angles");
    v.effectTimeOffset = json::required<double>(j, "effectTimeOffset");
}

}  // namespace kavri
