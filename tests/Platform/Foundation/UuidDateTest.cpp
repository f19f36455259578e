/*
 * Checks identifiers through their text form, from random generation and parsing to ordering, and
 * dates through conversions between Unix time, the system clock and seconds counted from the start
 * of 2001.
 */
#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Uuid.hpp"

namespace kavri {

TEST(Uuid, RandomIsVersion4UpperCaseAndParsesBack) {
    std::unordered_set<Uuid> seen;
    for (int i = 0; i < 100; ++i) {
        Uuid id = Uuid::random();
        std::string text = id.toString();
        ASSERT_EQ(text.size(), 36u);
        // Index 14 follows two groups and two dashes (8 + 1 + 4 + 1) and holds the version digit.
        // Index 19 holds the variant, whose top bits 10 allow only 8, 9, A or B.
        EXPECT_EQ(text[14], '4');
        EXPECT_TRUE(std::string("89AB").find(text[19]) != std::string::npos);
        for (char c : text) EXPECT_FALSE(c >= 'a' && c <= 'z');
        EXPECT_EQ(Uuid::parse(text), id);
        EXPECT_TRUE(seen.insert(id).second);
    }
}

TEST(Uuid, ParseAcceptsBothCasesAndRefusesOtherShapes) {
    auto a = Uuid::parse("123e4567-e89b-12d3-a456-426614174000");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->toString(), "123E4567-E89B-12D3-A456-426614174000");
    // In turn: empty, no dashes, one digit short, one too many, an underscore for a dash, a letter
    // beyond f, and a brace in a digit's place.
    for (const char* bad : {"", "123e4567e89b12d3a456426614174000", "123e4567-e89b-12d3-a456-42661417400",
                            "123e4567-e89b-12d3-a456-4266141740000", "123e4567-e89b-12d3-a456_426614174000",
                            "g23e4567-e89b-12d3-a456-426614174000", "{23e4567-e89b-12d3-a456-426614174000}"})
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
}

TEST(Uuid, OrdersByBytes) {
    auto a = *Uuid::parse("00000000-0000-0000-0000-000000000001");
    auto b = *Uuid::parse("00000000-0000-0000-0000-000000000002");
    EXPECT_LT(a, b);
    std::set<Uuid> ordered{b, a};
    EXPECT_EQ(*ordered.begin(), a);
}

TEST(Date, CountsSecondsFrom2001) {
    // 978307200 is the Unix time of midnight UTC on 1 January 2001, so that moment is zero here,
    // and 978307260 below gives 60.
    EXPECT_EQ(Date::fromUnixSeconds(978307200.0).secondsSinceReference(), 0.0);
    EXPECT_EQ(Date(0).unixSeconds(), 978307200.0);
    Date d = Date::fromSystemTime(std::chrono::system_clock::time_point(std::chrono::seconds(978307260)));
    EXPECT_DOUBLE_EQ(d.secondsSinceReference(), 60.0);
    // Now is the system clock's time, whatever that is.
    const Date before = Date::fromSystemTime(std::chrono::system_clock::now());
    const Date now = Date::now();
    EXPECT_LE(before, now);
    EXPECT_LE(now, Date::fromSystemTime(std::chrono::system_clock::now()));
}

}  // namespace kavri
