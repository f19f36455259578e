/*
 * Exercises the JSON coding helpers through two small records, a Swatch with many kinds of field
 * and a Palette that nests swatches in a list. Encoding goes through the records' to_json and
 * json::put, decoding through from_json and the required and optional readers, and the tests
 * compare the results or the kind and path of the error raised. Most start from sample(), spoil
 * one field and look at what comes back. The later tests cover the text writers, the parser's
 * depth limit, Text equality and Base64.
 */
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri::testing_json {

enum class Shade { light, darkGrey };
// Matching of these texts is exact: "DarkGrey" is refused further down as an unknown raw value.
KAVRI_ENUM(Shade, {Shade::light, "light"}, {Shade::darkGrey, "darkGrey"})

struct Swatch {
    Uuid id;
    Text name;
    int count = 0;
    double weight = 0;
    bool isOn = false;
    Shade shade = Shade::light;
    std::optional<Date> made;
    std::optional<Bytes> blob;
    std::vector<double> stops;
    // Compares member by member, so doubles must come back exactly equal, and an absent optional
    // equals only another absent one.
    friend bool operator==(const Swatch&, const Swatch&) = default;
};

// Kept in the record's own namespace, where argument-dependent lookup finds it, also for the
// swatches inside a Palette.
void to_json(Json& j, const Swatch& v) {
    j = Json::object();
    json::put(j, "id", v.id);
    json::put(j, "name", v.name);
    json::put(j, "count", v.count);
    json::put(j, "weight", v.weight);
    json::put(j, "isOn", v.isOn);
    json::put(j, "shade", v.shade);
    // An empty optional adds no key at all, rather than a null.
    json::put(j, "made", v.made);
    json::put(j, "blob", v.blob);
    json::put(j, "stops", v.stops);
}

void from_json(const Json& j, Swatch& v) {
    // Turns away an array or another non-object before a key is looked up, so the failure carries
    // the path of the record itself, which is empty at the top level.
    json::requireObject(j);
    v.id = json::required<Uuid>(j, "id");
    v.name = json::required<Text>(j, "name");
    v.count = json::required<int>(j, "count");
    v.weight = json::required<double>(j, "weight");
    v.isOn = json::required<bool>(j, "isOn");
    v.shade = json::required<Shade>(j, "shade");
    // A missing key and a null both read as absent here, whereas the required readers refuse both.
    v.made = json::optional<Date>(j, "made");
    v.blob = json::optional<Bytes>(j, "blob");
    v.stops = json::required<std::vector<double>>(j, "stops");
}

struct Palette {
    std::vector<Swatch> swatches;
    friend bool operator==(const Palette&, const Palette&) = default;
};
void to_json(Json& j, const Palette& v) {
    j = Json::object();
    json::put(j, "swatches", v.swatches);
}
void from_json(const Json& j, Palette& v) {
    json::requireObject(j);
    v.swatches = json::required<std::vector<Swatch>>(j, "swatches");
}

Swatch sample() {
    Swatch s;
    // Each call draws a new id, so two samples are not equal; tests compare with the same object
    // they encoded.
    s.id = Uuid::random();
    s.name = "빨강";
    s.count = 3;
    s.weight = 0.1;
    s.isOn = true;
    s.shade = Shade::darkGrey;
    s.made = Date(12.5);
    s.blob = Bytes(std::string_view("\x01\x02\xff", 3));
    s.stops = {0.0, 0.25, 1.0};
    return s;
}

TEST(JsonCoding, RoundTripsARecordWithEveryKindOfField) {
    Swatch s = sample();
    Json j = json::encode(s);
    EXPECT_EQ(j["id"], s.id.toString());
    EXPECT_EQ(j["made"], 12.5);
    // The bytes 01 02 FF split into the six-bit groups 0, 16, 11 and 63, which Base64 writes as A,
    // Q, L and /. Three bytes fill four characters, so no padding follows.
    EXPECT_EQ(j["blob"], "AQL/");
    EXPECT_EQ(j["shade"], "darkGrey");
    EXPECT_EQ(json::decode<Swatch>(j), s);
    EXPECT_EQ(json::decodeText<Swatch>(json::writeDocument(j)), s);
    EXPECT_EQ(json::decodeText<Swatch>(json::writeCompact(j)), s);
}

TEST(JsonCoding, OptionalFieldsAreLeftOutWhenAbsentAndReadAsAbsentWhenNull) {
    Swatch s = sample();
    s.made.reset();
    s.blob.reset();
    Json j = json::encode(s);
    EXPECT_FALSE(j.contains("made"));
    EXPECT_FALSE(j.contains("blob"));
    j["made"] = nullptr;
    // A key the record does not know is ignored on reading, and is therefore gone once the record
    // is written again.
    j["unknownFutureKey"] = {1, 2, 3};
    Swatch back = json::decode<Swatch>(j);
    EXPECT_FALSE(back.made.has_value());
    EXPECT_EQ(back, s);
    EXPECT_FALSE(json::encode(back).contains("unknownFutureKey"));
}

// A decoding failure reads as a Korean sentence; the key path, where there is one, is the only
// technical text in it.
void expectReadableMessage(const JsonDecodingError& e, const std::string& path) {
    std::string message = e.what();
    EXPECT_EQ(message.rfind(kUnreadableContentMessage, 0), 0u) << message;
    const std::string suffix = " (위치: " + path + ")";
    if (!path.empty()) {
        // Without this check a message shorter than the suffix would make the unsigned subtraction
        // below wrap around.
        ASSERT_GE(message.size(), suffix.size());
        EXPECT_EQ(message.substr(message.size() - suffix.size()), suffix);
        message.resize(message.size() - suffix.size());
    }
    // With the path cut off, no Latin letter may remain. The cast matters because isalpha is
    // undefined for negative values, which the bytes of Korean text can be where char is signed.
    EXPECT_TRUE(std::none_of(message.begin(), message.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
        << message;
}

TEST(JsonCoding, RefusesWrongFormsAndNamesThePath) {
    struct Case {
        const char* key;
        Json value;
        JsonDecodingError::Kind kind;
    };
    using K = JsonDecodingError::Kind;
    for (const Case& c : {Case{"isOn", 1, K::wrongType}, Case{"count", 1.5, K::wrongType},
                          Case{"count", "3", K::wrongType}, Case{"shade", "DarkGrey", K::unknownRawValue},
                          Case{"id", "not-a-uuid", K::malformedUuid}, Case{"blob", "@@@@", K::malformedBase64},
                          Case{"name", nullptr, K::nullValue}, Case{"made", "yesterday", K::wrongType}}) {
        SCOPED_TRACE(c.key);
        Palette p{{sample(), sample()}};
        Json j = json::encode(p);
        // Spoils the second swatch and leaves the first intact, so the path has to carry the
        // index: "swatches[1].count", for instance.
        j["swatches"][1][c.key] = c.value;
        try {
            json::decode<Palette>(j);
            // FAIL records the failure and returns from the test, so the remaining cases are not
            // run.
            FAIL() << "decoded";
        } catch (const JsonDecodingError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.path(), std::string("swatches[1].") + c.key);
            expectReadableMessage(e, std::string("swatches[1].") + c.key);
        }
    }
}

TEST(JsonCoding, TellsUsersInKoreanWhyAFileCouldNotBeRead) {
    // In order: text cut short, a list where the record should be, a missing key, and a number
    // where a list should be. The first two have no key to name, so their path is empty.
    const std::pair<const char*, std::string> texts[] = {
        {"{\"swatches\": [", ""}, {"[1, 2]", ""}, {"{}", "swatches"}, {R"({"swatches": 3})", "swatches"}};
    for (const auto& [text, path] : texts) {
        SCOPED_TRACE(text);
        try {
            json::decodeText<Palette>(text);
            FAIL() << "decoded";
        } catch (const JsonDecodingError& e) {
            expectReadableMessage(e, path);
        }
    }
}

TEST(JsonCoding, MissingRequiredKeyFails) {
    Json j = json::encode(sample());
    j.erase("stops");
    try {
        json::decode<Swatch>(j);
        FAIL();
    } catch (const JsonDecodingError& e) {
        EXPECT_EQ(e.kind(), JsonDecodingError::Kind::missingKey);
        EXPECT_EQ(e.path(), "stops");
    }
    EXPECT_THROW(json::decode<Swatch>(Json::array()), JsonDecodingError);
}

TEST(JsonCoding, IntegersAcceptAZeroFractionAndRefuseOutOfRange) {
    Json j = json::encode(sample());
    // 7.0 has no fraction and reads as 7, while the 1.5 in the test above is a wrong type.
    j["count"] = 7.0;
    EXPECT_EQ(json::decode<Swatch>(j).count, 7);
    j["count"] = 1e12;
    EXPECT_THROW(json::decode<Swatch>(j), JsonDecodingError);
}

TEST(JsonCoding, IntegersStopAtTheEndsOfTheirType) {
    struct Case { const char* text; std::optional<std::int64_t> wide; std::optional<int> narrow; const char* why; };
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    // A number written with ".0" is parsed as a double, which takes another route than an integer.
    // The largest 64-bit integer has no exact double and rounds up to 2^63, so a plain "not
    // greater than the maximum" check would let 2^63 through to an undefined cast. The smallest,
    // -2^63, is exact and must be accepted.
    const Case cases[] = {
        {"9223372036854775807", INT64_MAX, std::nullopt, "the largest written as an integer"},
        {"9223372036854775808", std::nullopt, std::nullopt, "one past it, as an unsigned integer"},
        {"9223372036854775808.0", std::nullopt, std::nullopt, "2^63 as a double is one past the range"},
        {"9223372036854774784.0", 9223372036854774784LL, std::nullopt, "the largest double below 2^63"},
        {"-9223372036854775808.0", kMin, std::nullopt, "-2^63 as a double is the smallest"},
        {"-9223372036854777856.0", std::nullopt, std::nullopt, "the next double below it"},
        {"2147483647.0", 2147483647, 2147483647, "the largest 32-bit value as a double"},
        {"2147483648.0", 2147483648LL, std::nullopt, "2^31 as a double is one past 32 bits"},
        {"-2147483648.0", -2147483648LL, INT32_MIN, "-2^31 as a double"},
        {"1e300", std::nullopt, std::nullopt, "far out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Json value = json::parse(c.text);
        // An empty optional means that this integer type has to refuse the number.
        if (c.wide)
            EXPECT_EQ(json::decode<std::int64_t>(value), *c.wide);
        else
            EXPECT_THROW(json::decode<std::int64_t>(value), JsonDecodingError);
        if (c.narrow)
            EXPECT_EQ(json::decode<int>(value), *c.narrow);
        else
            EXPECT_THROW(json::decode<int>(value), JsonDecodingError);
    }
}

TEST(JsonCoding, LowerCaseUuidReadsBackAndIsWrittenUpperCase) {
    Json j = json::encode(sample());
    std::string lower = j["id"].get<std::string>();
    for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    j["id"] = lower;
    Swatch s = json::decode<Swatch>(j);
    EXPECT_EQ(json::encode(s)["id"], Uuid::parse(lower)->toString());
}

TEST(JsonCoding, NonFiniteDoublesCannotBeWrittenAndNameThePath) {
    Palette p{{sample(), sample()}};
    p.swatches[1].stops[2] = std::numeric_limits<double>::quiet_NaN();
    try {
        json::encode(p);
        FAIL();
    } catch (const JsonEncodingError& e) {
        EXPECT_EQ(e.path(), "swatches[1].stops[2]");
    }
    // The NaN has to go first, or the second encoding would throw for it and say nothing about the
    // infinity.
    p.swatches[1].stops[2] = 0;
    p.swatches[0].weight = std::numeric_limits<double>::infinity();
    EXPECT_THROW(json::encode(p), JsonEncodingError);
}

TEST(JsonCoding, DocumentWriterSortsKeysAndIndents) {
    Json j = {{"b", 1}, {"a", {{"d", 2}, {"c", 3}}}};
    EXPECT_EQ(json::writeDocument(j), "{\n  \"a\": {\n    \"c\": 3,\n    \"d\": 2\n  },\n  \"b\": 1\n}");
    EXPECT_EQ(json::writeCompact(j), R"({"a":{"c":3,"d":2},"b":1})");
}

TEST(JsonCoding, WritersRefuseTextThatIsNotUtf8WithTheirOwnError) {
    // 0xFF occurs nowhere in UTF-8, C0 AF is an overlong slash and ED A0 80 encodes a surrogate.
    // They sit in a bare string, an object's value and a list, so the writers must look at nested
    // text too.
    const Json cases[] = {Json("clip \xFF.mov"), Json{{"path", "\xC0\xAF"}}, Json::array({"ok", "\xED\xA0\x80"})};
    for (const Json& value : cases) {
        // The replacing handler is needed for the trace, because a strict dump would itself throw
        // on these values.
        SCOPED_TRACE(value.dump(-1, ' ', false, Json::error_handler_t::replace));
        for (auto writer : {&json::writeDocument, &json::writeCompact}) {
            try {
                writer(value);
                ADD_FAILURE() << "written";
            } catch (const JsonEncodingError& e) {
                EXPECT_EQ(e.kind(), JsonEncodingError::Kind::invalidText);
                EXPECT_EQ(std::string(e.what()), kInvalidTextMessage);
            }
        }
    }
}

TEST(JsonCoding, ParseRefusesDeepNestingAndMalformedText) {
    std::string deep(10000, '[');
    EXPECT_THROW(json::parse(deep, 512), JsonDecodingError);
    // Brackets inside a string do not count as nesting: three real levels meet the limit of 3,
    // while the four in the next line exceed it.
    EXPECT_NO_THROW(json::parse("[[[\"]]]]]]\"]]]", 3));
    EXPECT_THROW(json::parse("[[[[]]]]", 3), JsonDecodingError);
    EXPECT_THROW(json::parse("{\"a\":", 10), JsonDecodingError);
}

TEST(Text, EqualityIsCanonicalEquivalence) {
    Text composed = "\xC3\xA9";      // é
    Text decomposed = "e\xCC\x81";   // e + combining acute
    // The two differ in their bytes, so a plain comparison of the strings would call them unequal.
    EXPECT_EQ(composed, decomposed);
    EXPECT_NE(Text("e"), composed);
    EXPECT_EQ(Text("K"), Text("\xE2\x84\xAA"));  // Kelvin sign is canonically K
}

TEST(Base64, RoundTripsEveryLengthAndRefusesMalformedText) {
    std::string src;
    // Lengths 0 to 9 meet each remainder of division by three, and so each amount of padding,
    // starting with empty input.
    for (int n = 0; n < 10; ++n) {
        Bytes b(src);
        auto back = base64Decode(base64Encode(b));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, b);
        src.push_back(static_cast<char>(0xF0 + n));
    }
    // These are a lone character, data after padding, nothing but padding, padding in the middle,
    // leftover bits that are not zero, and a blank. In "AR==" the R is 17, binary 010001, whose
    // last four bits belong to no byte; "AQ==" is the accepted spelling of the byte 01.
    for (const char* bad : {"A", "AB=C", "====", "AQ==AQ==", "AR==", "A Q="}) EXPECT_FALSE(base64Decode(bad)) << bad;
}

}  // namespace kavri::testing_json
