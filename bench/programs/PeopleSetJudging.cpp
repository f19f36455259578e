// Judges the people mask once on one or more marked folders of pictures (support/PeopleSetFolder.hpp),
// taken together as one set, that no rule was chosen on, through the application's own entries: the photo subject entry
// (SubjectMaskEngine::subjectMatte on the picture reduced as the store reduces it) on the rows
// with people, and the video matte "인물 자동" (VideoAutomaticMaskEngine::segmentationMatte on the
// picture as a 1080-row frame) on every row, each as the picture stands and mirrored. Prints
// every row, then per entry and way round the rows with people passing and the rows without
// anyone left empty, the rows where the two entries disagree on whether anyone is there (the
// subject entry's matte, which is GrabCut's middle subject where it finds nobody, against the
// video matte), the rows where they keep different numbers of people (the subject entry's people
// decision, subjectMaskPeople, against the people the video matte keeps), and the median time of
// each entry. Then it plays a clip over each picture with someone required whose shorter side is
// at least 400 pixels: a slow camera move of 60 frames (a pan at 0.6 px a frame over a picture
// wider than tall, else a tilt at 0.5), through the video matte in order, judged as the tables'
// clips are (support/PeopleClips.hpp). Exits 1 when a share is under its aim (90 % of the rows
// with people, 97 % of those without), a clip misses (every person required covered in 98 % of
// their frames, no empty frame, no slow step changing over 2 % of the matte) or a median time is
// over its aim (the video matte 60 ms, the subject entry 80 ms with people and 200 ms without).
//
// usage: people_set_judging SET_FOLDER...
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Masks/SubjectMaskEngine.hpp"
#include "Masks/VideoAutomaticMaskEngine.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "support/InstalledPeopleEngine.hpp"
#include "support/PeopleClips.hpp"
#include "support/PeopleSetClips.hpp"
#include "support/PeopleSetFolder.hpp"

using namespace kavri;
using namespace kavri::testing;

namespace {

OwnRGBA8 resized(const OwnRGBA8& p, int w, int h) {
    return OwnRGBA8{w, h, OwnImageResampling::resampleBytes(p.bytes, p.width, p.height, 4, w, h, OwnImageResampling::Filter::triangle)};
}

constexpr int kStoreSide = 1536;  // the store's subject entry reduces a picture to this

struct Share {
    int judged = 0, passed = 0;
    void add(bool passes) { ++judged, passed += passes ? 1 : 0; }
    double share() const { return judged ? double(passed) / judged : 1; }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: people_set_judging SET_FOLDER...\n");
        return 2;
    }
    const std::shared_ptr<OwnAIEngine> engine = bench::installedPeopleEngine();
    if (!engine) {
        std::fprintf(stderr, "the person models are not installed (scripts/install-models.sh)\n");
        return 1;
    }
    std::vector<bench::SetRow> rows;
    std::set<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::vector<bench::SetRow> part = bench::peopleSetRows(argv[i]);
        if (part.empty()) {
            std::fprintf(stderr, "no marked pictures in %s\n", argv[i]);
            return 1;
        }
        for (const bench::SetRow& row : part)
            if (!names.insert(row.name).second) {
                std::fprintf(stderr, "%s is marked in two folders\n", row.name.c_str());
                return 1;
            }
        rows.insert(rows.end(), part.begin(), part.end());
    }
    imaging::ImageContext context{imaging::ColorSpace::extendedLinearBT2020};
    std::map<std::string, Share> shares;
    std::vector<double> subjectWithPeople, subjectWithout, video;
    int disagreements = 0, otherPeople = 0, missing = 0;
    std::vector<std::pair<bench::SetRow, OwnRGBA8>> clipPictures;
    for (const bench::SetRow& row : rows) {
        const std::optional<OwnRGBA8> original = readHalvesPicture({row.name.c_str(), row.path.c_str(), row.people, TableHalf::judging});
        if (!original) {
            ++missing;
            std::printf("%-32s not readable\n", row.name.c_str());
            continue;
        }
        const bool withPeople = std::ranges::any_of(row.people, [&](const PersonBox& b) { return personRequired(b, original->height); });
        if (bench::playsSlowClip(row.people, *original)) clipPictures.emplace_back(row, *original);
        for (const bool mirrored : {false, true}) {
            const OwnRGBA8 picture = mirrored ? mirroredPicture(*original) : *original;
            const std::vector<PersonBox> marked = mirrored ? mirroredBoxes(row.people, picture.width) : row.people;
            const std::string way = mirrored ? "mirrored" : "standing";
            const std::string name = row.name + (mirrored ? ", mirrored" : "");
            bool anybody[2] = {false, false};
            std::size_t people[2] = {0, 0};
            // The photo subject entry.
            {
                const OwnRGBA8 working = subjectMaskWorkingPicture(picture, kStoreSide);
                SubjectMaskEngine subject(engine);
                std::vector<std::uint8_t> matte;
                std::string refused;
                const auto start = std::chrono::steady_clock::now();
                try {
                    matte = subject.subjectMatte(working);
                } catch (const SubjectMaskError&) {
                    refused = " refused";
                }
                const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                (withPeople ? subjectWithPeople : subjectWithout).push_back(ms);
                const PeopleScore score =
                    matte.empty() ? PeopleScore{}
                                  : scorePeople(scaledBoxes(marked, double(working.width) / picture.width, double(working.height) / picture.height),
                                                working.width, working.height,
                                                [&](int x, int y) { return matte[std::size_t(y) * working.width + x] >= 128; });
                anybody[0] = !matte.empty() && score.selected > 0;
                people[0] = std::size_t(subjectMaskPeople(*engine, working).people);
                if (withPeople) {
                    const bool passes = !matte.empty() && score.passes();
                    shares["subject, rows with people, " + way].add(passes);
                    std::printf("subject | %-40s | %s%s%s\n", name.c_str(), scoreLine(score).c_str(), refused.c_str(), passes ? "" : " MISS");
                }
            }
            // The video matte of a 1080-row frame.
            {
                const int fw = int(std::lround(double(picture.width) * 1080 / picture.height));
                const OwnRGBA8 frame = resized(picture, fw, 1080);
                const imaging::Bitmap b = testing::movieFrameBitmap(frame);
                const imaging::Image image = context.image(b);
                VideoAutomaticMaskEngine::FrameCache cache;
                VideoAutomaticMaskEngine matter{imaging::ColorSpace::extendedLinearBT2020, engine, cache};
                VideoAutomaticMaskCancellation token;
                const auto start = std::chrono::steady_clock::now();
                const VideoAutomaticMaskEngine::Matte m = matter.segmentationMatte(image, name, VideoAutomaticMaskSelection::people, 1, token, 0);
                video.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
                const PeopleScore score =
                    scorePeople(scaledBoxes(marked, double(m.width) / picture.width, double(m.height) / picture.height), m.width, m.height,
                                [&](int x, int y) { return (*m.grey)[std::size_t(y) * m.width + x] >= 128; });
                anybody[1] = score.selected > 0;
                people[1] = m.people ? m.people->size() : 0;
                const bool passes = score.passes();
                if (withPeople) shares["video, rows with people, " + way].add(passes);
                else if (row.people.empty()) shares["video, rows without anyone, " + way].add(passes);
                std::printf("video   | %-40s | %s%s\n", name.c_str(), scoreLine(score).c_str(), passes ? "" : " MISS");
            }
            if (withPeople) disagreements += anybody[0] != anybody[1] ? 1 : 0;
            if (people[0] != people[1]) {
                ++otherPeople;
                std::printf("people  | %-40s | subject entry %zu, video matte %zu\n", name.c_str(), people[0], people[1]);
            }
        }
    }
    std::printf("\n");
    int clipsPassing = 0;
    for (const auto& [row, picture] : clipPictures) {
        const bench::SetClipResult r = bench::judgedSlowClipOver(engine, row.name, picture, row.people);
        clipsPassing += r.score.passes() ? 1 : 0;
        std::printf("%s\n", bench::setClipLine(r).c_str());
    }
    bool missed = missing > 0 || clipsPassing < int(clipPictures.size());
    std::printf("\n%-44s %s\n", "judged", "passed");
    for (const auto& [what, s] : shares) {
        const double aim = what.find("without") != std::string::npos ? 0.97 : 0.9;
        const bool under = s.share() < aim;
        missed = missed || under;
        std::printf("%-44s %d of %d (%.1f %%, aim %.0f %%)%s\n", what.c_str(), s.passed, s.judged, 100 * s.share(), 100 * aim, under ? " MISS" : "");
    }
    std::printf("rows with people where the entries disagree on anyone being there: %d\n", disagreements);
    std::printf("rows where the entries keep different numbers of people: %d\n", otherPeople);
    std::printf("clips passing: %d of %zu%s\n", clipsPassing, clipPictures.size(), clipsPassing < int(clipPictures.size()) ? " MISS" : "");
    const struct {
        const char* what;
        double ms, aim;
    } times[] = {{"video matte of a 1080-row frame", median(video), 60},
                 {"subject entry, rows with people", median(subjectWithPeople), 80},
                 {"subject entry, rows without anyone", median(subjectWithout), 200}};
    for (const auto& t : times) {
        missed = missed || t.ms > t.aim;
        std::printf("median %-40s %6.1f ms (aim %.0f ms)%s\n", t.what, t.ms, t.aim, t.ms > t.aim ? " MISS" : "");
    }
    if (missing) std::printf("%d pictures not readable\n", missing);
    return missed ? 1 : 0;
}
