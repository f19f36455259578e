/*
 * Gives a test its own directory on disk for the lifetime of one object, so paths obtained from it
 * go stale once that object is destroyed.
 */
#include "support/TemporaryFolder.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace kavri::testing {

TemporaryFolder::TemporaryFolder() {
    // mkdtemp replaces the six X characters in place, so the buffer must be writable and
    // afterwards holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "kavri-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    // An exception leaving a destructor would terminate the test run, so the filesystem calls here
    // report into this code and cleanup failures stay silent.
    std::error_code ignored;
    // Tests may leave folders without write permission behind; give it back before removing.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // is_directory() follows links and so does permissions(); without the symlink check, a
        // link to a folder elsewhere would get its target's mode changed.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TemporaryFolder::write(std::string_view name, std::string_view content) const {
    std::filesystem::path p = path_ / name;
    // Does not create parent folders, so a name like "a/b.txt" needs "a" to exist already.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + p.string());
    return p;
}

std::string readFileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // If opening failed, the first iterator already equals the end one, giving an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace kavri::testing
