/*
 * Builds one button per window that shares this window's workspace and hands a click to
 * WorkspaceDocuments, which activates and raises the chosen window. The tabs keep no live link to
 * their projects: whenever the documents signal a change, the old buttons are dropped and the row
 * is made again from the current entries. The ids shown and the buttons are kept as two parallel
 * lists, so a position in one matches the same position in the other.
 */
#include "App/WorkspaceDocumentTabsView.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>

#include "App/WorkspaceDocuments.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

constexpr int kTabPadding = 12;
constexpr int kDotSpacing = 7;
constexpr int kDotSize = 4;

class DocumentTab : public QAbstractButton {
public:
    // Name, unsaved mark and ownership are fixed at construction; a later change shows up only
    // because the strip replaces the tab.
    DocumentTab(const QString& name, bool dirty, bool own, QWidget* parent)
        : QAbstractButton(parent), dirty_(dirty), own_(own) {
        setText(name);
        setAccessibleName(name);
        setToolTip(name + QStringLiteral(" 창으로 이동"));
        if (dirty) setAccessibleDescription(QStringLiteral("저장되지 않은 변경"));
        setFont(studioFont(12.5));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(WorkspaceDocumentTabsView::kHeight);
    }
    QSize sizeHint() const override {
        // Must agree with the positions in paintEvent. For a 60 px name the width is 24 + 60 = 84,
        // or 84 + 7 + 4 = 95 with the dot.
        int width = 2 * kTabPadding + QFontMetrics(font()).horizontalAdvance(text());
        if (dirty_) width += kDotSpacing + kDotSize;
        return {width, WorkspaceDocumentTabsView::kHeight};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (own_) {
            p.fillRect(rect(), StudioPalette::white(0.08));
            p.fillRect(QRect(0, height() - 1, width(), 1), StudioPalette::accent());
        }
        p.setFont(font());
        p.setPen(own_ ? StudioPalette::primaryText() : StudioPalette::secondaryText());
        QRect textRect = rect().adjusted(kTabPadding, 0, -kTabPadding, 0);
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text());
        if (dirty_) {
            // With a 60 px name the dot starts at 12 + 60 + 7 = 79 and ends at 83, which leaves
            // the same 12 px of padding on the right of a 95 px tab.
            int x = kTabPadding + QFontMetrics(font()).horizontalAdvance(text()) + kDotSpacing;
            p.setPen(Qt::NoPen);
            p.setBrush(StudioPalette::secondaryText());
            p.drawEllipse(QRectF(x, (height() - kDotSize) / 2.0, kDotSize, kDotSize));
        }
    }

private:
    bool dirty_;
    bool own_;
};

}  // namespace

WorkspaceDocumentTabsView::WorkspaceDocumentTabsView(WorkspaceDocuments& documents, std::shared_ptr<StudioStore> store,
                                                     QWidget* parent)
    : QWidget(parent), documents_(documents), store_(std::move(store)) {
    setFixedHeight(kHeight);
    fillBackground(*this, StudioPalette::surface());
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the strip grow to the viewport when the tabs are narrower, while a longer row can
    // exceed it without forcing the window wider.
    scroll->setWidgetResizable(true);
    strip_ = new QWidget(scroll);
    row_ = new QHBoxLayout(strip_);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(1);
    scroll->setWidget(strip_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    // Old tabs are deleted later: a change can come from a tab's own click.
    connections_.push_back(documents_.changed.subscribe([this] { rebuild(); }));
    rebuild();
}

// Null for an id that has no tab, which includes every id while the strip is hidden.
QWidget* WorkspaceDocumentTabsView::tab(const Uuid& id) const {
    for (std::size_t i = 0; i < shown_.size(); ++i)
        if (shown_[i] == id) return tabs_[i];
    return nullptr;
}

void WorkspaceDocumentTabsView::rebuild() {
    // These pointers lead into the documents' own entry list, so they are used only within this
    // call.
    std::vector<const WorkspaceDocuments::Entry*> listed = documents_.tabEntries(store_->project->workspace, *store_);
    std::vector<Uuid> ids;
    if (listed.size() >= 2)
        for (const auto* e : listed) ids.push_back(e->id);

    // Deleting a layout item does not delete its widget, so the buttons are released here and the
    // items, the trailing stretch among them, in the loop below.
    for (QWidget* t : tabs_) t->deleteLater();
    tabs_.clear();
    while (QLayoutItem* item = row_->takeAt(0)) delete item;
    shown_ = ids;
    setVisible(!shown_.empty());
    if (shown_.empty()) return;
    for (const auto* e : listed) {
        auto* t = new DocumentTab(QString::fromStdString(e->store->project->name.str()), *e->store->isDirty,
                                  e->store.get() == store_.get(), strip_);
        // The click captures a copy of the id, since the entry can move or vanish before the click
        // comes.
        Uuid id = e->id;
        connect(t, &QAbstractButton::clicked, this, [this, id] { documents_.focusWindow(id); });
        row_->addWidget(t);
        tabs_.push_back(t);
    }
    // Takes up the spare width so the tabs stay together on the left.
    row_->addStretch(1);
}

}  // namespace kavri
