/*
 * Checks how the signal tags of a video file are read, cached, labelled and offered for
 * inspection. The reader tests swap the loader for one that logs each path, so a cache hit shows
 * as a log that did not grow, while the files themselves are real ones in a temporary folder
 * because the reader judges them on disk. A separate test runs the real loader on a generated
 * movie. The view test passes a canned answer through such a reader and compares the table cell by
 * cell once loading has ended. The button test needs only a project and a selection.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

#include "Media/MediaAssetProbe.hpp"
#include "Views/Media/SourceSignalInfoView.hpp"
#include "MediaViewHarness.hpp"
#include "support/GeneratedMediaFiles.hpp"
#include "support/StudioErrorText.hpp"

namespace kavri::test {
namespace {

// The base format of these tests: in the view test it shows as video range, 10-bit and no log
// transfer.
SourceSignalDescriptor hlgTen() {
    return {"hvc1", "ITU_R_2020", "ITU_R_2100_HLG", "ITU_R_2020", false, 10, std::nullopt};
}

// A reader whose loader counts the files it reads and answers what the test says.
struct CountingReader {
    std::vector<std::string> reads;
    SourceSignalInfo answer{{hlgTen()}, 1};
    std::function<void(const std::string&)> whileReading;
    // The loader captures this, so a CountingReader has to stay where it was built; the loader in
    // a copy would still log into the first object.
    SourceSignalInfoReader reader{[this](const std::string& path) {
        // The path is logged before the hook runs, so a read that the reader later refuses still
        // counts.
        reads.push_back(path);
        if (whileReading) whileReading(path);
        return answer;
    }};
};

// Fills in the asset without touching the disk, so it can also name a file that is missing.
MediaAsset videoAt(const std::filesystem::path& path) {
    MediaAsset asset;
    asset.kind = MediaKind::video;
    asset.path = path.string();
    asset.name = path.filename().string();
    return asset;
}

TEST(SourceSignalInfoReader, ReadsAnUnchangedFileOnceAndKeepsTheNewestThirtyTwo) {
    testing::TemporaryFolder folder;
    CountingReader r;
    std::vector<MediaAsset> files;
    for (int i = 0; i < 33; ++i) files.push_back(videoAt(folder.write("f" + std::to_string(i) + ".mov", "x")));
    EXPECT_EQ(r.reader.info(files[0]), r.answer);
    EXPECT_EQ(r.reader.info(files[0]), r.answer);
    EXPECT_EQ(r.reads.size(), 1u) << "the second answer is cached";
    // Files 1 to 32 are new, which makes 1 + 32 = 33 reads. The cache holds 32 answers, so storing
    // the last of them drops file 0.
    for (int i = 1; i < 33; ++i) r.reader.info(files[static_cast<std::size_t>(i)]);
    EXPECT_EQ(r.reads.size(), 33u);
    r.reader.info(files[0]);
    EXPECT_EQ(r.reads.size(), 34u) << "the 33rd file pushed the first out";
    // Reading file 0 again pushed out file 1, not file 32, so this call is answered from the cache
    // and the count stays at 34.
    r.reader.info(files[32]);
    EXPECT_EQ(r.reads.size(), 34u);

    // Same path, but 18 bytes instead of 1, so the file differs in size and not just in its
    // modification time.
    folder.write("f32.mov", "changed and longer");
    r.reader.info(files[32]);
    EXPECT_EQ(r.reads.size(), 35u) << "a rewritten file is read afresh";
}

TEST(SourceSignalInfoReader, RefusesWhatHasNoVideoSignalToRead) {
    testing::TemporaryFolder folder;
    CountingReader r;
    MediaAsset audio = videoAt(folder.write("a.wav", "x"));
    audio.kind = MediaKind::audio;
    // A folder with a movie's extension: the name alone must not be enough to get it read.
    std::filesystem::create_directory(folder / "bundle.mov");
    struct Case {
        const char* why;
        MediaAsset asset;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {"sound", audio, kSignalNotVideoMessage},
             {"an empty file", videoAt(folder.write("empty.mov", "")), kSignalUnavailableMessage},
             {"a folder", videoAt(folder / "bundle.mov"), kSignalUnavailableMessage},
             {"a missing file", videoAt(folder / "missing.mov"), kLocalMediaNotFoundMessage},
         }) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(kavri::testing::studioErrorText([&] { r.reader.info(c.asset); }), c.message);
    }
    // All four cases are refused before the loader is called. The count of 2 at the end of the
    // test relies on this empty start.
    EXPECT_TRUE(r.reads.empty());

    const MediaAsset moving = videoAt(folder.write("moving.mov", "x"));
    // Rewrites the file while it is being read, so the answer would describe content that is no
    // longer there. The reader has to notice this after the loader returns and throw instead of
    // answering.
    r.whileReading = [&](const std::string&) { folder.write("moving.mov", "rewritten meanwhile"); };
    EXPECT_EQ(kavri::testing::studioErrorText([&] { r.reader.info(moving); }), kSignalChangedMessage);
    r.whileReading = nullptr;
    r.reader.info(moving);
    // One read was refused and one succeeded. A count of 1 would mean the refused answer had been
    // kept.
    EXPECT_EQ(r.reads.size(), 2u) << "nothing was cached for the changed file";
}

TEST(SourceSignalInfoReader, ReadsTheTagsAGeneratedMovieStates) {
    GeneratedMediaFiles files;
    // Calls the static loader directly, so neither the cache nor the checks on the asset take
    // part.
    const SourceSignalInfo info = SourceSignalInfoReader::loadSignalInfo(files.movie("tagged.mp4"));
    ASSERT_EQ(info.formats.size(), 1u);
    EXPECT_EQ(info.formats[0].codec, "avc1");
    EXPECT_EQ(info.formats[0].primaries, "ITU_R_709_2");
    EXPECT_EQ(info.formats[0].transfer, "ITU_R_709_2");
    EXPECT_EQ(info.formats[0].matrix, "ITU_R_709_2");
    EXPECT_EQ(info.videoTrackCount, 1);
}

TEST(SourceSignalInfoView, LabelsTheTagsAndComparesThemWithTheProjectSignal) {
    struct Case {
        std::optional<std::string> tag;
        const char* label;
    };
    // A missing tag has its own label, and a tag outside the table is shown as it is. The
    // lower-case last case shows that the lookup is case-sensitive.
    for (const Case& c : {Case{std::nullopt, "미지정"}, Case{"ITU_R_709_2", "Rec.709"}, Case{"ITU_R_2020", "Rec.2020"},
                          Case{"SMPTE_ST_2084_PQ", "PQ · ST 2084"}, Case{"ITU_R_2100_HLG", "HLG · Rec.2100"},
                          Case{"P3_D65", "P3 D65"}, Case{"IEC_sRGB", "sRGB"}, Case{"itu_r_709_2", "itu_r_709_2"}}) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(SourceSignalInfoView::signalLabel(c.tag), QString::fromUtf8(c.label));
    }
    // A repeated label is dropped and the rest keep the order of their first appearance.
    EXPECT_EQ(SourceSignalInfoView::joinedLabels({"8-bit", "10-bit", "8-bit"}), QStringLiteral("8-bit / 10-bit"));

    MediaViewHarness h;
    testing::TemporaryFolder folder;
    CountingReader r;
    // Differs from the first format only in bit depth and log transfer, so just those two rows
    // join two values with a slash; the others collapse to one.
    SourceSignalDescriptor eight = hlgTen();
    eight.bitsPerComponent = 8;
    eight.logTransfer = "Apple_Log";
    r.answer = {{hlgTen(), eight}, 3};
    SourceSignalInfoView view(videoAt(folder.write("clip.mov", "x")), VideoColorMode::hlg, nullptr, r.reader);
    // Loading is still to finish when the constructor returns; the cells are compared only after
    // it has ended.
    ASSERT_TRUE(h.settleUntil([&] { return !*view.model().isLoading; }));
    const std::vector<std::array<const char*, 3>> expected{
        {"", "원본", "프로젝트 신호"},
        {"색역", "Rec.2020", "Rec.2020"},
        {"전달함수", "HLG · Rec.2100", "HLG · Rec.2100"},
        {"YCbCr 행렬", "Rec.2020", "Rec.2020"},
        {"신호 범위", "Video range", "Video range"},
        {"채널 비트", "10-bit / 8-bit", "10-bit"},
        {"Log 전달", "미지정 / Apple_Log", "—"},
    };
    // Stops the test on a different row count, as the loop would otherwise index past the expected
    // table.
    ASSERT_EQ(view.rowCount(), static_cast<int>(expected.size()));
    for (int row = 0; row < view.rowCount(); ++row)
        for (int column = 0; column < 3; ++column) {
            SCOPED_TRACE(::testing::Message() << row << "," << column);
            EXPECT_EQ(view.cell(row, column), QString::fromUtf8(expected[row][column]));
        }
    // Both formats use the same codec, so it is named once. The 3 in the track text is the count
    // in the answer, not the number of formats, which is 2.
    EXPECT_EQ(view.footerCodecs(), QStringLiteral("hvc1"));
    EXPECT_EQ(view.footerTracks(), QStringLiteral("영상 트랙 1 / 3"));
}

TEST(SourceSignalInfoButton, InspectsTheSelectedVideoOnly) {
    MediaViewHarness h;
    // These paths need not exist: the button decides from the kind of the selected asset and reads
    // no file here.
    MediaAsset video = videoAt("/m/a.mov");
    MediaAsset photo = videoAt("/m/b.png");
    photo.kind = MediaKind::image;
    TimelineClip still;
    still.assetID = photo.id;
    still.duration = 5;
    StudioProject p;
    p.workspace = Workspace::video;
    p.assets = {video, photo};
    p.clips = {still};
    h.open(p);
    SourceSignalInfoButton button(h.store);
    EXPECT_FALSE(button.isEnabled()) << "nothing selected";
    h.store->selectedAsset = photo.id;
    EXPECT_FALSE(button.isEnabled());
    h.store->selectedAsset = video.id;
    h.store->selectedClip = still.id;  // a photo clip: the library's video is inspected
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(button.selectedVideoAsset()->id, video.id);
}

}  // namespace
}  // namespace kavri::test
