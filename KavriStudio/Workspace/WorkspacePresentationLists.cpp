/*
 * Maps a workspace to its inspector tab titles and its navigation categories through two
 * independent switches. Neither function keeps state: each call builds a new vector that belongs
 * to the caller, and the order written here is the order returned.
 */
#include "Workspace/WorkspacePresentationLists.hpp"

namespace kavri {

std::vector<std::string> inspectorTabs(Workspace workspace) {
    switch (workspace) {
        case Workspace::video:
        case Workspace::motion:
            return {"색상", "프리셋", "인물", "자막", "마스크", "효과", "구성"};
        case Workspace::image:
            return {"색상", "프리셋", "인물", "정밀", "자막", "마스크", "자르기", "유동화", "효과", "구성"};
        case Workspace::raw:
            return {"색상", "프리셋", "마스크"};
        case Workspace::audio:
            return {"색상", "프리셋", "인물", "마스크", "효과", "구성"};
    }
    // Only a value outside the cases above gets here, such as one cast from an integer, and it
    // gets no tabs.
    return {};
}

std::vector<EditorNavigationCategory> navigationCategories(Workspace workspace) {
    using C = EditorNavigationCategory;
    switch (workspace) {
        case Workspace::video: return {C::media, C::effects, C::controls};
        case Workspace::motion: return {C::effects, C::controls, C::masks};
        case Workspace::image: return {C::media, C::adjustments, C::tools, C::effects, C::layers};
        case Workspace::raw: return {C::media, C::adjustments, C::tools, C::layers};
        case Workspace::audio: return {C::media, C::adjustments, C::layers};
    }
    return {};
}

}  // namespace kavri
