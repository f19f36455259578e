#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kavri {

// UTF-8 text of a record. It behaves as a std::string, but two texts are equal when they are
// canonically equivalent (two spellings of the same accented letter compare equal), which is
// what change detection of the model relies on. Hashing uses the NFC form for the same reason.
class Text : public std::string {
public:
    using std::string::string;
    Text() = default;
    Text(const std::string& s) : std::string(s) {}
    Text(std::string&& s) : std::string(std::move(s)) {}
    Text(std::string_view s) : std::string(s) {}

    const std::string& str() const { return *this; }

    friend bool operator==(const Text& a, const Text& b);
    friend bool operator==(const Text& a, const char* b) { return a == Text(b); }
    friend bool operator==(const Text& a, const std::string& b) { return a == Text(b); }
};

// NFC form of UTF-8 text (invalid sequences are kept as they are).
std::string canonicalComposed(std::string_view utf8);
// True when the two UTF-8 texts are canonically equivalent.
bool canonicallyEqual(std::string_view a, std::string_view b);

}  // namespace kavri
