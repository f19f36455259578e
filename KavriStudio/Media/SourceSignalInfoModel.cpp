/*
 * Loads signal information in a task and publishes either the answer or an error text. Each load
 * or reset draws a new generation id, and a completion whose id is no longer current is ignored.
 */
#include "Media/SourceSignalInfoModel.hpp"

namespace kavri {

SourceSignalInfoModel::SourceSignalInfoModel(SourceSignalInfoReader& reader) : reader_(reader) {}

void SourceSignalInfoModel::load(const MediaAsset& asset) {
    const Uuid token = Uuid::random();
    generation_ = token;
    info = std::nullopt;
    error = std::nullopt;
    isLoading = true;
    // The work captures the reader and a copy of the asset, not the model, so the reader must
    // outlive the task.
    SourceSignalInfoReader* reader = &reader_;
    // Replacing the task cancels the previous load; its completion is never called.
    task_.emplace(dispatch::Task<SourceSignalInfo>::run(
        [reader, asset](const dispatch::CancellationToken& token) { return reader->info(asset, token); },
        [this, token](dispatch::Outcome<SourceSignalInfo> outcome) {
            if (generation_ != token) return;
            task_.reset();
            // An outcome with neither value nor error leaves both fields empty and only ends
            // loading.
            if (outcome.hasValue()) info = outcome.value();
            else if (outcome.hasError()) error = userFacingMessage(outcome.error(), "signal information");
            isLoading = false;
        }));
}

void SourceSignalInfoModel::reset() {
    generation_ = Uuid::random();
    task_.reset();
    info = std::nullopt;
    error = std::nullopt;
    isLoading = false;
}

}  // namespace kavri
