#pragma once

#include <optional>
#include <string>

#include "Media/SourceSignalInfoReader.hpp"
#include "Platform/Dispatch/Task.hpp"
#include "Platform/Foundation/Published.hpp"

namespace kavri {

// The loading state of one signal-information popover: each load clears what was shown, and only
// the newest load (or none, after a reset) may publish its answer. Main thread only.
class SourceSignalInfoModel {
public:
    explicit SourceSignalInfoModel(SourceSignalInfoReader& reader = SourceSignalInfoReader::shared());

    Published<std::optional<SourceSignalInfo>> info;
    Published<std::optional<std::string>> error;
    Published<bool> isLoading{false};

    void load(const MediaAsset& asset);
    void reset();

private:
    SourceSignalInfoReader& reader_;
    Uuid generation_ = Uuid::random();
    std::optional<dispatch::Task<SourceSignalInfo>> task_;
};

}  // namespace kavri
