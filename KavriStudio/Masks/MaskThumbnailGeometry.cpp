/*
 * Reduces a layer mask to the values its thumbnail depends on and writes them as JSON. The
 * constructor copies the mask-level values and then each component in order, so two masks with the
 * same shapes in a different order do not compare equal. The two to_json overloads work on that
 * copy and never read the mask again.
 */
#include "Masks/MaskThumbnailGeometry.hpp"

namespace kavri {

MaskThumbnailGeometry::MaskThumbnailGeometry(const LayerMask& mask)
    : inverted(mask.inverted), feather(mask.feather), density(mask.density) {
    components.reserve(mask.components.size());
    for (const MaskComponent& c : mask.components) {
        Component g;
        g.tool = c.tool;
        g.operation = c.operation;
        g.points = c.points;
        g.radius = c.radius;
        g.hardness = c.hardness;
        g.opacity = c.opacity;
        g.flow = c.flow;
        g.inverted = c.inverted;
        g.isEnabled = c.isEnabled;
        // The digest stands in for the raster, so equal content compares equal without keeping the
        // bytes. A component without a raster leaves it absent.
        if (c.raster) g.rasterDigest = c.raster->sha256();
        g.colorRange = c.colorRange;
        g.luminanceRange = c.luminanceRange;
        components.push_back(std::move(g));
    }
}

// A field added to Component needs a line here and in the constructor; the defaulted comparison
// picks it up by itself.
void to_json(Json& j, const MaskThumbnailGeometry::Component& v) {
    j = Json::object();
    json::put(j, "tool", v.tool);
    json::put(j, "operation", v.operation);
    json::put(j, "points", v.points);
    json::put(j, "radius", v.radius);
    json::put(j, "hardness", v.hardness);
    json::put(j, "opacity", v.opacity);
    json::put(j, "flow", v.flow);
    json::put(j, "inverted", v.inverted);
    json::put(j, "isEnabled", v.isEnabled);
    json::put(j, "rasterDigest", v.rasterDigest);
    json::put(j, "colorRange", v.colorRange);
    json::put(j, "luminanceRange", v.luminanceRange);
}

void to_json(Json& j, const MaskThumbnailGeometry& v) {
    j = Json::object();
    json::put(j, "components", v.components);
    json::put(j, "inverted", v.inverted);
    json::put(j, "feather", v.feather);
    json::put(j, "density", v.density);
}

}  // namespace kavri
