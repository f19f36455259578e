/*
 * Checks what happens when kernels cannot be built. Tests install a registry whose builder refuses
 * chosen kernels, then go down two paths. validateEffectRenderers throws a message for enabled
 * effects whose kernels are missing, while the render functions themselves do not fail: they
 * return the input or leave out the one step. The installed registry is shared state, so each test
 * swaps it through a scoped object that puts the earlier one back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "Effects/EffectKernelRegistry.hpp"
#include "Effects/EffectKernels.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"

namespace kavri {
namespace {

using imaging::Color;
using imaging::Image;
using imaging::testing::makeImage;
using imaging::testing::pixelAt;

constexpr imaging::ColorSpace kLinear = imaging::ColorSpace::extendedLinearSRGB;

// A registry whose builder refuses the kernels named and counts every build, installed for the
// life of the object.
struct InstalledKernels {
    // Kernels for which the builder reports failure.
    std::set<EffectKernel> missing;
    // Build count per kernel, which shows whether the registry remembers earlier results.
    std::map<EffectKernel, int> builds;
    // Kernels in the order the builder was called for them; a kernel already remembered does not
    // appear again.
    std::vector<EffectKernel> asked;
    // The registry that was installed before this one, kept so the destructor can restore it.
    std::shared_ptr<const EffectKernelRegistry> previous;

    explicit InstalledKernels(std::set<EffectKernel> refused) : missing(std::move(refused)) {
        // The builder captures this, so the object has to stay alive and in place while its
        // registry is installed. Installing returns the registry it replaces.
        previous = installEffectKernels(std::make_shared<EffectKernelRegistry>([this](EffectKernel k) {
            ++builds[k];
            asked.push_back(k);
            return !missing.contains(k);
        }));
    }
    // Objects in one scope are destroyed in reverse order, so nested installations unwind to the
    // registry that was there first.
    ~InstalledKernels() { installEffectKernels(previous); }
};

// Returns the message of the refusal, or an empty string if the effects are accepted. Only
// StudioError is caught; another exception fails the test.
std::string failure(const std::vector<EditorEffect>& effects) {
    try {
        validateEffectRenderers(effects);
    } catch (const StudioError& e) {
        return e.message();
    }
    return "";
}

// Compares node identity and not pixels, so it holds only if the renderer handed back its input
// without adding a step.
bool samePicture(const Image& a, const Image& b) { return a.node() == b.node(); }

// Left half the key green, right half red.
Image greenAndRed() {
    return makeImage(20, 20, [](int i, int) { return i < 10 ? Color{0, 1, 0, 1} : Color{1, 0, 0, 1}; });
}

TEST(EffectKernelRegistry, EachMissingKernelRefusesTheKindsThatNeedItWithItsMessage) {
    using K = EffectKernel;
    // The keying, turbulence and grain kinds share one group of kernels: a single one missing
    // refuses all three, even a kind that would not draw with it.
    struct Case {
        K missing;
        std::vector<EffectKind> refused;
        const char* message;
    };
    const Case cases[] = {
        {K::rgbGlitch, {EffectKind::rgbGlitch}, "RGB 글리치 효과를 초기화할 수 없습니다."},
        {K::luminousSegment, {EffectKind::neonLine}, "네온 효과를 초기화할 수 없습니다."},
        {K::zoomFade, {EffectKind::zoomTransition}, "줌 효과를 초기화할 수 없습니다."},
        {K::zoomBlurFilter, {EffectKind::zoomTransition}, "줌 효과를 초기화할 수 없습니다."},
        {K::chromaMatte, {EffectKind::chromaKey, EffectKind::turbulentDisplace, EffectKind::filmGrain}, "VFX 효과를 초기화할 수 없습니다."},
        {K::keyComposite, {EffectKind::chromaKey, EffectKind::turbulentDisplace, EffectKind::filmGrain}, "VFX 효과를 초기화할 수 없습니다."},
        {K::filmGrain, {EffectKind::chromaKey, EffectKind::turbulentDisplace, EffectKind::filmGrain}, "VFX 효과를 초기화할 수 없습니다."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kernelName(c.missing)));
        InstalledKernels kernels({c.missing});
        // Going through every kind also proves that the kinds not listed are still accepted.
        for (const auto& [kind, raw] : kEffectKindRawValues) {
            SCOPED_TRACE(raw);
            EditorEffect effect(kind);
            const bool refused = std::find(c.refused.begin(), c.refused.end(), kind) != c.refused.end();
            EXPECT_EQ(failure({effect}), refused ? c.message : "");
            effect.isEnabled = false;
            EXPECT_EQ(failure({effect}), "") << "a switched-off effect needs no kernel";
        }
    }
}

TEST(EffectKernelRegistry, TheChecksRunInTheirOrderAndEachKernelIsBuiltOnce) {
    // One kernel is missing from each of the three checks, so the message tells which check ran
    // first.
    InstalledKernels kernels({EffectKernel::rgbGlitch, EffectKernel::luminousSegment, EffectKernel::chromaCleanup});
    // The list stands in the reverse of the checking order, glitch, neon, then the shared group.
    // Following the list order would give the wrong message.
    const std::vector<EditorEffect> list{EditorEffect(EffectKind::chromaKey), EditorEffect(EffectKind::neonLine),
                                         EditorEffect(EffectKind::rgbGlitch)};
    EXPECT_EQ(failure(list), "RGB 글리치 효과를 초기화할 수 없습니다.") << "the glitch is checked first, wherever it stands";
    EXPECT_EQ(failure({list[0], list[1]}), "네온 효과를 초기화할 수 없습니다.");
    EXPECT_EQ(failure({list[0]}), "VFX 효과를 초기화할 수 없습니다.");

    // Clearing the record leaves the registry's results in place. The clean-up kernel was refused,
    // and that failure is remembered as well, so asking again does not call the builder.
    kernels.asked.clear();
    EXPECT_FALSE(vfxKernelsAvailable());
    EXPECT_TRUE(kernels.asked.empty()) << "the matte and clean-up kernels were built already";
    for (const auto& [kernel, count] : kernels.builds) EXPECT_EQ(count, 1) << kernelName(kernel);
    EXPECT_FALSE(kernels.builds.contains(EffectKernel::chromaDespill)) << "the check stops at the first missing kernel";

    // A new registry starts with nothing built, so the full order of the six shared kernels
    // becomes visible once none is refused.
    InstalledKernels fresh({});
    EXPECT_TRUE(vfxKernelsAvailable());
    EXPECT_EQ(fresh.asked, (std::vector<EffectKernel>{EffectKernel::chromaMatte, EffectKernel::chromaCleanup,
                                                      EffectKernel::chromaDespill, EffectKernel::keyComposite,
                                                      EffectKernel::turbulence, EffectKernel::filmGrain}));
    EXPECT_EQ(failure(list), "") << "every kernel there";
}

// Each block installs its own registry, and the closing brace removes it before the next block
// begins.
TEST(EffectKernelRegistry, RenderersPassThePictureOrSkipTheStepWhoseKernelIsMissing) {
    const Image picture = greenAndRed();
    ChromaKeySettings key;
    // Without despill the matte and the composite are the steps under test.
    key.despill = 0;
    {
        InstalledKernels kernels({EffectKernel::chromaMatte});
        EXPECT_TRUE(samePicture(renderChromaKey(picture, key, kLinear), picture)) << "no matte: the input itself";
    }
    {
        InstalledKernels kernels({EffectKernel::keyComposite});
        EXPECT_TRUE(samePicture(renderChromaKey(picture, key, kLinear), picture)) << "no composite: the input itself";
    }
    {
        const Image half = makeImage(4, 4, [](int, int) { return Color{0.5f, 0.5f, 0.5f, 1}; });
        // Runs before the refusing registry is installed, to show that these settings do change
        // the matte when the kernel is there.
        EXPECT_FALSE(samePicture(applyMatteCleanup(half, 1, 0, 0.9, 0), half)) << "with the kernel the matte is cleaned";
        InstalledKernels kernels({EffectKernel::chromaCleanup});
        EXPECT_TRUE(samePicture(applyMatteCleanup(half, 1, 0, 0.9, 0), half)) << "without it the clean-up is skipped";
        key.matte = ChromaMatteSettings{0.5, 0, 0.9, 0};
        // The pixel at x 15 lies in the red half, far from the key colour, and is fully kept: 1 *
        // 0.5 = 0.5.
        EXPECT_NEAR(pixelAt(renderChromaKey(picture, key, kLinear), 15, 5).a, 0.5f, 1e-5) << "the density still acts";
        // The settings are shared by the blocks, so the matte is removed to keep it out of the
        // despill check.
        key.matte.reset();
    }
    {
        // The pixel is only 0.02 away from the key green. Zero tolerance and a softness of 0.001
        // keep it opaque, so a loss of green can come only from the despill.
        const Image nearKey = makeImage(4, 4, [](int, int) { return Color{0.02f, 1, 0.02f, 1}; });
        key.despill = 1;
        key.tolerance = 0;
        key.softness = 0.001;
        EXPECT_LT(pixelAt(renderChromaKey(nearKey, key, kLinear), 1, 1).g, 0.99f) << "the despill takes green out";
        InstalledKernels kernels({EffectKernel::chromaDespill});
        EXPECT_NEAR(pixelAt(renderChromaKey(nearKey, key, kLinear), 1, 1).g, 1.0f, 1e-5)
            << "no despill kernel: the kept pixel keeps its green";
    }
    {
        InstalledKernels kernels({EffectKernel::turbulence, EffectKernel::filmGrain, EffectKernel::luminousSegment});
        EXPECT_TRUE(samePicture(renderTurbulentDisplace(picture, TurbulenceSettings{}, 1), picture));
        EXPECT_TRUE(samePicture(renderFilmGrain(picture, FilmGrainSettings{}, EffectRenderContext{}), picture));
        EXPECT_TRUE(samePicture(renderNeonLine(picture, NeonLineSettings{}, 0, kLinear), picture));
    }
    {
        ZoomTransitionSettings zoom;
        zoom.phase = ZoomTransitionPhase::entrance;
        // Blur is off and the curve is linear, so alpha follows progress directly: at time 0.2 the
        // entrance is halfway and an opaque pixel shows 0.5. The middle pixel is read because the
        // scaled picture still covers it.
        zoom.blur = 0;
        zoom.entranceCurve = MotionTimingCurve::linear;
        const Image grey = makeImage(20, 20, [](int, int) { return Color{0.5f, 0.5f, 0.5f, 1}; });
        EXPECT_NEAR(pixelAt(renderZoomTransition(grey, zoom, 0.2), 10, 10).a, 0.5f, 1e-5) << "halfway in: half faded";
        InstalledKernels kernels({EffectKernel::zoomFade});
        EXPECT_NEAR(pixelAt(renderZoomTransition(grey, zoom, 0.2), 10, 10).a, 1.0f, 1e-5) << "scaled, not faded";
    }
}

}  // namespace
}  // namespace kavri
