#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Effects/EditorEffect.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Values/ModelEnums.hpp"

namespace kavri {

// What an effects-panel action was built for. An action runs only while the window still shows
// that document session, project, workspace and effect target.
struct EffectPanelTarget {
    Uuid session;
    Uuid project;
    Workspace workspace = Workspace::video;
    std::optional<Uuid> target;
    friend bool operator==(const EffectPanelTarget&, const EffectPanelTarget&) = default;
};

// The group a kind is listed under; part of the text the applied-effect search looks in.
std::string_view effectCategoryTitle(EffectKind kind);

// The applied-effect list of the effects panel and its search.
namespace EffectControlList {

// One listed effect with its place in the whole list (numbers stay those of the whole list
// while a search hides some effects).
struct Row {
    EditorEffect effect;
    std::size_t index = 0;
    friend bool operator==(const Row&, const Row&) = default;
};

// The query split at white space after trimming; no terms when it is blank.
std::vector<std::string> searchTerms(std::string_view query);
// Whether every term occurs, ignoring letter case, in "<title> <category> <raw name>"; with a
// category given, only kinds of that category match.
bool matches(EffectKind kind, std::optional<std::string_view> category, const std::vector<std::string>& terms);
// The kinds matching the query, in declaration order.
std::vector<EffectKind> matchingKinds(std::string_view query);
// The effects whose kind matches the query, in list order.
std::vector<Row> rows(const std::vector<EditorEffect>& effects, std::string_view query);

}  // namespace EffectControlList

}  // namespace kavri
