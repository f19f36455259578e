/*
 * Holds the direct JSON printer to the output of the tree writer, which builds a Json value first.
 * Each value is printed by both routes through helpers that return text, and the two texts must be
 * identical, including the refusal of a number that is not finite. The records feed both routes
 * from one shared template, so a difference between the texts comes from the writers and not from
 * the fields listed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/JsonPrinter.hpp"
#include "support/PrintedDocuments.hpp"

namespace kavri {
namespace {

// A small record printed through one coding template, with an optional field, a nested record,
// a list of them and a key that sorts before the others although named last.
struct Inner {
    double value = 0;
    std::string label;
};
struct Outer {
    std::optional<Inner> single;
    std::vector<Inner> many;
    std::int64_t count = 0;
    std::uint64_t size = 0;
    bool on = false;
    // Put last but sorted first, so a printer that simply wrote fields as they arrive would differ
    // from the tree.
    std::string aLast;
};

// J is either the Json tree or the JsonPrinter; a field added here reaches both.
template <class J>
void writeInner(J& j, const Inner& v) {
    json::put(j, "value", v.value);
    json::put(j, "label", v.label);
}
void to_json(Json& j, const Inner& v) {
    // The tree needs to be made an object before keys are put into it; the printer overload has no
    // such step.
    j = Json::object();
    writeInner(j, v);
}
void print_json(JsonPrinter& j, const Inner& v) { writeInner(j, v); }

template <class J>
void writeOuter(J& j, const Outer& v) {
    json::put(j, "single", v.single);
    json::put(j, "many", v.many);
    json::put(j, "count", v.count);
    json::put(j, "size", v.size);
    json::put(j, "on", v.on);
    json::put(j, "aLast", v.aLast);
}
void to_json(Json& j, const Outer& v) {
    j = Json::object();
    writeOuter(j, v);
}
void print_json(JsonPrinter& j, const Outer& v) { writeOuter(j, v); }

Inner inner(double value, std::string label = {}) {
    Inner v;
    v.value = value;
    v.label = std::move(label);
    return v;
}

Outer withList(std::vector<Inner> many) {
    Outer v;
    v.many = std::move(many);
    return v;
}

using testing::printedDirectly;
using testing::printedFromTheTree;

TEST(JsonPrinter, PrintsEveryByteAndMalformedTextAsTheTreeWriterDoes) {
    std::string everyAscii;
    // NUL is among these characters, so the text must travel by its length and not as a C string.
    for (int c = 0; c < 0x80; ++c) everyAscii.push_back(static_cast<char>(c));
    struct Case {
        std::string text;
        const char* why;
    };
    const Case cases[] = {
        {everyAscii, "every ASCII byte, controls and NUL included"},
        {"", "empty"},
        {"한국어 \xC2\x80 \xDF\xBF \xE0\xA0\x80 \xEF\xBF\xBF \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF", "the ends of each length"},
        {"\xE2\x80\xA8\xE2\x80\xA9", "line and paragraph separators"},
        {"\xC0\x80", "an overlong NUL"},
        {"\xC1\xBF", "an overlong two-byte form"},
        {"\xE0\x9F\xBF", "an overlong three-byte form"},
        {"\xF0\x8F\xBF\xBF", "an overlong four-byte form"},
        {"\xED\xA0\x80", "a surrogate"},
        {"\xF4\x90\x80\x80", "past U+10FFFF"},
        {"\xF5\x80\x80\x80", "a lead byte that never starts a sequence"},
        {"\x80", "a lone continuation byte"},
        {"abc\xE2\x82", "a sequence cut at the end"},
        {"\xE2\x82z", "a sequence cut by ASCII"},
        {"\xFF", "0xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(printedDirectly(c.text), printedFromTheTree(c.text));
        Outer named;
        // The same text is tried again as a field, inside an object, and not just as a whole
        // document.
        named.aLast = c.text;
        EXPECT_EQ(printedDirectly(named), printedFromTheTree(named));
    }
}

TEST(JsonPrinter, PrintsNumbersAsTheTreeWriterDoes) {
    // Includes both zeros, the smallest subnormal, the ends of the range, and values such as
    // 0.30000000000000004 that need 17 digits to read back unchanged.
    const double doubles[] = {0.0, -0.0, 0.1, 1.0, -1.5, 1e-7, 1e21, 1e22, 123456789.125, 5e-324,
                              std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                              -std::numeric_limits<double>::max(), 1.0 / 3.0, 2.0 / 3.0, 9007199254740993.0,
                              0.30000000000000004, 100.0, 1e100};
    for (const double d : doubles) {
        SCOPED_TRACE(d);
        EXPECT_EQ(printedDirectly(d), printedFromTheTree(d));
        EXPECT_EQ(printedDirectly(static_cast<float>(d)), printedFromTheTree(static_cast<float>(d)));
    }
    const std::int64_t signedValues[] = {0, -1, 1, std::numeric_limits<std::int64_t>::min(),
                                         std::numeric_limits<std::int64_t>::max(), std::int64_t(1) << 40};
    for (const std::int64_t v : signedValues) {
        SCOPED_TRACE(v);
        EXPECT_EQ(printedDirectly(v), printedFromTheTree(v));
        // Narrowing keeps the low 32 bits: the 64-bit maximum becomes -1, and the minimum and 2^40
        // become 0.
        EXPECT_EQ(printedDirectly(static_cast<std::int32_t>(v)), printedFromTheTree(static_cast<std::int32_t>(v)));
    }
    // Lies beyond the signed range, so printing it as a signed number would give -1.
    EXPECT_EQ(printedDirectly(std::numeric_limits<std::uint64_t>::max()),
              printedFromTheTree(std::numeric_limits<std::uint64_t>::max()));
    for (const double notFinite : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(notFinite);
        // The bad number sits in the second element, so the path must count list positions and
        // read many[1].value.
        const Outer nested = withList({inner(1), inner(notFinite)});
        EXPECT_EQ(printedDirectly(nested), printedFromTheTree(nested)) << "the refusal names the same path";
        EXPECT_NE(printedDirectly(nested).find("many[1].value"), std::string::npos);
    }
}

TEST(JsonPrinter, PrintsRecordsListsAndOptionalsInTheTreesKeyOrderAndIndentation) {
    std::vector<Inner> long_;
    // Going by the 32 elements called two runs below, a run is 16, and 70 elements make four full
    // runs and a last one of 6.
    for (int i = 0; i < 70; ++i) long_.push_back(inner(0.5 * i, "항목 " + std::to_string(i)));
    Outer full = withList({inner(0)});
    full.single = inner(0);
    full.count = -3;
    full.size = 7;
    full.on = true;
    full.aLast = "z";
    struct Case {
        Outer value;
        const char* why;
    };
    const Case cases[] = {
        {Outer{}, "defaults, the optional absent, the list empty"},
        {full, "every field"},
        {withList({inner(1, "a"), inner(2, "b")}), "a short list"},
        {withList(long_), "a list long enough to be printed in runs, the last run short"},
        {withList(std::vector<Inner>(long_.begin(), long_.begin() + 32)), "exactly two runs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(printedDirectly(c.value), printedFromTheTree(c.value));
        // Wrapping the record in a list puts its lines one level deeper and adds a separator
        // between two equal records.
        EXPECT_EQ(printedDirectly(std::vector<Outer>{c.value, c.value}), printedFromTheTree(std::vector<Outer>{c.value, c.value}));
    }
    // A literal is expected here, which pins the empty list's form without relying on the tree
    // writer.
    EXPECT_EQ(printedDirectly(std::vector<Inner>{}), "[]");
}

}  // namespace
}  // namespace kavri
