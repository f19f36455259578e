#pragma once

#include <string>
#include <vector>

#include "Platform/Foundation/JsonCoding.hpp"
#include "Platform/Foundation/UserDefaults.hpp"

namespace kavri {

// How a batch of chosen or dropped files is ordered before it is imported.
enum class MediaImportOrder { natural, selection, reverseNatural };
KAVRI_ENUM(MediaImportOrder, {MediaImportOrder::natural, "natural"}, {MediaImportOrder::selection, "selection"},
           {MediaImportOrder::reverseNatural, "reverseNatural"})

inline constexpr const char* kMediaImportOrderKey = "KAVRI.mediaImportOrder.v1";

// The stored order; anything but an exact raw value (or nothing) reads as natural.
MediaImportOrder storedMediaImportOrder(const UserDefaults& defaults);

// The files (paths or "file://" URL texts) in import order. By file name, digit runs by value and
// letter case ignored, ties kept in their given order; `selection` keeps the given order.
std::vector<std::string> orderedImportURLs(std::vector<std::string> urls, MediaImportOrder order);
std::vector<std::string> orderedImportURLs(std::vector<std::string> urls, const UserDefaults& defaults);

}  // namespace kavri
