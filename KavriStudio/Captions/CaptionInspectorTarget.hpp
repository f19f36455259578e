#pragma once

#include <functional>

#include "Captions/CaptionStyle.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Values/ModelEnums.hpp"

namespace kavri {

// What the caption inspector edits: a timeline clip whose `caption` holds the style, or a photo
// layer whose `textRecipe` holds it.
struct CaptionInspectorTarget {
    enum class Kind { clip, layer };
    Kind kind = Kind::clip;
    Uuid id;

    static CaptionInspectorTarget clip(const Uuid& id) { return {Kind::clip, id}; }
    static CaptionInspectorTarget layer(const Uuid& id) { return {Kind::layer, id}; }
    bool isLayer() const { return kind == Kind::layer; }
    friend bool operator==(const CaptionInspectorTarget&, const CaptionInspectorTarget&) = default;
};

// The draft the inspector hands to the caption editor sheet and gets back when the sheet closes.
// Only a handoff made for the store's current session, undo state and workspace counts.
struct CaptionEditorHandoff {
    Uuid id;
    Uuid session;
    int cancellation = 0;
    Workspace workspace = Workspace::video;
    CaptionEditorDraft draft;
    bool returned = false;
    friend bool operator==(const CaptionEditorHandoff&, const CaptionEditorHandoff&) = default;
};

}  // namespace kavri
