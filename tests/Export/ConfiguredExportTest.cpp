/*
 * Exports small generated timelines with exportConfigured and judges the files from outside,
 * through ffprobe and ffmpeg, so the exporter's own report is not the only evidence. The gradient
 * tests count distinct luma codes to notice lost bit depth, and the picture comparisons read a
 * PSNR from ffmpeg's log. Tests of refused, cancelled and failed exports compare the folder's
 * whole contents, because such an export must leave no new file behind. Test media and exports
 * share one temporary folder per test, so those listings have to name the source movies as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "Export/ConfiguredExport.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "VideoEngine/VideoColorSignal.hpp"
#include "support/HLGRampMovie.hpp"
#include "support/FileSizeCap.hpp"
#include "support/MovieAssetFixture.hpp"
#include "support/ProgramOutput.hpp"
#include "support/StudioErrorText.hpp"

namespace kavri {
namespace {

// Two movies with sound on two tracks: the second starts a third of a second in and covers the
// first in the middle of a one-second timeline.
struct TwoTrackProject {
    testing::TempFolder folder;
    StudioProject project;
    TwoTrackProject() {
        const MediaAsset a = testing::writeMovieAsset(folder, "a.mp4", 96, 64, 30, true);
        const MediaAsset b = testing::writeMovieAsset(folder, "b.mp4", 96, 64, 30, true);
        project.workspace = Workspace::video;
        project.name = "두 트랙";
        project.canvasWidth = 96;
        project.canvasHeight = 64;
        project.assets = {a, b};
        // The arguments after the asset are track, start and duration. The second clip runs from
        // 1/3 to 2/3 of a second on track 1, and the first, a full second long, sets the
        // timeline's length.
        project.clips = {testing::timelineClip(a.id, 0, 0, 1), testing::timelineClip(b.id, 1, 1.0 / 3, 1.0 / 3)};
    }
};

// A video project of one movie file, shown whole on the first track at the canvas's size.
StudioProject oneMovieProject(const std::string& path, int width, int height, double seconds) {
    // Size and length come from the caller and are not read from the file, so they must match what
    // was really written there.
    MediaAsset movie;
    movie.name = std::filesystem::path(path).filename().string();
    movie.path = path;
    movie.kind = MediaKind::video;
    movie.width = width;
    movie.height = height;
    movie.duration = seconds;
    StudioProject project;
    project.workspace = Workspace::video;
    project.canvasWidth = width;
    project.canvasHeight = height;
    project.assets = {movie};
    project.clips = {testing::timelineClip(movie.id, 0, 0, seconds)};
    return project;
}

// Compares the folder's complete listing, so a leftover file fails the check just as a missing one
// does. Both lists are sorted because directory iteration promises no order.
bool onlyTheFile(const testing::TempFolder& folder, const std::vector<std::string>& expected) {
    std::vector<std::string> names;
    // The path of a file with an empty name has the folder itself as its parent.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder.file("")).parent_path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> wanted = expected;
    std::sort(wanted.begin(), wanted.end());
    return names == wanted;
}

TEST(ConfiguredExport, WritesEachFormatWithItsCodecProfileTagsFramesAndSound) {
    TwoTrackProject fixture;
    // One export and what the probe must find in it. The picture fields stay empty for the
    // sound-only row, and an empty profile means that the profile is not compared.
    struct Case {
        VideoExportCodec codec;
        std::optional<VideoColorMode> mode;
        av::MovieContainer container;
        const char* file;
        std::string codecName, profile, pixelFormat, transfer;
        std::int64_t sampleRate, channels;
        const char* why;
    };
    // These rows run on every machine. The upper-case "h264.MOV" also shows that the extension is
    // matched without regard to case.
    std::vector<Case> cases = {
        {VideoExportCodec::h264, std::nullopt, av::MovieContainer::mp4, "h264.mp4", "h264", "High", "yuv420p", "bt709", 48000, 2, "H.264"},
        {VideoExportCodec::h264, std::nullopt, av::MovieContainer::mov, "h264.MOV", "h264", "High", "yuv420p", "bt709", 44100, 1,
         "H.264 in QuickTime, mono 44.1 kHz"},
        {VideoExportCodec::aac, std::nullopt, av::MovieContainer::m4a, "sound.m4a", "", "", "", "", 48000, 2, "AAC only"},
    };
    // HEVC and ProRes rows join only where an encoder exists, so a machine without one still runs
    // the rest.
    if (isAvailable(VideoExportCodec::hevc))
        cases.push_back({VideoExportCodec::hevc, std::nullopt, av::MovieContainer::mp4, "hevc.mp4", "hevc", "Main", "yuv420p",
                         "bt709", 48000, 2, "HEVC SDR"});
    // Both HDR rows expect 10-bit frames, so they need Main 10 support in addition to plain HEVC.
    if (isAvailable(VideoExportCodec::hevc) && videoengine::isHEVCMain10Available()) {
        cases.push_back({VideoExportCodec::hevc, VideoColorMode::hlg, av::MovieContainer::mp4, "hlg.mp4", "hevc", "Main 10",
                         "yuv420p10le", "arib-std-b67", 48000, 2, "HEVC HLG"});
        cases.push_back({VideoExportCodec::hevc, VideoColorMode::pq, av::MovieContainer::mp4, "pq.mp4", "hevc", "Main 10",
                         "yuv420p10le", "smpte2084", 48000, 2, "HEVC PQ"});
    }
    if (isAvailable(VideoExportCodec::proRes422))
        cases.push_back({VideoExportCodec::proRes422, std::nullopt, av::MovieContainer::mov, "prores.mov", "prores", "", "yuv422p10le",
                         "bt709", 48000, 2, "ProRes 422"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        VideoExportSettings s;
        s.codec = c.codec;
        s.colorMode = c.mode;
        s.bitRateMbps = 2;
        s.audioSampleRate = c.sampleRate;
        s.audioChannels = c.channels;
        if (c.channels == 1) s.audioBitRateKbps = 128;
        std::vector<double> reported;
        const std::string path = fixture.folder.file(c.file);
        exportConfigured(fixture.project, path, s, c.container, [&](double f) { reported.push_back(f); });
        ASSERT_FALSE(reported.empty());
        // Progress starts at 0, never falls, and stays at or below 0.99 until the very last
        // report. A caller can therefore take 1.0 to mean that the file is finished, not merely
        // that the frames are encoded.
        EXPECT_EQ(reported.front(), 0);
        EXPECT_EQ(reported.back(), 1.0);
        EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
        for (std::size_t i = 0; i + 1 < reported.size(); ++i) EXPECT_LE(reported[i], 0.99);

        const testing::ProbedMovie movie = testing::probeWithFFprobe(path);
        ASSERT_TRUE(movie.probed);
        // Sound is coded in blocks, so its end need not fall on exactly one second: an AAC block
        // of 1024 samples lasts about 21 ms at 48 kHz.
        EXPECT_NEAR(movie.duration, 1.0, 0.05);
        ASSERT_EQ(movie.audio.size(), 1u);
        EXPECT_EQ(movie.audio[0].codecName, "aac");
        EXPECT_EQ(movie.audio[0].sampleRate, c.sampleRate);
        EXPECT_EQ(movie.audio[0].channels, c.channels);
        if (c.codec == VideoExportCodec::aac) {
            EXPECT_TRUE(movie.video.empty());
        } else {
            ASSERT_EQ(movie.video.size(), 1u);
            const testing::ProbedStream& v = movie.video[0];
            EXPECT_EQ(v.codecName, c.codecName);
            // ProRes leaves its expected profile empty and skips this comparison.
            if (!c.profile.empty()) {
                EXPECT_EQ(v.profile, c.profile);
            }
            EXPECT_EQ(v.pixelFormat, c.pixelFormat);
            EXPECT_EQ(v.colorTransfer, c.transfer);
            // HLG and PQ share the BT.2020 primaries and matrix; only the transfer tells them
            // apart. A row without a colour mode must be tagged BT.709 throughout.
            EXPECT_EQ(v.colorPrimaries, c.mode ? "bt2020" : "bt709");
            EXPECT_EQ(v.colorSpace, c.mode ? "bt2020nc" : "bt709");
            EXPECT_EQ(v.frames, 30);
            EXPECT_EQ(v.width, 96);
            EXPECT_EQ(v.height, 64);
        }
        // The probe reads what the streams declare. Decoding the whole file also catches damaged
        // packets behind correct tags.
        EXPECT_TRUE(testing::decodesWithoutErrors(path));
    }
}

// The luma codes of a movie's first frame, read back by ffmpeg as 10-bit samples.
std::set<std::uint16_t> lumaCodesOfFirstFrame(const std::string& path, int width, int height) {
    // Asks for one raw frame on standard output. In this planar format the luma plane comes first,
    // so the first width × height samples are luma and the chroma after them is ignored.
    const testing::ProgramOutput o = testing::runProgram(
        {"ffmpeg", "-v", "error", "-nostdin", "-i", path, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "yuv420p10le", "-"});
    EXPECT_EQ(o.status, 0) << o.err;
    std::set<std::uint16_t> codes;
    const std::size_t samples = static_cast<std::size_t>(width) * height;
    // Too little output gives an empty set, which fails the callers' size checks instead of
    // reading past the end of the string.
    if (o.out.size() < samples * 2) return codes;
    // Each sample is two bytes, low byte first: 0x40 then 0x03 gives 0x0340 = 832. The casts to
    // unsigned char keep bytes above 0x7F from turning negative and spoiling the combined value.
    for (std::size_t i = 0; i < samples; ++i)
        codes.insert(static_cast<std::uint16_t>(static_cast<unsigned char>(o.out[2 * i]) |
                                                (static_cast<unsigned char>(o.out[2 * i + 1]) << 8)));
    return codes;
}

// A 1024 × 64 timeline of one HLG ramp (every 10-bit luma code, "ramp.mkv" in the folder).
StudioProject hlgRampProject(const testing::TempFolder& folder) {
    const MediaAsset ramp = testing::writeHLGRampMovie(folder, "ramp.mkv", 1024, 64, 0.2);
    EXPECT_FALSE(ramp.path.empty()) << "ffmpeg wrote the ramp";
    // Limited-range 10-bit luma runs from 64 to 940, which is 940 - 64 + 1 = 877 codes. Checking
    // the source first keeps a faulty ramp from looking like a loss in the exporter.
    EXPECT_EQ(lumaCodesOfFirstFrame(ramp.path, 1024, 64).size(), 877u);
    return testing::hlgRampProject(ramp);
}

// Export settings for a picture without sound at 40 Mbit/s.
VideoExportSettings silentSettings(VideoExportCodec codec, VideoColorMode mode) {
    // The high rate for such a small picture keeps compression from merging neighbouring codes,
    // which would lower the counts that the gradient tests rely on.
    VideoExportSettings s;
    s.codec = codec;
    s.colorMode = mode;
    s.bitRateMbps = 40;
    s.includeAudio = false;
    return s;
}

TEST(ConfiguredExport, KeepsTheTenBitStepsOfAnHDRGradient) {
    if (!isAvailable(VideoExportCodec::hevc) || !videoengine::isHEVCMain10Available()) GTEST_SKIP() << "no HEVC Main10 encoder";
    testing::TempFolder folder;
    // Must name the same file that hlgRampProject writes, because ffmpeg reads it again below as
    // the source of the reference encode.
    const std::string source = folder.file("ramp.mkv");
    const StudioProject project = hlgRampProject(folder);

    const VideoExportSettings s = silentSettings(VideoExportCodec::hevc, VideoColorMode::hlg);
    const std::string path = folder.file("hlg.mp4");
    exportConfigured(project, path, s, av::MovieContainer::mp4, {});
    const std::size_t distinct = lumaCodesOfFirstFrame(path, 1024, 64).size();
    // 8-bit frames would leave at most 220 of them; the encoder's own rounding takes a few.
    EXPECT_GE(distinct, 800u);
    RecordProperty("distinctLumaCodes", static_cast<int>(distinct));

    // Against ffmpeg's own 10-bit conversion of the same source: the same picture, to encoder noise.
    const std::string theirs = folder.file("ffmpeg.mp4");
    // The reference uses the same pixel format and the same 40 Mbit/s as the export, so neither
    // side gains from a larger budget.
    const testing::ProgramOutput encoded = testing::runProgram(
        {"ffmpeg", "-v", "error", "-nostdin", "-y", "-i", source, "-c:v", "libx265", "-x265-params", "log-level=error",
         "-pix_fmt", "yuv420p10le", "-b:v", "40M", theirs});
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    // The psnr filter prints its summary to the log at info level, hence "info" here where the
    // other calls use "error". The null output discards the frames themselves.
    const testing::ProgramOutput compared = testing::runProgram(
        {"ffmpeg", "-v", "info", "-nostdin", "-i", path, "-i", theirs, "-lavfi", "[0:v]format=yuv420p10le[a];[1:v]format=yuv420p10le[b];[a][b]psnr",
         "-f", "null", "-"});
    ASSERT_EQ(compared.status, 0) << compared.err;
    const std::size_t at = compared.err.find("average:");
    ASSERT_NE(at, std::string::npos) << compared.err;
    // Skips the 8 characters of "average:" and lets strtod stop at the first character that is not
    // part of the number. Identical pictures give "inf", which strtod also reads and which passes
    // the check below.
    const double psnr = std::strtod(compared.err.c_str() + at + 8, nullptr);
    // 40 dB is a root-mean-square error of one hundredth of the peak, about 10 codes out of 1023.
    EXPECT_GE(psnr, 40.0) << compared.err.substr(at);
    RecordProperty("psnrAgainstFFmpeg", std::to_string(psnr));
}

// An SDR export of 10-bit HLG footage tone-maps the footage's own steps. Decoded to 8 bits first,
// the tone curve would stretch the darker two thirds of the ramp over the whole SDR range and
// skip output codes between them: bands.
TEST(ConfiguredExport, AnSDRExportOfTenBitHLGFootageKeepsItsGradientFreeOfBands) {
    testing::TempFolder folder;
    const StudioProject project = hlgRampProject(folder);
    const VideoExportSettings s = silentSettings(VideoExportCodec::h264, VideoColorMode::rec709);
    const std::string path = folder.file("sdr.mp4");
    exportConfigured(project, path, s, av::MovieContainer::mp4, {});
    // Widening 8-bit samples to 10 bits keeps different codes different, so the size of the set
    // still counts the 8-bit steps.
    const std::set<std::uint16_t> codes = lumaCodesOfFirstFrame(path, 1024, 64);  // 8-bit codes, read as 10-bit
    RecordProperty("distinctLumaCodes", static_cast<int>(codes.size()));
    // An 8-bit limited-range file has 235 - 16 + 1 = 220 luma codes, so at most 20 of them may be
    // missing.
    EXPECT_GE(codes.size(), 200u) << "of the 220 limited-range codes an 8-bit file has";
}

// A larger export of the same timeline shows the same picture, only sharper: every effect sizes
// itself by the picture, none by a count of canvas pixels.
TEST(ConfiguredExport, ALargerExportLooksLikeTheSmallerOneScaledUp) {
    testing::TempFolder folder;
    // The source is 640 × 360, the size of the larger export, so that export has real detail to
    // show and is not just an enlargement of the small one.
    const testing::ProgramOutput made = testing::runProgram(
        {"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=1", "-c:v",
         "libx264", "-crf", "12", "-pix_fmt", "yuv420p", folder.file("source.mp4")});
    ASSERT_EQ(made.status, 0) << made.err;
    MediaAsset movie;
    movie.name = "source.mp4";
    movie.path = folder.file("source.mp4");
    movie.kind = MediaKind::video;
    movie.width = 640;
    movie.height = 360;
    movie.duration = 1;
    StudioProject project;
    project.workspace = Workspace::video;
    project.canvasWidth = 320;
    project.canvasHeight = 180;
    project.assets = {movie};
    // The offset is off centre on purpose of the comparison: (24, -10) on the 320 × 180 canvas has
    // to land at (48, -20) in the 640 × 360 export, or the two pictures would not line up.
    TimelineClip clip = testing::timelineClip(movie.id, 0, 0, 1);
    clip.x = 24;  // canvas pixels: rescaled by the plan
    clip.y = -10;
    // All the effects are stacked on one clip with their default settings, so a single one that
    // measured itself in output pixels would pull the shared PSNR down.
    std::vector<EditorEffect> effects;
    for (EffectKind kind : {EffectKind::gaussianBlur, EffectKind::vignette, EffectKind::bloom, EffectKind::directionalBlur,
                            EffectKind::turbulentDisplace, EffectKind::rgbGlitch, EffectKind::cameraShake, EffectKind::neonLine})
        effects.push_back(EditorEffect(kind));
    clip.effects = CowList<EditorEffect>(effects);
    project.clips = {clip};

    std::map<int, std::string> exports;
    // Scale 1 exports at the canvas's own size and scale 2 at twice that in both directions.
    // Nothing else differs between the two runs.
    for (int scale : {1, 2}) {
        VideoExportSettings s;
        s.codec = VideoExportCodec::h264;
        s.bitRateMbps = 20;
        s.includeAudio = false;
        s.customSize = VideoExportCustomSize{320 * scale, 180 * scale};
        exports[scale] = folder.file("export" + std::to_string(scale) + ".mp4");
        exportConfigured(project, exports[scale], s, av::MovieContainer::mp4, {});
    }
    // The larger export is brought down by area averaging, each 2 × 2 block becoming one pixel,
    // and then compared with the smaller one at 320 × 180.
    const testing::ProgramOutput compared = testing::runProgram(
        {"ffmpeg", "-v", "info", "-nostdin", "-i", exports[2], "-i", exports[1], "-lavfi",
         "[0:v]scale=320:180:flags=area,format=yuv420p[a];[1:v]format=yuv420p[b];[a][b]psnr", "-f", "null", "-"});
    ASSERT_EQ(compared.status, 0) << compared.err;
    const std::size_t at = compared.err.find("average:");
    ASSERT_NE(at, std::string::npos) << compared.err;
    const double psnr = std::strtod(compared.err.c_str() + at + 8, nullptr);
    // For 8-bit samples 35 dB is a root-mean-square error of about 4.5 codes out of 255, which
    // leaves room for two separate lossy encodes and the resampling.
    EXPECT_GE(psnr, 35.0) << compared.err.substr(at);
    RecordProperty("psnrScaledExport", std::to_string(psnr));
}

TEST(ConfiguredExport, RefusesUnsafeDestinationsAndMismatchedFormatsBeforeAnyWork) {
    TwoTrackProject fixture;
    // The known content is read back at the end to show that a refused export did not touch the
    // file.
    std::ofstream(fixture.folder.file("taken.mp4")) << "mine";
    std::filesystem::create_symlink(fixture.project.assets[0].path, fixture.folder.file("link.mp4"));
    struct Case {
        VideoExportCodec codec;
        av::MovieContainer container;
        std::string file;
        std::string message;
        const char* why;
    };
    // The first three rows have matching codec, container and extension, so only the occupied path
    // can refuse them. The HEVC row is not guarded by isAvailable, so its message must be the same
    // on a machine without that encoder.
    for (const Case& c : std::vector<Case>{
             {VideoExportCodec::h264, av::MovieContainer::mp4, "taken.mp4", kNoOverwriteMessage, "an existing file"},
             {VideoExportCodec::h264, av::MovieContainer::mp4, "a.mp4", kNoOverwriteMessage, "a project media file"},
             {VideoExportCodec::h264, av::MovieContainer::mp4, "link.mp4", kNoOverwriteMessage, "a link to a media file"},
             {VideoExportCodec::h264, av::MovieContainer::mov, "out.mp4", kExtensionMismatchMessage, "QuickTime named mp4"},
             {VideoExportCodec::hevc, av::MovieContainer::mov, "out.mov", kContainerMismatchMessage, "HEVC into QuickTime"},
             {VideoExportCodec::aac, av::MovieContainer::mp4, "out.mp4", kContainerMismatchMessage, "AAC into MPEG-4"},
             {VideoExportCodec::h264, av::MovieContainer::mp4, "out.m4a", kExtensionMismatchMessage, "wrong extension"},
         }) {
        SCOPED_TRACE(c.why);
        VideoExportSettings s;
        s.codec = c.codec;
        EXPECT_EQ(testing::userFacingErrorText([&] { exportConfigured(fixture.project, fixture.folder.file(c.file), s, c.container); }), c.message);
    }
    // None of the "out" names may appear: a refusal has to come before the destination is created.
    EXPECT_TRUE(onlyTheFile(fixture.folder, {"a.mp4", "b.mp4", "taken.mp4", "link.mp4"}));
    std::ifstream taken(fixture.folder.file("taken.mp4"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(taken), {}), "mine");

    // An empty text means that nothing was thrown, so an upper-case extension is accepted with the
    // default settings.
    VideoExportSettings upper;
    EXPECT_EQ(testing::userFacingErrorText([&] { exportConfigured(fixture.project, fixture.folder.file("UPPER.MP4"), upper, av::MovieContainer::mp4); }), "");
}

TEST(ConfiguredExport, CancellingMidExportLeavesNoFile) {
    TwoTrackProject fixture;
    dispatch::CancellationSource source;
    VideoExportSettings s;
    // The flag tells a cancelled export from one that simply ran to its end. An exception of
    // another type is not caught here and fails the test.
    bool cancelledThrown = false;
    try {
        exportConfigured(fixture.project, fixture.folder.file("out.mp4"), s, av::MovieContainer::mp4,
                         [&](double f) {
                             // Cancels from inside the progress callback, and only past 0.2, so
                             // the export is already under way when the token changes.
                             if (f > 0.2) source.cancel();
                         },
                         source.token());
    } catch (const dispatch::Cancelled&) {
        cancelledThrown = true;
    }
    EXPECT_TRUE(cancelledThrown);
    EXPECT_TRUE(onlyTheFile(fixture.folder, {"a.mp4", "b.mp4"}));
}

TEST(ConfiguredExport, AWriterFailureSaysWhetherEncodingOrFinishingFailedAndWhy) {
    TwoTrackProject fixture;
    // Five seconds of fine noise, which no encoder squeezes: the file outgrows the cap while frames
    // are still being written, long after the encoder's look-ahead has let its first packets go.
    // The generated clips are so smooth that their whole file is written only when it is finished.
    const std::string noise = fixture.folder.file("noise.mp4");
    // Zero quantisation keeps the noise intact in the source, and 150 frames at 30 per second make
    // the five seconds passed to oneMovieProject below.
    ASSERT_EQ(testing::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                   "nullsrc=s=384x256:r=30,geq=lum='random(1)*255':cb=128:cr=128", "-frames:v", "150",
                                   "-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p", noise})
                  .status,
              0);
    const StudioProject noisy = oneMovieProject(noise, 384, 256, 5);
    // The projects are held by pointer and not copied; both are locals of the test and outlive the
    // loop. The limit is in bytes.
    struct Case { const char* why; const StudioProject* project; int width; double megabits; rlim_t limit; std::string message; };
    // At 20 Mbit/s a frame may take about 83,000 bytes, so 65,536 is soon passed while frames are
    // written. The second row's 0.2 Mbit/s allows about 25,000 bytes for its one second, still
    // well over its limit of 1,024.
    for (const Case& c : {Case{"the volume refuses the file while frames are written", &noisy, 384, 20, 65536,
                               "영상 인코딩에 실패했습니다. 파일이 너무 큽니다."},
                          Case{"the volume refuses the file when it is finished", &fixture.project, 96, 0.2, 1024,
                               "출력 파일을 마무리하지 못했습니다. 파일이 너무 큽니다."}}) {
        SCOPED_TRACE(c.why);
        VideoExportSettings s;
        s.codec = VideoExportCodec::h264;
        s.bitRateMbps = c.megabits;
        s.includeAudio = false;
        // Two thirds of the width gives 384 × 256 and 96 × 64, the canvas sizes of the two
        // projects.
        s.customSize = VideoExportCustomSize{c.width, c.width * 2 / 3};
        std::string message;
        {
            testing::FileSizeCap cap(c.limit);  // a volume that refuses larger files
            message = testing::userFacingErrorText([&] {
                exportConfigured(*c.project, fixture.folder.file("big.mp4"), s, av::MovieContainer::mp4);
            });
        }
        // The first sentence of the message names the stage that failed, and the second, the same
        // in both rows, gives the reason: the file is too large.
        EXPECT_EQ(message, c.message);
        // The next row exports to the same "big.mp4", so a partial file left here would also make
        // that export fail with the overwrite message instead.
        EXPECT_TRUE(onlyTheFile(fixture.folder, {"a.mp4", "b.mp4", "noise.mp4"})) << "the partial file is removed";
    }
}

TEST(ConfiguredExport, RefusesSoundOnlyExportsOfSilentTimelinesAndPictureWithoutTracks) {
    TwoTrackProject fixture;
    const MediaAsset silent = testing::writeMovieAsset(fixture.folder, "silent.mp4", 96, 64, 10, false);
    // The copy keeps the workspace and canvas of the fixture, while its assets and clips are
    // replaced so that no sound remains.
    StudioProject project = fixture.project;
    project.assets = {silent};
    // Ten frames at 30 per second last exactly this third of a second.
    project.clips = {testing::timelineClip(silent.id, 0, 0, 1.0 / 3)};
    VideoExportSettings aac;
    aac.codec = VideoExportCodec::aac;
    EXPECT_EQ(testing::userFacingErrorText([&] { exportConfigured(project, fixture.folder.file("s.m4a"), aac, av::MovieContainer::m4a); }),
              kNoAudioToExportMessage);
    // Sound is on by default, as the format test shows by getting a track without asking for one.
    // A silent timeline still exports its picture, and the file then has no audio stream at all.
    VideoExportSettings picture;
    exportConfigured(project, fixture.folder.file("picture.mp4"), picture, av::MovieContainer::mp4);
    const testing::ProbedMovie movie = testing::probeWithFFprobe(fixture.folder.file("picture.mp4"));
    EXPECT_EQ(movie.video.size(), 1u);
    EXPECT_TRUE(movie.audio.empty());
}

}  // namespace
}  // namespace kavri
