/*
 * Exercises how an imported photo sets the image canvas and, as long as the timeline holds no
 * video clip, the sequence size too. Each project is filled by hand with just the content that
 * matters to the decision, then handed to adoptPhotoCanvasSize, which changes it in place.
 */
#include <gtest/gtest.h>

#include "Timeline/ImportPlacement.hpp"

namespace kavri {
namespace {

TEST(ImportPlacement, AFirstPhotoSetsTheCanvasAndTheSequenceWhileOnlySoundHoldsIt) {
    MediaAsset photo;
    photo.kind = MediaKind::image;
    photo.width = 3000;
    photo.height = 2000;
    MediaAsset sound;
    sound.kind = MediaKind::audio;
    TimelineClip soundClip;
    soundClip.assetID = sound.id;
    MediaAsset movie;
    movie.kind = MediaKind::video;
    TimelineClip movieClip;
    movieClip.assetID = movie.id;

    StudioProject onlySound;
    onlySound.assets.push_back(sound);
    onlySound.clips.push_back(soundClip);
    adoptPhotoCanvasSize(onlySound, photo);
    EXPECT_EQ(onlySound.imageCanvas, (ImageCanvas{3000, 2000}));
    EXPECT_EQ(onlySound.canvasWidth, 3000);

    StudioProject withMovie;
    withMovie.assets.push_back(movie);
    withMovie.clips.push_back(movieClip);
    adoptPhotoCanvasSize(withMovie, photo);
    EXPECT_EQ(withMovie.imageCanvas, (ImageCanvas{3000, 2000}));
    EXPECT_EQ(withMovie.canvasWidth, 1920) << "a video clip keeps the sequence size";

    StudioProject withLayer;
    // One image layer is enough to keep the photo from setting the canvas.
    withLayer.layers.push_back(ImageLayer{});
    adoptPhotoCanvasSize(withLayer, photo);
    EXPECT_FALSE(withLayer.imageCanvas);
    MediaAsset huge = photo;
    // A width of 16385 is refused outright, not scaled down. The project is still without a canvas
    // afterwards, so the movie below meets the same empty state.
    huge.width = 16385;
    StudioProject empty;
    adoptPhotoCanvasSize(empty, huge);
    EXPECT_FALSE(empty.imageCanvas);
    adoptPhotoCanvasSize(empty, movie);
    EXPECT_FALSE(empty.imageCanvas) << "only photos and RAW files";
}

}  // namespace
}  // namespace kavri
