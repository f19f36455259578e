/*
 * Runs a store's exports from the chosen destination to the files on disk: a single timeline,
 * everything at once, and a batch of photos. ExportHarness makes movies and pictures in a
 * temporary folder and connects the store to a real photo writer. A test opens a project, sets the
 * answer of the save or open panel or calls the export directly, and pumps the queue with
 * finish(). After that it checks the status, the error and the written files. State that holds
 * just while an export runs has to be checked before finish().
 */
#include <gtest/gtest.h>

#include <libheif/heif.h>

#include <ctime>
#include <fstream>

#include "Captions/LocalCaptionASRRunner.hpp"
#include "ImageEngine/ImageExportService.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"
#include "Platform/Imaging/TinyDNG.hpp"
#include "StoreHarness.hpp"
#include "support/MovieAssetFixture.hpp"
#include "support/ProgramOutput.hpp"
#include "support/HeldSpeechWorkerLock.hpp"

namespace kavri::test {
namespace {

// A store whose photo writer is the real one, over media made in code.
struct ExportHarness : StoreHarness {
    testing::TempFolder media;
    // Shared ownership lets the writer function below hold its own reference, so the engine lives
    // as long as that function does.
    std::shared_ptr<ImageEngine> engine = ImageEngine::make();
    ExportHarness() {
        imageEngine->photoWriter = [engine = engine](const StudioProject& p, const std::filesystem::path& to,
                                                     const ImageExportSettings& s) {
            ImageExportService(engine).exportProject(p, to, s);
        };
    }
    // Results reach the store through the queue, so the loop runs queued work until the store is
    // no longer busy. The last run takes what was still queued at that moment. It does not return
    // while the store stays busy, so a test that sets the flag by hand must clear it before
    // calling this.
    void finish() {
        while (*store->isBusy) {
            queue->waitForWork();
            queue->runUntilIdle();
        }
        queue->runUntilIdle();
    }
    // Outputs go into the media folder itself, so an empty name gives that folder for a listing.
    std::filesystem::path out(const std::string& name) const { return std::filesystem::path(media.file("")).parent_path() / name; }
    std::vector<std::string> filesIn(const std::filesystem::path& dir) const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
        // The iteration order of a directory is unspecified, so the names are sorted to be
        // comparable with a fixed list. The order is by bytes: '.' comes before '_', which puts
        // "여행.mp4" ahead of "여행_2.mp4".
        std::sort(names.begin(), names.end());
        return names;
    }
    // Writes a real picture whose format follows the extension of the name, and returns an asset
    // that describes it. An extension other than .heic, .dng and .jpg is written as PNG.
    MediaAsset photo(const std::string& name, int w, int h) {
        const std::string path = media.file(name);
        const std::string ext = std::filesystem::path(name).extension().string();
        if (ext == ".heic") {
            writeHEIC(path, w, h);
        } else if (ext == ".dng") {
            auto bytes = imaging::testing::TinyDNG::make([](int, int) -> std::array<double, 3> { return {0.3, 0.4, 0.5}; });
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before anything reads it.
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            // The DNG maker has a fixed size, so the requested one is replaced. A caller can pass
            // 0 and 0 and still get an asset with true dimensions.
            w = h = imaging::testing::TinyDNG::kSize;
        } else {
            imaging::ImageWriteOptions options;
            options.format = ext == ".jpg" ? imaging::ImageFileFormat::jpeg : imaging::ImageFileFormat::png;
            imaging::writeImage(imaging::testing::rampImage(w, h), imaging::ImageContext{}, path, options);
        }
        MediaAsset a;
        a.name = name;
        a.path = path;
        a.kind = ext == ".dng" ? MediaKind::raw : MediaKind::image;
        a.width = w;
        a.height = h;
        return a;
    }
    static void writeHEIC(const std::string& path, int w, int h) {
        heif_context* ctx = heif_context_alloc();
        heif_encoder* encoder = nullptr;
        heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder);
        heif_image* picture = nullptr;
        heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &picture);
        heif_image_add_plane(picture, heif_channel_interleaved, w, h, 8);
        int stride = 0;
        std::uint8_t* plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
        // A row in memory may be longer than the 3 * w bytes of its pixels, so rows are addressed
        // through the stride. The value wraps at 256: 200 + 100 is stored as 44.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 3 * w; ++x) plane[y * stride + x] = static_cast<std::uint8_t>(x + y);
        heif_encoder_set_lossy_quality(encoder, 90);
        // The null arguments ask for default options and for no handle to the encoded image, so
        // there is none to release below.
        heif_context_encode_image(ctx, picture, encoder, nullptr, nullptr);
        heif_context_write_to_file(ctx, path.c_str());
        heif_image_release(picture);
        heif_encoder_release(encoder);
        heif_context_free(ctx);
    }
    // The movie needs a sound track as well as a picture, since the sound-only export is probed
    // for its audio. The project's name is what the proposed file names are made from.
    StudioProject timeline() {
        const MediaAsset movie = testing::writeMovieAsset(media, "take.mp4", 64, 32, 15, true);
        StudioProject p;
        p.name = "여행";
        p.workspace = Workspace::video;
        p.canvasWidth = 64;
        p.canvasHeight = 32;
        p.assets = {movie};
        TimelineClip c;
        c.assetID = movie.id;
        c.duration = 0.5;
        p.clips = {c};
        return p;
    }
};

TEST(StudioStoreExport, ExportsTheTimelineThroughTheSavePanelAndReportsTheOutcome) {
    struct Case {
        VideoExportCodec codec;
        std::string file, extension, codecName;
    };
    // The sound-only format is chosen through the same codec setting as the movie, and it changes
    // the allowed extension and the proposed name along with the content.
    for (const Case& c : {Case{VideoExportCodec::h264, "out.mp4", "mp4", "h264"}, Case{VideoExportCodec::aac, "out.m4a", "m4a", "aac"}}) {
        SCOPED_TRACE(c.file);
        ExportHarness h;
        h.open(h.timeline());
        h.interface->saveChoice = h.out(c.file);
        ExportSettings settings;
        settings.video.codec = c.codec;
        // Set by hand, so that the check after the call proves the settings are closed.
        h.store->showingExportSettings = true;
        h.store->chooseExportDestination(settings);
        EXPECT_FALSE(*h.store->showingExportSettings);
        ASSERT_EQ(h.interface->savePanels.size(), 1u);
        EXPECT_EQ(h.interface->savePanels[0].allowedExtensions, std::vector<std::string>{c.extension});
        EXPECT_EQ(h.interface->savePanels[0].proposedName, "여행." + c.extension);
        EXPECT_FALSE(h.interface->savePanels[0].directory.empty()) << "never the program's working folder";
        // The queue has not been pumped yet, so the export is still under way here and the running
        // state can be seen.
        EXPECT_TRUE(*h.store->exportInProgress);
        EXPECT_EQ(*h.store->status, "내보내는 중…");
        h.finish();
        EXPECT_EQ(*h.store->status, "내보내기 완료 · " + c.file);
        EXPECT_EQ(*h.store->progress, 1.0);
        EXPECT_FALSE(*h.store->exportInProgress);
        EXPECT_EQ(h.store->exportTask, nullptr);
        EXPECT_EQ(h.interface->revealed, std::vector<std::filesystem::path>{h.out(c.file)});
        const testing::ProbedMovie movie = testing::probeWithFFprobe(h.out(c.file).string());
        ASSERT_FALSE(movie.audio.empty());
        // An .m4a is judged by its audio stream. Its video list is not touched, because at(0)
        // would throw on an empty one.
        EXPECT_EQ(c.codec == VideoExportCodec::aac ? movie.audio[0].codecName : movie.video.at(0).codecName, c.codecName);
    }
}

// The preview plays around a missing file, the export does not: a timeline that needs it is
// refused with the file's name and writes nothing.
TEST(StudioStoreExport, RefusesATimelineThatNeedsAnOfflineFile) {
    ExportHarness h;
    StudioProject p = h.timeline();
    MediaAsset gone = testing::writeMovieAsset(h.media, "tomove.mp4", 64, 32, 15, false);
    // The movie is written first and then removed, so the asset describes a real file and just the
    // path leads nowhere.
    std::filesystem::remove(gone.path);
    p.assets.push_back(gone);
    TimelineClip c = testing::timelineClip(gone.id, 1, 0, 0.5);
    p.clips.push_back(c);
    h.open(p);
    h.interface->saveChoice = h.out("out.mp4");
    ExportSettings settings;
    settings.video.codec = VideoExportCodec::h264;
    h.store->chooseExportDestination(settings);
    h.finish();
    EXPECT_EQ(*h.store->error, std::optional<std::string>("원본 파일이 이동되었거나 없습니다: tomove.mp4"));
    // The refusal must come without a partial file at the destination.
    EXPECT_FALSE(std::filesystem::exists(h.out("out.mp4")));
}

TEST(StudioStoreExport, RefusesMediaDestinationsBusyStoresAndExistingFilesAndCancelsWithoutAFile) {
    ExportHarness h;
    h.open(h.timeline());
    // Writing onto a source of the project is refused at once: the error is there without pumping
    // the queue, and the store does not become busy.
    h.store->exportTo(h.store->project->assets[0].path, {});
    EXPECT_TRUE(h.store->error->has_value());
    EXPECT_FALSE(*h.store->isBusy);

    h.store->error = std::nullopt;
    // An export asked for while the store is busy is dropped silently, without an error. The flag
    // was set by hand and belongs to no export, so it is cleared by hand too.
    h.store->isBusy = true;
    h.store->exportTo(h.out("busy.mp4"), {});
    EXPECT_FALSE(h.store->error->has_value());
    h.store->isBusy = false;

    // Unlike a project source, this file is found by the running export, so the queue has to be
    // pumped before the failure shows.
    std::ofstream(h.out("mine.mp4")) << "mine";
    h.store->exportTo(h.out("mine.mp4"), {});
    h.finish();
    EXPECT_EQ(*h.store->status, "내보내기 실패");
    EXPECT_EQ(**h.store->error, "기존 파일 또는 원본에 덮어쓸 수 없습니다. 새 이름으로 내보내세요.");

    // Includes the source movie and mine.mp4. An equal listing afterwards shows that the cancelled
    // export left neither its result nor a temporary file.
    const std::vector<std::string> before = h.filesIn(h.out(""));
    h.store->exportTo(h.out("cancelled.mp4"), {});
    // Cancelled before the queue is pumped. The outcome is reported as a status of its own, with
    // progress back at 0, and not as a failure.
    h.store->exportTask->cancel();
    h.finish();
    EXPECT_EQ(*h.store->status, "내보내기 취소됨");
    EXPECT_EQ(*h.store->progress, 0.0);
    EXPECT_EQ(h.filesIn(h.out("")), before);
}

TEST(StudioStoreExport, NoExportRunsBesideALocalSpeechWorker) {
    ExportHarness h;
    h.open(h.timeline());
    // Stands in for a running speech worker by holding its lock until the release below.
    testing::HeldSpeechWorkerLock worker;
    ASSERT_TRUE(worker.isHeld());

    h.store->exportTo(h.out("held.mp4"), {});
    h.finish();
    EXPECT_EQ(*h.store->status, "내보내기 실패");
    EXPECT_EQ(**h.store->error, kSpeechWorkerRunningMessage);
    EXPECT_FALSE(std::filesystem::exists(h.out("held.mp4")));
    // Cleared so that the same message, expected again below, must come from the export of
    // everything.
    h.store->error = std::nullopt;
    h.store->exportAll(ExportAllJob::makeJobs(*h.store->project, ExportAllGrouping::sequence, {}), h.out("All"));
    h.finish();
    EXPECT_EQ(*h.store->status, "내보내기 실패");
    EXPECT_EQ(**h.store->error, kSpeechWorkerRunningMessage);

    // The same store exports normally once the lock is free, so the refusals left nothing behind
    // that blocks it.
    worker.release();
    h.store->exportTo(h.out("free.mp4"), {});
    h.finish();
    EXPECT_EQ(*h.store->status, "내보내기 완료 · free.mp4");
}

TEST(StudioStoreExport, ExportsEverythingIntoKindFoldersWithFreeNamesAndOneLinePerFailure) {
    ExportHarness h;
    StudioProject p = h.timeline();
    const MediaAsset picture = h.photo("IMG_1.png", 40, 30);
    // The project now has a timeline and a photo layer, which makes two jobs, the 2 in the panel's
    // message and in the status.
    p.assets.push_back(picture);
    ImageLayer layer;
    layer.assetID = picture.id;
    layer.name = "사진 1";
    p.layers = {layer};
    p.imageCanvas = ImageCanvas{40, 30};
    h.open(p);
    const std::filesystem::path folder = h.out("all");
    std::filesystem::create_directories(folder);
    h.interface->openChoice = {folder};
    // The second run meets the files of the first and must pick free names, which gives the "_2"
    // files checked after the loop.
    for (int run = 0; run < 2; ++run) {
        h.store->chooseExportAllDestination({}, ExportAllGrouping::sequence);
        ASSERT_EQ(h.interface->openPanels.back().message,
                  "2개를 영상 · 오디오 · 사진 폴더로 나눠 저장합니다. 기존 파일은 덮어쓰지 않습니다.");
        h.finish();
        EXPECT_EQ(*h.store->status, "전체 내보내기 2개 완료");
    }
    EXPECT_EQ(h.filesIn(folder / "영상"), (std::vector<std::string>{"여행.mp4", "여행_2.mp4"}));
    EXPECT_EQ(h.filesIn(folder / "사진"), (std::vector<std::string>{"여행.jpg", "여행_2.jpg"}));
    EXPECT_EQ(h.interface->revealed.back(), folder);
    EXPECT_FALSE(h.store->error->has_value());

    // Just the photo job fails now. The video job is still written and counted, and the error
    // holds one line made of the job's name and the message thrown.
    h.imageEngine->photoWriter = [](const StudioProject&, const std::filesystem::path&, const ImageExportSettings&) {
        throw StudioError("사진 실패");
    };
    h.store->chooseExportAllDestination({}, ExportAllGrouping::sequence);
    h.finish();
    EXPECT_EQ(*h.store->status, "전체 내보내기 1개 완료");
    EXPECT_EQ(**h.store->error, "여행: 사진 실패");

    // An empty project yields no jobs, so the error appears right after the call, without pumping
    // the queue.
    h.store->project = StudioProject{};
    h.store->chooseExportAllDestination({}, ExportAllGrouping::file);
    EXPECT_EQ(**h.store->error, "내보낼 항목이 없습니다.");
}

// A plain file named like one of the kind folders is what stands in the way, and the line of that
// job says so; the other kinds are still written.
TEST(StudioStoreExport, SaysAFileStandsWhereAKindFolderShouldBe) {
    ExportHarness h;
    StudioProject p = h.timeline();
    const MediaAsset picture = h.photo("IMG_1.png", 40, 30);
    p.assets.push_back(picture);
    ImageLayer layer;
    layer.assetID = picture.id;
    layer.name = "사진 1";
    p.layers = {layer};
    p.imageCanvas = ImageCanvas{40, 30};
    h.open(p);
    const std::filesystem::path folder = h.out("in the way");
    std::filesystem::create_directories(folder);
    // Takes the name of the video folder, so that folder cannot be created. The photo folder is
    // not affected.
    std::ofstream(folder / "영상") << "not a folder";
    h.interface->openChoice = {folder};
    h.store->chooseExportAllDestination({}, ExportAllGrouping::sequence);
    h.finish();
    EXPECT_EQ(*h.store->status, "전체 내보내기 1개 완료");
    EXPECT_EQ(**h.store->error, "여행: 폴더 대신 파일이 있습니다.");
    EXPECT_EQ(testing::readFileText(folder / "영상"), "not a folder");
    EXPECT_EQ(h.filesIn(folder / "사진"), (std::vector<std::string>{"여행.jpg"}));
}

TEST(StudioStoreExport, ExportsEveryPhotoLayerOfJPEGPNGHEIFAndRAWSources) {
    ExportHarness h;
    StudioProject p;
    p.workspace = Workspace::image;
    // The two zeros are replaced by the DNG's fixed size, which the size table below expects to be
    // 64 by 64.
    const MediaAsset jpeg = h.photo("IMG_1.jpg", 40, 30), png = h.photo("scan.png", 20, 10), heic = h.photo("phone.heic", 64, 48),
                     raw = h.photo("camera.dng", 0, 0);
    p.assets = {jpeg, png, heic, raw};
    auto layerOf = [](const MediaAsset& a, const char* name) {
        ImageLayer l;
        l.assetID = a.id;
        l.name = name;
        return l;
    };
    ImageLayer cropped = layerOf(jpeg, "자른 사진");
    // Keeps the left half at full height: 40 * 0.5 = 20 by 30, the size checked for the second
    // IMG_1 file.
    cropped.crop = ImageCrop{0, 0, 0.5, 1, std::nullopt};
    ImageLayer hidden = layerOf(png, "숨김");
    hidden.isVisible = false;
    // Six layers give five pictures. The hidden layer is exported like the others, while the one
    // whose asset is not in the project is passed over without an error.
    p.layers = {layerOf(jpeg, "원본"), cropped, hidden, layerOf(MediaAsset{}, "없음"), layerOf(heic, "폰"), layerOf(raw, "RAW")};
    h.open(p);
    const std::filesystem::path folder = h.out("batch");
    std::filesystem::create_directories(folder);
    // Occupies the name the phone picture would get, so that one must be written with "_2" and
    // this text must survive.
    std::ofstream(folder / "phone_보정.png") << "mine";
    h.interface->openChoice = {folder};
    ImageExportSettings png16;
    png16.format = ImageExportFormat::png;
    h.store->chooseBatchExportDestination(png16);
    EXPECT_EQ(h.interface->openPanels.back().message, "사진별 PNG를 저장할 폴더를 선택하세요. 기존 파일은 덮어쓰지 않습니다.");
    // A batch does not raise this flag, unlike the export of a single timeline, so it is checked
    // before the queue is pumped.
    EXPECT_FALSE(*h.store->exportInProgress);
    h.finish();
    EXPECT_EQ(*h.store->status, "일괄 내보내기 5개 완료");
    EXPECT_FALSE(h.store->error->has_value());
    EXPECT_EQ(*h.store->progress, 1.0);
    // Five pictures plus the file placed beforehand. The names come from the source files and not
    // from the layers, so both layers of IMG_1.jpg ask for one name and the second gets "_2".
    EXPECT_EQ(h.filesIn(folder), (std::vector<std::string>{"IMG_1_보정.png", "IMG_1_보정_2.png", "camera_보정.png",
                                                          "phone_보정.png", "phone_보정_2.png", "scan_보정.png"}));
    struct Size {
        const char* file;
        int w, h;
    };
    for (const Size& s : {Size{"IMG_1_보정.png", 40, 30}, Size{"IMG_1_보정_2.png", 20, 30}, Size{"scan_보정.png", 20, 10},
                          Size{"phone_보정_2.png", 64, 48}, Size{"camera_보정.png", 64, 64}}) {
        SCOPED_TRACE(s.file);
        const imaging::DecodedImage decoded = imaging::readImage((folder / s.file).string());
        EXPECT_EQ(decoded.image.extent().width, s.w);
        EXPECT_EQ(decoded.image.extent().height, s.h);
    }
    std::ifstream mine(folder / "phone_보정.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(mine), {}), "mine");
}

TEST(StudioStoreExport, ExportsOnePhotoProjectAsTheSameBytesEveryTime) {
    // Nothing in an exported picture depends on when it was written: the profile's date is fixed
    // and a TIFF records the project's own date.
    ExportHarness h;
    StudioProject p;
    p.workspace = Workspace::image;
    // A fixed moment in the past, so the project's date cannot be mistaken for the time of the
    // export.
    constexpr std::time_t kModified = 1700000000;
    p.modified = Date::fromUnixSeconds(double(kModified));
    const MediaAsset photo = h.photo("IMG_1.jpg", 40, 30);
    p.assets = {photo};
    ImageLayer layer;
    layer.assetID = photo.id;
    p.layers = {layer};
    h.open(p);
    std::tm local{};
    // The TIFF is expected to carry local time, so the stamp is built in the time zone of the
    // machine running the test.
    ASSERT_TRUE(localtime_r(&kModified, &local));
    char stamp[32];
    // 10 characters of date, a space and 8 of time make 19. The search below needs the complete
    // text.
    ASSERT_EQ(std::strftime(stamp, sizeof stamp, "%Y:%m:%d %H:%M:%S", &local), 19u);
    auto bytesOf = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    struct Case { ImageExportFormat format; ExportColorProfile profile; const char* extension; };
    for (const Case& c : {Case{ImageExportFormat::jpeg, ExportColorProfile::sRGB, ".jpg"},
                          Case{ImageExportFormat::png, ExportColorProfile::displayP3, ".png"},
                          Case{ImageExportFormat::tiff, ExportColorProfile::adobeRGB1998, ".tif"}}) {
        SCOPED_TRACE(c.extension);
        ExportSettings settings;
        settings.image.format = c.format;
        settings.image.colorProfile = c.profile;
        for (const char* name : {"first", "second"}) {
            h.store->exportTo(h.out(name + std::string(c.extension)), settings);
            h.finish();
            // The message is evaluated just when the check fails, that is when there is an error
            // to read. On success the empty optional is not dereferenced.
            ASSERT_FALSE(h.store->error->has_value()) << **h.store->error;
        }
        const std::string first = bytesOf(h.out("first" + std::string(c.extension)));
        EXPECT_FALSE(first.empty());
        // Compared as a plain condition, so a failure does not print two whole pictures.
        EXPECT_TRUE(first == bytesOf(h.out("second" + std::string(c.extension))));
        const std::vector<std::uint8_t> profile = imaging::readImage(h.out("first" + std::string(c.extension)).string()).metadata.iccProfile;
        // Guards the range below, which reads up to offset 36 of the profile.
        ASSERT_GT(profile.size(), 36u);
        // The date is stored as six numbers of two bytes, high byte first: 0x07 0xD1 is 7 * 256 +
        // 209 = 2001, followed by month 1, day 1 and a time of zeros.
        EXPECT_EQ(std::vector<std::uint8_t>(profile.begin() + 24, profile.begin() + 36),
                  (std::vector<std::uint8_t>{0x07, 0xD1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0}))
            << "the profile is dated 2001-01-01, not when it was made";
        EXPECT_EQ(first.find(stamp) != std::string::npos, c.format == ImageExportFormat::tiff) << "only a TIFF carries the date";
    }
}

}  // namespace
}  // namespace kavri::test
