/*
 * Gives an image one of a fixed set of film looks by way of a precomputed colour table.
 * mappedColor works out a recipe's result for one linear Display P3 colour in OKLab, cubeData
 * samples it over a grid and caches the table, and apply interpolates in that table for each
 * pixel, converting to and from the working space where needed. An unknown id yields a null table,
 * and apply then returns the image as it came. The cache is shared between threads and guarded by
 * a mutex.
 */
#include "Color/RepresentativeFilmLooks.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

namespace kavri {

// Entries are filled by position, so their order must follow the fields of Recipe. The list is
// built once and never changes, which keeps the pointers handed out by recipe() valid. The six
// lightness numbers are the outputs of curveAt at its six knots: buttercream's first value, 0.105,
// lifts black to that OKLab lightness.
const std::vector<RepresentativeFilmLooks::Recipe>& RepresentativeFilmLooks::recipes() {
    // id, name, subtitle, swatches, lightness, chroma, orange, green, blue, green and blue rotation,
    // shadow a and b, highlight a and b, monochrome.
    static const std::vector<Recipe> list{
        {"buttercream", "버터크림", "크리미한 빛과 부드러운 온기", {0x423B36, 0xCFAD89, 0xFFF0C9},
         {0.105, 0.33, 0.6, 0.827, 0.944, 1}, 0.76, -0.07, -0.28, -0.2, -12, -6, 0.001, -0.004, 0.005, 0.035, false},
        {"milk-film", "밀크 필름", "맑은 화이트와 밀키한 저대비", {0x777B82, 0xCCBFC0, 0xF3F0EC},
         {0.235, 0.378, 0.607, 0.827, 0.95, 1}, 0.6, 0.08, -0.21, -0.08, -5, 2, 0.004, -0.012, 0.004, -0.005, false},
        {"portrait-400", "포트레이트 400", "살구빛 피부와 유연한 하이라이트", {0x485347, 0xD9A083, 0xF9E6CE},
         {0.1, 0.278, 0.562, 0.81, 0.943, 1}, 0.86, -0.05, -0.24, -0.17, -10, -7, -0.01, 0.003, 0.013, 0.018, false},
        {"golden-200", "골든 200", "햇살 같은 황금빛 일상", {0x433C28, 0xD19441, 0xFCE2A1},
         {0.02, 0.21, 0.535, 0.825, 0.951, 1}, 1.2, -0.1, -0.17, 0.06, -20, -10, -0.006, 0.01, 0.01, 0.043, false},
        {"vivid-slide", "비비드 슬라이드", "깊은 초록과 선명한 풍경", {0x193A31, 0x247C65, 0x80B9CB},
         {0, 0.164, 0.477, 0.815, 0.948, 1}, 1.38, -0.2, 0.18, 0.15, 9, 6, -0.007, -0.008, 0.002, 0.004, false},
        {"classic-documentary", "클래식 크롬", "절제된 채도와 깊은 기록색", {0x303A3B, 0x9F8565, 0xD7C5A8},
         {0.135, 0.214, 0.455, 0.72, 0.878, 0.98}, 0.61, 0.24, -0.25, -0.2, -22, -17, -0.014, -0.02, 0.006, 0.023, false},
        {"soft-cinema", "소프트 시네마", "차분한 암부와 자연스러운 인물색", {0x343F42, 0x9C9E8D, 0xE4D2BC},
         {0.065, 0.216, 0.484, 0.749, 0.909, 0.988}, 0.75, 0.17, -0.17, -0.09, 11, -13, -0.02, -0.022, 0.01, 0.021, false},
        {"teal-orange", "틸 앤 오렌지", "청록 배경과 따뜻한 피사체", {0x174D55, 0xC97E4E, 0xF4D0AC},
         {0.02, 0.195, 0.505, 0.81, 0.946, 1}, 1.1, -0.08, -0.16, 0.1, 23, -29, -0.042, -0.032, 0.018, 0.032, false},
        {"faded-instant", "페이드 폴라", "바랜 즉석사진의 따뜻한 기억", {0x706656, 0xB19C7D, 0xE8DCC0},
         {0.315, 0.414, 0.572, 0.735, 0.863, 0.95}, 0.55, 0.08, -0.25, -0.23, -17, -12, -0.01, 0.024, 0.013, 0.03, false},
        {"silver-mono", "실버 모노", "은염 흑백의 깊이와 계조", {0x181818, 0x777777, 0xEFEFEF},
         {0.012, 0.165, 0.478, 0.818, 0.952, 1}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, true},
    };
    return list;
}

const RepresentativeFilmLooks::Recipe* RepresentativeFilmLooks::recipe(std::string_view id) {
    for (const Recipe& r : recipes())
        if (r.id == id) return &r;
    return nullptr;
}

namespace {

using Vec = std::array<double, 3>;
using Mat = std::array<double, 9>;

// Matrices are stored row by row.
Vec times(const Mat& m, const Vec& v) {
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

// The published OKLab conversion through CIE XYZ (D65) from and to linear Display P3.
constexpr Mat kP3ToXYZ{0.4865709486482162, 0.26566769316909306, 0.1982172852343625,
                       0.2289745640697488, 0.6917385218365064,  0.079286914093745,
                       0.0,                0.04511338185890264, 1.043944368900976};
// Inverse of the matrix above, as in the two pairs below. Both of a pair must change together, or
// a colour that no step alters would not come back as itself.
constexpr Mat kXYZToP3{2.493496911941425,   -0.9313836179191239, -0.40271078445071684,
                       -0.8294889695615747, 1.7626640603183463,  0.023624685841943577,
                       0.03584583024378447, -0.07617238926804182, 0.9568845240076872};
constexpr Mat kXYZToLMS{0.8190224379967030, 0.3619062600528904, -0.1288737815209879,
                        0.0329836539323885, 0.9292868615863434, 0.0361446663506424,
                        0.0481771893596242, 0.2642395317527308, 0.6335478284694309};
constexpr Mat kLMSToXYZ{1.2268798758459243,  -0.5578149944602171, 0.2812561483995227,
                        -0.0405757452148008, 1.1122868032803170,  -0.0717110580655164,
                        -0.0763729366746601, -0.4214933324022432, 1.5869240198367816};
constexpr Mat kLMSToLab{0.2104542683093140, 0.7936177747023054,  -0.0040720430116193,
                        1.9779985324311684, -2.4285922420485799, 0.4505937096174110,
                        0.0259040424655478, 0.7827717124575296,  -0.8086757549230774};
constexpr Mat kLabToLMS{1.0, 0.3963377773761749,  0.2158037573099136,
                        1.0, -0.1055613458156586, -0.0638541728258133,
                        1.0, -0.0894841775298119, -1.2914855480194092};

Vec p3ToOKLab(const Vec& p3) {
    const Vec lms = times(kXYZToLMS, times(kP3ToXYZ, p3));
    // cbrt accepts negative values, which colours outside the gamut can produce; pow with a
    // fractional exponent would give NaN.
    return times(kLMSToLab, Vec{std::cbrt(lms[0]), std::cbrt(lms[1]), std::cbrt(lms[2])});
}

Vec okLabToP3(const Vec& lab) {
    // Cubing undoes the cube root and keeps the sign. The result can lie outside 0…1, which
    // intoGamut deals with.
    const Vec root = times(kLabToLMS, lab);
    return times(kXYZToP3, times(kLMSToXYZ, Vec{root[0] * root[0] * root[0], root[1] * root[1] * root[1],
                                                root[2] * root[2] * root[2]}));
}

// NaN and both infinities become 0, so even positive infinity does not turn into 1.
double clamp01(double t) { return std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0; }

// An S-shaped ramp with flat ends: 0.25 gives 0.15625 and 0.5 gives 0.5. Callers pass (x - start)
// / length, so the ramp runs from start to start + length.
double smooth(double t) {
    const double u = clamp01(t);
    return u * u * (3 - 2 * u);
}

double hueDistance(double h, double centre) {
    // Hues come from atan2 as -180…180 while centres go up to 265. For -100 and 265 the difference
    // is 365, which wraps to 5 degrees.
    const double e = std::fmod(std::abs(h - centre), 360.0);
    return std::min(e, 360 - e);
}

// A bell curve: 1 at the centre and about 0.61 one width away. Neighbouring hues overlap, and the
// weights need not add up to 1.
double hueWeight(double h, double centre, double width) {
    const double d = hueDistance(h, centre) / width;
    return std::exp(-0.5 * d * d);
}

// Straight lines between the knots. For buttercream, 0.375 lies halfway between 0.25 and 0.5 and
// gives 0.465, halfway between 0.33 and 0.6. A list of any other length leaves the lightness as it
// is.
double curveAt(const std::vector<double>& values, double l) {
    static constexpr double kKnots[] = {0, 0.25, 0.5, 0.75, 0.9, 1};
    if (values.size() != 6) return l;
    for (int k = 0; k < 5; ++k)
        if (l <= kKnots[k + 1])
            return values[k] + (l - kKnots[k]) / (kKnots[k + 1] - kKnots[k]) * (values[k + 1] - values[k]);
    return values[5];
}

bool withinGamut(const Vec& c) {
    // Allows for rounding in the matrices, so that white is not treated as out of gamut; intoGamut
    // clamps the remainder.
    constexpr double kTolerance = 0.000001;
    return std::all_of(c.begin(), c.end(), [](double v) { return v >= -kTolerance && v <= 1 + kTolerance; });
}

// Chroma reduced by bisection until the colour fits linear Display P3, then clamped.
Vec intoGamut(double lightness, double a, double b) {
    Vec c = okLabToP3({lightness, a, b});
    if (!withinGamut(c)) {
        // Scaling a and b by one factor keeps lightness and hue. Ten halvings settle the factor to
        // within 1/1024, and `low` is used because it is the side that fits; at worst it is 0, a
        // grey.
        double low = 0, high = 1;
        for (int step = 0; step < 10; ++step) {
            const double mid = (low + high) / 2;
            (withinGamut(okLabToP3({lightness, mid * a, mid * b})) ? low : high) = mid;
        }
        c = okLabToP3({lightness, low * a, low * b});
    }
    for (double& v : c) v = clamp01(v);
    return c;
}

}  // namespace

std::array<double, 3> RepresentativeFilmLooks::mappedColor(const Recipe& r, std::array<double, 3> p3) {
    const Vec lab = p3ToOKLab(p3);
    const double L = lab[0], A = lab[1], B = lab[2];
    const double C = std::hypot(A, B);
    const double h = std::atan2(B, A) * 180 / M_PI;
    // Hue means little near grey, so hue-based changes start at chroma 0.015 and reach full
    // strength at 0.065.
    const double presence = smooth((C - 0.015) / 0.05);
    const double wo = hueWeight(h, 52, 34), wg = hueWeight(h, 145, 43), wb = hueWeight(h, 265, 43);
    // Marks orange hues of moderate chroma: it rises from 0.025 to 0.055 and fades from 0.14 to
    // 0.24, so vivid orange objects are not protected as skin.
    const double skin = (1 - smooth((C - 0.14) / 0.1)) * smooth((C - 0.025) / 0.03) * wo;
    const double H = curveAt(r.lightness, clamp01(L));
    // Zero a and b make the result neutral. Oranges turn slightly lighter and blues darker, most
    // at mid lightness, where 4L(1 - L) is 1, and not at all at black or white.
    if (r.monochrome) return intoGamut(clamp01(H + 4 * L * (1 - L) * presence * (0.012 * wo - 0.018 * wb)), 0, 0);

    const double k = r.chroma * (1 + presence * (wo * r.orangeChroma + wg * r.greenChroma + wb * r.blueChroma));
    // Limits the chroma gain on skin; a factor up to 1.03 passes unchanged. With full skin weight,
    // 1.2 becomes 0.35 × 1.2 + 0.65 × 1.03, about 1.09.
    const double held = (1 - 0.65 * skin) * k + 0.65 * skin * std::min(k, 1.03);
    // Full skin weight cancels the hue rotation. The recipe's degrees become radians here.
    const double theta = (1 - skin) * presence * (wg * r.greenRotation + wb * r.blueRotation) * M_PI / 180;
    // Keeps tints away from the ends: nothing at or below lightness 0.04 or at 1, full strength
    // from 0.22 to 0.86.
    const double window = smooth((L - 0.04) / 0.18) * (1 - smooth((L - 0.86) / 0.14));
    // The shadow tint fades out between 0.25 and 0.67 while the highlight tint comes in between
    // 0.38 and 0.78, so midtones get some of both. Both use the lightness before the curve.
    const double ws = (1 - smooth((L - 0.25) / 0.42)) * window;
    const double wh = smooth((L - 0.38) / 0.4) * window;
    const double damping = 1 - 0.6 * skin;
    // The tint is added after the chroma is scaled and rotated, so greys take on colour as well.
    const double a = damping * (ws * r.shadowA + wh * r.highlightA) + held * (A * std::cos(theta) - B * std::sin(theta));
    const double b = damping * (ws * r.shadowB + wh * r.highlightB) + held * (A * std::sin(theta) + B * std::cos(theta));
    return intoGamut(clamp01(H), a, b);
}

std::shared_ptr<const std::vector<std::array<float, 4>>> RepresentativeFilmLooks::cubeData(std::string_view id) {
    const Recipe* r = recipe(id);
    if (!r) return nullptr;
    // One cube per recipe (ten at most, about 575 kB each); two threads that miss at once both
    // compute it and the later one is kept.
    static std::mutex mutex;
    // The transparent comparison lets find take the string_view without building a string.
    static std::map<std::string, std::shared_ptr<const std::vector<std::array<float, 4>>>, std::less<>> cache;
    {
        // The lock ends with this block, so a slow table computation does not hold up threads
        // asking for another look.
        std::lock_guard lock(mutex);
        if (auto found = cache.find(id); found != cache.end()) return found->second;
    }
    constexpr int n = kCubeSize;
    auto cube = std::make_shared<std::vector<std::array<float, 4>>>(std::size_t(n) * n * n);
    for (int blue = 0; blue < n; ++blue)
        for (int green = 0; green < n; ++green)
            for (int red = 0; red < n; ++red) {
                // Dividing by 32 puts the last grid point at exactly 1, so it has to stay
                // kCubeSize - 1. Red varies fastest: with 33 steps, grid point (1, 2, 3) has index
                // 1 + 33 × (2 + 33 × 3) = 3334. The strides in apply depend on this layout.
                const Vec out = mappedColor(*r, {red / 32.0, green / 32.0, blue / 32.0});
                (*cube)[std::size_t(red) + std::size_t(n) * (std::size_t(green) + std::size_t(n) * std::size_t(blue))] = {
                    float(out[0]), float(out[1]), float(out[2]), 1.0f};
            }
    std::lock_guard lock(mutex);
    // Replacing an entry does not disturb callers that hold the earlier table, since they share
    // its ownership.
    cache[std::string(id)] = cube;
    return cube;
}

imaging::Image RepresentativeFilmLooks::apply(std::string_view id, const imaging::Image& image, imaging::ColorSpace workingSpace) {
    const Recipe* r = recipe(id);
    if (!r) return image;
    const std::shared_ptr<const std::vector<std::array<float, 4>>> cube = cubeData(id);
    const bool convert = workingSpace != imaging::ColorSpace::extendedLinearDisplayP3;
    const imaging::ColorMatrix3 toP3 = imaging::conversionMatrix(workingSpace, imaging::ColorSpace::extendedLinearDisplayP3);
    const imaging::ColorMatrix3 fromP3 = imaging::conversionMatrix(imaging::ColorSpace::extendedLinearDisplayP3, workingSpace);
    const bool monochrome = r->monochrome;
    const imaging::Rect extent = image.extent();
    // The table is captured as a shared pointer, so it lives as long as the function that reads
    // it.
    return imaging::applyStraightSpan(image, [cube, convert, toP3, fromP3, monochrome](const imaging::PlanarSpan& s) {
        constexpr int n = kCubeSize;
        // The last cell starts at n - 2, because the lookup also reads the next grid point. An
        // input of 1 becomes cell n - 2 with weight 1, not an index past the end.
        constexpr float kTop = float(n - 2);
        const std::array<float, 4>* t = cube->data();
        auto apply3 = [](const imaging::ColorMatrix3& m, float& x, float& y, float& z) {
            const float a = float(m.m[0] * x + m.m[1] * y + m.m[2] * z);
            const float b = float(m.m[3] * x + m.m[4] * y + m.m[5] * z);
            const float c = float(m.m[6] * x + m.m[7] * y + m.m[8] * z);
            x = a, y = b, z = c;
        };
        for (int i = 0; i < s.count; ++i) {
            float rgb[3] = {s.r[i], s.g[i], s.b[i]};
            if (convert) apply3(toP3, rgb[0], rgb[1], rgb[2]);
            float residual[3], weight[3];
            std::size_t base = 0;
            const std::size_t strides[3] = {1, std::size_t(n), std::size_t(n) * n};
            for (int c = 0; c < 3; ++c) {
                // One NaN or infinite channel counts as 0, which also keeps the conversion to an
                // index defined.
                const float v = std::isfinite(rgb[c]) ? rgb[c] : 0.0f;
                const float inside = std::clamp(v, 0.0f, 1.0f);
                // The table covers 0…1, and the part outside is added back after the lookup: 1.5
                // takes the result for 1 plus 0.5, so bright highlights are not cut off.
                residual[c] = v - inside;
                const float position = inside * float(n - 1);
                const float cell = std::min(std::floor(position), kTop);
                weight[c] = position - cell;
                base += std::size_t(cell) * strides[c];
            }
            if (monochrome) {
                // A coloured remainder would tint a monochrome look, so it is reduced to luminance
                // first. The weights are the Y row of kP3ToXYZ.
                const float grey = residual[0] * 0.22897456f + residual[1] * 0.69173852f + residual[2] * 0.07928691f;
                residual[0] = residual[1] = residual[2] = grey;
            }
            const std::size_t dg = strides[1], db = strides[2];
            float out[3];
            for (int k = 0; k < 3; ++k) {
                auto mix = [](float x, float y, float w) { return x + (y - x) * w; };
                // Blends the eight surrounding grid points along red, then green, then blue; `low`
                // and `high` are the two blue layers.
                const float low = mix(mix(t[base][k], t[base + 1][k], weight[0]), mix(t[base + dg][k], t[base + dg + 1][k], weight[0]),
                                      weight[1]);
                const float high = mix(mix(t[base + db][k], t[base + db + 1][k], weight[0]),
                                       mix(t[base + db + dg][k], t[base + db + dg + 1][k], weight[0]), weight[1]);
                out[k] = mix(low, high, weight[2]) + residual[k];
            }
            if (convert) apply3(fromP3, out[0], out[1], out[2]);
            s.r[i] = out[0];
            s.g[i] = out[1];
            s.b[i] = out[2];
        }
    }).cropped(extent);
}

}  // namespace kavri
