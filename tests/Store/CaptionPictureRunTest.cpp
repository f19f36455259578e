/*
 * Checks the run that writes a list of caption pictures on worker threads and reports back on the
 * main queue. The fixture builds numbered jobs and a helper that pumps the queue until the outcome
 * arrives, collecting the reported indexes on the way. Writers supplied by the tests replace the
 * drawing where failures, the limit on parallel work or cancellation matter.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "Captions/CaptionPicture.hpp"
#include "Store/CaptionPictureRun.hpp"
#include "support/RunMainQueue.hpp"
#include "support/ScopedMainQueue.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {
namespace {

namespace fs = std::filesystem;

class CaptionPictureRun : public ::testing::Test {
protected:
    // Uses an application that already exists, since Qt allows one per process. The arguments are
    // static because Qt refers to them for as long as the application lives.
    static void SetUpTestSuite() {
        if (QCoreApplication::instance()) return;
        static int argc = 1;
        static char name[] = "kavri-store-tests";
        static char* argv[] = {name, nullptr};
        static QGuiApplication app(argc, argv);
    }
    ScopedMainQueue queue;
    testing::TemporaryFolder folder;

    // Texts and file names count from 1 while indexes count from 0, so index 2 is the picture \"자막
    // 3\". The second line and the alternating background vary what is drawn.
    std::vector<CaptionPictureJob> jobs(int count) const {
        std::vector<CaptionPictureJob> out;
        for (int i = 0; i < count; ++i) {
            CaptionStyle style;
            style.text = Text("자막 " + std::to_string(i + 1) + "\n둘째 줄");
            style.background = i % 2 == 0;
            out.push_back({style, 320, 180, (folder / ("자막 " + std::to_string(i + 1) + ".png")).string()});
        }
        return out;
    }
    // Runs to the end; the outcome and how many times `written` ran.
    std::pair<dispatch::Outcome<void>, std::vector<std::size_t>> run(std::vector<CaptionPictureJob> list, CaptionPictureWriter writer,
                                                                     dispatch::CancellationToken cancel = {},
                                                                     std::function<void(std::size_t)> check = {},
                                                                     std::size_t parallel = 0) {
        std::optional<dispatch::Outcome<void>> outcome;
        std::vector<std::size_t> written;
        writeCaptionPictures(
            std::move(list), std::move(writer), cancel,
            [&](std::size_t i) {
                // Recorded before the check runs, so an index whose check throws still appears in
                // the list.
                written.push_back(i);
                if (check) check(i);
            },
            [&](dispatch::Outcome<void> o) { outcome = std::move(o); }, parallel);
        // The callbacks hold references to the locals above, so this function must not return
        // before the outcome is there. It also relies on every run ending with an outcome, a
        // cancelled one included.
        runMainQueueUntil([&] { return outcome.has_value(); });
        return {std::move(*outcome), written};
    }
};

// A file that can't be opened gives an empty string, as an empty file does.
std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(CaptionPictureRun, DrawsTheSamePicturesOnTheWorkersAsOneAfterAnotherOnThisThread) {
    const std::vector<CaptionPictureJob> list = jobs(12);
    // With an empty writer the run draws the real PNG files. The comparison below holds them to
    // the very bytes that a plain call on this thread writes.
    const auto [outcome, written] = run(list, {});
    ASSERT_TRUE(outcome.hasValue()) << outcome.errorMessage();
    // Workers may finish in any order, so the distinct indexes are counted and their order is left
    // open.
    EXPECT_EQ(std::set<std::size_t>(written.begin(), written.end()).size(), list.size()) << "each picture reported once";
    for (const CaptionPictureJob& job : list) {
        // The same file is overwritten for each job, so it has to be compared before the next
        // pass.
        const fs::path serial = folder / "serial.png";
        writeCaptionPNG(job.style, job.width, job.height, serial.string(), false);
        EXPECT_EQ(bytesOf(job.path), bytesOf(serial)) << job.path;
    }
}

TEST_F(CaptionPictureRun, EndsWithTheEarliestFailureAfterEveryPictureCameBack) {
    std::atomic<int> inFlight{0}, mostInFlight{0};
    auto writer = [&](const CaptionStyle& style, int, int, const std::string&) {
        const int now = ++inFlight;
        // Raises the maximum without a lock. A failed exchange loads the newer value into seen,
        // and the loop ends once this count is stored or another thread has stored one at least as
        // high.
        for (int seen = mostInFlight; now > seen && !mostInFlight.compare_exchange_weak(seen, now);) {}
        // The line break belongs to the prefix, so \"자막 3\" can't also match a number such as 30.
        const bool fails = style.text.str().starts_with("자막 3\n") || style.text.str().starts_with("자막 7\n");
        // Counted down before the throw, or a failing picture would stay counted as in flight and
        // raise the maximum seen later.
        --inFlight;
        if (fails) throw StudioError("텍스트 파일을 저장할 수 없습니다.");
    };
    const auto [outcome, written] = run(jobs(9), writer, {}, {}, 2);
    EXPECT_EQ(outcome.errorMessage(), "텍스트 파일을 저장할 수 없습니다.");
    EXPECT_LE(mostInFlight.load(), 2) << "no more pictures at once than asked";
    // Index 2 is the failing \"자막 3\": a picture that failed must not be reported as written.
    EXPECT_TRUE(std::ranges::none_of(written, [](std::size_t i) { return i == 2; }));

    // A check on the main thread that throws ends the run with its own error.
    const auto [changed, seen] =
        run(jobs(6), [](const CaptionStyle&, int, int, const std::string&) {}, {},
            [](std::size_t i) {
                // With one picture at a time, index 0 passes and index 1 is refused, so indexes 2
                // to 5 never start. Both 0 and 1 are in the list, because the helper records an
                // index before it checks it.
                if (i == 1) throw StudioError("프로젝트가 변경되었습니다. 다시 적용하세요.");
            },
            1);
    EXPECT_EQ(changed.errorMessage(), "프로젝트가 변경되었습니다. 다시 적용하세요.");
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1})) << "nothing starts after the check refused";
}

TEST_F(CaptionPictureRun, ACancellationStopsThePicturesNotYetBegun) {
    dispatch::CancellationSource source;
    std::atomic<int> drawn{0};
    auto writer = [&](const CaptionStyle&, int, int, const std::string&) { ++drawn; };
    // The first report cancels the run from the main thread while the workers go on beside it, so
    // the number drawn has an upper bound but no fixed value.
    const auto [outcome, written] = run(jobs(40), writer, source.token(), [&](std::size_t) { source.cancel(); }, 2);
    EXPECT_TRUE(outcome.isCancelled());
    EXPECT_LE(drawn.load(), 4) << "at most the pictures already on the workers";

    dispatch::CancellationSource early;
    // Cancelled before the run begins: nothing is reported, yet the outcome must still arrive, or
    // the helper would wait for ever.
    early.cancel();
    const auto [before, none] = run(jobs(3), writer, early.token());
    EXPECT_TRUE(before.isCancelled());
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace kavri::test
