#pragma once

// Photo files, assets and projects made in code for the image engine tests.

#include <filesystem>
#include <functional>
#include <string>

#include "ImageEngine/ImageEngine.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"

namespace kavri::testing {

// Writes a w × h picture (working colours from f, straight alpha) as an sRGB file.
inline std::filesystem::path writePicture(const std::filesystem::path& path, int w, int h,
                                          const std::function<imaging::Color(int, int)>& f,
                                          imaging::ImageFileFormat format = imaging::ImageFileFormat::png, int orientation = 1) {
    std::filesystem::create_directories(path.parent_path());
    imaging::Image image = imaging::testing::makeImage(w, h, [&](int i, int j) { return imaging::premultiplied(f(i, j)); });
    imaging::ImageWriteOptions options;
    options.format = format;
    options.orientation = orientation;
    imaging::writeImage(image, imaging::ImageContext(), path.string(), options);
    return path;
}

inline imaging::Color solidColor(float r, float g, float b, float a = 1) { return {r, g, b, a}; }

inline MediaAsset photoAsset(const std::filesystem::path& path, int w, int h, MediaKind kind = MediaKind::image) {
    MediaAsset asset;
    asset.name = Text(path.filename().string());
    asset.path = Text(path.string());
    asset.kind = kind;
    asset.width = w;
    asset.height = h;
    return asset;
}

inline ImageLayer layerOf(const MediaAsset& asset) {
    ImageLayer layer;
    layer.assetID = asset.id;
    layer.name = asset.name;
    return layer;
}

// An image-workspace project of the given canvas with one layer per asset, bottom first.
inline StudioProject photoProject(int canvasWidth, int canvasHeight, const std::vector<MediaAsset>& assets) {
    StudioProject p;
    p.workspace = Workspace::image;
    p.canvasWidth = canvasWidth;
    p.canvasHeight = canvasHeight;
    for (const MediaAsset& a : assets) {
        p.assets.push_back(a);
        p.layers.push_back(layerOf(a));
    }
    return p;
}

inline std::string messageOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

}  // namespace kavri::testing
