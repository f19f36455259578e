#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace kavri {

class StudioStore;
class StudioNumberField;
class StoreContinuousSliderView;

// One numeric control of the effect panels: a header line with the title, a number field (up
// to three decimals, 64 points wide, right-aligned digits on a faint fill) and the unit, over a
// slider with the range. The caller binds the field's commit and the slider's value and editing.
struct EffectValueRow {
    QWidget* box = nullptr;
    StudioNumberField* field = nullptr;
    StoreContinuousSliderView* slider = nullptr;

    static EffectValueRow make(const std::shared_ptr<StudioStore>& store, const QString& title, const QString& unit,
                               double lower, double upper, QWidget* parent);
};

// A folding group of the effect panels: a disclosure button with the title over `content`, which
// shows while the group is open. `open` holds the fold and outlives the group.
QWidget* makeEffectDisclosureGroup(const QString& title, bool* open, QWidget* content, QWidget* parent);

}  // namespace kavri
