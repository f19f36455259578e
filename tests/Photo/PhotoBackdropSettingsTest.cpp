/*
 * Checks the dark panel colour taken from a photo's backdrop and the loading of the stored
 * backdrop choice. The tone function is tested first, because the panel colour is that tone
 * applied to whichever colour the mode selects. Loading is all or nothing: stored data with any of
 * the tested defects gives the default settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Photo/PhotoBackdropSettings.hpp"

namespace kavri::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void expectRGB(const PanelRGB& actual, const PanelRGB& expected) {
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-12) << "channel " << i;
}

TEST(PhotoBackdropSettings, PanelsTakeADarkToneOfTheBackdropOnlyWhenMatched) {
    struct Tone {
        const char* why;
        std::vector<double> source;
        PanelRGB tone;
    };
    // A grey source gives equal channels and a strong colour leaves only a slight tint, from 0.09
    // to 0.145. Input that is not three finite numbers gives the neutral 0.105, which differs from
    // mid grey's 0.115, so the two cases can be told apart.
    for (const Tone& c : {Tone{"mid grey", {0.5, 0.5, 0.5}, {0.115, 0.115, 0.115}},
                          Tone{"pure red is limited", {1, 0, 0}, {0.145, 0.09, 0.09}},
                          Tone{"pure blue", {0, 0, 1}, {0.09, 0.09, 0.145}},
                          Tone{"not a colour", {0.5, kNaN, 0.5}, {0.105, 0.105, 0.105}},
                          Tone{"two values", {0.5, 0.5}, {0.105, 0.105, 0.105}}}) {
        SCOPED_TRACE(c.why);
        expectRGB(photoPanelTone(c.source), c.tone);
    }

    PhotoBackdropSettings s;
    expectRGB(photoPanelColor(s, {1, 0, 0}), {0.115, 0.115, 0.115});  // grey mode: mid grey's tone
    // Each call passes a colour that would give another tone if the wrong source were used: colour
    // mode must ignore the grey argument and use its own red, while board mode must ignore that
    // red and use the blue argument.
    s.mode = PhotoBackdropMode::color;
    s.red = 1, s.green = 0, s.blue = 0;
    expectRGB(photoPanelColor(s, {0.5, 0.5, 0.5}), {0.145, 0.09, 0.09});
    s.mode = PhotoBackdropMode::board;
    expectRGB(photoPanelColor(s, {0, 0, 1}), {0.09, 0.09, 0.145});
    s.harmonizePanels = false;
    // With matching off, the mode and both colours no longer matter and the neutral tone is
    // returned.
    expectRGB(photoPanelColor(s, {0, 0, 1}), {0.105, 0.105, 0.105});
}

TEST(PhotoBackdropSettings, ReadsOnlyCompleteValidStoredSettings) {
    PhotoBackdropSettings chosen;
    chosen.mode = PhotoBackdropMode::color;
    chosen.red = 0.9;
    chosen.harmonizePanels = false;
    const Json good = json::encode(chosen);
    // Green and blue were not set above, yet they are written with their default of 0.2, so stored
    // data carries every field.
    EXPECT_EQ(good, Json::parse(R"({"mode":"color","red":0.9,"green":0.2,"blue":0.2,"harmonizePanels":false})"));
    struct Case {
        const char* why;
        std::optional<Json> stored;
        PhotoBackdropSettings expected;
    };
    Json missingKey = good;
    missingKey.erase("harmonizePanels");
    Json unknownMode = good;
    unknownMode["mode"] = "blur";
    // The mode stays valid here, so a result equal to the defaults shows that one bad channel
    // discards the whole record, not just that channel.
    Json outOfRange = good;
    outOfRange["blue"] = 1.5;
    for (const Case& c : {Case{"nothing stored", std::nullopt, {}}, Case{"stored", good, chosen},
                          Case{"a missing key", missingKey, {}}, Case{"an unknown mode", unknownMode, {}},
                          Case{"a colour beyond 0…1", outOfRange, {}}, Case{"not an object", Json("gray"), {}}}) {
        SCOPED_TRACE(c.why);
        // A new store per row keeps an earlier row's value from being found by the next.
        MemoryUserDefaults defaults;
        if (c.stored) defaults.setValue(PhotoBackdropSettings::kDefaultsKey, *c.stored);
        EXPECT_EQ(PhotoBackdropSettings::load(defaults), c.expected);
    }
}

}  // namespace
}  // namespace kavri::test
