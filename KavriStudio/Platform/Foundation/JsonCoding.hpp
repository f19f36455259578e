#pragma once

// JSON coding rules of every record:
//  - keys are the field names; required keys must be present and not null;
//  - an optional field is written only when present, and reads as absent when missing or null;
//  - unknown keys are ignored; decoding checks forms only (validation checks the rest);
//  - integers are numbers without fraction, booleans are true/false, doubles must be finite;
//  - UUIDs are upper-case hyphenated text, dates seconds since 2001, bytes Base64 text.
//
// A record plugs in with two free functions in its own namespace (found by ADL):
//   void to_json(nlohmann::json& j, const Clip& v) { j = json::object(); json::put(j, "id", v.id); ... }
//   void from_json(const nlohmann::json& j, Clip& v) { json::requireObject(j); v.id = json::required<Uuid>(j, "id"); ... }
// Decoding fills a record made with its `id` nil, so that no identifier is drawn only to be read
// over; a record whose other defaults draw one too gives its starting value by a third function,
//   Carousel decodingStart(std::type_identity<Carousel>) { ... }
// Enumerations with text raw values are declared with KAVRI_ENUM (below).

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Bytes.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/Uuid.hpp"

namespace kavri {

using Json = nlohmann::json;
class JsonPrinter;

// Opens the message of every decoding failure: the file could not be read, then why in words and
// the coding path of the key at fault.
inline constexpr const char* kUnreadableContentMessage = "파일 내용을 읽을 수 없습니다.";

// A decoding failure: its kind and the coding path of the key at fault ("clips[3].duration").
// what() is the Korean sentence a user reads; detail() is the decoder's technical note.
class JsonDecodingError : public StudioError {
public:
    enum class Kind { notAnObject, missingKey, nullValue, wrongType, unknownRawValue, malformedUuid, malformedBase64, tooDeep, malformedJson,
                      dataCorrupted };  // dataCorrupted: a record that refuses its decoded values
    JsonDecodingError(Kind kind, std::string path, std::string detail = {});
    Kind kind() const { return kind_; }
    const std::string& path() const { return path_; }
    const std::string& detail() const { return detail_; }
    // The same failure one level further out (prefix is a key or an index such as "[3]").
    JsonDecodingError prefixed(std::string_view prefix) const;

private:
    Kind kind_;
    std::string path_;
    std::string detail_;
};

// An encoding failure: a double that is not finite, at the coding path named, or text that is
// not UTF-8 found by a writer (no path).
class JsonEncodingError : public StudioError {
public:
    enum class Kind { notFinite, invalidText };
    explicit JsonEncodingError(std::string path, Kind kind = Kind::notFinite);
    Kind kind() const { return kind_; }
    const std::string& path() const { return path_; }
    JsonEncodingError prefixed(std::string_view prefix) const;

private:
    Kind kind_;
    std::string path_;
};

inline constexpr const char* kNotFiniteNumberMessage = "저장할 수 없는 숫자 값이 있습니다: ";
inline constexpr const char* kInvalidTextMessage = "읽을 수 없는 글자가 있는 이름이나 텍스트는 저장할 수 없습니다.";

namespace json {

template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
// A sequence decoding can fill (std::vector, the model's copy-on-write lists). A named concept,
// because a requires-expression with an invalid parameter type is a hard error in clang.
template <class T>
concept AppendableSequence = requires(T& t, typename T::value_type e) {
    t.push_back(e);
    t.reserve(1);
};

// ---- encoding ----

template <class T> Json encode(const T& value);

namespace detail {
template <class T>
concept KavriEnum = std::is_enum_v<T> && requires(std::string_view s) { enumFromString(s, static_cast<const T*>(nullptr)); };
}  // namespace detail

inline Json encodeDouble(double v) {
    if (!std::isfinite(v)) throw JsonEncodingError("");
    return Json(v);
}

template <class T>
Json encode(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return Json(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return encodeDouble(static_cast<double>(value));
    } else if constexpr (std::is_integral_v<T>) {
        return Json(value);
    } else if constexpr (std::is_same_v<T, Uuid>) {
        return Json(value.toString());
    } else if constexpr (std::is_same_v<T, Date>) {
        return encodeDouble(value.secondsSinceReference());
    } else if constexpr (std::is_same_v<T, Bytes>) {
        return Json(base64Encode(value));
    } else if constexpr (std::is_same_v<T, Text>) {
        return Json(value.str());
    } else if constexpr (std::is_same_v<T, std::string>) {
        return Json(value);
    } else if constexpr (IsVector<T>::value) {
        Json array = Json::array();
        auto& out = array.get_ref<Json::array_t&>();
        out.reserve(value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
            try {
                out.push_back(encode(value[i]));
            } catch (const JsonEncodingError& e) {
                throw e.prefixed("[" + std::to_string(i) + "]");
            }
        }
        return array;
    } else if constexpr (requires(const T& v) { value.begin(); value.end(); value.size(); typename T::value_type; }) {
        // any other sequence (copy-on-write lists of the model)
        Json array = Json::array();
        std::size_t i = 0;
        for (const auto& element : value) {
            try {
                array.push_back(encode(element));
            } catch (const JsonEncodingError& e) {
                throw e.prefixed("[" + std::to_string(i) + "]");
            }
            ++i;
        }
        return array;
    } else {
        Json j;
        to_json(j, value);  // the record's own coding, found by ADL
        return j;
    }
}

// Writes a required field.
template <class T>
void put(Json& object, std::string_view key, const T& value) {
    try {
        object[std::string(key)] = encode(value);
    } catch (const JsonEncodingError& e) {
        throw e.prefixed(key);
    }
}

// Writes an optional field only when it is present.
template <class T>
void put(Json& object, std::string_view key, const std::optional<T>& value) {
    if (value) put(object, key, *value);
}

// The same into a document printed directly (JsonPrinter.hpp). The printer refers to the value
// until the record is printed, so a temporary cannot be given. The printer's type is deduced, so
// that a tree never tries these through nlohmann-json's conversions.
template <std::same_as<JsonPrinter> P, class T> void put(P& printer, std::string_view key, const T& value);
template <std::same_as<JsonPrinter> P, class T> void put(P& printer, std::string_view key, const std::optional<T>& value);
template <std::same_as<JsonPrinter> P, class T> void put(P& printer, std::string_view key, const T&& value) = delete;

// ---- decoding ----

void requireObject(const Json& value);
[[noreturn]] void failWrongType(std::string_view expected);

template <class T> T decode(const Json& value);

template <class T>
T decodeInteger(const Json& v) {
    if (v.is_number_integer()) {
        if (v.is_number_unsigned()) {
            auto u = v.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) failWrongType("integer in range");
            return static_cast<T>(u);
        }
        auto s = v.get<std::int64_t>();
        if (s < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            (s > 0 && static_cast<std::uint64_t>(s) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
            failWrongType("integer in range");
        return static_cast<T>(s);
    }
    if (v.is_number_float()) {
        // A number written with a zero fraction (2.0) still names a whole number. The upper end is
        // the exclusive power of two: the largest 64-bit value rounds up to it as a double.
        double d = v.get<double>();
        const double end = std::ldexp(1.0, std::numeric_limits<T>::digits);
        if (std::isfinite(d) && std::trunc(d) == d && d >= static_cast<double>(std::numeric_limits<T>::min()) && d < end)
            return static_cast<T>(d);
    }
    failWrongType("integer");
}

Uuid decodeUuid(const Json& v);
Bytes decodeBytes(const Json& v);
double decodeDouble(const Json& v);
const std::string& decodeString(const Json& v);

template <class T>
T decode(const Json& v) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!v.is_boolean()) failWrongType("boolean");
        return v.get<bool>();
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(decodeDouble(v));
    } else if constexpr (std::is_integral_v<T>) {
        return decodeInteger<T>(v);
    } else if constexpr (std::is_same_v<T, Uuid>) {
        return decodeUuid(v);
    } else if constexpr (std::is_same_v<T, Date>) {
        return Date(decodeDouble(v));
    } else if constexpr (std::is_same_v<T, Bytes>) {
        return decodeBytes(v);
    } else if constexpr (std::is_same_v<T, Text>) {
        return Text(decodeString(v));
    } else if constexpr (std::is_same_v<T, std::string>) {
        return decodeString(v);
    } else if constexpr (IsVector<T>::value || AppendableSequence<T>) {
        if (!v.is_array()) failWrongType("array");
        T out;
        out.reserve(v.size());
        std::size_t i = 0;
        for (const auto& element : v) {
            try {
                out.push_back(decode<typename T::value_type>(element));
            } catch (const JsonDecodingError& e) {
                throw e.prefixed("[" + std::to_string(i) + "]");
            }
            ++i;
        }
        return out;
    } else if constexpr (requires { decodingStart(std::type_identity<T>{}); }) {
        T out = decodingStart(std::type_identity<T>{});  // the record's own starting value, found by ADL
        from_json(v, out);
        return out;
    } else if constexpr (requires { T{.id = Uuid()}; }) {
        // A record whose new values draw a random identifier starts from the nil one here: its
        // coding reads the identifier, and a draw is a system call. The other fields keep their
        // defaults until the coding sets them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
        T out{.id = Uuid()};
#pragma GCC diagnostic pop
        from_json(v, out);
        return out;
    } else {
        T out{};
        from_json(v, out);  // the record's own coding, found by ADL
        return out;
    }
}

// Reads a required key: present, not null, of the right form.
template <class T>
T required(const Json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end()) throw JsonDecodingError(JsonDecodingError::Kind::missingKey, std::string(key));
    if (it->is_null()) throw JsonDecodingError(JsonDecodingError::Kind::nullValue, std::string(key));
    try {
        return decode<T>(*it);
    } catch (const JsonDecodingError& e) {
        throw e.prefixed(key);
    }
}

// Reads an optional key: missing or null is absent; present must be of the right form.
template <class T>
std::optional<T> optional(const Json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    try {
        return decode<T>(*it);
    } catch (const JsonDecodingError& e) {
        throw e.prefixed(key);
    }
}

// ---- documents ----

// Parses JSON text, refusing nesting deeper than maxDepth before anything walks the tree
// (a hostile document of deep arrays must not reach a recursive writer or decoder).
Json parse(std::string_view text, std::size_t maxDepth = 512);
// Pretty-printed (two-space indent), keys sorted: documents and manifests. Both writers refuse
// text that is not UTF-8 with JsonEncodingError (invalidText).
std::string writeDocument(const Json& value);
// One line, keys sorted: small state files.
std::string writeCompact(const Json& value);

// Decodes a whole value from JSON text with the record's rules.
template <class T>
T decodeText(std::string_view text, std::size_t maxDepth = 512) {
    return decode<T>(parse(text, maxDepth));
}

}  // namespace json
}  // namespace kavri

// A closed set with text raw values:
//   enum class BlendMode { normal, softLight };
//   KAVRI_ENUM(BlendMode, {BlendMode::normal, "normal"}, {BlendMode::softLight, "softLight"})
// gives toString(BlendMode), kavri::fromString<BlendMode>(text), kBlendModeRawValues (all cases in
// order) and the JSON coding; the raw value must match exactly when read.
#define KAVRI_ENUM(Type, ...)                                                                          \
    inline constexpr std::pair<Type, std::string_view> k##Type##RawValues[] = {__VA_ARGS__};          \
    inline std::string_view toString(Type v) {                                                         \
        for (const auto& entry : k##Type##RawValues)                                                  \
            if (entry.first == v) return entry.second;                                                 \
        return {};                                                                                     \
    }                                                                                                  \
    inline std::optional<Type> enumFromString(std::string_view s, const Type*) {                      \
        for (const auto& entry : k##Type##RawValues)                                                  \
            if (entry.second == s) return entry.first;                                                 \
        return std::nullopt;                                                                           \
    }                                                                                                  \
    inline void to_json(::kavri::Json& j, const Type& v) { j = std::string(toString(v)); }            \
    inline void from_json(const ::kavri::Json& j, Type& v) {                                          \
        if (!j.is_string()) ::kavri::json::failWrongType("string");                                    \
        auto parsed = enumFromString(j.get_ref<const std::string&>(), static_cast<const Type*>(nullptr)); \
        if (!parsed)                                                                                   \
            throw ::kavri::JsonDecodingError(::kavri::JsonDecodingError::Kind::unknownRawValue, "",     \
                                             j.get_ref<const std::string&>());                         \
        v = *parsed;                                                                                   \
    }

namespace kavri {
// The case of a KAVRI_ENUM type whose raw value is `text`, if any.
template <class E>
std::optional<E> fromString(std::string_view text) {
    return enumFromString(text, static_cast<const E*>(nullptr));
}
}  // namespace kavri
