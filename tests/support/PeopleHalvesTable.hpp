#pragma once
// A second people table in two halves, of photographs and cut-outs from installed packages none
// of which the people mask's rules were shaped on: rows with people (groups of five or more,
// people seated, overlapping, seen from behind, cut by an edge, far off, portraits) and rows
// without anyone (animals, objects, buildings, landscapes, drawings, patterns). Each person is
// marked by hand as in PeoplePictureBoxes.hpp: a box in the picture's own pixels round everything
// of the person in view, whether at least half of the person is in view, and for someone spread
// across their box an outline. Boxes with `halfInView` false also mark what is no more than a
// glimpse of someone (a face behind others, a figure too dark to make out) and the figurines,
// statues and pictures of people, which may go either way: the mask may select them, and need
// not. Marked by eye on each picture with a 25- or 50-pixel grid laid over it.
//
// The halves are fixed by one rule: the rows of the first table (PeoplePictureBoxes.hpp, on
// which the rules of today's mask were set) all tune; of the rows listed here, those with people
// and those without are each counted in the order listed, and the first, third, fifth… of each
// kind judge, the second, fourth, sixth… tune. A rule is chosen on the tuning half only; the
// judging half says how well it holds on pictures it was not shaped on.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/PeoplePictureTable.hpp"

namespace kavri::testing {

enum class TableHalf { tuning, judging };

struct HalvesRow {
    const char* why;
    const char* path;  // relative to the folder named by its first letter, see halvesPicturePath
    std::vector<PersonBox> people;
    TableHalf half = TableHalf::tuning;
};

// Folders of the packages the rows come from (scripts/install-deps.sh installs them all).
inline std::string halvesPicturePath(const std::string& entry) {
    const std::string rest = entry.substr(2);
    switch (entry[0]) {
        case 'o': return kOpenCVSamples + rest;
        case 'h': return kOpenCVPages + rest;
        case 's': return kScikitImageSamples + rest;
        case 'd': return kDlibFaces + rest;
        case 't': return "/usr/share/doc/opencv-doc/examples/text/" + rest;
        case 'k': return "/usr/share/kphotoalbum/demo/" + rest;              // kphotoalbum's demo album
        case 'n': return "/usr/share/darknet/data/" + rest;                  // darknet's sample pictures
        case 'm': return "/usr/share/matplotlib/mpl-data/sample_data/" + rest;  // python3-matplotlib
        case 'g': return "/usr/share/gimp/2.0/help/en/images/" + rest;       // gimp-help-en
        case 'x': return "/usr/share/tuxpaint/stamps/" + rest;               // tuxpaint-stamps-default
        case 'b': return "/usr/share/backgrounds/mate/" + rest;              // mate-backgrounds
        case 'c': return "/usr/share/scratch/Media/Costumes/" + rest;        // scratch's costumes
        default: return rest;
    }
}

// The rows listed by hand, their halves not yet set.
inline std::vector<HalvesRow> listedHalvesRows() {
    const bool glimpse = false;
    return {
        // --- People.
        // Six people at a dinner table, seated, the nearest cut by the bottom edge; behind them
        // two waiters at the bar and diners by the window, seen only in part.
        {"six at a dinner table",
         "d:2008_002079.jpg",
         {{0, 163, 125, 375},
          {45, 115, 165, 350},
          {95, 120, 178, 285},
          {303, 110, 420, 290},
          {378, 147, 455, 375},
          {440, 145, 500, 375},
          {262, 28, 295, 118, glimpse},
          {318, 38, 372, 112, glimpse},
          {405, 72, 485, 125, glimpse}}},
        // Six men by a table, two seated in front, overlapping.
        {"six men by a table",
         "d:2008_002470.jpg",
         {{10, 138, 128, 300}, {138, 155, 198, 280}, {170, 72, 252, 278}, {230, 58, 325, 270}, {298, 30, 443, 312}, {205, 150, 400, 332}}},
        // Seven in a shop, two in stage costume, one kneeling in front, one behind the others but
        // for her face; a row of figurines on the shelf above them.
        {"seven in a shop, two in costume",
         "d:2008_004176.jpg",
         {{52, 58, 142, 430},
          {122, 100, 225, 405},
          {185, 62, 242, 230, glimpse},
          {222, 80, 293, 300},
          {272, 85, 340, 425},
          {325, 55, 455, 438},
          {165, 210, 275, 438},
          {25, 0, 68, 58, glimpse},
          {72, 0, 108, 58, glimpse},
          {112, 0, 152, 58, glimpse},
          {152, 0, 198, 58, glimpse},
          {195, 0, 230, 58, glimpse},
          {228, 0, 264, 58, glimpse},
          {268, 0, 306, 58, glimpse},
          {306, 0, 345, 58, glimpse}}},
        // Seven women close together at a table at night, three behind the others.
        {"seven women at a table at night",
         "d:2008_007676.jpg",
         {{28, 118, 198, 334},
          {125, 60, 180, 135, glimpse},
          {170, 98, 252, 295},
          {220, 48, 265, 135, glimpse},
          {243, 112, 335, 265},
          {315, 108, 368, 230, glimpse},
          {345, 115, 482, 290},
          {455, 75, 500, 180, glimpse}}},
        {"a face filling the picture", "d:Tom_Cruise_avp_2014_4.jpg", {{20, 0, 565, 800}}},
        {"a young man in white", "h:227943776_1.jpg", {{0, 25, 425, 434}}},
        {"a bearded man before leaves", "h:230501201_1.jpg", {{20, 40, 584, 824}}},
        {"a young man, small", "h:face_swapped.jpg", {{0, 20, 320, 320}}},
        {"a woman in a hat, blurred", "h:blurred.png", {{30, 30, 420, 512}}},
        // A couple at a bar, her arm before him; a grey-haired man behind them turned away, a
        // woman at the left edge and guests in the dark.
        {"a couple at a bar and guests",
         "k:bar55.jpg",
         {{15, 175, 380, 590},
          {100, 88, 650, 600},
          {470, 12, 650, 520, glimpse},
          {0, 130, 80, 480},
          {100, 225, 170, 330, glimpse},
          {145, 185, 205, 260, glimpse},
          {695, 170, 800, 340, glimpse}}},
        {"a couple raising glasses", "k:bar55_2.jpg", {{40, 70, 420, 510}, {120, 40, 740, 510}}},
        // A man with his arms stretched out in shallow water (outlined), a woman seen from
        // behind with one beside her, a man behind them, a woman in the water at the left, a
        // child, and walkers far off on the sand bank.
        {"a man with arms out on the beach",
         "k:cold_water.jpg",
         {{275, 163, 650, 533, true, {{276, 330}, {300, 318}, {345, 300}, {385, 250}, {440, 225}, {445, 175}, {465, 163}, {487, 170},
                                      {490, 215}, {525, 232}, {570, 260}, {610, 300}, {645, 335}, {645, 355}, {625, 345}, {580, 320},
                                      {545, 300}, {520, 390}, {525, 490}, {520, 520}, {495, 520}, {470, 420}, {445, 420}, {420, 525},
                                      {390, 520}, {395, 470}, {400, 400}, {390, 325}, {350, 330}, {300, 340}, {280, 345}}},
          {138, 238, 292, 533},
          {105, 220, 178, 530},
          {210, 218, 272, 325, glimpse},
          {15, 250, 50, 338},
          {113, 270, 132, 320, glimpse},
          {22, 228, 45, 250, glimpse},
          {200, 226, 215, 245, glimpse},
          {270, 226, 360, 245, glimpse}}},
        {"a man playing pool, one watching", "k:pool.jpg", {{110, 105, 532, 530}, {510, 100, 615, 445}}},
        {"three men showing their arms", "k:qt-logo.jpg", {{5, 5, 305, 542}, {300, 10, 590, 542}, {515, 0, 800, 542}, {40, 20, 150, 230, glimpse}}},
        {"a man at dusk by a canyon", "k:grand_canyon_2.jpg", {{250, 170, 555, 600}}},
        {"a man at a window", "k:jesper_2.jpg", {{60, 20, 720, 532}}},
        // A young man close by, a man standing further back at the right, photographs of people
        // on the wall behind.
        {"a young man and one standing behind", "k:new_wave_2.jpg", {{90, 0, 700, 549}, {548, 130, 650, 495}, {0, 60, 260, 210, glimpse}}},
        // Two people walking away along the water's edge (a sixth and a sixth of the height),
        // people far off on the beach and kite surfers in the water.
        {"two walking away on a beach, more far off",
         "n:kite.jpg",
         {{112, 608, 166, 760},
          {212, 693, 272, 852},
          {80, 503, 104, 566},
          {37, 505, 54, 562},
          {20, 526, 40, 557},
          {94, 533, 110, 566},
          {176, 536, 192, 574},
          {515, 502, 532, 530},
          {535, 512, 552, 532},
          {345, 484, 355, 502}}},
        {"a man seen from behind with a dog and a horse", "n:person.jpg", {{190, 100, 265, 372}}},
        {"a woman in uniform before a flag", "m:grace_hopper.jpg", {{20, 20, 512, 600}}},
        // Five soldiers in red standing close, overlapping, and people far off by the tents.
        {"five soldiers standing close",
         "g:tutorials/quickie-flip-example-source.jpg",
         {{35, 35, 92, 240}, {95, 28, 135, 222}, {120, 30, 175, 232}, {160, 15, 202, 215}, {185, 30, 242, 222},
          {243, 48, 268, 92, glimpse}, {0, 100, 8, 165, glimpse}}},
        // Cut-outs: the box of each is round its opaque pixels (the package's own outline of the
        // person, breathing set and all), checked by eye.
        {"a firefighter in a suit walking, cut out", "x:people/fireman200b.png", {{15, 4, 189, 397}}},
        {"a firefighter in a suit striding, cut out", "x:people/fireman240a.png", {{9, 8, 234, 379}}},
        {"a girl standing, cut out", "c:People/anjuli-1.gif", {{0, 1, 111, 200}}},
        {"a man in a cap, cut out", "c:People/calvrett.gif", {{2, 2, 105, 180}}},
        {"a woman sitting cross-legged, cut out", "c:People/cassy-sitting-1.gif", {{0, 0, 139, 116}}},
        {"a woman kneeling, cut out", "c:People/chamak2.gif", {{1, 1, 67, 180}}},
        {"a man with curly hair, cut out", "c:People/dan1.gif", {{0, 1, 84, 190}}},
        {"a man in a long coat, cut out", "c:People/ed.gif", {{0, 0, 120, 200}}},
        {"a man in a dark jacket, cut out", "c:People/jay.gif", {{1, 1, 139, 199}}},
        {"a woman crouching, cut out", "c:People/marissa-crouching.gif", {{3, 0, 112, 139}}},
        {"a referee, cut out", "c:People/referee1.gif", {{1, 1, 74, 199}}},
        {"a dancer in costume, cut out", "c:People/thai-dancer.gif", {{2, 0, 114, 220}}},
        {"a football player in kit, cut out", "c:People/football-stand.gif", {{0, 0, 74, 200}}},
        {"a man in a blue jacket, cut out", "c:People/paul1.gif", {{0, 0, 83, 200}}},
        // A man cut by the left edge but for his shoulder and side, and a man in red cut by the
        // right and bottom edges.
        {"two cut by the edges by a sign", "t:scenetext01.jpg", {{0, 320, 95, 600, glimpse}, {672, 358, 800, 600}}},
        {"a woman sitting on the sand", "k:anne_helene.jpg", {{0, 100, 275, 560}, {55, 100, 80, 155, glimpse}, {0, 120, 40, 165, glimpse}}},
        // A face so close that little more than it is in view: the mask may take it or not, but
        // nothing beside it.
        {"a face closer than a portrait", "k:jesper.jpg", {{100, 0, 800, 533, glimpse}}},
        // A man leaning over a pool table in the dark at the right edge, hardly seen.
        {"a pool table, a player in the dark", "k:pool_2.jpg", {{440, 180, 800, 420, glimpse}}},
        // A collage of 24 portraits, each the head and shoulders filling its tile but one man
        // standing whole; a crowd blurred behind one of them.
        {"a collage of portraits",
         "d:bald_guys.jpg",
         {{0, 0, 290, 300},        {300, 0, 490, 190},       {290, 190, 500, 375},     {500, 0, 830, 330},       {830, 0, 1110, 310},
          {1110, 0, 1780, 650},    {1780, 375, 1986, 650},   {0, 300, 290, 600},       {290, 375, 500, 670},     {500, 330, 820, 725},
          {820, 310, 1110, 655},   {0, 600, 290, 900},       {290, 670, 700, 1140},    {700, 725, 1000, 1130},   {1000, 650, 1330, 1005},
          {1410, 670, 1890, 1255}, {0, 900, 290, 1190},      {1000, 1005, 1330, 1255}, {0, 1190, 290, 1545},     {290, 1140, 700, 1545},
          {700, 1130, 1000, 1545}, {1000, 1255, 1350, 1545}, {1350, 1255, 1690, 1545}, {1690, 1255, 1986, 1545},
          {180, 900, 290, 1100, glimpse}}},

        // --- Nobody.
        {"a doe, cut out", "x:animals/mammals/deer/doe.png", {}},
        {"a guineafowl, cut out", "x:animals/birds/helmeted_guineafowl.png", {}},
        {"a flamingo, cut out", "x:animals/birds/pink_flamingo.png", {}},
        {"a heron flying, cut out", "x:animals/birds/heron_greatblue_flying.png", {}},
        {"a pelican, cut out", "x:animals/birds/pelican.png", {}},
        {"a lobster, cut out", "x:animals/fish/lobster.png", {}},
        {"a koala, cut out", "x:animals/marsupials/koala.png", {}},
        {"a bear, cut out", "x:animals/mammals/bears/european-bear.png", {}},
        {"a squirrel, cut out", "x:animals/mammals/rodents/squirrel.png", {}},
        {"a giraffe, cut out", "x:animals/mammals/giraffe.png", {}},
        {"a zebu, cut out", "x:animals/mammals/bovines/zebu.png", {}},
        {"a rhino, cut out", "x:animals/mammals/rhino_black.png", {}},
        {"a peacock, cut out", "x:animals/birds/peacock.png", {}},
        {"a frog, cut out", "x:animals/amphibians/frog.png", {}},
        {"a ram, cut out", "x:animals/mammals/bovines/ram.png", {}},
        {"a pig, cut out", "x:animals/mammals/pig_golden2.png", {}},
        {"a marmot, cut out", "x:animals/mammals/rodents/marmot.png", {}},
        {"a cow, cut out", "x:animals/mammals/bovines/cow_white.png", {}},
        {"a toilet, cut out", "x:household/toilet.png", {}},
        {"a compost bin, cut out", "x:household/home_compost_bin.png", {}},
        {"a cement mixer, cut out", "x:household/tools/cementmixer.png", {}},
        {"a refuse lorry, cut out", "x:vehicles/garbagetruck.png", {}},
        {"a fire engine, cut out", "x:vehicles/emergency/firetruck.png", {}},
        {"an airliner, cut out", "x:vehicles/flight/planes/747.png", {}},
        {"a bus, cut out", "x:vehicles/masstransit/green_korean_bus.png", {}},
        {"a guitar, cut out", "x:hobbies/music/string/guitar2.png", {}},
        {"a flower, cut out", "x:plants/flowers/anemone_red.png", {}},
        {"a roast turkey, cut out", "x:seasonal/christmas/Roast_turkey.png", {}},
        {"a candle, cut out", "x:seasonal/candle.png", {}},
        {"a light bulb, cut out", "x:household/Lightbulb.png", {}},
        {"a gas cylinder, cut out", "x:household/cylinder.png", {}},
        {"a custard apple, cut out", "x:food/fruit/cherimoya.png", {}},
        {"a chimpanzee", "g:filters/examples/enhance/high-pass-origin.png", {}},
        {"zinnias", "g:filters/examples/2zinnias.png", {}},
        {"ducks on grass", "g:using/duck_orig.png", {}},
        {"an old red car", "g:tutorials/quickie-jpeg-example.jpg", {}},
        {"a yellow flower", "g:tutorials/quickie-remove-background-source.jpg", {}},
        {"power lines against clouds", "g:tutorials/tone-mapping/power-lines.jpg", {}},
        {"a rose", "g:filters/examples/blur/mean_curvature-ex-1.jpg", {}},
        {"daisies", "g:filters/examples/distort/spherize-ex-orig.jpg", {}},
        {"a squirrel in the grass", "g:filters/examples/light-and-shadow/vignette-ex-orig.jpg", {}},
        {"a checkerboard", "g:filters/examples/render-checkerboard1.jpg", {}},
        {"a maze", "g:filters/examples/render-taj-maze.jpg", {}},
        {"a landscape of fields", "g:filters/examples/map/little_planet-origin.jpg", {}},
        {"a truck in an orchard", "g:tutorials/tone-mapping/apple-orchard-truck-from-camera.jpg", {}},
        {"floppy disks and pens", "g:filters/examples/tone-mapping-reinhard.jpg", {}},
        {"a fish tank", "k:blackie.jpg", {}},
        {"a black dog in a wood", "k:donna.jpg", {}},
        {"a rabbit on the lawn", "k:spiff.jpg", {}},
        {"the sea", "k:skagen.jpg", {}},
        {"a coast from the air", "k:skagen_2.jpg", {}},
        {"an airport in the snow", "k:snow.jpg", {}},
        {"a sunset", "k:sunset.jpg", {}},
        {"a canyon", "k:grand_canyon_3.jpg", {}},
        {"a dog, a bicycle and a car", "n:dog.jpg", {}},
        {"an eagle", "n:eagle.jpg", {}},
        {"a giraffe and a zebra", "n:giraffe.jpg", {}},
        {"horses", "n:horses.jpg", {}},
        {"a pumpkin and plants", "h:astra_color.jpg", {}},
        {"an apple", "h:apple.jpg", {}},
        {"a house plant", "h:plant.jpg", {}},
        {"an office building", "h:building.jpg", {}},
        {"a panorama of boats", "h:boat.jpg", {}},
        {"a small dog", "h:Pyramids_Tutorial_Original_Image.jpg", {}},
        {"a ladybird", "b:nature/LadyBird.jpg", {}},
        {"a storm", "b:nature/Storm.jpg", {}},
        {"stripes", "b:desktop/Stripes.png", {}},
    };
}

// Every row of both tables, with its half by the rule above.
inline const std::vector<HalvesRow>& peopleHalvesTable() {
    static const std::vector<HalvesRow> all = [] {
        std::vector<HalvesRow> rows;
        for (const MarkedPicture& m : markedPeoplePictures()) rows.push_back({m.why, m.path, m.people, TableHalf::tuning});
        int withPeople = 0, without = 0;
        for (HalvesRow row : listedHalvesRows()) {
            int& place = row.people.empty() ? without : withPeople;
            row.half = place++ % 2 == 0 ? TableHalf::judging : TableHalf::tuning;
            rows.push_back(std::move(row));
        }
        return rows;
    }();
    return all;
}

// A row's picture as the store renders a photo layer, in 8-bit sRGB, a cut-out laid on mid grey as
// a user lays one on a plain layer; none when it is not installed.
inline std::optional<OwnRGBA8> readHalvesPicture(const HalvesRow& row) {
    const std::string path = halvesPicturePath(row.path);
    if (!std::filesystem::exists(path)) return std::nullopt;
    const imaging::DecodedImage photo = imaging::readImage(path);
    imaging::ImageContext context;
    imaging::Bitmap bitmap = context.render(photo.image, photo.image.extent(), imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB);
    const bool premultiplied = bitmap.premultiplied;
    OwnRGBA8 picture = ownReadRGBA8(std::move(bitmap));
    for (std::size_t i = 0; i + 3 < picture.bytes.size(); i += 4) {
        const int a = picture.bytes[i + 3];
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c) {
            const int own = premultiplied ? picture.bytes[i + c] : (picture.bytes[i + c] * a + 127) / 255;
            picture.bytes[i + c] = std::uint8_t(own + (128 * (255 - a) + 127) / 255);
        }
        picture.bytes[i + 3] = 255;
    }
    return picture;
}

// The aims on the judging half: the share of the rows with people where everyone required is
// selected and little else, the share of the rows without anyone left empty (each counted as
// the picture stands and mirrored), and how closely the mask of a mirrored picture must be the
// mirror image of the picture's own mask.
inline constexpr double kLeastPeopleRowsPassing = 0.9;
inline constexpr double kLeastEmptyRowsEmpty = 0.97;
inline constexpr double kLeastMirroredOverlap = 0.98;

// Rows of the judging half a mask is known to miss, by the entry and the row's name (", mirrored"
// for its mirror image), e.g. "subject | six at a dinner table, mirrored": they are reported and
// left out of the shares. Empty: every row is judged.
inline const std::vector<std::string> kJudgingHalfKnownMisses = {};

inline bool knownJudgingMiss(const std::string& entry, const std::string& row) {
    const std::string key = entry + " | " + row;
    for (const std::string& miss : kJudgingHalfKnownMisses)
        if (miss == key) return true;
    return false;
}

// Rows judged and passed, of one kind and one way round.
struct HalfTally {
    int judged = 0;
    int passed = 0;
    std::vector<std::string> missed;
    void add(const std::string& row, bool passes) {
        ++judged;
        passed += passes ? 1 : 0;
        if (!passes) missed.push_back(row);
    }
    double share() const { return judged ? double(passed) / judged : 1.0; }
    std::string missedList() const {
        std::string all;
        for (const std::string& m : missed) all += (all.empty() ? "" : "; ") + m;
        return all;
    }
};

// Intersection over union of two masks of one size, `b` read mirrored; 1 when both are empty.
template <class SelectedA, class SelectedB>
double mirroredOverlap(int width, int height, SelectedA a, SelectedB b) {
    std::size_t both = 0, either = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool p = a(x, y), q = b(width - 1 - x, y);
            both += p && q ? 1 : 0;
            either += p || q ? 1 : 0;
        }
    return either ? double(both) / double(either) : 1.0;
}

// One line of a judged row, as the tests and the bench print it.
inline std::string scoreLine(const PeopleScore& s) {
    std::string covers;
    for (const double c : s.covers) covers += std::to_string(int(100 * c + 0.5)) + "% ";
    char line[160];
    std::snprintf(line, sizeof line, "%2d / %-2d | outside %5.1f %% | selected %5.1f %% | ", s.found, s.required, 100 * s.outside,
                  100 * s.selected);
    return line + covers;
}

}  // namespace kavri::testing
