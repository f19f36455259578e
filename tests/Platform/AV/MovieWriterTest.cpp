#include "Platform/AV/MovieWriter.hpp"

#include "support/MediaFixtures.hpp"
#include "support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

using namespace kavri::av;

namespace {

// The encoder's thread setting as x264 and x265 record it in the stream's own settings text.
int recordedThreads(const std::string& path, const std::string& name) {
    const std::string bytes = kavri::testing::readFileText(path);
    std::smatch m;
    if (!std::regex_search(bytes, m, std::regex("[ :]" + name + "=([0-9]+)"))) return -1;
    return std::stoi(m[1]);
}

}  // namespace

TEST(MovieWriter, EncodesOnAsManyThreadsAsTheEncoderUses) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core";
    kavri::testing::TempFolder folder;
    struct Case { VideoCodec codec; const char* setting; };
    int n = 0;
    for (const Case& c : {Case{VideoCodec::h264, "threads"}, Case{VideoCodec::hevc, "frame-threads"}}) {
        for (int threads : {0, 1}) {
            SCOPED_TRACE(std::string(c.setting) + " " + std::to_string(threads));
            MovieWriterSettings s;
            s.codec = c.codec;
            s.width = 640;  // encoders use no more threads than a picture has rows of blocks
            s.height = 480;
            s.encoderThreadCount = threads;
            const std::string path = folder.file("m" + std::to_string(n++) + ".mp4");
            kavri::testing::writeIndexMovie(path, s, 4);
            const int recorded = recordedThreads(path, c.setting);
            if (threads == 1) { EXPECT_EQ(recorded, 1); }
            else EXPECT_GT(recorded, 1);
        }
    }
    MovieWriterSettings bad;
    bad.width = 64;
    bad.height = 48;
    bad.encoderThreadCount = -1;
    EXPECT_THROW(MovieWriter(folder.file("bad.mp4"), bad), MediaError);
}
