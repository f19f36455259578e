/*
 * Checks the progress line as a pure function of fraction and elapsed seconds.
 */
#include <gtest/gtest.h>
#include <cmath>

#include "Export/ExportProgressText.hpp"

namespace kavri {
namespace {

TEST(ExportProgressText, ShowsTheFractionElapsedAndRemainingTime) {
    struct Case {
        double fraction, elapsed;
        std::string text;
    };
    // Remaining time is elapsed × (1 − f) / f: 30 s at 0.25 leaves 90 s. It is omitted at 0.005
    // and at completion.
    for (const Case& c : {Case{0, 0, "0% · 경과 0:00"}, Case{0.005, 3, "0% · 경과 0:03"},
                          Case{0.25, 30, "25% · 경과 0:30 · 남은 시간 약 1:30"},
                          Case{0.5, 3725, "50% · 경과 1:02:05 · 남은 시간 약 1:02:05"}, Case{1, 61, "100% · 경과 1:01"},
                          Case{std::nan(""), -1, "0%"}, Case{2, 10, "100% · 경과 0:10"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(exportProgressText(c.fraction, c.elapsed), c.text);
    }
}

}  // namespace
}  // namespace kavri
