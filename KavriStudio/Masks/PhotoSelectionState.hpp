#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Masks/LayerMask.hpp"
#include "Photo/PhotoSelectionTool.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Values/NormalizedPoint.hpp"

namespace kavri {

// The layer a photo selection was drawn on; a selection whose owner is not the current
// session, project and selected layer is stale and invisible to every query.
struct PhotoSelectionOwner {
    Uuid sessionID;
    Uuid projectID;
    Uuid layerID;
    friend bool operator==(const PhotoSelectionOwner&, const PhotoSelectionOwner&) = default;
};

// The photo canvas's selection, held by the store in memory only (never saved, never undone).
// The same record collects the points of a mask polygon while one is drawn (polygonMaskID set).
// Points are the selected layer's normalised coordinates, y up from the bottom edge. Inversion
// is held here only; the component's own `inverted` stays absent.
struct PhotoSelectionState {
    using Owner = PhotoSelectionOwner;
    static constexpr std::size_t kMaxPolygonPoints = 64;

    std::optional<Owner> owner;
    std::optional<PhotoSelectionTool> tool;
    // The finished shape, or the live one during a rectangle or ellipse drag.
    std::optional<MaskComponent> component;
    bool inverted = false;
    std::optional<NormalizedPoint> dragStart;  // only while a rectangle or ellipse drag runs
    std::vector<NormalizedPoint> polygon;      // the polygon being drawn, at most 64 points
    std::optional<Uuid> polygonMaskID;         // the layer mask a polygon being drawn belongs to
    MaskOperation polygonOperation = MaskOperation::add;
    bool prefersLayerPointer = false;

    friend bool operator==(const PhotoSelectionState&, const PhotoSelectionState&) = default;

    // The rectangle (tool rectangle) or ellipse (tool radial, inscribed) of a dragged box: the box's
    // centre, then the end point as its corner. None for the polygon tool, a coordinate that is not
    // finite, or a box whose width or height is 1e-6 or less.
    static std::optional<MaskComponent> shapeComponent(PhotoSelectionTool tool, NormalizedPoint start, NormalizedPoint end);
    // A polygon component of the points in drawing order, or none: fewer than 3 or more than 64
    // points, an area of 1e-8 or less (the shoelace formula), or a component that is not valid.
    static std::optional<MaskComponent> polygonComponent(const std::vector<NormalizedPoint>& points, MaskOperation operation,
                                                         double hardness, double opacity);
    // Adds a point to the polygon; false when it already holds 64 points or the point lies within
    // 1e-6 of the last one. The first point of a new polygon drops the held selection.
    bool appendPolygonPoint(NormalizedPoint point);
    // The held selection as a mask of one component (a copy with a new id) with neutral
    // adjustments; none without a valid component or while a drag runs.
    std::optional<LayerMask> layerMask(const std::string& name, MaskEffect effect) const;
};

// A key press offered to the photo selection before the editor's shortcuts.
struct PhotoSelectionKeyPress {
    enum class Key { other, escape, deleteBackward, returnKey, keypadEnter };
    Key key = Key::other;
    std::string name;  // the lower-cased character of a one-character key, modifiers ignored
    bool command = false;
    bool shift = false;
    bool option = false;
    bool control = false;
    bool isKeyDown = true;
    bool isAutoRepeat = false;
};

}  // namespace kavri
