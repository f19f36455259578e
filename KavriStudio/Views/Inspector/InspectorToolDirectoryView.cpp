/*
 * Draws a list of inspector tabs as clickable rows with hairlines between them, and opens the
 * chosen tab through the store. The list is computed from the group fixed at construction and the
 * project's current workspace. A project change leads to a rebuild when its workspace differs from
 * the one last shown, so ordinary edits leave the rows alone.
 */
#include "InspectorToolDirectoryView.hpp"

#include <QPainter>
#include <QVBoxLayout>

#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// Symbol, title, then a chevron at the trailing edge.
class ToolDirectoryRow : public QAbstractButton {
public:
    ToolDirectoryRow(const std::string& tab, QWidget* parent)
        : QAbstractButton(parent), icon_(symbolIcon(InspectorToolDirectoryView::symbolName(tab))),
          chevron_(symbolIcon("chevron.right")) {
        setText(toQString(tab));
        setObjectName(text());
        setAccessibleName(text());
        setFixedHeight(57);
        setCursor(Qt::PointingHandCursor);
        // Hover tracking makes Qt repaint the row as the pointer enters and leaves, which the
        // underMouse() fill depends on.
        setAttribute(Qt::WA_Hover);
        setFont(studioFont(14.5, QFont::Medium));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (underMouse()) p.fillRect(rect(), StudioPalette::white(0.035));
        int x = 16;
        icon_.paint(&p, QRect(x + 4, (height() - 21) / 2, 21, 21), Qt::AlignCenter, QIcon::Disabled);
        // The symbol sits in a 30-pixel column followed by a 13-pixel gap, so the title starts at
        // 16 + 30 + 13 = 59, the same indent the divider uses. Change both together.
        x += 30 + 13;
        p.setFont(font());
        p.setPen(StudioPalette::primaryText());
        p.drawText(QRect(x, 0, width() - x - 40, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        chevron_.paint(&p, QRect(width() - 16 - 10, (height() - 10) / 2, 10, 10), Qt::AlignCenter, QIcon::Disabled);
    }

private:
    QIcon icon_;
    QIcon chevron_;
};

// A hairline indented to start under the row titles.
class IndentedDivider : public QWidget {
public:
    explicit IndentedDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(59, 0, width() - 59, 1), StudioPalette::white(0.08));
    }
};

}  // namespace

// The returned view points at a string literal, so it stays valid after the tab argument is gone.
std::string_view InspectorToolDirectoryView::symbolName(std::string_view tab) {
    struct Entry { std::string_view tab, symbol; };
    static constexpr Entry kSymbols[] = {
        {"자막", "textformat"}, {"색상", "circle.lefthalf.filled"}, {"프리셋", "square.stack"},
        {"인물", "paintbrush.pointed"}, {"정밀", "bandage"}, {"마스크", "circle.dotted"},
        {"자르기", "crop"}, {"유동화", "drop"}, {"효과", "camera.filters"},
    };
    for (const Entry& e : kSymbols)
        if (e.tab == tab) return e.symbol;
    return "slider.horizontal.3";
}

InspectorToolDirectoryView::InspectorToolDirectoryView(std::shared_ptr<StudioStore> store, InspectorGroup group,
                                                       QWidget* parent)
    : QWidget(parent), store_(std::move(store)), group_(group) {
    setObjectName(QStringLiteral("toolDirectory"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // The stretch goes in first and rebuild() inserts from index 0, so it stays below the rows and
    // keeps them packed at the top.
    column_->addStretch(1);
    connections_.push_back(store_->project.subscribe([this](const StudioProject& p) {
        if (p.workspace != shownWorkspace_) rebuild();
    }));
    rebuild();
}

void InspectorToolDirectoryView::rebuild() {
    // Deletion is deferred because a store change, and with it this rebuild, can arrive while a
    // row is still emitting its click.
    for (QAbstractButton* row : rows_) row->deleteLater();
    for (QWidget* divider : dividers_) divider->deleteLater();
    rows_.clear();
    dividers_.clear();
    shownWorkspace_ = store_->project->workspace;
    int index = 0;
    for (const std::string& tab : inspectorGroupTabs(group_, shownWorkspace_)) {
        auto* row = new ToolDirectoryRow(tab, this);
        // The tab is captured by value, since the handler outlives the list being looped over.
        connect(row, &QAbstractButton::clicked, this, [this, tab] { store_->showInspectorTab(tab); });
        auto* divider = new IndentedDivider(this);
        // Rows take the even positions and dividers the odd ones: the second tab lands at 2 and
        // its divider at 3.
        column_->insertWidget(index++, row);
        column_->insertWidget(index++, divider);
        rows_.push_back(row);
        dividers_.push_back(divider);
    }
}

}  // namespace kavri
