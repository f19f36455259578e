/*
 * Checks the names, units and display scales of the keyframe properties, and the conversion
 * between their values and the text in which they are shown and typed. Formatting multiplies by
 * the display scale and parsing returns the number as typed, so the two are not inverses for
 * percentages. The last test repeats a few conversions under a German locale, which the fixture
 * compiles, loads and switches back afterwards. Where that locale cannot be made or loaded, the
 * test is skipped.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "Effects/EffectKeyframeProperty.hpp"
#include "support/ProgramOutput.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

TEST(EffectKeyframeProperty, NamesItsFiveValuesWithUnitsAndDisplayScale) {
    struct Case { EffectKeyframeProperty property; const char* raw; const char* label; const char* unit; double scale; };
    // The scale turns a stored value into the displayed one: a stored 1 is shown as 100 %, while
    // times and positions are shown as they are.
    for (const Case& c : {Case{EffectKeyframeProperty::time, "time", "시간", "초", 1},
                          Case{EffectKeyframeProperty::x, "x", "X", "px", 1},
                          Case{EffectKeyframeProperty::y, "y", "Y", "px", 1},
                          Case{EffectKeyframeProperty::scale, "scale", "크기", "%", 100},
                          Case{EffectKeyframeProperty::opacity, "opacity", "불투명도", "%", 100}}) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(toString(c.property), c.raw);
        EXPECT_EQ(fromString<EffectKeyframeProperty>(c.raw), c.property);
        EXPECT_EQ(label(c.property), c.label);
        EXPECT_EQ(unit(c.property), c.unit);
        EXPECT_EQ(displayScale(c.property), c.scale);
    }
    // Raw names are matched with their case, so "Time" names nothing.
    EXPECT_FALSE(fromString<EffectKeyframeProperty>("Time").has_value());
    EXPECT_FALSE(fromString<EffectKeyframeProperty>("rotation").has_value());
    EXPECT_EQ(std::size(kEffectKeyframeProperties), 5u);
}

TEST(EffectKeyframeValueText, ShowsThreeDecimalsOfTheDisplayedNumber) {
    EXPECT_EQ(keyframeValueDisplayText(1, EffectKeyframeProperty::scale), "100.000");
    EXPECT_EQ(keyframeValueDisplayText(0.5, EffectKeyframeProperty::opacity), "50.000");
    // 37 / 30 is 1.23333…, rounded to three decimals. Large numbers get no grouping marks, since
    // the parser refuses "1,000".
    EXPECT_EQ(keyframeValueDisplayText(37.0 / 30, EffectKeyframeProperty::time), "1.233");
    EXPECT_EQ(keyframeValueDisplayText(-12, EffectKeyframeProperty::x), "-12.000");
    EXPECT_EQ(keyframeValueDisplayText(1234567.5, EffectKeyframeProperty::y), "1234567.500");
}

TEST(EffectKeyframeValueText, ReadsNumbersAsTheCLocaleDoes) {
    struct Case { const char* text; std::optional<double> value; };
    // Blanks around the number are dropped, but whatever else is left over makes the whole text
    // invalid, so "10%" and "12px" are refused rather than read as 10 and 12. Infinity, NaN and
    // 1e999, which overflows a double, are refused as not finite.
    for (const Case& c : {Case{"150", 150}, Case{"  150 \n", 150}, Case{"-12.5", -12.5}, Case{"+3", 3},
                          Case{"1e2", 100}, Case{".5", 0.5}, Case{"2.", 2}, Case{"50,5", std::nullopt},
                          Case{"1,000", std::nullopt}, Case{"1 000", std::nullopt}, Case{"10%", std::nullopt},
                          Case{"12px", std::nullopt}, Case{"", std::nullopt}, Case{"   ", std::nullopt},
                          Case{"inf", std::nullopt}, Case{"nan", std::nullopt}, Case{"1e999", std::nullopt},
                          Case{"abc", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseKeyframeValueText(c.text), c.value);
    }
}

// Makes a German locale (comma decimal point) in a folder of its own and switches the process to
// it, so the reading and the display text are checked under a locale that writes 1,5.
class CommaDecimalLocale : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string target = (folder / "de_DE.UTF-8").string();
        const testing::ProgramOutput made = testing::runProgram({"localedef", "-i", "de_DE", "-f", "UTF-8", target});
        // Status 1 means that localedef gave warnings but still wrote the locale, so it counts as
        // success.
        if (made.status != 0 && made.status != 1)
            GTEST_SKIP() << "localedef could not make de_DE.UTF-8 (the Debian package locales has its sources): " << made.err;
        // A null locale merely queries the current one. The name is copied into a string because a
        // later setlocale may overwrite the returned text.
        previous = std::setlocale(LC_ALL, nullptr);
        ::setenv("LOCPATH", folder.path().c_str(), 1);
        // LOCPATH has to be set before this call, since the C library looks there for a folder
        // with the name of the locale.
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "the made locale did not load";
        switched = true;
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp. Without the flag, previous could still be
        // empty, and an empty name would select the locale of the environment instead of restoring
        // the old one.
        if (switched) std::setlocale(LC_ALL, previous.c_str());
        ::unsetenv("LOCPATH");
    }
    std::string previous;
    // As a member, the folder outlives TearDown, so the locale files exist for as long as the
    // locale is in use.
    kavri::testing::TemporaryFolder folder;
    bool switched = false;
};

TEST_F(CommaDecimalLocale, StillReadsAFullStopAndRefusesTheComma) {
    char printed[32];
    std::snprintf(printed, sizeof printed, "%.1f", 1.5);
    // Proves that the comma locale is active; otherwise the checks below would pass without
    // testing anything.
    ASSERT_EQ(std::string(printed), "1,5") << "the process locale is not a comma-decimal one";
    EXPECT_EQ(std::strtod("1,5", nullptr), 1.5);

    EXPECT_EQ(parseKeyframeValueText("50.5"), 50.5);
    EXPECT_EQ(parseKeyframeValueText("1e2"), 100);
    // strtod accepts a comma here, as just shown, so a parser built on it without care would
    // return 50.5.
    EXPECT_EQ(parseKeyframeValueText("50,5"), std::nullopt);
    EXPECT_EQ(keyframeValueDisplayText(0.505, EffectKeyframeProperty::opacity), "50.500");
}

}  // namespace
}  // namespace kavri
