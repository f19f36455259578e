#pragma once
// The clips of a marked folder of people pictures (support/PeopleSetFolder.hpp): `clips/<name>.mp4`
// and beside it `clips/<name>.json`, the people's boxes in every frame (each frame's "persons", a
// box [x0, y0, x1, y1] in frame pixels and whether the person is required there, and the part of
// the picture the frame shows, "window", none for a filmed clip). Each clip is fed to the video
// matte "인물 자동" frame after frame in order, as a play renders it, and judged by the tables'
// clip judge (ClipScore): a step counts as slow when the picture moves less than a pixel a frame.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Masks/VideoAutomaticMaskEngine.hpp"
#include "Platform/AV/FrameReader.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Vision/FrameBitmap.hpp"
#include "support/PeopleClips.hpp"
#include "support/PeopleSetFolder.hpp"

namespace kavri::bench {

struct SetClipResult {
    std::string name;
    testing::ClipScore score;
    std::vector<double> ms;  // each frame's matte
    // Each slow step changing more than 2 % of the matte: the frame, the people kept before and
    // after it and the box of the pixels that changed sides.
    std::vector<std::string> steps;
    std::vector<std::string> kept;  // per frame, the people kept in its matte
};

// Whether a clip named `name` is one of those `only` asks for: texts joined by "|", the clip's
// name holding any of them (empty: every clip).
inline bool namedIn(const std::string& name, const std::string& only) {
    if (only.empty()) return true;
    for (std::size_t from = 0;;) {
        const std::size_t bar = only.find('|', from);
        const std::string text = only.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
        if (!text.empty() && name.find(text) != std::string::npos) return true;
        if (bar == std::string::npos) return false;
        from = bar + 1;
    }
}

// The share of each required person's box the matte covers, in percent.
inline std::string requiredCovers(const std::vector<testing::PersonBox>& boxes, const VideoAutomaticMaskEngine::Matte& m) {
    const testing::PeopleScore s =
        testing::scorePeople(boxes, m.width, m.height, [&](int x, int y) { return (*m.grey)[std::size_t(y) * m.width + x] >= 128; });
    std::string t = " covers";
    for (std::size_t k = 0; k < boxes.size(); ++k)
        if (testing::personRequired(boxes[k], m.height)) t += " " + std::to_string(k) + ":" + std::to_string(int(100 * s.covers[k]));
    return t + ";";
}

// The people a matte keeps, each as [x,y wxh score], "unseen" when carried where the detector saw
// nobody.
inline std::string keptPeople(const VideoAutomaticMaskEngine::Matte& k) {
    std::string s;
    if (k.people)
        for (const OwnPersonBox& b : *k.people) {
            char t[96];
            std::snprintf(t, sizeof t, " [%.0f,%.0f %.0fx%.0f %.2f%s]", b.x0, b.y0, b.width(), b.height(), b.score, b.missed ? " unseen" : "");
            s += t;
        }
    return s;
}

// Notes the step to matte `m` in `result` when it is slow and changes more than 2 % of the matte:
// the share of the matte that changed sides, the box of those pixels, the people kept before and
// after it, and where the change lies: per person kept after it (the first whose box holds the
// pixel, in the order kept; "-" for none), the share of the matte that came on and went off there.
inline void noteStep(SetClipResult& result, std::size_t frame, const VideoAutomaticMaskEngine::Matte& m,
                     const std::optional<VideoAutomaticMaskEngine::Matte>& before, bool slow) {
    if (!slow || !before || before->grey->size() != m.grey->size()) return;
    const std::vector<OwnPersonBox> nobody;
    const std::vector<OwnPersonBox>& kept = m.people ? *m.people : nobody;
    std::vector<std::size_t> on(kept.size() + 1, 0), off(kept.size() + 1, 0);
    std::size_t changed = 0;
    int x0 = m.width, y0 = m.height, x1 = -1, y1 = -1;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            const std::size_t i = std::size_t(y) * m.width + x;
            const bool now = (*m.grey)[i] >= 128;
            if (now == ((*before->grey)[i] >= 128)) continue;
            ++changed, x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            std::size_t k = 0;
            while (k < kept.size() && !(x + 0.5 >= kept[k].x0 && x + 0.5 < kept[k].x1 && y + 0.5 >= kept[k].y0 && y + 0.5 < kept[k].y1)) ++k;
            (now ? on : off)[k]++;
        }
    const double all = double(m.grey->size());
    if (double(changed) / all <= testing::kMostSlowFrameChange) return;
    char line[160];
    std::snprintf(line, sizeof line, "frame %zu: %.1f %% changed in [%d,%d]-[%d,%d]", frame, 100.0 * double(changed) / all, x0, y0, x1, y1);
    std::string where = "; where (on/off %):";
    for (std::size_t k = 0; k <= kept.size(); ++k) {
        if (on[k] + off[k] < std::size_t(0.001 * all)) continue;
        char t[64];
        std::snprintf(t, sizeof t, " %s%s +%.2f -%.2f", k < kept.size() ? "" : "-", k < kept.size() ? std::to_string(k).c_str() : "",
                      100.0 * double(on[k]) / all, 100.0 * double(off[k]) / all);
        where += t;
    }
    result.steps.push_back(std::string(line) + where + "; before" + keptPeople(*before) + "; after" + keptPeople(m));
}

// Every clip of the folder (those whose names hold `only`), in the order of their names; none
// without a clips folder.
inline std::vector<SetClipResult> judgedSetClips(const std::string& folder, const std::shared_ptr<OwnAIEngine>& engine,
                                                 const VideoPeopleNumbers& numbers = {}, const std::string& only = {}) {
    std::vector<std::filesystem::path> marks;
    const std::filesystem::path clips = std::filesystem::path(folder) / "clips";
    if (!std::filesystem::is_directory(clips)) return {};
    for (const auto& e : std::filesystem::directory_iterator(clips))
        if (e.path().extension() == ".json" && namedIn(e.path().stem().string(), only)) marks.push_back(e.path());
    std::sort(marks.begin(), marks.end());
    std::vector<SetClipResult> results;
    for (const std::filesystem::path& mark : marks) {
        std::ifstream in(mark);
        const nlohmann::json truth = nlohmann::json::parse(in);
        const auto& frames = truth.at("frames");
        std::filesystem::path movie = mark;
        movie.replace_extension(".mp4");
        av::FrameReaderOptions options;
        options.appliesPreferredTrackTransform = true;
        options.maximumSize = VideoAutomaticMaskEngine::kAnalysisSide;
        av::FrameReader reader(movie.string(), options);
        const int width = truth.at("size").at(0).get<int>(), height = truth.at("size").at(1).get<int>();
        const double fps = truth.value("fps", 25.0);
        VideoAutomaticMaskEngine::FrameCache cache;
        VideoAutomaticMaskEngine matter(imaging::ColorSpace::extendedLinearBT2020, engine, cache, numbers);
        VideoAutomaticMaskCancellation token;
        const imaging::ImageContext context(imaging::ColorSpace::extendedLinearBT2020);
        SetClipResult result{mark.stem().string(), {}, {}, {}, {}};
        std::optional<VideoAutomaticMaskEngine::Matte> last;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const std::optional<av::VideoFrame> frame = reader.nextFrame();
            if (!frame) break;
            const auto start = std::chrono::steady_clock::now();
            const VideoAutomaticMaskEngine::Matte m = matter.segmentationMatte(
                context.image(vision::rgbaBitmapOfFrame(frame->buffer)), result.name, VideoAutomaticMaskSelection::people, 1, token, i / fps);
            result.ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            std::vector<testing::PersonBox> boxes;
            const auto& persons = frames[i].at("persons");
            // Boxes by person id, so that a person keeps their place in the judge's lists.
            for (const auto& p : persons) {
                const std::size_t id = p.at("id").get<std::size_t>();
                if (boxes.size() <= id) boxes.resize(id + 1, testing::PersonBox{0, 0, 0, 0, false, {}});
                const auto& b = p.at("box");
                const auto at = [&](int k, double scale) { return int(std::lround(b.at(k).get<double>() * scale)); };
                const double sx = double(m.width) / width, sy = double(m.height) / height;
                boxes[id] = {at(0, sx), at(1, sy), at(2, sx), at(3, sy), p.at("required").get<bool>(), {}};
            }
            // Slow: the window the frame shows moved less than a pixel of the frame since the frame before.
            bool slow = true;
            if (i > 0 && frames[i].contains("window") && !frames[i].at("window").is_null() && !frames[i - 1].at("window").is_null()) {
                const auto& a = frames[i - 1].at("window");
                const auto& w = frames[i].at("window");
                const double scale = width / (w.at(2).get<double>() - w.at(0).get<double>());
                double moved = 0;
                for (int k = 0; k < 4; ++k) moved = std::max(moved, std::abs(w.at(k).get<double>() - a.at(k).get<double>()) * scale);
                slow = moved < 1;
            }
            result.score.add(boxes, m.width, m.height, [&](int x, int y) { return (*m.grey)[std::size_t(y) * m.width + x] >= 128; }, slow);
            noteStep(result, i, m, last, slow);
            result.kept.push_back(result.score.perFrame.back() + requiredCovers(boxes, m) + keptPeople(m));
            last = m;
        }
        results.push_back(std::move(result));
    }
    return results;
}

// One generated clip over `picture` (its people marked by `people`), fed in order as a play
// renders it, at 30 frames a second; a step is slow when the clip moves the picture less than a
// pixel a frame.
inline SetClipResult judgedGeneratedClip(const std::shared_ptr<OwnAIEngine>& engine, const OwnRGBA8& picture,
                                         const std::vector<testing::PersonBox>& people, const testing::PeopleClip& clip,
                                         const VideoPeopleNumbers& numbers = {}) {
    VideoAutomaticMaskEngine::FrameCache cache;
    VideoAutomaticMaskEngine matter(imaging::ColorSpace::extendedLinearBT2020, engine, cache, numbers);
    VideoAutomaticMaskCancellation token;
    const imaging::ImageContext context(imaging::ColorSpace::extendedLinearBT2020);
    SetClipResult result{clip.why, {}, {}, {}, {}};
    std::optional<VideoAutomaticMaskEngine::Matte> last;
    for (int i = 0; i < clip.frames; ++i) {
        const OwnRGBA8 frame = testing::clipFrame(picture, clip, i);
        const imaging::Bitmap b = testing::movieFrameBitmap(frame);
        const auto start = std::chrono::steady_clock::now();
        const VideoAutomaticMaskEngine::Matte m =
            matter.segmentationMatte(context.image(b), clip.why, VideoAutomaticMaskSelection::people, 1, token, i / 30.0);
        result.ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        const std::vector<testing::PersonBox> boxes =
            testing::scaledBoxes(testing::clipBoxes(people, picture.width, picture.height, clip, i),
                                 double(m.width) / testing::kClipWidth, double(m.height) / testing::kClipHeight);
        result.score.add(boxes, m.width, m.height, [&](int x, int y) { return (*m.grey)[std::size_t(y) * m.width + x] >= 128; },
                         clip.pixelsPerFrame < 1);
        noteStep(result, std::size_t(i), m, last, clip.pixelsPerFrame < 1);
        result.kept.push_back(result.score.perFrame.back() + requiredCovers(boxes, m) + keptPeople(m));
        last = m;
    }
    return result;
}

// The slow clip played over each marked picture of a folder with someone required whose shorter
// side is at least kLeastSlowClipSide pixels: 60 frames of a pan at 0.6 pixels a frame over a
// picture wider than tall, else of a tilt at 0.5, named "slow pan over NAME" or "slow tilt over NAME".
inline constexpr int kLeastSlowClipSide = 400;

inline bool playsSlowClip(const std::vector<testing::PersonBox>& people, const OwnRGBA8& picture) {
    return std::min(picture.width, picture.height) >= kLeastSlowClipSide &&
           std::ranges::any_of(people, [&](const testing::PersonBox& b) { return testing::personRequired(b, picture.height); });
}

inline std::string slowClipName(const std::string& name, const OwnRGBA8& picture) {
    return (picture.width >= picture.height ? "slow pan over " : "slow tilt over ") + name;
}

inline SetClipResult judgedSlowClipOver(const std::shared_ptr<OwnAIEngine>& engine, const std::string& name, const OwnRGBA8& picture,
                                        const std::vector<testing::PersonBox>& people, const VideoPeopleNumbers& numbers = {}) {
    const bool wide = picture.width >= picture.height;
    const std::string why = slowClipName(name, picture);
    const testing::PeopleClip clip{why.c_str(), name.c_str(), wide ? testing::CameraMove::pan : testing::CameraMove::tilt, wide ? 0.6 : 0.5, 60};
    return judgedGeneratedClip(engine, picture, people, clip, numbers);
}

// The slow clips over the folder's large pictures with people (those whose names hold `only`), in
// the order of the pictures' names.
inline std::vector<SetClipResult> judgedSlowSetClips(const std::string& folder, const std::shared_ptr<OwnAIEngine>& engine,
                                                     const VideoPeopleNumbers& numbers = {}, const std::string& only = {}) {
    std::vector<SetClipResult> results;
    for (const SetRow& row : peopleSetRows(folder)) {
        const std::optional<OwnRGBA8> picture = testing::readHalvesPicture({row.name.c_str(), row.path.c_str(), row.people, testing::TableHalf::tuning});
        if (!picture || !playsSlowClip(row.people, *picture)) continue;
        if (!namedIn(slowClipName(row.name, *picture), only)) continue;
        results.push_back(judgedSlowClipOver(engine, row.name, *picture, row.people, numbers));
    }
    return results;
}

// The slow clips over the people tables' large pictures with people (those whose names hold
// `only`), in the tables' order, as over a folder's.
inline std::vector<SetClipResult> judgedSlowTableClips(const std::shared_ptr<OwnAIEngine>& engine, const VideoPeopleNumbers& numbers = {},
                                                       const std::string& only = {}) {
    std::vector<SetClipResult> results;
    for (const testing::HalvesRow& row : testing::peopleHalvesTable()) {
        const std::optional<OwnRGBA8> picture = testing::readHalvesPicture(row);
        if (!picture || !playsSlowClip(row.people, *picture)) continue;
        if (!namedIn(slowClipName(row.why, *picture), only)) continue;
        results.push_back(judgedSlowClipOver(engine, row.why, *picture, row.people, numbers));
    }
    return results;
}

// The generated clips over pictures of the people tables (testing::peopleTuningClips and the
// tables' other clips, testing::peopleClips: every half of the tables tunes now), `frames` frames
// each at 30 a second, fed in order as a play renders them (those whose names hold `only`); a step
// is slow when the clip moves the picture less than a pixel a frame.
inline std::vector<SetClipResult> judgedTuningClips(const std::shared_ptr<OwnAIEngine>& engine, const VideoPeopleNumbers& numbers = {},
                                                    const std::string& only = {}, int frames = 60) {
    std::vector<SetClipResult> results;
    std::vector<testing::PeopleClip> generated = testing::peopleTuningClips(frames);
    std::ranges::copy(testing::peopleClips(frames), std::back_inserter(generated));
    for (const testing::PeopleClip& clip : generated) {
        if (!namedIn(clip.why, only)) continue;
        const testing::HalvesRow* row = testing::halvesRowNamed(clip.row);
        const std::optional<OwnRGBA8> picture = row ? testing::readHalvesPicture(*row) : std::nullopt;
        if (!picture) continue;
        results.push_back(judgedGeneratedClip(engine, *picture, row->people, clip, numbers));
    }
    return results;
}

// One line of a clip's result.
inline std::string setClipLine(const SetClipResult& r) {
    std::vector<double> ms = r.ms;
    std::sort(ms.begin(), ms.end());
    char line[256];
    std::snprintf(line, sizeof line, "clip %-36s | %3d frames | least covered %5.1f %% | empty %d | slow steps over 2 %% %3d of %3d (worst %4.1f %%) | median %5.1f ms | max %5.1f ms%s",
                  r.name.c_str(), r.score.frames, 100 * r.score.leastCoveredShare(), r.score.emptyWithPeople, r.score.slowStepsOver,
                  r.score.slowSteps, 100 * r.score.worstChange, ms.empty() ? 0 : ms[ms.size() / 2], ms.empty() ? 0 : ms.back(),
                  r.score.passes() ? "" : " MISS");
    return line;
}

}  // namespace kavri::bench
