#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Platform/Foundation/Uuid.hpp"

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

// What an effect control edits, watched: `moved` runs when the effect's target, the document
// session or the editing cancellation differs from what was seen when watching began, or last.
class EffectContextWatch {
public:
    void start(StudioStore& store, std::function<void()> moved);
    void stop() { connections_.clear(); }

private:
    std::optional<Uuid> target_;
    Uuid session_;
    int cancellation_ = 0;
    std::vector<Connection> connections_;
};

}  // namespace kavri
