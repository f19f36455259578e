// Feeds arbitrary bytes to the JSON parser and the record decoder; whatever decodes must encode,
// write and decode back to the same value.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri::fuzzing {

enum class Kind { still, moving };
KAVRI_ENUM(Kind, {Kind::still, "still"}, {Kind::moving, "moving"})

struct Stop {
    double at = 0;
    std::optional<Text> label;
    // Compares every member, and doubles exactly, so the written text must carry enough digits to
    // restore the same value. A member added to the struct but to neither JSON function would keep
    // its default on both sides and go unnoticed.
    friend bool operator==(const Stop&, const Stop&) = default;
};
void to_json(Json& j, const Stop& v) {
    j = Json::object();
    json::put(j, "at", v.at);
    json::put(j, "label", v.label);
}
void from_json(const Json& j, Stop& v) {
    json::requireObject(j);
    v.at = json::required<double>(j, "at");
    v.label = json::optional<Text>(j, "label");
}

// One record holding the value types under test: required and optional members, integers of
// different widths, an enum, and lists of numbers, records and enums.
struct Sample {
    Uuid id;
    Text name;
    std::string path;
    int count = 0;
    std::int64_t frames = 0;
    std::uint8_t level = 0;
    double weight = 0;
    bool enabled = false;
    Kind kind = Kind::still;
    Date created;
    std::optional<Date> modified;
    std::optional<Bytes> thumbnail;
    std::optional<Uuid> parent;
    std::vector<double> values;
    std::vector<Stop> stops;
    std::vector<Kind> kinds;
    friend bool operator==(const Sample&, const Sample&) = default;
};
// The keys here and in from_json must match. A required key missing from this side would make the
// second decode throw, and a dropped optional would make the values differ.
void to_json(Json& j, const Sample& v) {
    j = Json::object();
    json::put(j, "id", v.id);
    json::put(j, "name", v.name);
    json::put(j, "path", v.path);
    json::put(j, "count", v.count);
    json::put(j, "frames", v.frames);
    json::put(j, "level", v.level);
    json::put(j, "weight", v.weight);
    json::put(j, "enabled", v.enabled);
    json::put(j, "kind", v.kind);
    json::put(j, "created", v.created);
    json::put(j, "modified", v.modified);
    json::put(j, "thumbnail", v.thumbnail);
    json::put(j, "parent", v.parent);
    json::put(j, "values", v.values);
    json::put(j, "stops", v.stops);
    json::put(j, "kinds", v.kinds);
}
void from_json(const Json& j, Sample& v) {
    json::requireObject(j);
    v.id = json::required<Uuid>(j, "id");
    v.name = json::required<Text>(j, "name");
    v.path = json::required<std::string>(j, "path");
    v.count = json::required<int>(j, "count");
    v.frames = json::required<std::int64_t>(j, "frames");
    v.level = json::required<std::uint8_t>(j, "level");
    v.weight = json::required<double>(j, "weight");
    v.enabled = json::required<bool>(j, "enabled");
    v.kind = json::required<Kind>(j, "kind");
    v.created = json::required<Date>(j, "created");
    v.modified = json::optional<Date>(j, "modified");
    v.thumbnail = json::optional<Bytes>(j, "thumbnail");
    v.parent = json::optional<Uuid>(j, "parent");
    v.values = json::required<std::vector<double>>(j, "values");
    v.stops = json::required<std::vector<Stop>>(j, "stops");
    v.kinds = json::required<std::vector<Kind>>(j, "kinds");
}

// Decodes the JSON as T, then writes it in both the compact and the document form and reads each
// back. The first decode may refuse; nothing catches an error from the later ones, since text the
// program wrote itself has to be readable.
template <class T>
void checkRoundTrip(const Json& parsed) {
    // Declared outside the try so that the catch covers the first decode alone.
    std::optional<T> value;
    try {
        value = json::decode<T>(parsed);
    } catch (const JsonDecodingError&) {
        return;  // refusing is fine; crashing or throwing anything else is not
    }
    std::string written = json::writeCompact(json::encode(*value));
    if (json::decodeText<T>(written) != *value) std::abort();
    if (json::decodeText<T>(json::writeDocument(json::encode(*value))) != *value) std::abort();
}

}  // namespace kavri::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavri;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Json parsed;
    try {
        parsed = json::parse(text);
    } catch (const JsonDecodingError&) {
        return 0;
    }
    // Writes the parsed JSON before any record is tried, so input that matches no record still
    // goes through the writer.
    json::writeCompact(parsed);
    fuzzing::checkRoundTrip<fuzzing::Sample>(parsed);
    // The list forms reach input the single record refuses. For example, [] is not an object, so
    // Sample refuses it, yet it decodes as an empty list of samples and of stops. With [{"at": 1}]
    // the sample list is refused for lack of an id, while the stop list has its one required key.
    fuzzing::checkRoundTrip<std::vector<fuzzing::Sample>>(parsed);
    fuzzing::checkRoundTrip<std::vector<fuzzing::Stop>>(parsed);
    return 0;
}
