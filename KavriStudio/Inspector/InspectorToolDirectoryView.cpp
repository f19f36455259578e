/*
 * Builds a column of buttons, one for each tab of an inspector group, and a click opens that tab
 * by writing to the store.
 */
#include "Inspector/InspectorToolDirectoryView.hpp"

#include <QFrame>
#include <QVBoxLayout>

#include "Platform/Interface/StudioButtons.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

InspectorToolDirectoryView::InspectorToolDirectoryView(std::shared_ptr<StudioStore> store, InspectorGroup group,
                                                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("toolDirectory"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(0);
    bool first = true;
    // The workspace is read once, during construction, so the rows do not follow a later change of
    // workspace; that takes a new view.
    for (const std::string& tab : inspectorGroupTabs(group, store->project->workspace)) {
        if (!first) {
            auto* line = new QFrame(this);
            line->setFixedHeight(1);
            line->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.08); border: none;"));
            column->addWidget(line);
        }
        first = false;
        auto* row = new StudioHomeRowButton("chevron.right", toQString(tab), this);
        row->setObjectName(toQString(tab));
        // Both captures are copies: tab refers to a list that is gone after the loop, and the
        // shared pointer keeps the store alive while the row can be clicked.
        connect(row, &QAbstractButton::clicked, this, [store, tab] {
            store->inspectorTab = tab;
            store->inspectorOverview = false;
        });
        column->addWidget(row);
    }
    column->addStretch(1);
}

}  // namespace kavri
