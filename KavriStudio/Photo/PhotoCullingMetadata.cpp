/*
 * Turns key presses into culling commands, applies rating and flag changes to a photo's state, and
 * works out what the culling window shows and selects next. photoCullingKeyCommand yields a
 * command whose Rating part, or whose flag, can serve as the change given to
 * applyingCullingChange. keeps then decides visibility from the flag, and resolveCullingSelection
 * picks a photo from the lists before and after. cullingPairKey separately derives a comparable
 * key from a path. The functions share no state and work only on their arguments.
 */
#include "Photo/PhotoCullingMetadata.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "Platform/Foundation/Text.hpp"

namespace kavri {

// Starting from an empty object discards whatever j held before, so the result has just these two
// keys.
void to_json(Json& j, const PhotoCullingMetadata& v) {
    j = Json::object();
    json::put(j, "rating", v.rating);
    json::put(j, "flag", v.flag);
}

void from_json(const Json& j, PhotoCullingMetadata& v) {
    json::requireObject(j);
    v.rating = json::required<std::int64_t>(j, "rating");
    v.flag = json::required<PhotoCullingFlag>(j, "flag");
}

// The views point at string literals and stay valid for the whole run. With no default case, a
// compiler can warn when a new filter is not handled; a value outside the enumerators gives an
// empty title.
std::string_view title(PhotoCullingFilter filter) {
    switch (filter) {
        case PhotoCullingFilter::all: return "전체 사진";
        case PhotoCullingFilter::picked: return "선택";
        case PhotoCullingFilter::rejected: return "제외";
        case PhotoCullingFilter::undecided: return "미정";
    }
    return {};
}

bool keeps(PhotoCullingFilter filter, const std::optional<PhotoCullingMetadata>& culling) {
    // Only the flag counts here. A photo with four stars and no flag is still undecided, just like
    // one without any culling state.
    const PhotoCullingFlag flag = culling ? culling->flag : PhotoCullingFlag::undecided;
    switch (filter) {
        case PhotoCullingFilter::all: return true;
        case PhotoCullingFilter::picked: return flag == PhotoCullingFlag::pick;
        case PhotoCullingFilter::rejected: return flag == PhotoCullingFlag::reject;
        case PhotoCullingFilter::undecided: return flag == PhotoCullingFlag::undecided;
    }
    return false;
}

std::optional<PhotoCullingKeyCommand> photoCullingKeyCommand(PhotoCullingKey key, PhotoCullingModifiers m) {
    using K = PhotoCullingKey;
    using C = PhotoCullingKeyCommand;
    // Z is settled before the general modifier test because it is the one key that needs
    // modifiers.
    if (key == K::z) {
        // Equality catches both bad cases: neither held (false == false) and both held (true ==
        // true). Shift is not tested here since it only chooses between undo and redo.
        if (m.option || m.command == m.control) return std::nullopt;  // exactly one of command and control
        return m.shift ? C{C::Redo{}} : C{C::Undo{}};
    }
    // From here on a single held modifier cancels the key, so Shift-3 does not rate.
    if (m != PhotoCullingModifiers{}) return std::nullopt;
    switch (key) {
        case K::digit0: case K::keypad0: return C{C::Rating{0}};
        case K::digit1: case K::keypad1: return C{C::Rating{1}};
        case K::digit2: case K::keypad2: return C{C::Rating{2}};
        case K::digit3: case K::keypad3: return C{C::Rating{3}};
        case K::digit4: case K::keypad4: return C{C::Rating{4}};
        case K::digit5: case K::keypad5: return C{C::Rating{5}};
        case K::p: return C{C::Flag{PhotoCullingFlag::pick}};
        case K::x: return C{C::Flag{PhotoCullingFlag::reject}};
        case K::u: return C{C::Flag{PhotoCullingFlag::undecided}};
        case K::leftArrow: return C{C::Previous{}};
        case K::rightArrow: return C{C::Next{}};
        default: return std::nullopt;
    }
}

bool isCullable(MediaKind kind, std::optional<MediaAssetPurpose> purpose) {
    if (kind != MediaKind::image && kind != MediaKind::raw) return false;
    // An asset with no recorded purpose is treated as ordinary media.
    return !purpose || *purpose == MediaAssetPurpose::media;
}

namespace {

std::string lowercasedAscii(std::string s) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes of non-ASCII names can be where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Resolves "." and ".." lexically, like a standardised file URL (links are not followed).
std::filesystem::path standardised(std::string_view path) {
    std::filesystem::path p = std::filesystem::path(std::string(path)).lexically_normal();
    std::string s = p.string();
    // lexically_normal keeps a trailing slash, which would leave the file name empty: "/a/b/"
    // becomes "/a/b". The size test preserves the root "/".
    if (s.size() > 1 && s.back() == '/') s.pop_back();
    return std::filesystem::path(s);
}

}  // namespace

std::optional<PhotoCullingPairKey> cullingPairKey(MediaKind kind, std::optional<MediaAssetPurpose> purpose,
                                                  std::string_view path,
                                                  std::optional<std::string_view> originalPath) {
    if (!isCullable(kind, purpose)) return std::nullopt;
    const std::string_view chosen = (originalPath && originalPath->starts_with('/')) ? *originalPath : path;
    const std::filesystem::path file = standardised(chosen);
    // Only the extension is compared without regard to case. "/shoot/A1.JPG" as an image and
    // "/shoot/A1.dng" as a raw file both give ("/shoot", "A1"), while "a1.jpg" gives a different
    // key.
    if (kind == MediaKind::image) {
        const std::string ext = lowercasedAscii(file.extension().string());
        if (ext != ".jpg" && ext != ".jpeg") return std::nullopt;
    }
    return PhotoCullingPairKey{canonicalComposed(file.parent_path().string()),
                               canonicalComposed(file.stem().string())};
}

std::optional<PhotoCullingMetadata> applyingCullingChange(const std::optional<PhotoCullingMetadata>& old,
                                                          const PhotoCullingChange& change) {
    // Only one field changes and the other carries over. Clearing the flag of a picked three-star
    // photo leaves three stars; setting its rating to 0 after that gives nullopt.
    PhotoCullingMetadata next = old.value_or(PhotoCullingMetadata{});
    if (const auto* rating = std::get_if<PhotoCullingKeyCommand::Rating>(&change))
        next.rating = rating->stars;
    else
        next.flag = std::get<PhotoCullingFlag>(change);
    if (next.rating == 0 && next.flag == PhotoCullingFlag::undecided) return std::nullopt;
    return next;
}

// Tries the photos after the current one in the previous order, then the current one, then those
// before it, then the first candidate. With previous A B C D and current B, visible A C D selects
// C, and visible A alone selects A.
std::optional<Uuid> resolveCullingSelection(const std::optional<Uuid>& current, const std::vector<Uuid>& visible,
                                            const std::vector<Uuid>& previous, bool advance,
                                            const std::unordered_set<Uuid>& skipped) {
    std::vector<Uuid> candidates;
    // The current photo stays a candidate even when it is listed in skipped, so advancing can fall
    // back to it if nothing follows.
    for (const Uuid& id : visible)
        if (!advance || !skipped.contains(id) || (current && id == *current)) candidates.push_back(id);
    if (candidates.empty()) return std::nullopt;
    if (!current) return candidates.front();
    // Looked up once per photo of the previous list: a set keeps a filter change linear.
    const std::unordered_set<Uuid> candidateSet(candidates.begin(), candidates.end());
    auto isCandidate = [&](const Uuid& id) { return candidateSet.contains(id); };
    const bool currentIsCandidate = isCandidate(*current);
    if (!advance && currentIsCandidate) return current;
    auto found = std::find(previous.begin(), previous.end(), *current);
    if (found != previous.end()) {
        for (auto it = std::next(found); it != previous.end(); ++it)
            if (isCandidate(*it)) return *it;
    }
    // This has to come between the two scans: at the end of the list, advancing stays on the
    // current photo instead of jumping backwards.
    if (currentIsCandidate) return current;
    if (found != previous.end()) {
        // The iterator is decremented before it is read, so the scan starts just before the
        // current photo and still covers the first element.
        for (auto it = found; it != previous.begin();) {
            --it;
            if (isCandidate(*it)) return *it;
        }
    }
    // Reached when the current photo is missing from the previous list, or when that list holds no
    // candidate.
    return candidates.front();
}

}  // namespace kavri
