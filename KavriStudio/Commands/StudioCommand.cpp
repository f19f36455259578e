/*
 * Holds the command catalogue and answers three questions about it: which commands the editor
 * state allows, which of those match a typed query, and which result is highlighted. A query is
 * folded, split into tokens and tested against each available command's folded title and keywords;
 * the matches are then sorted with title matches first. The highlight functions work on the
 * resulting list and store nothing, so the caller keeps the selection between calls.
 */
#include "Commands/StudioCommand.hpp"

#include <algorithm>

#include "Platform/Foundation/TextSearch.hpp"

namespace kavri {
namespace {

struct Entry {
    std::string_view title;
    std::string_view symbol;
    std::string_view keywords;
};

// Indexed by the enumeration's value.
constexpr Entry kEntries[] = {
    {"색상 조정", "slider.horizontal.3",
     "color colour correction exposure contrast white balance hsl curve grading wheel 색보정 노출 대비 채도 화이트밸런스 곡선 커브 혼합 휠"},
    {"마스크", "circle.lefthalf.filled", "mask masking selection 마스킹 선택 영역 브러시 피사체 배경 반전 그라디언트"},
    {"사진 자르기", "crop", "crop aspect ratio 프레임 비율 크롭 크롭핑"},
    {"픽셀 유동화", "water.waves", "liquify warp reshape 밀기 볼록 오목 형태"},
    {"정밀 리터칭", "bandage", "retouch heal clone spot repair 복구 복제 스팟 잡티 눈동자 핏줄"},
    {"효과", "fx", "effect effects blur sharpen mosaic flip 흐림 선명도 모자이크 반전"},
    {"사진 프리셋", "camera.filters", "preset presets look film 필름 프리셋"},
    {"노드 색보정", "point.3.connected.trianglepath.dotted", "node nodes graph grading fusion 노드 그래프"},
    {"레이어", "square.3.layers.3d", "layer layers stack 레이어 순서 합성"},
    {"히스토그램", "chart.bar.xaxis", "histogram rgb distribution 히스토그램 분포"},
    {"스코프", "waveform.path", "scope scopes waveform parade vectorscope 웨이브폼 파레이드 벡터스코프"},
    {"내보내기…", "square.and.arrow.up", "export render output save image video 내보내기 출력 렌더 저장 png jpeg tiff mp4"},
    {"색관리 설정…", "display",
     "color management profile icc hdr sdr rec709 rec.709 display p3 srgb 색관리 프로파일 모니터 색공간"},
    {"미디어 가져오기…", "square.and.arrow.down", "import media file 미디어 파일 불러오기 가져오기 영상 사진 음원"},
    {"프로젝트 폴더 보기", "folder", "reveal finder project folder 파인더 프로젝트 폴더 위치"},
    {"멀티캠 편집…", "rectangle.split.2x2", "multicam multicamera multi camera angle sync 다중 카메라 각도 동기화"},
};

// The enumeration value is the row number, so a command added to or moved within StudioCommand
// needs its row at the same position in kEntries.
const Entry& entry(StudioCommand command) { return kEntries[static_cast<std::size_t>(command)]; }

// Matches substrings, not whole words: "port" finds both "export" and "import". With no tokens the
// result is true, so a blank query keeps every available command.
bool containsEvery(const std::string& text, const std::vector<std::string>& tokens) {
    return std::all_of(tokens.begin(), tokens.end(), [&](const std::string& t) { return text.find(t) != std::string::npos; });
}

// The title must be folded in the same way as the tokens, or a capital letter in it would prevent
// a match.
bool isTitleMatch(StudioCommand command, const std::vector<std::string>& tokens) {
    return containsEvery(normalizedForSearch(commandTitle(command)), tokens);
}

// Splits at white space (ASCII and the Unicode spaces the folding leaves), dropping empty pieces.
std::vector<std::string> tokensOf(const std::string& text) {
    std::vector<std::string> tokens;
    std::string current;
    auto flush = [&] {
        // A moved-from string has an unspecified value, so the clear that follows is what makes
        // `current` empty for the next token.
        if (!current.empty()) tokens.push_back(std::move(current));
        current.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            flush();
            ++i;
            continue;
        }
        // U+00A0, U+2000–U+200A, U+2028, U+2029, U+202F, U+205F: two- and three-byte spaces.
        const std::string_view rest = std::string_view(text).substr(i);
        std::size_t spaceLength = 0;
        // substr shortens its result near the end of the text, so a cut-off sequence compares
        // unequal instead of reading past the end.
        if (rest.substr(0, 2) == "\xC2\xA0") spaceLength = 2;
        else if (rest.size() >= 3 && rest[0] == '\xE2' && rest[1] == '\x80' &&
                 ((static_cast<unsigned char>(rest[2]) >= 0x80 && static_cast<unsigned char>(rest[2]) <= 0x8A) || rest[2] == '\xA8' ||
                  rest[2] == '\xA9' || rest[2] == '\xAF'))
            spaceLength = 3;
        else if (rest.substr(0, 3) == "\xE2\x81\x9F")
            spaceLength = 3;
        if (spaceLength) {
            flush();
            i += spaceLength;
            continue;
        }
        // Other bytes are copied one at a time. A Korean syllable passes through as its three
        // UTF-8 bytes and stays whole within its token.
        current += text[i++];
    }
    flush();
    return tokens;
}

}  // namespace

const std::vector<StudioCommand>& allStudioCommands() {
    // Built on the first call and shared afterwards; the order is that of kStudioCommandRawValues.
    static const std::vector<StudioCommand> all = [] {
        std::vector<StudioCommand> out;
        for (const auto& [command, raw] : kStudioCommandRawValues) out.push_back(command);
        return out;
    }();
    return all;
}

std::string_view commandTitle(StudioCommand command) { return entry(command).title; }
std::string_view commandSymbolName(StudioCommand command) { return entry(command).symbol; }
std::string_view commandKeywords(StudioCommand command) { return entry(command).keywords; }

bool isCommandAvailable(StudioCommand command, const StudioCommandContext& c) {
    // These three are decided before the home screen test, so they can be available while it is
    // showing.
    if (command == StudioCommand::colorSettings) return true;
    if (command == StudioCommand::revealProject) return c.hasSaveURL;
    if (command == StudioCommand::importMedia) return !c.isBusy;
    if (c.showingHome) return false;
    const bool timeline = usesTimeline(c.workspace);
    // What an edit would act on: a selected video clip in a timeline workspace, a selected layer
    // in the others.
    const bool target = timeline ? c.selectedClipIsVideo : c.hasSelectedLayer;
    switch (command) {
    case StudioCommand::color:
    case StudioCommand::mask:
    case StudioCommand::effects: return !c.isBusy && target;
    case StudioCommand::crop:
    case StudioCommand::liquify:
    case StudioCommand::retouch: return !c.isBusy && !timeline && c.hasSelectedLayer;
    case StudioCommand::presets: return !c.isBusy && c.workspace == Workspace::raw && c.hasSelectedLayer;
    case StudioCommand::nodes: return !c.isBusy && timeline && c.selectedClipIsVideo;
    // Unlike the editing commands, layers, histogram and scopes do not look at isBusy.
    case StudioCommand::layers: return timeline ? c.hasClips : c.hasSelectedLayer;
    case StudioCommand::histogram: return !timeline && c.hasSelectedLayer;
    case StudioCommand::scopes: return timeline ? c.hasVideoClip : c.hasSelectedLayer;
    case StudioCommand::exportProject: return !c.isBusy && (timeline ? c.hasClips : c.hasSelectedLayer);
    case StudioCommand::multicam: return !c.isBusy && editsVideo(c.workspace);
    // Already answered above. Naming them keeps the switch complete without a default, so a
    // compiler can warn when a new enumerator has no case.
    case StudioCommand::colorSettings:
    case StudioCommand::importMedia:
    case StudioCommand::revealProject: break;
    }
    return false;
}

std::string normalizedForSearch(std::string_view text) { return foldedForSearch(text); }

bool commandSearchOrder(StudioCommand a, StudioCommand b, const std::vector<std::string>& tokens) {
    const bool aTitle = isTitleMatch(a, tokens);
    const bool bTitle = isTitleMatch(b, tokens);
    // A title match wins whatever its catalogue position: for "rgb", a command with the word only
    // in its keywords ranks after one with it in the title. Within a group the enumeration value
    // decides, so two different commands never tie and the sorted order is fully determined.
    if (aTitle != bTitle) return aTitle;
    return static_cast<int>(a) < static_cast<int>(b);
}

std::vector<StudioCommand> searchCommands(std::string_view query, const StudioCommandContext& context) {
    const std::vector<std::string> tokens = tokensOf(normalizedForSearch(query));
    std::vector<StudioCommand> kept;
    for (StudioCommand command : allStudioCommands()) {
        if (!isCommandAvailable(command, context)) continue;
        // The space between title and keywords stops the end of one and the start of the other
        // from forming a word that neither contains. Tokens may be spread over both parts.
        const std::string searched = normalizedForSearch(std::string(commandTitle(command)) + " " + std::string(commandKeywords(command)));
        if (containsEvery(searched, tokens)) kept.push_back(command);
    }
    std::sort(kept.begin(), kept.end(), [&](StudioCommand a, StudioCommand b) { return commandSearchOrder(a, b, tokens); });
    return kept;
}

std::optional<StudioCommand> highlightedCommand(const std::vector<StudioCommand>& results, std::optional<StudioCommand> selected) {
    // A selection that the latest query has filtered out falls through to the first result.
    if (selected && std::find(results.begin(), results.end(), *selected) != results.end()) return selected;
    if (results.empty()) return std::nullopt;
    return results.front();
}

std::optional<StudioCommand> movedSelection(const std::vector<StudioCommand>& results, std::optional<StudioCommand> selected,
                                            int step) {
    // Moving starts from the highlight, not from the raw selection: if the selection has left the
    // results, a step of +1 goes to the second result.
    const auto current = highlightedCommand(results, selected);
    if (!current) return std::nullopt;
    const auto index = static_cast<int>(std::find(results.begin(), results.end(), *current) - results.begin());
    // With three results and the highlight at index 2, a step of +1 gives 3 and is held at 2. The
    // list has at least one element here, so the upper bound is never below 0.
    const int moved = std::clamp(index + step, 0, static_cast<int>(results.size()) - 1);
    return results[static_cast<std::size_t>(moved)];
}

}  // namespace kavri
