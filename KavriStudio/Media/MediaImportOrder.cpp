/*
 * Orders a batch of import locations by the last part of their path, or leaves them as given. The
 * names are extracted once, a list of positions is sorted by them, and the original texts are then
 * moved out in that order. The overload taking the defaults looks up the stored order and passes
 * it on.
 */
#include "Media/MediaImportOrder.hpp"

#include <algorithm>
#include <numeric>

#include "Platform/Foundation/FileURL.hpp"
#include "Platform/Foundation/TextSearch.hpp"

namespace kavri {

namespace {

std::string lastPathComponent(const std::string& location) {
    // Text that is not a file URL is used as a plain path. Trailing slashes are cut first, so
    // "/a/clips/" gives "clips" and not an empty name.
    std::string path = pathOfFileURL(location).value_or(location);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

MediaImportOrder storedMediaImportOrder(const UserDefaults& defaults) {
    const std::optional<Json> stored = defaults.value(kMediaImportOrderKey);
    if (!stored || !stored->is_string()) return MediaImportOrder::natural;
    return fromString<MediaImportOrder>(stored->get_ref<const std::string&>()).value_or(MediaImportOrder::natural);
}

std::vector<std::string> orderedImportURLs(std::vector<std::string> urls, MediaImportOrder order) {
    if (order == MediaImportOrder::selection) return urls;
    std::vector<std::string> names;
    names.reserve(urls.size());
    for (const std::string& url : urls) names.push_back(lastPathComponent(url));
    std::vector<std::size_t> positions(urls.size());
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    // Only the name comparison is negated, so equal names keep their given order in the reversed
    // direction too.
    const int direction = order == MediaImportOrder::reverseNatural ? -1 : 1;
    std::sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
        const int byName = localizedStandardCompare(names[a], names[b]) * direction;
        // std::sort is not stable; comparing positions on a tie makes the result the same as a
        // stable sort.
        return byName != 0 ? byName < 0 : a < b;
    });
    std::vector<std::string> ordered;
    ordered.reserve(urls.size());
    // Each position occurs once, so no text is moved from twice.
    for (std::size_t position : positions) ordered.push_back(std::move(urls[position]));
    return ordered;
}

std::vector<std::string> orderedImportURLs(std::vector<std::string> urls, const UserDefaults& defaults) {
    return orderedImportURLs(std::move(urls), storedMediaImportOrder(defaults));
}

}  // namespace kavri
