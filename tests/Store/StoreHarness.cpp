/*
 * Builds the small in-memory projects that the store tests start from. Assets are made first, then
 * layers or clips that refer to them by id, so each project is consistent in itself although the
 * /media paths need not lead to real files.
 */
#include "StoreHarness.hpp"

#include "Store/PhotoPreviewImage.hpp"

namespace kavri::test {

std::shared_ptr<const PhotoPreviewImage> fakePicture() { return std::make_shared<const PhotoPreviewImage>(); }

MediaAsset makeAsset(MediaKind kind, int width, int height, std::string name) {
    MediaAsset asset;
    asset.name = name;
    asset.path = "/media/" + name;
    asset.kind = kind;
    asset.width = width;
    asset.height = height;
    // Video and audio get a length of 60; an image gets 0.
    asset.duration = kind == MediaKind::video || kind == MediaKind::audio ? 60 : 0;
    return asset;
}

ImageLayer makeLayer(const MediaAsset& asset, std::string name) {
    ImageLayer layer;
    layer.assetID = asset.id;
    layer.name = name;
    return layer;
}

TimelineClip makeClip(const MediaAsset& asset, double start, double duration, std::string name) {
    TimelineClip clip;
    clip.assetID = asset.id;
    clip.name = name;
    clip.start = start;
    clip.duration = duration;
    return clip;
}

StudioProject makePhotoProject() {
    StudioProject p;
    p.name = "사진";
    p.workspace = Workspace::image;
    MediaAsset a = makeAsset(MediaKind::image, 400, 200, "a.jpg");
    MediaAsset b = makeAsset(MediaKind::image, 300, 300, "b.jpg");
    p.assets = {a, b};
    p.layers = {makeLayer(a, "A"), makeLayer(b, "B")};
    p.modified = Date(10);
    return p;
}

StudioProject makeVideoProject() {
    StudioProject p;
    p.name = "영상";
    p.workspace = Workspace::video;
    MediaAsset v = makeAsset(MediaKind::video, 1920, 1080, "v.mov");
    MediaAsset s = makeAsset(MediaKind::audio, 0, 0, "s.wav");
    p.assets = {v, s};
    // V1 ends at 0 + 5, exactly where V2 starts, so the two touch without a gap, and S1 runs
    // beside both from 0 to 10.
    p.clips = {makeClip(v, 0, 5, "V1"), makeClip(v, 5, 5, "V2"), makeClip(s, 0, 10, "S1")};
    p.modified = Date(10);
    return p;
}

}  // namespace kavri::test
