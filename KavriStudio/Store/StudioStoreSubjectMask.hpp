#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Masks/LayerMask.hpp"
#include "Masks/MaskRaster.hpp"
#include "Model/StudioProject.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"

namespace kavri {

class StudioStore;

// Selects the subject (or the background) of the selected photo layer as a raster component: the
// layer alone, without its masks, is rendered and analysed off the main thread, and the result is
// applied as one undoable edit only when the project, the layer, its picture and (when adding to
// the selected mask) that mask are still what they were. `done` is called on the main thread with
// none on success, on a silent stop or after a cancellation, else with the message to show.
void createSubjectMask(StudioStore& store, SubjectMaskSelection selection, MaskOperation operation, bool newMask,
                       dispatch::CancellationToken cancellation, std::function<void(std::optional<std::string>)> done);

// The picture an automatic selection of the layer is computed on: the layer alone, visible, opaque
// and unblended, without its masks, on a canvas of its asset's size.
StudioProject automaticSelectionProject(const StudioProject& project, const ImageLayer& layer, const MediaAsset& asset);

// Why the subject and background selections cannot run now, in Korean: which of the person
// models is missing or is not the file its manifest names (its digest), and how to install it;
// none when both are there.
std::optional<std::string> subjectMaskUnavailableReason();

}  // namespace kavri
