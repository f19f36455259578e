#pragma once
// A video project whose one clip cannot be decoded at its last frame, for the tests of what preview
// and export do with a lost frame.

#include "Model/StudioProject.hpp"
#include "support/MediaRemux.hpp"
#include "support/MovieAssetFixture.hpp"

namespace kavri::testing {

// 64 × 32 at 30 fps: one half-second clip named "인터뷰" over a 15-frame movie whose last packet is
// damaged.
inline StudioProject projectWithADamagedLastFrame(const TempFolder& folder) {
    const MediaAsset intact = writeMovieAsset(folder, "intact.mp4", 64, 32, 15, false);
    MediaAsset movie = intact;
    movie.name = "damaged.mp4";
    movie.path = folder.file("damaged.mp4");
    remuxMovie(intact.path, movie.path, RemuxOptions::into("mp4").damagingVideoPacket(14));
    StudioProject project;
    project.workspace = Workspace::video;
    project.canvasWidth = 64;
    project.canvasHeight = 32;
    project.assets = {movie};
    TimelineClip clip = timelineClip(movie.id, 0, 0, 0.5);
    clip.name = "인터뷰";
    project.clips = {clip};
    return project;
}

}  // namespace kavri::testing
