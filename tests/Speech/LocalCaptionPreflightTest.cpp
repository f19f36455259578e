/*
 * Tests the steps ahead of a transcription: turning a picked file or folder into an interpreter
 * path, and comparing memory and disk space with the required minimum. The path cases are plain
 * text, and the thresholds run against a probe with fixed numbers, so the results don't depend on
 * the machine. One test takes real measurements and therefore expects no exact values.
 */
#include <gtest/gtest.h>

#include "Speech/LocalCaptionPreflight.hpp"
#include "support/StudioErrorText.hpp"

namespace kavri {
namespace {

using Preflight = LocalCaptionPreflight;

TEST(LocalCaptionPreflight, TurnsAPickedItemIntoTheInterpreterPath) {
    struct Case {
        std::string picked;
        bool folder;
        std::string expected;  // empty: refused
    };
    // A picked folder gets bin/python3 appended, with or without a trailing slash. A picked file
    // must already be named like an interpreter inside bin, so Bin, python2 and python3.11.2 fail.
    // The root, relative paths and control characters are refused too.
    for (const Case& c : {Case{"/home/a/env/bin/python3", false, "/home/a/env/bin/python3"},
                          Case{"/home/a/env/bin/python3.11", false, "/home/a/env/bin/python3.11"},
                          Case{"/home/a/env/bin/python", false, "/home/a/env/bin/python"},
                          Case{"/home/a/env", true, "/home/a/env/bin/python3"},
                          Case{"/home/a/env/", true, "/home/a/env/bin/python3"},
                          Case{"/home/a/env/bin/python3.11.2", false, ""}, Case{"/home/a/env/Bin/python3", false, ""},
                          Case{"/home/a/env/python3", false, ""}, Case{"/home/a/env/bin/python2", false, ""},
                          Case{"/", true, ""}, Case{"env/bin/python3", false, ""},
                          Case{"/home/a/e\nv/bin/python3", false, ""}, Case{"/home/a/e\tv", true, ""}}) {
        SCOPED_TRACE(c.picked);
        // Stays empty when the call throws, which matches the empty expected path of a refused
        // case.
        std::string result;
        const std::string error = testing::userFacingErrorText([&] { result = Preflight::normalizedPythonPath(c.picked, c.folder); });
        EXPECT_EQ(error, c.expected.empty() ? kSpeechPythonChoiceMessage : "");
        EXPECT_EQ(result, c.expected);
    }
}

TEST(LocalCaptionPreflight, MeasuresThisMachine) {
    EXPECT_GT(Preflight::availableMemoryBytes(), 0u);
    EXPECT_GT(Preflight::freeSpaceBytes("/"), 0u);
    // A folder that doesn't exist raises an error and isn't reported as having no space.
    EXPECT_THROW(Preflight::freeSpaceBytes("/no/such/folder"), PosixError);
}

TEST(LocalCaptionPreflight, ChecksMemoryThenTheSystemThenTheWorkingVolumeAtTheThresholds) {
    constexpr std::uint64_t GiB = Preflight::kGiB;
    struct Case {
        std::uint64_t memory, system, working, temporary;
        std::string expected;
    };
    // The working volume needs 20 GiB plus the temporary bytes: with 5 of those, 20 GiB + 5 passes
    // and 20 GiB + 4 fails. One byte too little still prints as 10.0 or 20.0 GiB because of
    // rounding. In the last case the temporary size of 1 GiB + 1 is refused despite 90 GiB free,
    // while exactly 1 GiB passes.
    for (const Case& c : {
             Case{10 * GiB, 20 * GiB, 20 * GiB + 5, 5, ""},
             Case{10 * GiB - 1, 20 * GiB, 40 * GiB, 0, "가용 메모리 10.0 GiB · 최소 10 GiB 필요"},
             Case{10 * GiB, 20 * GiB - 1, 40 * GiB, 0, "시스템 여유 공간 20.0 GiB · 최소 20 GiB 필요"},
             Case{10 * GiB, 20 * GiB, 20 * GiB + 4, 5, "작업 디스크 여유 20.0 GiB · 20 GiB와 임시 저장 공간 필요"},
             Case{16 * GiB, 90 * GiB, 90 * GiB, GiB, ""},
             Case{16 * GiB, 90 * GiB, 90 * GiB, GiB + 1, "작업 디스크 여유 90.0 GiB · 20 GiB와 임시 저장 공간 필요"},
         }) {
        SCOPED_TRACE(c.expected);
        // The root path stands for the system volume and any other path for the working volume, so
        // the two can differ on one machine.
        Preflight::Probe probe{[&] { return c.memory; },
                               [&](const std::filesystem::path& p) { return p == "/" ? c.system : c.working; }};
        LocalCaptionASRConfiguration configuration{"/home/a/env/bin/python3", "/home/a/model", std::nullopt, std::nullopt};
        EXPECT_EQ(testing::userFacingErrorText([&] { Preflight::check(configuration, "/tmp/job", c.temporary, probe); }), c.expected);
    }
}

}  // namespace
}  // namespace kavri
