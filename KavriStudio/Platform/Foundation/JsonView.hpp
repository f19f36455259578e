#pragma once

// Reading a JSON text in place: simdjson parses it once, and the records whose codings read
// JsonView decode straight from that parse, without nlohmann-json's tree of the whole text. The
// rules and failures are those of JsonCoding.hpp, key paths included; a record whose coding reads
// nlohmann-json's tree only is decoded from a tree of its own value.
//
// A record plugs in with a second from_json beside its own, both reading through one template:
//   template <class J> void readClip(const J& j, Clip& v) { json::requireObject(j); v.id = json::required<Uuid>(j, "id"); ... }
//   void from_json(const Json& j, Clip& v) { readClip(j, v); }
//   void from_json(const JsonView& j, Clip& v) { readClip(j, v); }

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// A value inside a JSON text parsed once by simdjson, read in place without a tree of its own.
// Its questions are named as nlohmann-json's, and numbers have the kinds nlohmann-json's parser
// gives them (integers without a sign unsigned, negative ones signed: see tree()). Valid while
// its ParsedJsonText lives.
class JsonView {
public:
    bool is_null() const;
    bool is_boolean() const;
    bool is_number() const;
    bool is_string() const;
    bool is_array() const;
    bool is_object() const;
    template <class T> T get() const;  // bool or double, of a boolean or a number
    std::string_view text() const;     // a string's characters
    // An object's field named `key`; the last one when the key is given twice, as nlohmann-json keeps it.
    std::optional<JsonView> find(std::string_view key) const;
    std::vector<JsonView> elements() const;  // an array's values in order
    Json tree() const;                       // the value as nlohmann-json's tree, for codings that read only that

private:
    friend struct JsonViewAccess;
    JsonView() = default;
    alignas(8) unsigned char element_[16];  // simdjson's element, kept opaque to keep its header out of ours
};

template <> bool JsonView::get<bool>() const;
template <> double JsonView::get<double>() const;

// A JSON text parsed by simdjson, nesting no deeper than maxDepth. Empty when simdjson refuses the
// text (too deep, malformed, or one of the texts only nlohmann-json reads, such as integers past
// 64 bits and a leading byte-order mark): the caller then reads it with json::parse.
class ParsedJsonText {
public:
    ParsedJsonText(std::string_view text, std::size_t maxDepth);
    ~ParsedJsonText();
    ParsedJsonText(const ParsedJsonText&) = delete;
    ParsedJsonText& operator=(const ParsedJsonText&) = delete;
    const std::optional<JsonView>& root() const { return root_; }

private:
    struct Parser;
    std::unique_ptr<Parser> parser_;
    std::optional<JsonView> root_;
};

namespace json {

void requireObject(const JsonView& value);
Uuid decodeUuid(const JsonView& v);
Bytes decodeBytes(const JsonView& v);
double decodeDouble(const JsonView& v);
std::string_view decodeString(const JsonView& v);

namespace detail {
// The value a record's decoding starts from, as json::decode starts it (see JsonCoding.hpp).
template <class T>
T decodingStartOf() {
    if constexpr (requires { decodingStart(std::type_identity<T>{}); }) {
        return decodingStart(std::type_identity<T>{});
    } else if constexpr (requires { T{.id = Uuid()}; }) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
        return T{.id = Uuid()};
#pragma GCC diagnostic pop
    } else {
        return T{};
    }
}
}  // namespace detail

template <class T>
T decode(const JsonView& v) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!v.is_boolean()) failWrongType("boolean");
        return v.get<bool>();
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(decodeDouble(v));
    } else if constexpr (std::is_integral_v<T>) {
        return decodeInteger<T>(v.tree());  // a number's tree is the number alone, without allocation
    } else if constexpr (std::is_same_v<T, Uuid>) {
        return decodeUuid(v);
    } else if constexpr (std::is_same_v<T, Date>) {
        return Date(decodeDouble(v));
    } else if constexpr (std::is_same_v<T, Bytes>) {
        return decodeBytes(v);
    } else if constexpr (std::is_same_v<T, Text>) {
        return Text(decodeString(v));
    } else if constexpr (std::is_same_v<T, std::string>) {
        return std::string(decodeString(v));
    } else if constexpr (IsVector<T>::value || AppendableSequence<T>) {
        if (!v.is_array()) failWrongType("array");
        const std::vector<JsonView> elements = v.elements();
        T out;
        out.reserve(elements.size());
        for (std::size_t i = 0; i < elements.size(); ++i) {
            try {
                out.push_back(decode<typename T::value_type>(elements[i]));
            } catch (const JsonDecodingError& e) {
                throw e.prefixed("[" + std::to_string(i) + "]");
            }
        }
        return out;
    } else if constexpr (detail::KavriEnum<T>) {
        if (!v.is_string()) failWrongType("string");
        const std::string_view text = v.text();
        auto parsed = enumFromString(text, static_cast<const T*>(nullptr));
        if (!parsed) throw JsonDecodingError(JsonDecodingError::Kind::unknownRawValue, "", std::string(text));
        return *parsed;
    } else if constexpr (requires(T& out) { from_json(v, out); }) {
        T out = detail::decodingStartOf<T>();
        from_json(v, out);  // the record's own coding, found by ADL
        return out;
    } else {
        return decode<T>(v.tree());  // a record whose coding reads nlohmann-json's tree only
    }
}

template <class T>
T required(const JsonView& object, std::string_view key) {
    const std::optional<JsonView> value = object.find(key);
    if (!value) throw JsonDecodingError(JsonDecodingError::Kind::missingKey, std::string(key));
    if (value->is_null()) throw JsonDecodingError(JsonDecodingError::Kind::nullValue, std::string(key));
    try {
        return decode<T>(*value);
    } catch (const JsonDecodingError& e) {
        throw e.prefixed(key);
    }
}

template <class T>
std::optional<T> optional(const JsonView& object, std::string_view key) {
    const std::optional<JsonView> value = object.find(key);
    if (!value || value->is_null()) return std::nullopt;
    try {
        return decode<T>(*value);
    } catch (const JsonDecodingError& e) {
        throw e.prefixed(key);
    }
}

// What decodeText gives, read in place where simdjson reads the text (json::parse's way otherwise).
template <class T>
T decodeParsedText(std::string_view text, std::size_t maxDepth = 512) {
    const ParsedJsonText parsed(text, maxDepth);
    if (!parsed.root()) return decodeText<T>(text, maxDepth);
    return decode<T>(*parsed.root());
}

}  // namespace json
}  // namespace kavri
