#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/JsonCoding.hpp"
#include "Values/ModelEnums.hpp"

namespace kavri {

// The editor functions the command search can jump to, in catalogue order (the last tie-break of
// the search ranking).
enum class StudioCommand {
    color, mask, crop, liquify, retouch, effects, presets, nodes,
    layers, histogram, scopes, exportProject, colorSettings, importMedia, revealProject, multicam
};
KAVRI_ENUM(StudioCommand, {StudioCommand::color, "color"}, {StudioCommand::mask, "mask"}, {StudioCommand::crop, "crop"},
           {StudioCommand::liquify, "liquify"}, {StudioCommand::retouch, "retouch"}, {StudioCommand::effects, "effects"},
           {StudioCommand::presets, "presets"}, {StudioCommand::nodes, "nodes"}, {StudioCommand::layers, "layers"},
           {StudioCommand::histogram, "histogram"}, {StudioCommand::scopes, "scopes"}, {StudioCommand::exportProject, "export"},
           {StudioCommand::colorSettings, "colorSettings"}, {StudioCommand::importMedia, "importMedia"},
           {StudioCommand::revealProject, "revealProject"}, {StudioCommand::multicam, "multicam"})

// Every command in catalogue order.
const std::vector<StudioCommand>& allStudioCommands();
std::string_view commandTitle(StudioCommand command);
std::string_view commandSymbolName(StudioCommand command);
// Search words, separated by single spaces, searched together with the title.
std::string_view commandKeywords(StudioCommand command);

// A snapshot of the editor state that decides which commands are available.
struct StudioCommandContext {
    Workspace workspace = Workspace::image;
    bool hasSelectedLayer = false;
    bool selectedClipIsVideo = false;
    bool hasClips = false;
    bool hasVideoClip = false;
    bool hasSaveURL = false;
    bool isBusy = false;
    bool showingHome = false;

    friend bool operator==(const StudioCommandContext&, const StudioCommandContext&) = default;
};

bool isCommandAvailable(StudioCommand command, const StudioCommandContext& context);

// The form in which queries and searched texts are compared (case, width and diacritics folded).
std::string normalizedForSearch(std::string_view text);
// Whether `a` ranks before `b` for the query's tokens: title matches first, then catalogue order.
bool commandSearchOrder(StudioCommand a, StudioCommand b, const std::vector<std::string>& normalizedTokens);
// The available commands whose title and keywords contain every word of the query, ranked.
std::vector<StudioCommand> searchCommands(std::string_view query, const StudioCommandContext& context);

// The highlighted result: `selected` when it is among the results, else the first result.
std::optional<StudioCommand> highlightedCommand(const std::vector<StudioCommand>& results, std::optional<StudioCommand> selected);
// The command one step (+1 or -1) from the highlight, held at the ends; none without results.
std::optional<StudioCommand> movedSelection(const std::vector<StudioCommand>& results, std::optional<StudioCommand> selected,
                                            int step);

}  // namespace kavri
