#pragma once
// The packaged photographs of the people table with each person marked by hand: a box in the
// picture's own pixels (x0, y0 inclusive, x1, y1 exclusive) round everything of the person in
// view, and whether at least half of the person is in view. Someone spread across their box (a
// kick, arms stretched out) fills far less of it than 40 %, however well the mask follows them:
// such a person is also outlined, and the share covered is taken of the outline instead. Pictures
// without boxes have nobody in them. Marked by eye on each picture with a 50-pixel grid laid over it.

#include <array>
#include <vector>

namespace kavri::testing {

struct PersonBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool halfInView = true;
    std::vector<std::array<double, 2>> outline = {};  // corners in order, in the picture's pixels; none: the box
};

struct MarkedPicture {
    const char* why;
    const char* path;
    std::vector<PersonBox> people;
    // Why the people mask is known to miss the picture as it stands, and mirrored (none: it
    // does not): the bench still counts these misses.
    const char* miss = nullptr;
    const char* mirroredMiss = nullptr;
};

inline constexpr const char* kOpenCVSamples = "/usr/share/doc/opencv-doc/examples/data/";
inline constexpr const char* kOpenCVPages = "/usr/share/doc/opencv-doc/opencv4/html/";
inline constexpr const char* kScikitImageSamples = "/usr/lib/python3/dist-packages/skimage/data/";
inline constexpr const char* kDlibFaces = "/usr/share/doc/libdlib19.1/examples/faces/";

// Paths are relative to one of the folders above, named by the first letter of the entry:
// o (opencv-doc's sample data), h (opencv-doc's pages), s (scikit-image's data), d (dlib's faces).
inline const std::vector<MarkedPicture>& markedPeoplePictures() {
    static const std::vector<MarkedPicture> all = {
        // scikit-image: an astronaut before a flag, holding her helmet (marked with her).
        {"astronaut", "s:astronaut.png", {{15, 10, 505, 512}}},
        // scikit-image: a man seen from the side behind a camera on a tripod, in grey.
        {"cameraman", "s:camera.png", {{0, 60, 336, 512}}},
        // opencv-doc: two men passing a ball, the right one cut by the right and bottom edges.
        {"players, first frame", "o:basketball1.png", {{33, 78, 168, 480}, {432, 20, 640, 480}}},
        {"players, second frame", "o:basketball2.png", {{33, 78, 196, 480}, {426, 18, 640, 480}}},
        // opencv-doc: a football player kicking (the blurred crowd behind is not marked).
        // He kicks with his arms spread: he fills about a quarter of his box, so he is outlined.
        {"football player",
         "o:messi5.jpg",
         {{66, 58, 460, 340, true, {{68, 88},  {100, 95},  {160, 112}, {205, 110}, {208, 80},  {225, 62},  {252, 64},  {265, 85},
                                    {266, 110}, {292, 118}, {318, 140}, {345, 155}, {378, 158}, {370, 172}, {340, 170}, {312, 163},
                                    {300, 178}, {305, 210}, {330, 235}, {368, 236}, {400, 245}, {425, 258}, {455, 268}, {458, 285},
                                    {432, 290}, {400, 275}, {372, 268}, {345, 268}, {318, 262}, {300, 268}, {262, 290}, {280, 305},
                                    {300, 312}, {310, 332}, {258, 338}, {250, 320}, {232, 300}, {222, 280}, {220, 240}, {212, 200},
                                    {200, 150}, {165, 135}, {130, 125}, {95, 108},  {70, 102}}}}},
        // opencv-doc's background subtraction page: a street from a fixed camera, seven people
        // walking, the two at the top right side by side (these two marked on a 5-pixel grid: the
        // woman's dark coat is 12 pixels wide).
        {"street from a fixed camera",
         "h:Background_Subtraction_Tutorial_frame.jpg",
         {{63, 113, 92, 163},
          {168, 140, 192, 202},
          {367, 105, 393, 167},
          {456, 193, 484, 278},
          {521, 186, 558, 266},
          {505, 70, 526, 117},
          {527, 73, 544, 118}},
         "two unsure detections on the pavement pass the other networks: 12 % of the mask lies outside the walkers",
         "the same, mirrored"},
        // dlib's face samples (PASCAL VOC photographs): groups standing and sitting.
        {"two men and a woman", "d:2008_001322.jpg", {{0, 132, 217, 375}, {193, 178, 347, 375}, {323, 122, 500, 375}}},
        {"a tall man and a woman", "d:2009_004587.jpg", {{0, 12, 328, 500}, {238, 242, 400, 500}}},
        {"a family of seven",
         "d:2007_007763.jpg",
         {{53, 176, 167, 375},
          {136, 100, 202, 262},
          {173, 75, 274, 258},
          {253, 66, 380, 292},
          {373, 68, 500, 375},
          {118, 193, 247, 375},
          {203, 213, 394, 375}}},
        {"three friends close", "d:2008_002506.jpg", {{0, 18, 212, 375}, {183, 58, 382, 375}, {333, 48, 500, 375}}},
        {"a girl hugging a woman", "d:2008_001009.jpg", {{118, 58, 312, 372}, {56, 178, 307, 480}}},
        // Nobody.
        {"baboon", "o:baboon.jpg", {}},
        {"squirrel", "o:squirrel_cls.jpg", {}},
        {"painting", "o:starry_night.jpg", {}},
        {"sweets", "o:smarties.png", {}},
        {"fruit", "o:fruits.jpg", {}},
        {"fish", "o:HappyFish.jpg", {}},
        {"butterfly", "o:butterfly.jpg", {}},
        {"house", "o:home.jpg", {}},
        {"a cat", "s:chelsea.png", {}},
        {"coffee", "s:coffee.png", {}},
        {"a rocket", "s:rocket.jpg", {}},
        // Scored 0.69 one way round, 0.52 the other.
        {"a motorcycle", "s:motorcycle_left.png", {}},
        {"dogs", "d:dogs.jpg", {}},
    };
    return all;
}

// opencv-doc's movie of a street from a fixed camera (768 × 576, 10 frames a second), the same
// camera as the street picture above.
inline constexpr const char* kStreetMovie = "/usr/share/doc/opencv-doc/examples/data/vtest.avi";

// Stills of it with everyone in them marked by eye on a 10-pixel grid laid over the frame
// enlarged three times. The people walking far off are each about an eighth of the frame's height.
struct MarkedStill {
    int frame;
    const char* why;
    std::vector<PersonBox> people;
    // Why the people mask is known to miss the still as it stands, and mirrored, and why the video
    // matte of the frame is (none: it does not).
    const char* miss = nullptr;
    const char* mirroredMiss = nullptr;
    const char* videoMiss = nullptr;
};

inline constexpr const char* kBehindTheSign =
    "the man half hidden by the sign, whom the detector does not see apart from the man beside him: the answer at the whole "
    "frame's scale marks him, the network's closer looks round the man beside him do not, and that man's outline decides "
    "him away";

// The woman walking side-on at the left of frame 750, her legs apart: she fills about two fifths
// of her box, so she is outlined (on a 5-pixel grid over the frame enlarged six times).
inline const std::vector<std::array<double, 2>> kSideOnWalker = {
    {193.0, 203.0}, {198.8, 202.7}, {203.0, 207.2}, {202.7, 212.2}, {200.5, 214.7}, {202.2, 228.0}, {203.0, 238.0}, {205.5, 248.0},
    {208.8, 253.0}, {218.0, 271.3}, {222.2, 273.0}, {222.2, 276.3}, {214.7, 277.7}, {212.2, 273.8}, {207.2, 264.7}, {203.0, 257.7},
    {194.7, 256.0}, {192.2, 268.0}, {192.2, 280.5}, {183.8, 281.3}, {184.3, 268.0}, {184.7, 254.7}, {183.5, 251.3}, {185.5, 244.7},
    {187.2, 238.0}, {187.2, 218.0}, {188.3, 214.2}, {192.2, 213.0}, {192.2, 205.5}};

inline const std::vector<MarkedStill>& streetMovieStills() {
    static const std::vector<MarkedStill> all = {
        // A group of three by the lamp post (the one behind hidden but for his head and
        // shoulders), and a man and a woman walking side by side at the right.
        {30,
         "a group by the lamp post and a pair walking",
         {{377, 185, 406, 266}, {388, 178, 411, 258, false}, {399, 224, 430, 295}, {621, 251, 667, 354}, {663, 247, 697, 346}},
         "the walker in front of the group by the lamp post (from 399, 224), whom the people detector does not see apart from the "
         "group: 11 % of the box",
         "the walker in front of the group by the lamp post, mirrored: 11 % of the box",
         "the walker in front of the group by the lamp post (from 399, 224), whom the people detector does not see apart from the "
         "group: 9 % of the box"},
        // Three men walking by the lamp post, the third half hidden by the sign, a man and a woman
        // walking away and a man walking away at the right (marked on a 10-pixel grid over the
        // frame enlarged four times).
        {60,
         "six walkers, one half hidden by the sign",
         {{366, 169, 383, 238}, {380, 180, 401, 260}, {401, 184, 426, 263}, {465, 204, 500, 294}, {505, 200, 531, 284},
          {617, 232, 650, 341}},
         kBehindTheSign,
         kBehindTheSign,
         kBehindTheSign},
        // A man walking at the left, two walking together, someone hidden by the sign but for his
        // head and legs, a man and a woman walking side by side, a man at the right and someone
        // far off at the top left.
        {90,
         "seven walkers, two of them side by side",
         {{292, 188, 317, 262}, {372, 179, 405, 259}, {407, 182, 433, 264, false}, {461, 160, 491, 235}, {489, 161, 519, 237},
          {571, 171, 597, 260}, {250, 56, 264, 89}}},
        // A man with a camera, someone half hidden by the sign behind him, a pair walking and a
        // man at the top right, two walking one before the other (the one behind hidden from the
        // waist down), someone on the grass far off and someone cut by the right edge.
        {130,
         "eight walkers, some far off",
         {{381, 182, 408, 267},
          {420, 178, 442, 260, false},
          {591, 118, 614, 184},
          {615, 123, 640, 187},
          {683, 119, 704, 190},
          {600, 204, 625, 257, false},
          {591, 224, 640, 308},
          {133, 75, 149, 114},
          {750, 290, 768, 350, false}},
         nullptr,
         nullptr,
         "the walker below the pair at the top right (from 591, 224), outlined over 39 % of the box, under the 40 % asked"},
        // Someone in a light coat at the left, two embracing by the sign, a man walking beside
        // them, a man in a dark jacket standing on the road, a man and a woman further off at the
        // top right and someone far off at the top left.
        {170,
         "eight people, one in dark clothes on the road",
         {{281, 167, 312, 237}, {434, 218, 463, 304}, {457, 210, 489, 297}, {513, 210, 555, 295}, {634, 122, 657, 191},
          {670, 100, 692, 157}, {694, 103, 714, 156}, {4, 100, 22, 145}}},
        // The man in the dark jacket walking on along the dark road past the man and the woman
        // talking at the top right, four walking across the middle and someone in a light coat at
        // the left (marked on a 10-pixel grid over the frame enlarged four times).
        {180,
         "seven people, one in dark clothes on the road",
         {{200, 162, 230, 229}, {357, 211, 400, 291}, {499, 224, 532, 311}, {587, 217, 624, 306}, {587, 130, 617, 202},
          {681, 101, 697, 156}, {704, 107, 720, 155}}},
        // The whole frame shows everyone too small for the detector. Someone in a light coat at
        // the left, a man walking, a man behind the lamp post and the sign (hidden by them from
        // the waist down), a man walking close by at the right, a man and a woman standing at the
        // top right and someone cut by the right edge (marked on a 10-pixel grid over the frame
        // enlarged four times, as is frame 290).
        {210,
         "six walkers all too small for the whole picture",
         {{31, 148, 52, 206}, {151, 185, 182, 251}, {430, 156, 459, 229, false}, {654, 295, 705, 409}, {664, 101, 685, 159},
          {694, 107, 711, 160}, {760, 285, 768, 380, false}}},
        // A man standing at the left, a man walking behind him, a man by the sign, two walking in
        // the middle and a man and a woman side by side at the top right.
        {250,
         "seven walkers",
         {{39, 177, 61, 244}, {194, 152, 221, 226}, {372, 230, 420, 327}, {545, 189, 579, 266}, {599, 254, 641, 354},
          {634, 120, 658, 186}, {657, 126, 679, 188}}},
        // As in frame 210, everyone too small for the whole frame: a man standing at the left, two
        // walking away, a man walking before the lamp post and a man and a woman walking hand in
        // hand at the top right.
        {290,
         "six walkers all too small for the whole picture",
         {{146, 151, 175, 224}, {255, 170, 288, 248}, {304, 159, 324, 225}, {356, 219, 386, 309}, {592, 149, 620, 221},
          {619, 151, 643, 223}},
         nullptr,
         "the man walking away, seen from behind with his arms out from his sides, whom the detector does not see: the "
         "network's closer looks select him, the outline of the man beside him trims his head and side, 39 % of his box"},
        // Four men walking before the wood chips and a man and a woman side by side at the right.
        {330,
         "six walkers",
         {{259, 175, 288, 245}, {290, 200, 323, 286}, {361, 172, 395, 258}, {477, 148, 509, 220}, {613, 194, 646, 282}, {645, 197, 673, 282}}},
        // A man standing at the left, a man in black walking and a woman in red.
        {450, "three people apart", {{310, 206, 338, 290}, {485, 182, 516, 261}, {556, 241, 595, 338}}},
        // A woman in red walking and three men standing together (marked on a 10-pixel grid over
        // the frame enlarged four and two and a half times): the whole frame shows them all too
        // small for the detector.
        {500,
         "four people all too small for the whole picture",
         {{306, 188, 330, 264}, {557, 240, 591, 349}, {571, 282, 613, 392}, {615, 274, 641, 375}},
         "the second walker from the left (from 557, 240), in front of the two beside him, outlined over 39 % of the box, under "
         "the 40 % asked",
         "the second walker from the left, mirrored, outlined over 39 % of the box",
         "the same walker, in the video matte of the frame: just under the 40 % asked"},
        // A woman walking at the left, someone behind the sign, a man walking away, a man standing
        // at the right, and a man and a woman close by on the grass.
        {550,
         "six people, two of them close by",
         {{126, 167, 155, 232}, {412, 165, 440, 247, false}, {597, 166, 631, 245}, {642, 302, 671, 413}, {168, 364, 226, 512},
          {235, 374, 289, 510}}},
        // A man walking at the left, two walking on the road, a man with a paper by the tripod, a
        // man in black standing and a woman in black walking on the grass close by.
        {600,
         "six people, a woman in black close by on the grass",
         {{190, 144, 215, 215}, {569, 200, 597, 288}, {670, 209, 706, 297}, {455, 302, 506, 419}, {642, 305, 670, 412},
          {284, 432, 330, 576}}},
        // The woman close by, the man at the left, the woman in red, the man walking, the man in
        // black and the man at the right (marked on the frame itself).
        {650,
         "a woman close by and five walkers",
         {{333, 370, 381, 516}, {140, 149, 166, 221}, {221, 156, 241, 223}, {315, 157, 350, 230}, {468, 225, 502, 315}, {640, 193, 671, 282}}},
        // A man and a woman walking at the left, a man walking before the sign and one beside it, a
        // man in black, a man walking at the right, a woman in red and someone far off by the car.
        {750,
         "eight people",
         {{183, 202, 223, 283, true, kSideOnWalker}, {237, 215, 274, 304}, {370, 181, 401, 260}, {399, 211, 428, 300},
          {509, 178, 536, 250}, {635, 217, 677, 320}, {662, 116, 689, 174}, {744, 57, 758, 98}}},
    };
    return all;
}

}  // namespace kavri::testing
