/*
 * Stores a photo layer as a JSON object and rebuilds it from one, key by key. The two functions
 * mirror each other, so a field added to ImageLayer must be handled in both or it is lost on save
 * and reload.
 */
#include "Model/ImageLayer.hpp"

namespace kavri {

void to_json(Json& j, const ImageLayer& v) {
    j = Json::object();
    json::put(j, "id", v.id);
    json::put(j, "assetID", v.assetID);
    json::put(j, "name", v.name);
    json::put(j, "isVisible", v.isVisible);
    json::put(j, "opacity", v.opacity);
    json::put(j, "blendMode", v.blendMode);
    json::put(j, "layerStyles", v.layerStyles);
    json::put(j, "textRecipe", v.textRecipe);
    json::put(j, "adjustments", v.adjustments);
    json::put(j, "strokes", v.strokes);
    json::put(j, "crop", v.crop);
    json::put(j, "liquifyAmount", v.liquifyAmount);
    json::put(j, "detailRetouch", v.detailRetouch);
    json::put(j, "retouchStrokes", v.retouchStrokes);
    json::put(j, "masks", v.masks);
    json::put(j, "effects", v.effects);
}

void from_json(const Json& j, ImageLayer& v) {
    json::requireObject(j);
    // Replaces the random id that a default-constructed layer starts with.
    v.id = json::required<Uuid>(j, "id");
    v.assetID = json::required<Uuid>(j, "assetID");
    v.name = json::required<Text>(j, "name");
    v.isVisible = json::required<bool>(j, "isVisible");
    v.opacity = json::required<double>(j, "opacity");
    v.blendMode = json::required<BlendMode>(j, "blendMode");
    v.layerStyles = json::optional<ImageLayerStyles>(j, "layerStyles");
    v.textRecipe = json::optional<CaptionStyle>(j, "textRecipe");
    v.adjustments = json::required<Adjustments>(j, "adjustments");
    v.strokes = json::required<CowList<LiquifyStroke>>(j, "strokes");
    v.crop = json::optional<ImageCrop>(j, "crop");
    // Stays empty when absent instead of becoming 1, because equality tells an empty optional from
    // one holding 1.
    v.liquifyAmount = json::optional<double>(j, "liquifyAmount");
    v.detailRetouch = json::optional<DetailRetouchSettings>(j, "detailRetouch");
    // Kept optional for the same reason: a layer with no list and a layer with an empty list
    // compare unequal.
    v.retouchStrokes = json::optional<CowList<RetouchStroke>>(j, "retouchStrokes");
    v.masks = json::optional<CowList<LayerMask>>(j, "masks");
    v.effects = json::optional<std::vector<EditorEffect>>(j, "effects");
}

}  // namespace kavri
