#pragma once
// A photo project showing one picture, with the installed person models, through which a test
// drives the store's subject entry as the application does, and scores the mask it makes.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "LocalAI/OwnAIEngine.hpp"
#include "Platform/Foundation/StudioResourceAnchor.hpp"
#include "Platform/Imaging/GreyscalePng.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Store/StudioStoreSubjectMask.hpp"
#include "StoreHarness.hpp"
#include "support/InstalledPersonModels.hpp"
#include "support/PeoplePictureTable.hpp"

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

}  // namespace kavri::test
