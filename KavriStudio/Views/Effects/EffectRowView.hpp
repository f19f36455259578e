#pragma once

#include <QWidget>

#include "Effects/EffectControlList.hpp"

namespace kavri {

class EffectsPanel;

// The header line of one applied effect: the enable check box, the numbered title that selects
// and folds the row, and the menu of effect commands (also the line's context menu). The current
// row is lit and marked by an accent bar on its leading edge.
class EffectRowView : public QWidget {
public:
    EffectRowView(EffectsPanel& panel, const EffectControlList::Row& row, bool isCurrent, bool isExpanded,
                  bool canEdit, const EffectPanelTarget& built, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool isCurrent_;
};

}  // namespace kavri
