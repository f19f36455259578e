#include "Color/RepresentativeFilmLooks.hpp"

namespace kavri {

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

}  // namespace kavri
