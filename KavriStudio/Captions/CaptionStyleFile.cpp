/*
 * Turns a named caption look into bounded JSON bytes and back, and looks after the path and the
 * suggested name of the file that holds them. An export checks the location, then the item
 * standing there, then validates and encodes, and writes only when all of that has passed. Reading
 * goes the other way: size, parsing, the allowed keys of each object, decoding, and last the same
 * validate() that encoding begins with. Exceptions of the parser and the decoder leave as one
 * StudioError with the format message.
 */
#include "Captions/CaptionStyleFile.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "Captions/CaptionAppearancePresetLibrary.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/BoundedFileReader.hpp"
#include "Platform/Foundation/TextSearch.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"

namespace kavri {

namespace {

// The format nests four objects deep; anything deeper is not a style file.
constexpr std::size_t kMaximumDepth = 8;

// A colon alone is enough to refuse, so "C:font" and "scheme:name" are both caught without reading
// the family as a path or URL.
bool namesFileOrAddress(std::string_view family) {
    return family.find_first_of("/\\:") != std::string_view::npos;
}

// Expects a Unicode scalar value. The lead byte takes the top bits and each later byte six more:
// U+AC00 gives 0xE0|0x0A, 0x80|0x30 and 0x80|0x00, the bytes EA B0 80.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Blanks and stops can alternate, so both trims repeat until a pass changes nothing: " . a . "
// becomes " a ", then "a". Each pass that goes on has shortened the text, so the loop ends.
std::string trimmedOfBlanksAndStops(std::string text) {
    for (;;) {
        std::string trimmed = trimmedWhitespace(text);
        const std::size_t first = trimmed.find_first_not_of('.');
        // Covers an empty text as well as one made of full stops alone.
        if (first == std::string::npos) return {};
        trimmed = trimmed.substr(first, trimmed.find_last_not_of('.') - first + 1);
        if (trimmed == text) return trimmed;
        text = std::move(trimmed);
    }
}

// The longest prefix of whole characters within `limit` bytes.
std::string prefixWithinBytes(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // The search can halve the range because a longer prefix never takes fewer bytes. `low` always
    // fits, zero characters being zero bytes. Rounding `mid` up matters: with high = low + 1,
    // rounding down would give mid = low and loop forever. With 3-byte characters and a limit of
    // 180, the result is 60 characters.
    std::size_t low = 0, high = graphemeCount(text);
    while (low < high) {
        const std::size_t mid = (low + high + 1) / 2;
        if (graphemePrefix(text, mid).size() <= limit) low = mid;
        else high = mid - 1;
    }
    return graphemePrefix(text, low);
}

[[noreturn]] void failFormat() { throw StudioError(kCaptionStyleFileFormatMessage); }

}  // namespace

void to_json(Json& j, const CaptionStyleFile& v) {
    j = Json::object();
    json::put(j, "format", v.format);
    json::put(j, "version", v.version);
    json::put(j, "name", v.name);
    json::put(j, "appearance", v.appearance);
}

void from_json(const Json& j, CaptionStyleFile& v) {
    json::requireObject(j);
    v.format = json::required<std::string>(j, "format");
    v.version = json::required<std::int64_t>(j, "version");
    v.name = json::required<Text>(j, "name");
    v.appearance = json::required<CaptionAppearance>(j, "appearance");
}

void CaptionStyleFile::validate() const {
    // Tested before the other fields, since the rules below describe this version of the format
    // only.
    if (format != kFormat || version != kVersion) throw StudioError(kCaptionStyleFileVersionMessage);
    CaptionAppearancePresetLibrary::validateName(name);
    appearance.validate();
    if (appearance.typography && namesFileOrAddress(appearance.typography->fontFamily))
        throw StudioError(kCaptionStyleFileFontMessage);
}

std::string CaptionStyleFile::encoded() const {
    validate();
    // Measured on the finished bytes, indentation included, against the limit read() also applies,
    // so an exported file is never too large to be read back.
    std::string bytes = json::writeDocument(json::encode(*this));
    if (bytes.size() > kMaximumBytes) throw StudioError(kCaptionStyleFileTooLargeMessage);
    return bytes;
}

void CaptionStyleFile::writeExport(const std::string& location) const {
    const std::string path = checkURL(location);
    struct stat item {};
    // lstat looks at the item itself, so a symbolic link is refused even when it leads to a
    // regular file. With stat it would pass.
    if (::lstat(path.c_str(), &item) == 0 && !S_ISREG(item.st_mode)) throw StudioError(kCaptionStyleFileDestinationMessage);
    // Done before the write, so an invalid or oversized style leaves an existing file untouched.
    const std::string bytes = encoded();
    try {
        writeFileAtomically(path, bytes);
    } catch (const PosixError&) {
        throw StudioError(kCaptionStyleFileWriteMessage);
    }
}

// The result refers into the caller's document, which has to outlive it. A null `value` stands for
// an absent member and fails, so the object itself is mandatory although its keys are not.
const Json& CaptionStyleFile::jsonObject(const Json* value, std::initializer_list<std::string_view> allowed) {
    if (!value || !value->is_object()) failFormat();
    for (const auto& [key, _] : value->items())
        if (std::find(allowed.begin(), allowed.end(), std::string_view(key)) == allowed.end()) failFormat();
    return *value;
}

CaptionStyleFile CaptionStyleFile::read(std::string_view bytes) {
    if (bytes.size() > kMaximumBytes) throw StudioError(kCaptionStyleFileTooLargeMessage);
    Json parsed;
    try {
        parsed = json::parse(bytes, kMaximumDepth);
    } catch (const std::exception&) {
        failFormat();
    }
    const auto member = [](const Json& object, const char* key) -> const Json* {
        const auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    };
    // Keys are checked on the raw JSON because from_json asks only for the names it knows and
    // would pass over an extra one.
    const Json& top = jsonObject(&parsed, {"format", "version", "name", "appearance"});
    const Json& appearance = jsonObject(member(top, "appearance"),
                                        {"size", "bottom", "alignment", "background", "typography", "positionX"});
    // Absent and null both skip these checks; a number, string or array fails as not being an
    // object.
    if (const Json* typography = member(appearance, "typography"); typography && !typography->is_null()) {
        const Json& t = jsonObject(typography, {"fontFamily", "weight", "italic", "tracking", "lineSpacing", "fill",
                                                "fillOpacity", "strokeEnabled", "strokeWidth", "stroke", "strokeOpacity",
                                                "shadowEnabled", "shadow", "shadowOpacity", "shadowX", "shadowY",
                                                "shadowBlur", "backgroundColor", "backgroundOpacity", "backgroundPadding",
                                                "backgroundRadius"});
        for (const char* colour : {"fill", "stroke", "shadow", "backgroundColor"})
            jsonObject(member(t, colour), {"red", "green", "blue"});
    }
    CaptionStyleFile file;
    try {
        file = json::decode<CaptionStyleFile>(parsed);
    } catch (const JsonDecodingError&) {
        failFormat();
    }
    // Decoding settles names and types; ranges, version and font family are still unchecked until
    // here.
    file.validate();
    return file;
}

std::string CaptionStyleFile::checkURL(const std::string& location) {
    if (location.find('\0') != std::string::npos) throw StudioError(kCaptionStyleFileLocationMessage);
    std::string path;
    try {
        path = filePathOfLocation(location);
    } catch (const StudioError&) {
        throw StudioError(kCaptionStyleFileLocationMessage);
    }
    // A NUL can hide in a URL as %00, so the converted path is tested again.
    if (path.empty() || path.find('\0') != std::string::npos) throw StudioError(kCaptionStyleFileLocationMessage);
    // extension() includes the dot, hence the "." in the comparison below. A file named just
    // ".kavricaptionstyle" has no extension by these rules and is refused.
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    if (extension != std::string(".") + kExtension) throw StudioError(kCaptionStyleFileLocationMessage);
    return path;
}

std::string CaptionStyleFile::fileName(std::string_view styleName) {
    std::string base;
    // If no scalars come back, `base` stays empty and the default name is used.
    if (const auto scalars = unicodeScalars(styleName)) {
        for (char32_t c : *scalars) {
            std::string one;
            appendUtf8(one, c);
            // Replacement is one for one, so "a:b/c" becomes "a-b-c".
            const bool replaced = c == U'/' || c == U'\\' || c == U':' || containsControlCharacter(one);
            base += replaced ? std::string("-") : one;
        }
    }
    base = prefixWithinBytes(trimmedOfBlanksAndStops(std::move(base)), kMaximumBaseNameBytes);
    if (base.empty()) base = kDefaultBaseName;
    return base + "." + kExtension;
}

}  // namespace kavri
