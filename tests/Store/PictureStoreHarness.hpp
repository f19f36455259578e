#pragma once
// A photo project showing one picture, with the installed person models, through which a test
// drives the store's subject entry as the application does, and scores the mask it makes.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "LocalAI/OwnAIEngine.hpp"
#include "Platform/AV/MovieWriter.hpp"
#include "Platform/Foundation/StudioResourceAnchor.hpp"
#include "Platform/Imaging/GreyscalePng.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Store/StudioStoreSubjectMask.hpp"
#include "StoreHarness.hpp"
#include "support/InstalledPersonModels.hpp"
#include "support/MovieAssetFixture.hpp"
#include "support/PeoplePictureTable.hpp"
#include "support/RunMainQueue.hpp"

namespace kavri::test {

using testing::PersonBox;

// Layer A of a photo project showing the picture (written as a PNG file of the asset's size),
// with the installed models.
struct PictureStore {
    StoreHarness h;
    StudioStore& s() { return *h.store; }

    PictureStore(const OwnRGBA8& picture, const std::filesystem::path& models) {
        OwnAIInput::shared().useModelFolder(models);
        imaging::Bitmap b;
        b.width = picture.width, b.height = picture.height, b.format = imaging::PixelFormat::rgba8, b.premultiplied = true;
        b.colorSpace = imaging::ColorSpace::sRGB;
        b.data = picture.bytes;
        imaging::ImageContext context;
        const std::filesystem::path path = h.folder / "picture.png";
        imaging::writeImage(context.image(b), context, path.string(), {});
        StudioProject p = makePhotoProject();
        MediaAsset& a = p.assets.mutableAt(0);
        a.width = picture.width, a.height = picture.height, a.path = path.string();
        h.open(p);
        h.store->selectedLayer = h.store->project->layers[0].id;
        h.settle();
    }
    ~PictureStore() { OwnAIInput::shared().useModelFolder(std::nullopt); }

    // Runs `start` and the main queue until it reports back: none on success, else the message.
    std::optional<std::optional<std::string>> run(const std::function<void(std::function<void(std::optional<std::string>)>)>& start) {
        std::optional<std::optional<std::string>> result;
        start([&](std::optional<std::string> failure) { result = failure; });
        for (int round = 0; round < 1000 && !result; ++round) {
            h.queue->runUntilIdle();
            if (!result && !h.queue->waitForWork()) break;
        }
        return result;
    }

    // The subject entry into a new mask, and the mask's matte; none, with the failure reported,
    // when the entry fails or never reports back.
    std::optional<imaging::GreyscalePngPixels> subjectMatte() {
        const auto result = run([&](auto done) { createSubjectMask(s(), SubjectMaskSelection::subject, MaskOperation::add, true, {}, done); });
        if (!result || *result) {
            ADD_FAILURE() << "the subject entry " << (result ? "failed: " + **result : std::string("never reported back"));
            return std::nullopt;
        }
        return newestMatte();
    }

    // The newest mask's first raster, decoded at the picture's size.
    std::optional<imaging::GreyscalePngPixels> newestMatte() const {
        const ImageLayer& l = h.store->project->layers[0];
        if (!l.masks) return std::nullopt;
        const std::vector<LayerMask> masks = l.masks->toVector();
        if (masks.empty()) return std::nullopt;
        const LayerMask& mask = masks.back();
        if (mask.components.empty() || !mask.components.at(0).raster) return std::nullopt;
        const Bytes& png = mask.components.at(0).raster->pngData();
        return imaging::decodeGreyscalePng(png.data.data(), png.size(), MaskRaster::kMaxSide);
    }
};

// The boxes in the pixels of a raster of width × height made for a picture of the row's size (an
// entry's raster may be the picture's size or a reduction of it).
inline std::vector<PersonBox> boxesIn(const std::vector<PersonBox>& people, int pictureWidth, int pictureHeight, int width, int height) {
    return testing::scaledBoxes(people, double(width) / pictureWidth, double(height) / pictureHeight);
}

// The score of an entry's matte against the boxes marked on a picture of width × height.
inline testing::PeopleScore scoredMatte(const imaging::GreyscalePngPixels& matte, const std::vector<PersonBox>& marked, int width, int height) {
    return testing::scorePeople(boxesIn(marked, width, height, matte.width, matte.height), matte.width, matte.height,
                                [&](int x, int y) { return matte.pixels[std::size_t(y) * matte.width + x] >= 128; });
}

// A short movie of the picture held still (its size rounded down to even).
inline MediaAsset writeStillMovie(const testing::TempFolder& media, const OwnRGBA8& picture) {
    const int width = picture.width & ~1, height = picture.height & ~1;
    av::MovieWriterSettings settings;
    settings.width = width;
    settings.height = height;
    settings.quality = 12;
    av::MovieSource source;
    source.frameCount = 3;
    source.frameAt = [&](std::int64_t) {
        av::PixelBuffer frame(width, height, av::PixelFormat::bgra8, av::ColorTags::rec709());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = &picture.bytes[(std::size_t(y) * picture.width + x) * 4];
                std::uint8_t* q = frame.row(0, y) + 4 * x;
                q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = 255;
            }
        return frame;
    };
    av::writeMovie(media.file("still.mp4"), settings, source);
    MediaAsset movie;
    movie.name = "still.mp4";
    movie.path = media.file("still.mp4");
    movie.kind = MediaKind::video;
    movie.width = width;
    movie.height = height;
    movie.duration = 0.1;
    return movie;
}

// The store's "인물 자동" on a movie of the picture with the models of that folder: none when it
// added its mask, else the error it reported.
inline std::optional<std::string> peopleEntryFailure(const OwnRGBA8& picture, const std::filesystem::path& models) {
    OwnAIInput::shared().useModelFolder(models);
    testing::TempFolder media;
    StoreHarness h;
    const MediaAsset movie = writeStillMovie(media, picture);
    StudioProject p;
    p.workspace = Workspace::video;
    p.assets = {movie};
    const TimelineClip clip = testing::timelineClip(movie.id, 0, 0, movie.duration);
    p.clips = {clip};
    h.open(p);
    h.store->selectedClip = clip.id;
    bool finished = false;
    const dispatch::Task<void> run = h.store->addAutomaticVideoMask(VideoAutomaticMaskSelection::people, std::nullopt, [&] { finished = true; });
    EXPECT_FALSE(run.isEmpty());
    runMainQueueUntil([&] { return finished; });
    OwnAIInput::shared().useModelFolder(std::nullopt);
    const auto& masks = h.store->project->clips[0].masks;
    if (masks && !masks->empty()) return std::nullopt;
    return h.store->error->value_or("no mask and no error");
}

}  // namespace kavri::test
