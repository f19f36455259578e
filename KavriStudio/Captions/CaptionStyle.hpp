#pragma once

#include <iterator>
#include <optional>
#include <type_traits>
#include <vector>

#include "Captions/CaptionTypography.hpp"
#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// The recipe of one piece of rendered text: the text, its look and where it sits on the frame.
// `size` is points of a frame 1080 pixels high; `bottom` is the last baseline's height above the
// lower edge as a fraction of the frame height; `positionX` a fraction of the frame width.
struct CaptionStyle {
    Text text;  // every line-break character starts a new line
    double size = 52;
    double bottom = 0.09;
    Text alignment = Text("center");  // "left", "center" or "right"
    bool background = false;
    std::optional<CaptionTypography> typography;  // absent: the default typography
    std::optional<double> positionX;              // absent: the alignment's own placement

    friend bool operator==(const CaptionStyle&, const CaptionStyle&) = default;

    // Throws StudioError at the first rule that fails. Caption clips use the caption limits; title
    // clips, photo text layers and the image engine's text pictures the text-layer limits.
    void validate(bool usesTextLayerLimits = false) const;
};

// A caption style without its text: what saved styles, style files and restyling carry.
struct CaptionAppearance {
    double size = 52;
    double bottom = 0.09;
    Text alignment = Text("center");
    bool background = false;
    std::optional<CaptionTypography> typography;
    std::optional<double> positionX;

    friend bool operator==(const CaptionAppearance&, const CaptionAppearance&) = default;

    static CaptionAppearance of(const CaptionStyle& style);
    CaptionStyle style(const Text& text) const;

    // Validates as the style with text "가" under the caption limits, also for text layers.
    void validate() const;

    // The clip with its caption restyled, or none when nothing changes. The clip must carry a caption.
    template <class Clip>
    std::optional<Clip> restyledClip(const Clip& clip) const;

    // The changed clips among the selected ones, in project order; all or nothing.
    template <class Project, class IdSet>
    auto restyledClips(const Project& project, const IdSet& selection) const;
};

// The caption being edited in the caption editor (not stored).
struct CaptionEditorDraft {
    CaptionStyle style;
    double start = 0;     // seconds on the timeline
    double duration = 0;  // seconds
    std::optional<Uuid> selected;  // the caption clip being edited; none for a new caption

    friend bool operator==(const CaptionEditorDraft&, const CaptionEditorDraft&) = default;
};

inline constexpr const char* kCaptionStyleMessage = "자막 내용 또는 스타일을 확인하세요.";
inline constexpr const char* kCaptionSelectionMessage = "스타일을 적용할 자막을 선택하세요.";
inline constexpr const char* kCaptionSelectionChangedMessage = "선택한 자막이 변경되었습니다. 다시 선택하세요.";
inline constexpr std::size_t kMaxRestyledCaptions = 500;

// Lines of a text split at every line-break character (LF, VT, FF, CR, NEL, U+2028, U+2029);
// CR LF is two breaks.
std::size_t captionLineCount(std::string_view text);

void to_json(Json& j, const CaptionStyle& v);
void from_json(const Json& j, CaptionStyle& v);
void to_json(Json& j, const CaptionAppearance& v);
void from_json(const Json& j, CaptionAppearance& v);

template <class Clip>
std::optional<Clip> CaptionAppearance::restyledClip(const Clip& clip) const {
    const CaptionStyle& old = *clip.caption;
    CaptionStyle restyled = style(old.text);
    restyled.validate(false);
    if (restyled == old) return std::nullopt;
    Clip changed = clip;
    changed.caption = std::move(restyled);
    return changed;
}

template <class Project, class IdSet>
auto CaptionAppearance::restyledClips(const Project& project, const IdSet& selection) const {
    using Clip = std::decay_t<decltype(*std::begin(project.clips))>;
    validate();
    if (selection.empty() || selection.size() > kMaxRestyledCaptions) throw StudioError(kCaptionSelectionMessage);
    std::vector<const Clip*> found;
    for (const auto& clip : project.clips)
        if (selection.count(clip.id) > 0) found.push_back(&clip);
    if (found.size() != selection.size()) throw StudioError(kCaptionSelectionChangedMessage);
    for (const Clip* clip : found)
        if (!clip->caption) throw StudioError(kCaptionSelectionChangedMessage);
    std::vector<Clip> changed;
    for (const Clip* clip : found)
        if (auto restyled = restyledClip(*clip)) changed.push_back(std::move(*restyled));
    return changed;
}

}  // namespace kavri
