#include "Platform/Foundation/JsonCoding.hpp"
#include "Platform/Foundation/JsonView.hpp"

#include <cstring>
#include <type_traits>

#include <simdjson.h>

namespace kavri {

namespace {
std::string joinPath(std::string_view prefix, const std::string& path) {
    if (path.empty()) return std::string(prefix);
    if (path.front() == '[') return std::string(prefix) + path;
    return std::string(prefix) + "." + path;
}

// Why a file could not be read, in words a user follows; the coding path follows it where there
// is one; the decoder's own technical note stays in detail().
const char* reasonOf(JsonDecodingError::Kind k) {
    switch (k) {
        case JsonDecodingError::Kind::notAnObject: return "항목이 있어야 할 자리에 다른 값이 있습니다.";
        case JsonDecodingError::Kind::missingKey: return "필요한 항목이 없습니다.";
        case JsonDecodingError::Kind::nullValue: return "필요한 값이 비어 있습니다.";
        case JsonDecodingError::Kind::wrongType: return "값의 종류가 맞지 않습니다.";
        case JsonDecodingError::Kind::unknownRawValue: return "알 수 없는 값이 있습니다.";
        case JsonDecodingError::Kind::malformedUuid: return "식별자의 형식이 잘못되었습니다.";
        case JsonDecodingError::Kind::malformedBase64: return "저장된 데이터의 형식이 잘못되었습니다.";
        case JsonDecodingError::Kind::tooDeep: return "내용이 너무 깊게 중첩되어 있습니다.";
        case JsonDecodingError::Kind::malformedJson: return "파일이 손상되었거나 형식이 올바르지 않습니다.";
        case JsonDecodingError::Kind::dataCorrupted: return "저장된 값이 서로 맞지 않습니다.";
    }
    return "내용이 올바르지 않습니다.";
}

std::string describe(JsonDecodingError::Kind k, const std::string& path) {
    std::string s = std::string(kUnreadableContentMessage) + " " + reasonOf(k);
    if (!path.empty()) s += " (위치: " + path + ")";
    return s;
}
}  // namespace

JsonDecodingError::JsonDecodingError(Kind kind, std::string path, std::string detail)
    : StudioError(describe(kind, path)), kind_(kind), path_(std::move(path)), detail_(std::move(detail)) {}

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

void failWrongType(std::string_view expected) {
    throw JsonDecodingError(JsonDecodingError::Kind::wrongType, "", "expected " + std::string(expected));
}

void requireObject(const Json& value) {
    if (!value.is_object()) throw JsonDecodingError(JsonDecodingError::Kind::notAnObject, "");
}

void requireObject(const JsonView& value) {
    if (!value.is_object()) throw JsonDecodingError(JsonDecodingError::Kind::notAnObject, "");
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

Uuid decodeUuid(const JsonView& v) {
    if (!v.is_string()) failWrongType("UUID text");
    auto id = Uuid::parse(v.text());
    if (!id) throw JsonDecodingError(JsonDecodingError::Kind::malformedUuid, "", std::string(v.text()));
    return *id;
}

Bytes decodeBytes(const JsonView& v) {
    if (!v.is_string()) failWrongType("Base64 text");
    auto bytes = base64Decode(v.text());
    if (!bytes) throw JsonDecodingError(JsonDecodingError::Kind::malformedBase64, "");
    return std::move(*bytes);
}

double decodeDouble(const JsonView& v) {
    if (!v.is_number()) failWrongType("number");
    return v.get<double>();
}

std::string_view decodeString(const JsonView& v) {
    if (!v.is_string()) failWrongType("string");
    return v.text();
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

namespace {

// simdjson's tree as ours, as nlohmann-json's parser builds it: integers without a sign unsigned,
// negative ones signed; a repeated key keeps its last value. Documents come with their keys
// sorted, so each key is placed at the end of its object first.
Json treeOf(simdjson::dom::element element) {
    using Type = simdjson::dom::element_type;
    switch (element.type()) {
    case Type::ARRAY: {
        const simdjson::dom::array elements = element.get_array().value_unsafe();
        Json array = Json::array();
        auto& values = array.get_ref<Json::array_t&>();
        values.reserve(elements.size());
        for (simdjson::dom::element e : elements) values.push_back(treeOf(e));
        return array;
    }
    case Type::OBJECT: {
        const simdjson::dom::object fields = element.get_object().value_unsafe();
        Json object = Json::object();
        auto& members = object.get_ref<Json::object_t&>();
        for (simdjson::dom::key_value_pair field : fields)
            members.emplace_hint(members.end(), std::string(field.key), Json())->second = treeOf(field.value);
        return object;
    }
    case Type::INT64: {
        const std::int64_t v = element.get_int64().value_unsafe();
        return v >= 0 ? Json(static_cast<std::uint64_t>(v)) : Json(v);
    }
    case Type::UINT64: return Json(element.get_uint64().value_unsafe());
    case Type::DOUBLE: return Json(element.get_double().value_unsafe());
    case Type::STRING: return Json(std::string(element.get_string().value_unsafe()));
    case Type::BOOL: return Json(element.get_bool().value_unsafe());
    case Type::NULL_VALUE: break;
    }
    return Json(nullptr);
}

// The tree simdjson reads (several times faster than building it token by token); none where
// it refuses the text, which then goes to nlohmann-json, whose answer counts: simdjson also
// refuses texts that nlohmann-json reads (integers past 64 bits, a leading byte-order mark).
std::optional<Json> parsedBySimdjson(std::string_view text) {
    if (text.empty()) return std::nullopt;  // no JSON, and its data may be a null pointer simdjson would copy from
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) return std::nullopt;
    return treeOf(root);
}

}  // namespace

}  // namespace json

// The view's element lives in its opaque storage; these move it in and out.
struct JsonViewAccess {
    using Element = simdjson::dom::element;
    static_assert(sizeof(Element) == sizeof(JsonView) && alignof(Element) <= alignof(JsonView) &&
                  std::is_trivially_copyable_v<Element>);
    static Element element(const JsonView& view) {
        Element element;
        std::memcpy(static_cast<void*>(&element), view.element_, sizeof element);
        return element;
    }
    static JsonView view(Element element) {
        JsonView view;
        std::memcpy(view.element_, static_cast<const void*>(&element), sizeof element);
        return view;
    }
};

namespace {
using ElementType = simdjson::dom::element_type;
ElementType typeOf(const JsonView& v) { return JsonViewAccess::element(v).type(); }
}  // namespace

bool JsonView::is_null() const { return typeOf(*this) == ElementType::NULL_VALUE; }
bool JsonView::is_boolean() const { return typeOf(*this) == ElementType::BOOL; }
bool JsonView::is_number() const {
    const ElementType t = typeOf(*this);
    return t == ElementType::INT64 || t == ElementType::UINT64 || t == ElementType::DOUBLE;
}
bool JsonView::is_string() const { return typeOf(*this) == ElementType::STRING; }
bool JsonView::is_array() const { return typeOf(*this) == ElementType::ARRAY; }
bool JsonView::is_object() const { return typeOf(*this) == ElementType::OBJECT; }

template <>
bool JsonView::get<bool>() const {
    return JsonViewAccess::element(*this).get_bool().value_unsafe();
}
template <>
double JsonView::get<double>() const {
    const simdjson::dom::element e = JsonViewAccess::element(*this);
    switch (e.type()) {
    case ElementType::INT64: return static_cast<double>(e.get_int64().value_unsafe());
    case ElementType::UINT64: return static_cast<double>(e.get_uint64().value_unsafe());
    default: return e.get_double().value_unsafe();
    }
}

std::string_view JsonView::text() const { return JsonViewAccess::element(*this).get_string().value_unsafe(); }

std::optional<JsonView> JsonView::find(std::string_view key) const {
    std::optional<JsonView> found;
    const simdjson::dom::object fields = JsonViewAccess::element(*this).get_object().value_unsafe();
    for (simdjson::dom::key_value_pair field : fields)
        if (field.key == key) found = JsonViewAccess::view(field.value);
    return found;
}

std::vector<JsonView> JsonView::elements() const {
    const simdjson::dom::array array = JsonViewAccess::element(*this).get_array().value_unsafe();
    std::vector<JsonView> out;
    out.reserve(array.size());
    for (simdjson::dom::element e : array) out.push_back(JsonViewAccess::view(e));
    return out;
}

Json JsonView::tree() const { return json::treeOf(JsonViewAccess::element(*this)); }

struct ParsedJsonText::Parser {
    simdjson::dom::parser parser;
};

ParsedJsonText::ParsedJsonText(std::string_view text, std::size_t maxDepth) : parser_(std::make_unique<Parser>()) {
    // simdjson refuses nesting past maxDepth itself (objects one level sooner), so a text it
    // reads needs no depth scan; a refused one goes to json::parse, which scans first. An empty
    // text is no JSON, and its data may be a null pointer that simdjson would copy from.
    if (text.empty()) return;
    if (parser_->parser.allocate(text.size(), maxDepth) != simdjson::SUCCESS) return;
    simdjson::dom::element root;
    if (parser_->parser.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) return;
    root_ = JsonViewAccess::view(root);
}

ParsedJsonText::~ParsedJsonText() = default;

namespace json {

Json parse(std::string_view text, std::size_t maxDepth) {
    if (deeperThan(text, maxDepth)) throw JsonDecodingError(JsonDecodingError::Kind::tooDeep, "");
    if (std::optional<Json> tree = parsedBySimdjson(text)) return std::move(*tree);
    // nlohmann-json's lexer takes a NUL byte for the end of the text and would read the document
    // before one while ignoring every byte after it. No JSON text holds a raw NUL (not even in a
    // string), so a text with one is refused here, as simdjson refuses it.
    if (text.find('\0') != std::string_view::npos) throw JsonDecodingError(JsonDecodingError::Kind::malformedJson, "");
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
