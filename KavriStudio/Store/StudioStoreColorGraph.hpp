#pragma once

// The colour node graph of the store's selected clip: the graph commit, structure edits, node
// selection and renaming. Main thread only, like the store.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Color/VideoColorGraphSteps.hpp"
#include "Color/VideoColorNodeTarget.hpp"
#include "Model/VideoColorGraph.hpp"

namespace kavri {

class StudioStore;

// Every graph change goes through this commit: nothing while busy, without a selected clip with a
// graph, or when the mutation changes nothing; a graph that breaks a rule is refused with its
// message in the store's `error`; otherwise the clip gets the new graph as one undo step.
void commitSelectedClipColorGraph(StudioStore& store, const std::function<void(VideoColorGraph&)>& mutation);
void setSelectedClipColorGraphEnabled(StudioStore& store, bool enabled);

// Structure edits; each is one undo step and moves the selection to the node it made or kept.
void addSerialColorNode(StudioStore& store);
void addParallelColorBranch(StudioStore& store);
void deleteColorNode(StudioStore& store, const Uuid& nodeID);
void connectColorNodeInput(StudioStore& store, const Uuid& sourceID, const Uuid& targetID, std::size_t inputIndex);
void moveColorNode(StudioStore& store, const VideoColorNodeTarget& target, int direction);

// Selects a node of the selected clip's graph: name edits of the previous node are committed, the
// video-mask editor follows to a correction node, and the "색상" tab is shown.
void selectColorNode(StudioStore& store, const Uuid& nodeID);
std::optional<VideoColorNodeTarget> videoColorNodeTarget(const StudioStore& store, const Uuid& nodeID);
bool isCurrentColorNodeTarget(const StudioStore& store, const VideoColorNodeTarget& target);
std::optional<VideoColorNodeNameDraft> colorNodeNameDraft(const StudioStore& store, const Uuid& nodeID);
// True when the node carries the draft's (trimmed, at most 80 characters) name afterwards.
bool commitColorNodeNameDraft(StudioStore& store, const VideoColorNodeNameDraft& draft);
// Commits the name being typed in every name field of the store.
void endColorNodeNameEditing(StudioStore& store);

// Edits of the colour target (the selected correction node of a graded clip, else the selected
// clip or photo layer) that the noise-reduction and on-device colour features make; each is one
// undo step, nothing when there is no target or nothing changes.
void resetColorTargetNoiseReduction(StudioStore& store);
void setColorTargetNoiseReduction(StudioStore& store, bool isEnabled, double luminance, double color, double detail);
void applyOwnColorRecipe(StudioStore& store, std::vector<float> controls, std::vector<std::vector<float>> curves,
                         double strength, const std::string& modelID);

}  // namespace kavri
