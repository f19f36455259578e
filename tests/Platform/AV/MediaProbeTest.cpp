/*
 * Checks probing, reading and writing of movies by round trip: a test writes or generates a small
 * file in its own temporary folder, sometimes cuts or patches its bytes, then compares what the
 * probe and the readers report. Times are mostly compared as exact rational values, with
 * tolerances where ffmpeg or a remux sets the timing. Files come from the project's own writer,
 * from the ffmpeg program when the writer cannot make the needed layout, or from plain text.
 * Failures are judged by their MediaErrorKind, and in places by the message a user sees. The
 * helpers hold no shared state, so the tests do not depend on one another.
 */
#include "Platform/AV/MediaProbe.hpp"

#include "Platform/AV/FrameReader.hpp"
#include "Platform/AV/MediaError.hpp"
#include "Platform/AV/SampleReader.hpp"
#include "support/MediaFixtures.hpp"
#include "support/MediaRemux.hpp"
#include "support/ProgramOutput.hpp"
#include "support/TemporaryFolder.hpp"
#include "support/QuarterTurns.hpp"

#include <gtest/gtest.h>

#include <optional>

#include <fstream>

using namespace kavri::av;
using kavri::AffineTransform;
using kavri::testing::RemuxOptions;
using kavri::testing::TempFolder;
using kavri::testing::writeIndexMovie;

namespace {

// Sound, creation date, transform and header placement are left at their defaults, so a test that
// checks one of these has to set it itself.
MovieWriterSettings smallMovie(VideoCodec codec = VideoCodec::h264, MovieContainer container = MovieContainer::mp4) {
    MovieWriterSettings s;
    s.container = container;
    s.codec = codec;
    s.width = 64;
    s.height = 48;
    // A frame lasts 1001/30000 s, which has no finite decimal form, so any rounding to
    // floating-point seconds in the writer or the probe shows up in the exact comparisons.
    s.frameDuration = MediaTime(1001, 30000);
    s.quality = 18;
    return s;
}

// The temporary stream is closed at the end of the statement, so the text is on disk before the
// next line opens the file. An empty text still creates the file, with zero bytes.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Binary mode keeps the bytes as stored, and the empty braces build the end-of-stream iterator. A
// file that cannot be opened gives an empty string, not an error.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A movie made by the ffmpeg program from its test pictures (and a tone when `sound`), with the
// given output arguments after the inputs.
void makeMovieWithFFmpeg(const std::string& path, double seconds, bool sound, const std::vector<std::string>& output) {
    // ffmpeg applies options to the next file named on its command line, so the order matters:
    // inputs first, then the output arguments, then the path. -nostdin keeps it from waiting on
    // the terminal, and -y lets it overwrite.
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                     "testsrc=size=64x32:rate=30:duration=" + std::to_string(seconds)};
    if (sound) args.insert(args.end(), {"-f", "lavfi", "-i", "sine=frequency=440:duration=" + std::to_string(seconds)});
    args.insert(args.end(), output.begin(), output.end());
    args.push_back(path);
    const kavri::testing::ProgramOutput o = kavri::testing::runProgram(args);
    // A fatal assertion needs a function returning void, and it leaves only this helper: the
    // calling test carries on after a failure here.
    ASSERT_EQ(o.status, 0) << o.err;
}

// The kinds of media failure each reader gives for a file: opening it, every frame of its
// picture (for `seconds` from the track's start), and all of its sound.
std::vector<MediaErrorKind> readerFailures(const std::string& path, double seconds) {
    // The three stages have separate try blocks so that a failure in one does not hide the others.
    // A stage that succeeds adds nothing, so an empty result means that the file was read without
    // any MediaError.
    std::vector<MediaErrorKind> kinds;
    try {
        probeMedia(path);
    } catch (const MediaError& e) {
        kinds.push_back(e.kind());
    }
    try {
        FrameReader reader(path);
        // An MPEG-TS starts late; times count from the track's start.
        const MediaTime start = reader.track().timeRange.start;
        // Requests step by 1/30 s: 2 seconds give 60 of them, at 0/30 to 59/30 after the track's
        // start.
        for (int i = 0; i < static_cast<int>(seconds * 30); ++i) {
            // The inner try lets the loop go on after a bad frame, so one damaged file can add up
            // to one entry per request.
            try {
                reader.frameAt(start + MediaTime(i, 30));
            } catch (const MediaError& e) {
                kinds.push_back(e.kind());
            }
        }
    } catch (const MediaError& e) {
        // Frame errors are caught inside the loop, so what arrives here comes from opening the
        // reader or asking for its track.
        kinds.push_back(e.kind());
    }
    try {
        SampleReader sound(path);
        sound.readAll();
    } catch (const MediaError& e) {
        kinds.push_back(e.kind());
    }
    return kinds;
}

// Gives the kind of error that probing throws. Exceptions of other types pass through and fail the
// calling test.
MediaErrorKind openFailure(const std::string& path) {
    try {
        probeMedia(path);
    } catch (const MediaError& e) {
        EXPECT_FALSE(std::string(e.what()).empty());
        return e.kind();
    }
    ADD_FAILURE() << "opened " << path;
    // Reached only when the file opened. The failure is already recorded, and this kind merely
    // fills the return value; no caller here expects it.
    return MediaErrorKind::invalidArgument;
}

}  // namespace

TEST(MediaProbe, ReadsExactTimingSizeSoundAndDateOfAWrittenMovie) {
    TempFolder folder;
    MovieWriterSettings s = smallMovie();
    s.audio = AudioWriterSettings{48000, 2, 128000};
    s.creationDate = kavri::Date::fromUnixSeconds(1700000000);
    const std::string path = folder.file("clip.mp4");
    writeIndexMovie(path, s, 30);

    MediaInfo info = probeMedia(path);
    // This has to be a fatal check, because the next line indexes the vector.
    ASSERT_EQ(info.videoTracks.size(), 1u);
    const VideoTrackInfo& v = info.videoTracks[0];
    EXPECT_EQ(v.codec, "avc1");
    EXPECT_EQ(v.width, 64);
    EXPECT_EQ(v.height, 48);
    EXPECT_EQ(v.frameDuration, MediaTime(1001, 30000));
    EXPECT_EQ(v.timeRange.start, MediaTime::zero());
    EXPECT_EQ(v.timeRange.duration, MediaTime(1001, 1000));  // 30 frames exactly
    EXPECT_EQ(v.frameCount, 30);
    EXPECT_EQ(v.bitsPerComponent, 8);
    EXPECT_TRUE(v.preferredTransform.isIdentity());
    EXPECT_EQ(v.colorTags, ColorTags::rec709());
    ASSERT_TRUE(info.hasSound());
    EXPECT_EQ(info.audioTracks[0].sampleRate, 48000);
    EXPECT_EQ(info.audioTracks[0].channelCount, 2);
    EXPECT_EQ(info.audioTracks[0].codec, "mp4a");
    // Only a lower bound: the duration runs to the latest track end, and compressed sound comes in
    // whole packets that may reach past the last picture.
    EXPECT_GE(info.duration, MediaTime(1001, 1000));
    ASSERT_TRUE(info.creationDate.has_value());
    EXPECT_EQ(info.creationDate->unixSeconds(), 1700000000);

    std::vector<MediaTime> times = readVideoFrameTimes(path);
    ASSERT_EQ(times.size(), 30u);
    // Each time must be an exact multiple of the frame duration, so frame 29 starts at
    // 29029/30000. Adding up rounded durations would drift away from this.
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_EQ(times[i], MediaTime(1001, 30000) * static_cast<std::int64_t>(i));

    // A window of sample timings holds the samples that overlap it, each one frame long.
    std::vector<SampleTiming> window = readVideoSampleTimings(path, MediaTimeRange{MediaTime(10 * 1001, 30000), MediaTime(5 * 1001, 30000)});
    std::vector<MediaTime> starts;
    for (const SampleTiming& t : window) {
        EXPECT_EQ(t.duration, MediaTime(1001, 30000));
        EXPECT_EQ(t.sampleCount, 1);
        starts.push_back(t.presentationTime);
    }
    // With B-frames the stored order of samples differs from the order of presentation, so the
    // starts are sorted before the first and last are checked.
    std::sort(starts.begin(), starts.end());
    ASSERT_EQ(starts.size(), 5u);  // frames 10 through 14; frame 9 ends where the window starts
    // The window ends at 15015/30000, which is exactly where frame 15 starts, so that frame is
    // outside it as well.
    EXPECT_EQ(starts.front(), MediaTime(10 * 1001, 30000));
    EXPECT_EQ(starts.back(), MediaTime(14 * 1001, 30000));
    // A callback that asks to cancel at once must end the read with an exception, not with a short
    // or empty list that could pass for a real result.
    EXPECT_THROW(readVideoSampleTimings(path, std::nullopt, 0, [] { return true; }), MediaCancelled);
}

TEST(MediaProbe, KeepsCodecsColourTagsAndTransformThroughWriting) {
    struct Case { VideoCodec codec; MovieContainer container; ColorTags tags; const char* fourcc; int bits; };
    std::vector<Case> cases = {
        {VideoCodec::h264, MovieContainer::mov, ColorTags::rec709(), "avc1", 8},
        {VideoCodec::hevc, MovieContainer::mp4, ColorTags::rec709(), "hvc1", 8},
        {VideoCodec::proRes422, MovieContainer::mov, ColorTags::hlg(), "apcn", 10},
    };
    // Not every encoder build offers 10-bit HEVC, so these cases join only where it can be
    // encoded.
    if (canEncode(VideoCodec::hevcMain10)) {
        cases.push_back({VideoCodec::hevcMain10, MovieContainer::mp4, ColorTags::hlg(), "hvc1", 10});
        cases.push_back({VideoCodec::hevcMain10, MovieContainer::mov, ColorTags::pq(), "hvc1", 10});
    }
    TempFolder folder;
    // Numbers the files, because several cases share a codec and container and the writer refuses
    // a path that already exists.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fourcc + std::to_string(n));
        MovieWriterSettings s = smallMovie(c.codec, c.container);
        s.colorTags = c.tags;
        s.frameDuration = MediaTime(1, 25);
        // The turn is stored as track metadata. The same matrix has to come back from the probe,
        // not an identity transform over turned pictures.
        s.transform = kavri::testing::quarterTurns(1, 64, 48);
        const std::string path = folder.file("m" + std::to_string(n++) + (c.container == MovieContainer::mov ? ".mov" : ".mp4"));
        writeIndexMovie(path, s, 5);
        MediaInfo info = probeMedia(path);
        ASSERT_EQ(info.videoTracks.size(), 1u);
        EXPECT_EQ(info.videoTracks[0].codec, c.fourcc);
        EXPECT_EQ(info.videoTracks[0].colorTags, c.tags);
        EXPECT_EQ(info.videoTracks[0].bitsPerComponent, c.bits);
        EXPECT_EQ(info.videoTracks[0].preferredTransform, kavri::testing::quarterTurns(1, 64, 48));
        // Five frames of 1/25 s last exactly 1/5 s.
        EXPECT_EQ(info.videoTracks[0].timeRange.duration, MediaTime(1, 5));
        // Neither sound nor a date was set, so the probe must report both as absent instead of
        // filling in defaults.
        EXPECT_FALSE(info.hasSound());
        EXPECT_FALSE(info.creationDate.has_value());
    }
}

TEST(MovieWriter, PutsTheMovieHeaderFirstWhenOptimisedForNetworkUse) {
    TempFolder folder;
    for (bool optimise : {false, true}) {
        MovieWriterSettings s = smallMovie();
        s.optimizeForNetworkUse = optimise;
        s.audio = AudioWriterSettings{};
        const std::string path = folder.file(optimise ? "fast.mp4" : "plain.mp4");
        writeIndexMovie(path, s, 10);
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // moov holds the index and mdat the media data. The first occurrence of each name in the
        // raw bytes is taken as its place, and their order must follow the setting in both
        // directions.
        EXPECT_EQ(bytes.find("moov") < bytes.find("mdat"), optimise);
        EXPECT_EQ(readVideoFrameTimes(path).size(), 10u);
    }
}

TEST(MovieWriter, WritesMoviesShorterThanTheEncoderDelay) {
    // libx265 gives unset decode times for runs shorter than its B-frame delay.
    TempFolder folder;
    for (VideoCodec codec : {VideoCodec::h264, VideoCodec::hevc, VideoCodec::hevcMain10}) {
        if (!canEncode(codec)) continue;
        for (int frames : {1, 2, 3}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(codec)) + "/" + std::to_string(frames));
            const std::string path = folder.file("short" + std::to_string(static_cast<int>(codec)) + "-" + std::to_string(frames) + ".mp4");
            writeIndexMovie(path, smallMovie(codec), frames);
            std::vector<MediaTime> times = readVideoFrameTimes(path);
            // Must be fatal, since back() on an empty vector is undefined.
            ASSERT_EQ(times.size(), static_cast<std::size_t>(frames));
            // The last of n frames starts n - 1 frame durations in: zero for a single frame,
            // 2002/30000 for three.
            EXPECT_EQ(times.back(), MediaTime(1001, 30000) * (frames - 1));
        }
    }
}

TEST(MediaProbe, RefusesWhatIsNotALocalMediaFile) {
    TempFolder folder;
    // Playlists, concat lists and session descriptions are text that FFmpeg can follow to other
    // files or streams. Most of them carry a movie extension here, so the refusal has to come from
    // the content, not the name.
    const std::string playlist = folder.file("playlist.mp4");
    writeText(playlist, "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nhttp://example.com/a.ts\n#EXT-X-ENDLIST\n");
    const std::string concat = folder.file("list.mov");
    writeText(concat, "ffconcat version 1.0\nfile '/etc/passwd'\n");
    const std::string text = folder.file("notes.txt");
    writeText(text, "이것은 영상이 아닙니다.\n");
    const std::string sdp = folder.file("stream.mp4");
    writeText(sdp, "v=0\no=- 0 0 IN IP4 127.0.0.1\ns=x\nc=IN IP4 127.0.0.1\nt=0 0\nm=video 5004 RTP/AVP 96\n");
    const std::string empty = folder.file("empty.mp4");
    writeText(empty, "");

    EXPECT_EQ(openFailure(playlist), MediaErrorKind::unsupportedFormat);
    EXPECT_EQ(openFailure(concat), MediaErrorKind::unsupportedFormat);
    EXPECT_EQ(openFailure(text), MediaErrorKind::unsupportedFormat);
    EXPECT_EQ(openFailure(sdp), MediaErrorKind::unsupportedFormat);
    // An empty file exists but holds nothing to recognise, so it counts as one that cannot be
    // opened, like a missing file, and not as an unsupported format.
    EXPECT_EQ(openFailure(empty), MediaErrorKind::cannotOpen);
    EXPECT_EQ(openFailure(folder.file("missing.mp4")), MediaErrorKind::cannotOpen);
    EXPECT_EQ(openFailure(folder.file("")), MediaErrorKind::cannotOpen);  // a folder
    EXPECT_EQ(openFailure("http://example.com/a.mp4"), MediaErrorKind::cannotOpen);
    // openFailure has already shown that this file throws, so only the wording is checked here,
    // read through the UserFacingError type.
    try {
        probeMedia(text);
    } catch (const kavri::UserFacingError& e) {
        EXPECT_STREQ(e.what(), "지원하지 않는 미디어 형식입니다.");
    }
}

TEST(MediaProbe, FailsCleanlyOnATruncatedMovie) {
    TempFolder folder;
    const std::string path = folder.file("whole.mp4");
    writeIndexMovie(path, smallMovie(), 10);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The header is not asked to go first here, so the index sits at the end and either cut loses
    // at least part of it. Forty bytes leave hardly more than the start of the file.
    for (std::size_t keep : {bytes.size() / 2, std::size_t(40)}) {
        SCOPED_TRACE(keep);
        const std::string cut = folder.file("cut" + std::to_string(keep) + ".mp4");
        std::ofstream(cut, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(keep));
        EXPECT_THROW(probeMedia(cut), MediaError);
    }

    // With the header first, a cut leaves an index that runs past the data, as a download stopped
    // halfway does: taken whole it would play frozen past the cut, so every reader refuses it.
    MovieWriterSettings s = smallMovie();
    s.optimizeForNetworkUse = true;
    s.audio = AudioWriterSettings{};
    const std::string fast = folder.file("fast.mp4");
    writeIndexMovie(fast, s, 30);
    std::ifstream fin(fast, std::ios::binary);
    std::string fastBytes((std::istreambuf_iterator<char>(fin)), {});
    // Probing the uncut file first shows that the later refusal comes from the cut and not from
    // the way the movie was written.
    ASSERT_EQ(probeMedia(fast).videoTracks.size(), 1u) << "whole, it is a movie";
    const std::string cut = folder.file("fastcut.mp4");
    // The multiplication has to come first: 6 / 10 alone is zero in integers, while 10001 * 6 / 10
    // gives 6000 bytes.
    std::ofstream(cut, std::ios::binary).write(fastBytes.data(), static_cast<std::streamsize>(fastBytes.size() * 6 / 10));
    try {
        probeMedia(cut);
        ADD_FAILURE() << "took a cut-short movie whole";
    } catch (const MediaError& e) {
        EXPECT_EQ(e.kind(), MediaErrorKind::damaged);
        EXPECT_STREQ(e.what(), "미디어 파일이 손상되었습니다.");
    }
    try {
        // Constructing the reader must already fail; no frame needs to be requested.
        FrameReader reader(cut);
        ADD_FAILURE() << "a frame reader opened it";
    } catch (const MediaError& e) {
        EXPECT_EQ(e.kind(), MediaErrorKind::damaged);
    }
}

TEST(MediaProbe, NamesEveryCutShortContainerDamagedInEveryReader) {
    TempFolder folder;
    const std::string indexLast = folder.file("index-last.mp4");
    makeMovieWithFFmpeg(indexLast, 2, true, {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"});
    const std::string indexFirst = folder.file("index-first.mp4");
    // +faststart moves the index to the front, so half of this file still describes all of its
    // samples, while half of the file above has lost the end of its index.
    makeMovieWithFFmpeg(indexFirst, 2, true, {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-movflags", "+faststart"});
    const std::string transport = folder.file("stream.ts");
    makeMovieWithFFmpeg(transport, 2, true, {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-f", "mpegts"});
    const std::string text = folder.file("notes.mp4");
    // A control case: half of this file ends inside the run of 4000 x, and cutting it must not
    // turn a file that was never media into a damaged one.
    writeText(text, std::string(4000, 'x') + "\n이것은 영상이 아닙니다.\n");

    struct Case {
        const char* name;
        std::string whole;
        MediaErrorKind expected;
    } cases[] = {
        {"mp4, index at the end", indexLast, MediaErrorKind::damaged},
        {"mp4, index first", indexFirst, MediaErrorKind::damaged},
        {"mpeg-ts", transport, MediaErrorKind::damaged},
        {"text", text, MediaErrorKind::unsupportedFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = readBytes(c.whole);
        // The added suffix hides the usual extension, so the readers have to judge the cut file by
        // its bytes.
        const std::string cut = c.whole + ".half";
        std::ofstream(cut, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
        const std::vector<MediaErrorKind> kinds = readerFailures(cut, 2);
        // Without this check, a cut file that every reader accepted would pass the loop below with
        // nothing to compare.
        EXPECT_FALSE(kinds.empty());
        // Readers may fail at different stages, but each failure must name the same kind, so the
        // user sees one reason whichever reader meets the file first.
        for (MediaErrorKind kind : kinds) EXPECT_EQ(kind, c.expected);
    }
    try {
        probeMedia(indexLast + ".half");
        ADD_FAILURE() << "opened a movie cut before its index";
    } catch (const kavri::UserFacingError& e) {
        EXPECT_STREQ(e.what(), "미디어 파일이 손상되었습니다.");
    }
}

// Unevenly timed frames reordered by the encoder: FFmpeg's stream duration ends a frame or two
// before the edit list does.
TEST(MediaProbe, EndsAVariableRateTrackWhereItsEditListEndsAndReadsEveryFrame) {
    TempFolder folder;
    // Each case's options time the frames (given before the encoding's).
    struct Case { const char* why; const char* file; std::vector<std::string> timing; double lastStart; std::optional<double> end; };
    // In the first case frames 0 to 59 come every 1/30 s and the other 30 every 1/15 s. Frame 89
    // therefore starts at 2 + 29/15 = 3.933 s, and the expected end, 3.967 s, lies 1/30 s later.
    const std::vector<Case> cases = {
        // The movie's edit list is kept in milliseconds; the track ends within it, past the last frame's start.
        {"doubled rate after two seconds", "doubled.mp4", {"-vf", "setpts='if(lt(N,60),N/30,2+(N-60)/15)/TB'"}, 2 + 29.0 / 15, 3.967},
        // A phone's jittered clock: the packets carry no duration, and the last frame starts after
        // the end FFmpeg counts in decode times, inside the track's last edit.
        {"jittered times", "jittered.mp4",
         {"-vf", "settb=1/90000,setpts='(N/30+0.012*sin(N*1.7+2))/TB'", "-enc_time_base", "1:90000"}, 2.9729, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string path = folder.file(c.file);
        std::vector<std::string> output = c.timing;
        // vfr keeps the uneven times, where a constant rate would repeat or drop frames to even
        // them out. Up to two B-frames in a row make decode order differ from presentation order.
        output.insert(output.end(), {"-fps_mode", "vfr", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-bf", "2"});
        makeMovieWithFFmpeg(path, 3, false, output);
        const std::vector<MediaTime> times = readVideoFrameTimes(path);
        // Three seconds at 30 frames per second give 90 frames; the timing filters move them
        // without adding or removing any.
        ASSERT_EQ(times.size(), 90u);
        const MediaTime last = times.back();
        // Confirms that ffmpeg produced the intended timing, so that the checks below really meet
        // a late last frame.
        ASSERT_NEAR(last.seconds(), c.lastStart, 1e-3);

        const VideoTrackInfo track = probeMedia(path).videoTracks.at(0);
        // The last frame must start inside the track's range. A range that ended at or before it
        // would leave that frame out of playback.
        EXPECT_GT(track.timeRange.end(), last);
        if (c.end) {
            EXPECT_NEAR(track.timeRange.end().seconds(), *c.end, 1e-3);
        }

        FrameReader reader(path);
        const VideoFrame frame = reader.frameAt(last);
        EXPECT_EQ(frame.time, last);
        std::size_t decoded = 0;
        // A fresh reader counts from the beginning, because the first one has already moved to the
        // last frame.
        FrameReader all(path);
        while (all.nextFrame()) ++decoded;
        EXPECT_EQ(decoded, times.size()) << "every frame the file holds";
    }
}

TEST(MovieWriter, RefusesExistingFilesAndRemovesCancelledOnes) {
    TempFolder folder;
    const std::string existing = folder.file("taken.mp4");
    writeText(existing, "keep me");
    try {
        MovieWriter w(existing, smallMovie());
        FAIL();
    } catch (const MediaError& e) {
        EXPECT_EQ(e.kind(), MediaErrorKind::destinationExists);
    }
    // "keep me" is 7 bytes long, so the refused writer has neither emptied nor replaced the file.
    EXPECT_EQ(std::filesystem::file_size(existing), 7u);

    const std::string path = folder.file("cancelled.mp4");
    MovieSource source{100, [](std::int64_t i) { return kavri::testing::indexFrame(i, 64, 48); }, {}};
    std::vector<double> progress;
    int asked = 0;
    // The cancel callback answers no five times and yes from the sixth call on, so writing is
    // under way when it stops. That leaves a partial file to remove and some progress already
    // reported.
    EXPECT_THROW(writeMovie(path, smallMovie(), source, [&](double p) { progress.push_back(p); },
                            [&] { return ++asked > 5; }),
                 MediaCancelled);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(progress.empty());

    progress.clear();
    // The same path is used again on purpose: the writer refuses existing files, so this succeeds
    // only if the cancelled one is really gone.
    source.frameCount = 4;
    writeMovie(path, smallMovie(), source, [&](double p) { progress.push_back(p); });
    ASSERT_FALSE(progress.empty());
    // Progress may repeat a value but must not go back, and it has to finish at exactly 1.0.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0);

    MovieWriterSettings bad = smallMovie(VideoCodec::proRes422, MovieContainer::mp4);
    // ProRes is not accepted in an MP4 container. The constructor must refuse the pair itself and
    // leave no file behind.
    EXPECT_THROW(MovieWriter(folder.file("prores.mp4"), bad), MediaError);
    EXPECT_FALSE(std::filesystem::exists(folder.file("prores.mp4")));
}

TEST(MediaProbe, MeasuresDurationFromTheFilesOwnStart) {
    // Camcorder and broadcast TS files start late, Opus sound in Matroska a little before zero:
    // the duration runs from the earliest track start to the latest track end.
    TempFolder folder;
    MovieWriterSettings s = smallMovie();
    s.audio = AudioWriterSettings{48000, 2, 128000};
    const std::string source = folder.file("clip.mp4");
    writeIndexMovie(source, s, 90);  // 3.003 s
    struct Case { RemuxOptions remux; const char* name; };
    for (const Case& c : {Case{RemuxOptions::into("mpegts").shiftedBy(MediaTime(147, 100)), "camcorder.m2ts"},
                          Case{RemuxOptions::into("mpegts").shiftedBy(MediaTime(36001, 1)), "broadcast.ts"},
                          Case{RemuxOptions::into("matroska").withOpusSound(), "opus.mkv"}}) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.name);
        kavri::testing::remuxMovie(source, path, c.remux);
        MediaInfo info = probeMedia(path);
        ASSERT_EQ(info.videoTracks.size(), 1u);
        ASSERT_EQ(info.audioTracks.size(), 1u);
        const MediaTimeRange& video = info.videoTracks[0].timeRange;
        const MediaTimeRange& sound = info.audioTracks[0].timeRange;
        EXPECT_EQ(info.startTime, min(video.start, sound.start));
        // Measured from zero, the broadcast case would last about 36004 s instead of about 3.03 s.
        EXPECT_EQ(info.duration, max(video.end(), sound.end()) - info.startTime);
        // The tolerance leaves room for sound packets that start before or end after the 3.003 s
        // picture; the picture itself is held to 0.002 s below.
        EXPECT_NEAR(info.duration.seconds(), 3.03, 0.05);
        EXPECT_NEAR(video.duration.seconds(), 3.003, 0.002);
        EXPECT_NEAR(info.startTime.seconds(), c.remux.shift.seconds(), 0.03);
    }
}

TEST(MediaProbe, ReadsOnlyWellFormedCreationDatesAndColourNumbers) {
    TempFolder folder;
    struct Case { const char* text; std::optional<double> unixSeconds; };
    int n = 0;
    // The refused texts cover a year out of range, seconds that parse as a number but are not
    // finite, a day February lacks, hour 24 and a five-digit year. Each must leave the date absent
    // while the file still opens. 29 February 2024 is a real leap day and must be kept.
    for (const Case& c : {Case{"2023-11-14T22:13:20.250000Z", 1700000000.25}, Case{"2024-02-29T00:00:00Z", 1709164800.0},
                          Case{"-2147483648-01-01T00:00:00Z", std::nullopt}, Case{"2023-11-14T22:13:nan", std::nullopt},
                          Case{"2023-02-30T00:00:00Z", std::nullopt}, Case{"2023-11-14T24:00:00Z", std::nullopt},
                          Case{"99999-01-01T00:00:00Z", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        // FLAC keeps any metadata text as it is given.
        const std::string path = folder.file("date" + std::to_string(n++) + ".flac");
        kavri::testing::writeToneFile(path, "creation_time", c.text);
        const std::optional<kavri::Date> date = probeMedia(path).creationDate;
        // Once both sides agree on having a value, testing date alone is enough before reading the
        // expected seconds.
        ASSERT_EQ(date.has_value(), c.unixSeconds.has_value());
        if (date) {
            EXPECT_DOUBLE_EQ(date->unixSeconds(), *c.unixSeconds);
        }
    }

    // A matrix number no standard names, as a ProRes frame header may carry it, reads as unspecified.
    const std::string mov = folder.file("odd-matrix.mov");
    writeIndexMovie(mov, smallMovie(VideoCodec::proRes422, MovieContainer::mov), 3);
    std::string bytes = kavri::testing::readFileText(mov);
    int patched = 0;
    // Each ProRes frame begins with its own icpf marker and header, so every frame has to be
    // patched. The search resumes one byte after the last match.
    for (std::size_t at = bytes.find("icpf"); at != std::string::npos; at = bytes.find("icpf", at + 1), ++patched)
        bytes[at + 4 + 16] = static_cast<char>(200);  // the frame header's matrix byte
    // Three frames were written. Another count would mean a frame was missed or the marker turned
    // up by chance in other data.
    ASSERT_EQ(patched, 3);
    // The length is unchanged, so the sample offsets in the movie's index still point at the right
    // bytes.
    std::ofstream(mov, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    MediaInfo info = probeMedia(mov);
    EXPECT_EQ(info.videoTracks.at(0).colorTags.matrix, YCbCrMatrix::unspecified);
    // The temporary reader is gone after this statement, so the frame's buffer has to outlive the
    // reader that produced it.
    VideoFrame frame = FrameReader(mov).frameAt(MediaTime::zero());
    EXPECT_EQ(frame.buffer.colorTags.matrix, YCbCrMatrix::unspecified);
    // The unknown matrix must not stop decoding: the first frame still has to show index 0.
    EXPECT_EQ(kavri::testing::readIndex(frame.buffer), 0);
}
