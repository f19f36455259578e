#pragma once

#include <filesystem>
#include <vector>

#include "Platform/Foundation/Date.hpp"

namespace kavri {

// A recovery session file with its content-modification date.
struct RecoveryFile {
    std::filesystem::path url;
    Date modified;
    friend bool operator==(const RecoveryFile&, const RecoveryFile&) = default;
};

// Newest first; files with equal dates keep their listing order.
void sortRecoveryFilesNewestFirst(std::vector<RecoveryFile>& files);

}  // namespace kavri
