#pragma once

#include <map>
#include <string>
#include <vector>

#include "LocalAI/OwnColorRecipe.hpp"
#include "LocalAI/OwnImageResampling.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Vision/NeuralNetwork.hpp"

namespace kavri {

// The two inputs of a colour-recipe predictor, computed from a photo's pixels.
struct OwnColorFeatures {
    static constexpr int kThumbnailSide = 64;
    static constexpr std::size_t kThumbnailCount = 9 * 64 * 64;
    static constexpr std::size_t kStatisticsCount = 441;
    // Statistics layout: where each block starts.
    static constexpr std::size_t kLinearLuminanceQuantiles = 135;  // 15 quantiles of linear Y
    static constexpr std::size_t kChromaHistogram = 274;           // 12 × 12, log2(R/G) rows, log2(B/G) columns
    static constexpr std::size_t kValidFraction = 440;

    int preparedWidth = 0;
    int preparedHeight = 0;
    // Nine 64 × 64 planes: R, G, B, the high-clip maps and the low-clip maps, values 0…1.
    std::vector<float> thumbnail;
    std::vector<float> statistics;
};

// The levels of the 15 quantiles of the statistics' gamma and luminance lists.
inline constexpr double kOwnColorQuantileLevels[15] = {0.001, 0.005, 0.01, 0.02, 0.05, 0.1, 0.25, 0.5,
                                                       0.75,  0.9,   0.95, 0.98, 0.99, 0.995, 0.999};

// Linear-interpolated quantiles of the values, one per level (0 for every level of an empty list).
std::vector<float> ownQuantiles(std::vector<float> values, const std::vector<double>& levels);

// The size a picture is reduced to before its features are taken: the longer side at most 512,
// the aspect ratio kept as closely as whole pixels allow.
std::pair<int, int> ownColorPreparedSize(int width, int height);

// Throws OwnAIError invalidImage for a picture outside the reader's limits, a prepared picture
// whose shorter side is below 16, or statistics that are not finite.
OwnColorFeatures ownColorFeatures(const OwnRGBA8& picture);
OwnColorFeatures ownColorFeatures(const imaging::Bitmap& picture);

// Anything that turns the features into the outputs "controls" (1 × 5), "curves" (1 × 3 × 33)
// and "gate" (one element; 0 means leave the photo as it is).
class OwnColorPredictor {
public:
    virtual ~OwnColorPredictor() = default;
    virtual std::map<std::string, vision::Tensor> predict(const vision::Tensor& thumbnail, const vision::Tensor& statistics) = 0;
};

// The predictor of this application: a transparent estimate from the picture's own colours, not a
// trained model. White balance is grey-world over the chroma histogram of the well-exposed
// samples, exposure lifts or lowers the median linear luminance toward mid grey (held back so the
// brightest percent does not clip), and the curves are a gentle shared black and white point
// stretch whose slopes stay inside the recipe's limits. Contrast and saturation are left alone.
class OwnColorEstimator : public OwnColorPredictor {
public:
    std::map<std::string, vision::Tensor> predict(const vision::Tensor& thumbnail, const vision::Tensor& statistics) override;
};

// A recipe from a predictor's outputs: invalidModel for a missing output or one of another shape,
// invalidRecipe for values outside the recipe's limits (nothing is clamped).
OwnColorRecipe ownColorRecipeFromOutputs(const std::map<std::string, vision::Tensor>& outputs);

// Features, prediction and validation in one; cancellation is observed before and after the
// prediction (dispatch::Cancelled).
OwnColorRecipe ownPredictColorRecipe(const imaging::Bitmap& picture, OwnColorPredictor& predictor,
                                     const dispatch::CancellationToken& cancellation = {});

// The recipe the application proposes for a photo: the shared engine's (the installed network's
// when its manifest names one), or the estimate where no model folder is installed at all.
OwnColorRecipe ownAutomaticColorRecipe(const imaging::Bitmap& picture, const dispatch::CancellationToken& cancellation = {});
// Whether ownAutomaticColorRecipe runs a trained network rather than the estimate.
bool ownColorModelInstalled();

}  // namespace kavri
