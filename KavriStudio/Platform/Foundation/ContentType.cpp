/*
 * Looks up the MIME type for a file name extension by scanning a glob table from top to bottom.
 * The table is read anew through readRegularFile on each call, so nothing is cached and a changed
 * table takes effect at the next lookup.
 */
#include "Platform/Foundation/ContentType.hpp"

#include <algorithm>
#include <cctype>
#include <exception>
#include <sstream>

#include "Platform/Foundation/BoundedFileReader.hpp"

namespace kavri {

namespace {

constexpr std::int64_t kGlobsLimit = 4 * 1024 * 1024;

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

std::optional<std::string> contentTypeForFilenameExtension(std::string_view extension, const std::string& globsPath) {
    if (extension.empty()) return std::nullopt;
    std::string table;
    try {
        const Bytes bytes = readRegularFile(globsPath, kGlobsLimit, "too large");
        table.assign(bytes.data.begin(), bytes.data.end());
    } catch (const std::exception&) {
        return std::nullopt;  // no database: the type is unknown, which callers allow for
    }
    // The extension comes without its dot, and the whole glob must match: "gz" finds "*.gz" but
    // not "*.tar.gz".
    const std::string wanted = "*." + lowerAscii(extension);
    // Lines read "weight:type:glob[:flags]", highest weight first; the first match wins.
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto first = line.find(':');
        if (first == std::string::npos) continue;
        const auto second = line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const auto third = line.find(':', second + 1);
        // For "50:text/plain:*.txt" the colons are at 2 and 13, giving the glob "*.txt" and the
        // type "text/plain".
        const std::string glob = line.substr(second + 1, third == std::string::npos ? std::string::npos : third - second - 1);
        if (lowerAscii(glob) != wanted) continue;
        std::string type = line.substr(first + 1, second - first - 1);
        if (!type.empty()) return type;
    }
    return std::nullopt;
}

}  // namespace kavri
