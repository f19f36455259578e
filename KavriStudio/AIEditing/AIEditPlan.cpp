/*
 * Turns a text reply into a checked edit plan, and plans back into JSON. Parsing limits the size,
 * strips a code fence, reads the JSON and decodes the actions strictly: a missing key, an unknown
 * key or a wrong type refuses the whole reply. Values are then held against the range tables,
 * which need no project; whether a clip exists or a time fits it is left to the executor. Decoder
 * and encoder use the same type names and keys, so a change to one must be made in the other.
 */
#include "AIEditing/AIEditPlan.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Platform/Foundation/TextSearch.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"

namespace kavri {
namespace {

using A = AIEditAction;

// Declared as never returning, so the helpers may use a value right after the check that guards
// it, and parse may end in a handler without a return.
[[noreturn]] void fail(const char* message) { throw AIEditError(message); }

bool withinDay(double v) { return std::isfinite(v) && v >= 0 && v <= 86'400; }
// Excludes 0, unlike withinDay: a start may be 0, a duration may not.
bool positiveUpToDay(double v) { return std::isfinite(v) && v > 0 && v <= 86'400; }

void checkValues(const std::map<std::string, double>& values, const std::map<std::string, A::Range>& ranges) {
    // An action without values is an error, not an edit that does nothing.
    if (values.empty()) fail(kAIEditValuesMessage);
    for (const auto& [name, value] : values) {
        // Both ends are allowed: an exposure of 4 passes and 4.1 fails. A name outside the table
        // fails too, so unknown fields are stopped before the executor looks them up.
        auto range = ranges.find(name);
        if (range == ranges.end() || !std::isfinite(value) || value < range->second.lowest ||
            value > range->second.highest)
            fail(kAIEditValuesMessage);
    }
}

void checkTrack(std::int64_t track) {
    if (track < 0 || track > 15) fail(kAIEditTrackMessage);
}

// Returns a reference into the object, which must outlive its use.
const Json& member(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) fail(kAIEditFormatMessage);
    return *it;
}

double number(const Json& object, const char* key) {
    const Json& v = member(object, key);
    // Whole numbers are accepted too, so 5 reads as 5.0; a number in quotes is refused.
    if (!v.is_number()) fail(kAIEditFormatMessage);
    return v.get<double>();
}

std::int64_t integer(const Json& object, const char* key) {
    const Json& v = member(object, key);
    // The parser stores non-negative integers as unsigned. Values above the signed maximum are
    // refused, as the cast would turn them negative.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) fail(kAIEditFormatMessage);
        return static_cast<std::int64_t>(u);
    }
    // A number written with a fraction, such as 3.0, is a float to the parser and is refused.
    if (!v.is_number_integer()) fail(kAIEditFormatMessage);
    return v.get<std::int64_t>();
}

Uuid uuid(const Json& object, const char* key) {
    const Json& v = member(object, key);
    if (!v.is_string()) fail(kAIEditFormatMessage);
    const auto& text = v.get_ref<const std::string&>();
    // Only the 36-character length of the hyphenated form reaches the parser.
    auto id = text.size() == 36 ? Uuid::parse(text) : std::nullopt;
    if (!id) fail(kAIEditFormatMessage);
    return *id;
}

// Checks types alone; names and ranges are left to checkValues, which knows the table for the
// action.
std::map<std::string, double> namedValues(const Json& object) {
    const Json& v = member(object, "values");
    if (!v.is_object()) fail(kAIEditFormatMessage);
    std::map<std::string, double> values;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (!it.value().is_number()) fail(kAIEditFormatMessage);
        values[it.key()] = it.value().get<double>();
    }
    return values;
}

Json encodeValues(const std::map<std::string, double>& values) {
    // Starts as an object, so an empty map is written as {} and not as null.
    Json j = Json::object();
    for (const auto& [name, value] : values) j[name] = value;
    return j;
}

}  // namespace

// Built on first use and then shared. The limits are inclusive and apply to values in a plan, not
// to what a clip may already hold.
const std::map<std::string, A::Range>& AIEditAction::adjustmentRanges() {
    static const std::map<std::string, Range> table{
        {"exposure", {-4, 4}},     {"contrast", {0.5, 1.8}}, {"saturation", {0, 2}}, {"temperature", {2000, 12000}},
        {"tint", {-100, 100}},     {"highlights", {0, 1}},   {"shadows", {0, 1}},    {"sharpness", {0, 1}}};
    return table;
}

// Also used for the x, y, scale and opacity of keyframes. Fades are limited to a day here, and to
// the clip's duration after the plan has run.
const std::map<std::string, A::Range>& AIEditAction::transformRanges() {
    static const std::map<std::string, Range> table{
        {"volume", {0, 2}},         {"opacity", {0, 1}},        {"scale", {0.05, 5}},       {"x", {-16384, 16384}},
        {"y", {-16384, 16384}},     {"fadeIn", {0, 86400}},     {"fadeOut", {0, 86400}}};
    return table;
}

// These names are the ones decodeAIEditAction compares with. A new payload type without an
// overload here does not compile.
std::string_view AIEditAction::typeName() const {
    struct Names {
        std::string_view operator()(const ClipAdjust&) const { return "clip_adjust"; }
        std::string_view operator()(const ClipTransform&) const { return "clip_transform"; }
        std::string_view operator()(const Trim&) const { return "trim"; }
        std::string_view operator()(const Move&) const { return "move"; }
        std::string_view operator()(const Split&) const { return "split"; }
        std::string_view operator()(const AddMedia&) const { return "add_media"; }
        std::string_view operator()(const Keyframe&) const { return "keyframe"; }
    };
    return std::visit(Names{}, payload);
}

// Judges an action by its own values, without a project. It runs on decoding and again before a
// plan is applied, so actions built in code meet the same limits.
void AIEditAction::validate() const {
    struct Checks {
        void operator()(const ClipAdjust& a) const { checkValues(a.values, adjustmentRanges()); }
        void operator()(const ClipTransform& a) const { checkValues(a.values, transformRanges()); }
        void operator()(const Trim& a) const {
            if (!withinDay(a.sourceIn) || !positiveUpToDay(a.duration)) fail(kAIEditTimeMessage);
        }
        void operator()(const Move& a) const {
            if (!withinDay(a.start)) fail(kAIEditTimeMessage);
            checkTrack(a.track);
        }
        void operator()(const Split& a) const {
            if (!withinDay(a.time)) fail(kAIEditTimeMessage);
        }
        void operator()(const AddMedia& a) const {
            if (!withinDay(a.start)) fail(kAIEditTimeMessage);
            checkTrack(a.track);
            // An absent duration is valid here; whether the media can supply one is known only
            // once the asset is found.
            if (a.duration && !positiveUpToDay(*a.duration)) fail(kAIEditTimeMessage);
        }
        void operator()(const Keyframe& a) const {
            if (!withinDay(a.time)) fail(kAIEditTimeMessage);
            const auto& r = transformRanges();
            for (auto [name, v] : {std::pair{"x", a.x}, {"y", a.y}, {"scale", a.scale}, {"opacity", a.opacity}}) {
                // Throws std::out_of_range if one of the four names is taken out of the table.
                const Range& range = r.at(name);
                if (!std::isfinite(v) || v < range.lowest || v > range.highest) fail(kAIEditValuesMessage);
            }
        }
    };
    std::visit(Checks{}, payload);
}

// Checks the exact set of keys: a move that also carries a duration is refused rather than having
// the extra key ignored.
void checkAIEditKeys(const std::vector<std::string_view>& required, const std::vector<std::string_view>& optional,
                     const Json& object) {
    for (std::string_view name : required)
        if (!object.contains(name)) fail(kAIEditKeysMessage);
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string& key = it.key();
        const bool known = std::find(required.begin(), required.end(), key) != required.end() ||
                           std::find(optional.begin(), optional.end(), key) != optional.end();
        if (!known) fail(kAIEditKeysMessage);
    }
}

// Reads the type first, since it decides which keys are allowed. The key check comes before the
// fields are read, so a missing field is reported as a key error and a wrong type as a format
// error. The range check at the end covers all branches.
AIEditAction decodeAIEditAction(const Json& object) {
    if (!object.is_object()) fail(kAIEditFormatMessage);
    const Json& typeValue = member(object, "type");
    if (!typeValue.is_string()) fail(kAIEditFormatMessage);
    const std::string& type = typeValue.get_ref<const std::string&>();
    AIEditAction action;
    // Both types have the same shape and differ in the payload, and so in the range table that
    // validate uses.
    if (type == "clip_adjust" || type == "clip_transform") {
        checkAIEditKeys({"type", "clipID", "values"}, {}, object);
        auto values = namedValues(object);
        Uuid clip = uuid(object, "clipID");
        if (type == "clip_adjust")
            action.payload = A::ClipAdjust{clip, std::move(values)};
        else
            action.payload = A::ClipTransform{clip, std::move(values)};
    } else if (type == "trim") {
        checkAIEditKeys({"type", "clipID", "sourceIn", "duration"}, {}, object);
        // The braces fill the first member, so the id has to stay first in this struct and in the
        // others built this way.
        A::Trim trim{uuid(object, "clipID")};
        trim.sourceIn = number(object, "sourceIn");
        trim.duration = number(object, "duration");
        action.payload = trim;
    } else if (type == "move") {
        checkAIEditKeys({"type", "clipID", "start", "track"}, {}, object);
        A::Move move{uuid(object, "clipID")};
        move.start = number(object, "start");
        move.track = integer(object, "track");
        action.payload = move;
    } else if (type == "split") {
        checkAIEditKeys({"type", "clipID", "time"}, {}, object);
        A::Split split{uuid(object, "clipID")};
        split.time = number(object, "time");
        action.payload = split;
    } else if (type == "add_media") {
        checkAIEditKeys({"type", "assetID", "start", "track"}, {"duration"}, object);
        A::AddMedia add;
        // A missing duration stays unset, and addMedia then takes the length of timed media. An
        // explicit null is present but not a number, so it is refused.
        if (object.contains("duration")) add.duration = number(object, "duration");
        add.assetID = uuid(object, "assetID");
        add.start = number(object, "start");
        add.track = integer(object, "track");
        action.payload = add;
    } else if (type == "keyframe") {
        checkAIEditKeys({"type", "clipID", "time", "x", "y", "scale", "opacity"}, {}, object);
        A::Keyframe key{uuid(object, "clipID")};
        key.time = number(object, "time");
        key.x = number(object, "x");
        key.y = number(object, "y");
        key.scale = number(object, "scale");
        key.opacity = number(object, "opacity");
        action.payload = key;
    } else {
        fail(kAIEditUnknownTypeMessage);
    }
    action.validate();
    return action;
}

AIEditPlan decodeAIEditPlan(const Json& object) {
    if (!object.is_object()) fail(kAIEditFormatMessage);
    checkAIEditKeys({"message", "actions"}, {}, object);
    // The key check above guarantees both members, so at cannot throw.
    const Json& message = object.at("message");
    const Json& actions = object.at("actions");
    if (!message.is_string() || !actions.is_array()) fail(kAIEditFormatMessage);
    AIEditPlan plan;
    plan.message = message.get<std::string>();
    // The reservation is capped just above the limit, so the length of the reply's list does not
    // decide how much is set aside up front.
    plan.actions.reserve(std::min<std::size_t>(actions.size(), kAIEditActionLimit + 1));
    for (const Json& a : actions) plan.actions.push_back(decodeAIEditAction(a));
    // The actions were checked while decoding; this call adds the limits on their number and on
    // the message length.
    AIEditPlan::validate(plan.message, plan.actions);
    return plan;
}

void AIEditPlan::validate(const std::string& message, const std::vector<AIEditAction>& actions) {
    // The message is measured in visible characters, not bytes: a composed Korean syllable counts
    // as one although UTF-8 stores it in three bytes.
    if (actions.size() > kAIEditActionLimit || graphemeCount(message) > kAIEditMessageLimit) fail(kAIEditLimitsMessage);
    for (const AIEditAction& a : actions) a.validate();
}

AIEditPlan AIEditPlan::parse(std::string_view reply) {
    // Counts raw bytes, before the text is copied and trimmed.
    if (reply.size() > kAIEditReplyByteLimit) fail(kAIEditReplyTooLargeMessage);
    std::string text = trimmedWhitespace(reply);
    // Strips a fence only when both the opening and the closing are there; otherwise the text
    // stays as it is for the next try.
    auto fenced = [&](std::string_view opening) {
        constexpr std::string_view closing = "\n```";
        if (!text.starts_with(opening) || !text.ends_with(closing)) return false;
        // Opening and closing can share one newline: the 11 characters of an empty json fence give
        // 11 - 4 = 7, which is raised to the opening's 8. The result is an empty text, refused by
        // the JSON parser, instead of a negative length.
        const std::size_t end = std::max(opening.size(), text.size() - std::min(text.size(), closing.size()));
        text = text.substr(opening.size(), end - opening.size());
        return true;
    };
    // Other language tags are not stripped, so such a reply fails as JSON.
    if (!fenced("```json\n")) fenced("```\n");
    Json document;
    try {
        // Text before or after the JSON value also makes the parser throw, so a reply with prose
        // around it is refused.
        document = Json::parse(text);
    } catch (const Json::exception&) {
        fail(kAIEditFormatMessage);
    }
    try {
        return decodeAIEditPlan(document);
    } catch (const AIEditError&) {
        // Plan errors keep their own message; just the JSON library's exceptions are turned into
        // the general format error.
        throw;
    } catch (const Json::exception&) {
        fail(kAIEditFormatMessage);
    }
}

// Writes for each type the keys that decodeAIEditAction requires, so an encoded valid action can
// be decoded again. It does not check ranges itself.
Json encodeAIEditAction(const AIEditAction& action) {
    Json j = Json::object();
    j["type"] = std::string(action.typeName());
    std::visit(
        [&](const auto& a) {
            using T = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<T, A::ClipAdjust> || std::is_same_v<T, A::ClipTransform>) {
                j["clipID"] = a.clipID.toString();
                j["values"] = encodeValues(a.values);
            } else if constexpr (std::is_same_v<T, A::Trim>) {
                j["clipID"] = a.clipID.toString();
                j["sourceIn"] = a.sourceIn;
                j["duration"] = a.duration;
            } else if constexpr (std::is_same_v<T, A::Move>) {
                j["clipID"] = a.clipID.toString();
                j["start"] = a.start;
                j["track"] = a.track;
            } else if constexpr (std::is_same_v<T, A::Split>) {
                j["clipID"] = a.clipID.toString();
                j["time"] = a.time;
            } else if constexpr (std::is_same_v<T, A::AddMedia>) {
                j["assetID"] = a.assetID.toString();
                j["start"] = a.start;
                j["track"] = a.track;
                // Left out when unset, because the decoder refuses null.
                if (a.duration) j["duration"] = *a.duration;
            } else {
                j["clipID"] = a.clipID.toString();
                j["time"] = a.time;
                j["x"] = a.x;
                j["y"] = a.y;
                j["scale"] = a.scale;
                j["opacity"] = a.opacity;
            }
        },
        action.payload);
    return j;
}

Json encodeAIEditPlan(const AIEditPlan& plan) {
    // Created as an array, so a plan without actions gives [] and not null, which the decoder
    // would refuse.
    Json actions = Json::array();
    for (const AIEditAction& a : plan.actions) actions.push_back(encodeAIEditAction(a));
    // The library reads a list of pairs that begin with strings as an object, so this builds the
    // two members and not a nested array.
    return Json{{"message", plan.message}, {"actions", std::move(actions)}};
}

}  // namespace kavri
