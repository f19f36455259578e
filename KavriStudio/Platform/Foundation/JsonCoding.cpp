#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

namespace {
std::string joinPath(std::string_view prefix, const std::string& path) {
    if (path.empty()) return std::string(prefix);
    if (path.front() == '[') return std::string(prefix) + path;
    return std::string(prefix) + "." + path;
}

const char* kindName(JsonDecodingError::Kind k) {
    switch (k) {
        case JsonDecodingError::Kind::notAnObject: return "not an object";
        case JsonDecodingError::Kind::missingKey: return "missing key";
        case JsonDecodingError::Kind::nullValue: return "null value";
        case JsonDecodingError::Kind::wrongType: return "wrong type";
        case JsonDecodingError::Kind::unknownRawValue: return "unknown raw value";
        case JsonDecodingError::Kind::malformedUuid: return "malformed UUID";
        case JsonDecodingError::Kind::malformedBase64: return "malformed Base64";
        case JsonDecodingError::Kind::tooDeep: return "nested too deeply";
        case JsonDecodingError::Kind::malformedJson: return "malformed JSON";
        case JsonDecodingError::Kind::dataCorrupted: return "data corrupted";
    }
    return "decoding error";
}

std::string describe(JsonDecodingError::Kind k, const std::string& path, const std::string& detail) {
    std::string s = kindName(k);
    if (!path.empty()) s += " at " + path;
    if (!detail.empty()) s += " (" + detail + ")";
    return s;
}
}  // namespace

JsonDecodingError::JsonDecodingError(Kind kind, std::string path, std::string detail)
    : StudioError(describe(kind, path, detail)), kind_(kind), path_(std::move(path)), detail_(std::move(detail)) {}

JsonDecodingError JsonDecodingError::prefixed(std::string_view prefix) const {
    return JsonDecodingError(kind_, joinPath(prefix, path_), detail_);
}

JsonEncodingError::JsonEncodingError(std::string path, Kind kind)
    : StudioError(kind == Kind::invalidText ? std::string(kInvalidTextMessage)
                                            : kNotFiniteNumberMessage + (path.empty() ? std::string("top") : path)),
      kind_(kind),
      path_(std::move(path)) {}

JsonEncodingError JsonEncodingError::prefixed(std::string_view prefix) const {
    return JsonEncodingError(joinPath(prefix, path_), kind_);
}

namespace json {

void requireObject(const Json& value) {
    if (!value.is_object()) throw JsonDecodingError(JsonDecodingError::Kind::notAnObject, "");
}

void failWrongType(std::string_view expected) {
    throw JsonDecodingError(JsonDecodingError::Kind::wrongType, "", "expected " + std::string(expected));
}

Uuid decodeUuid(const Json& v) {
    if (!v.is_string()) failWrongType("UUID text");
    auto id = Uuid::parse(v.get_ref<const std::string&>());
    if (!id) throw JsonDecodingError(JsonDecodingError::Kind::malformedUuid, "", v.get_ref<const std::string&>());
    return *id;
}

Bytes decodeBytes(const Json& v) {
    if (!v.is_string()) failWrongType("Base64 text");
    auto bytes = base64Decode(v.get_ref<const std::string&>());
    if (!bytes) throw JsonDecodingError(JsonDecodingError::Kind::malformedBase64, "");
    return std::move(*bytes);
}

double decodeDouble(const Json& v) {
    if (!v.is_number()) failWrongType("number");
    return v.get<double>();
}

const std::string& decodeString(const Json& v) {
    if (!v.is_string()) failWrongType("string");
    return v.get_ref<const std::string&>();
}

namespace {
// Depth of brackets outside strings; stops early once the limit is passed.
bool deeperThan(std::string_view text, std::size_t maxDepth) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > maxDepth) return true;
                break;
            case ']':
            case '}':
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return false;
}
}  // namespace

Json parse(std::string_view text, std::size_t maxDepth) {
    if (deeperThan(text, maxDepth)) throw JsonDecodingError(JsonDecodingError::Kind::tooDeep, "");
    Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) throw JsonDecodingError(JsonDecodingError::Kind::malformedJson, "");
    return value;
}

namespace {
// The writer's own refusal of text that is not UTF-8 replaces the library's English one.
std::string written(const Json& value, int indent) {
    try {
        return value.dump(indent, ' ', false, Json::error_handler_t::strict);
    } catch (const Json::type_error&) {
        throw JsonEncodingError("", JsonEncodingError::Kind::invalidText);
    }
}
}  // namespace

std::string writeDocument(const Json& value) { return written(value, 2); }

std::string writeCompact(const Json& value) { return written(value, -1); }

}  // namespace json
}  // namespace kavri
