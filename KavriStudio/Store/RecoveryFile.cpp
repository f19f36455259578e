#include "Store/RecoveryFile.hpp"

#include <algorithm>

namespace kavri {

void sortRecoveryFilesNewestFirst(std::vector<RecoveryFile>& files) {
    std::stable_sort(files.begin(), files.end(),
                     [](const RecoveryFile& a, const RecoveryFile& b) { return a.modified > b.modified; });
}

}  // namespace kavri
