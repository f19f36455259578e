/*
 * Shows the edits found on one layer as a foldable column and passes clicks on. A project change
 * runs rebuild, which derives the edit list afresh, compares it with the one on screen and
 * recreates the rows when something differs. Changes of selection and busy state go to restyle,
 * which touches the background and the enabled state alone. The row buttons do not alter the rows
 * themselves: what they change in the project comes back through the subscription.
 */
#include "AppliedLayerEditsPanel.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "LayerStyleEditor.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/ListLookup.hpp"
#include "Store/PhotoLayerEdits.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

const QSize kIconSize(20, 20);

QString colourCss(const QColor& c) { return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha()); }

QToolButton* smallIconButton(const char* symbol, const QString& toolTip, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(symbolIcon(symbol));
    button->setIconSize(QSize(12, 12));
    button->setFixedSize(kIconSize);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(toolTip);
    button->setAccessibleName(name);
    return button;
}

}  // namespace

AppliedLayerEditsPanel::AppliedLayerEditsPanel(std::shared_ptr<StudioStore> store, const Uuid& layerID, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), layerID_(layerID) {
    setObjectName(QStringLiteral("appliedLayerEdits"));
    // A plain QWidget subclass paints the background of its style sheet only with this attribute,
    // and restyle marks the selected layer through that background.
    setAttribute(Qt::WA_StyledBackground, true);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(30, 0, 8, 4);
    column_->setSpacing(0);
    header_ = new QToolButton(this);
    header_->setObjectName(QStringLiteral("appliedEditsHeader"));
    header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header_->setIconSize(QSize(9, 9));
    header_->setAutoRaise(true);
    header_->setFocusPolicy(Qt::NoFocus);
    header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header_->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-size: 11.5pt; text-align: left; border: none; padding: 2px 0; }")
                               .arg(colourCss(StudioPalette::mutedText())));
    connect(header_, &QToolButton::clicked, this, [this] { toggleExpanded(); });
    column_->addWidget(header_);

    connections_.push_back(store_->project.subscribe([this](const StudioProject&) { rebuild(); }));
    connections_.push_back(store_->selectedLayer.subscribe([this](const std::optional<Uuid>&) { restyle(); }));
    connections_.push_back(store_->isBusy.subscribe([this](bool) { restyle(); }));
    // Comes last, since it fills the header and column made above.
    rebuild();
}

AppliedLayerEditsPanel::~AppliedLayerEditsPanel() { connections_.clear(); }

void AppliedLayerEditsPanel::toggleExpanded() {
    // Flipping the flag makes it disagree with the presence of rows, which keeps rebuild from
    // taking its early return.
    expanded_ = !expanded_;
    rebuild();
}

void AppliedLayerEditsPanel::openEdit(const AppliedLayerEdit& edit) {
    // Edits other than layer styles are opened by the store-side function and leave no editor for
    // this panel to track.
    if (edit.id.kind != AppliedLayerEditTarget::Kind::layerStyles) return openAppliedLayerEdit(*store_, edit, layerID_);
    store_->selectImageLayer(layerID_);
    // While the sheet is open a further click just selects the layer again, so one panel does not
    // stack two sheets.
    if (styleEditor_) return;
    styleEditor_ = LayerStyleEditor::present(store_, layerID_, window());
    // The plain pointer is cleared when the sheet is destroyed, or the check above would read a
    // dangling one. With this panel as the context the connection ends if the panel goes first.
    if (styleEditor_) connect(styleEditor_, &QObject::destroyed, this, [this] { styleEditor_ = nullptr; });
}

void AppliedLayerEditsPanel::rebuild() {
    const ImageLayer* layer = findByID(store_->project->layers, std::optional<Uuid>(layerID_));
    // A layer that is no longer in the project counts as one without edits, so the panel hides
    // until it is removed.
    std::vector<AppliedLayerEdit> edits = layer ? AppliedLayerEdits::edits(*layer) : std::vector<AppliedLayerEdit>{};
    const QString layerName = layer ? toQString(layer->name) : QString();
    // Rows are kept when the edits are equal and rows exist exactly when the list is unfolded.
    // With three edits and three rows a fold sets expanded_ to false, true == false fails and the
    // rows are rebuilt. An empty list does not return here, so that setVisible below is reached.
    if (edits == edits_ && !rows_.empty() == expanded_ && !edits.empty()) return restyle();
    edits_ = std::move(edits);
    for (QWidget* row : rows_) {
        column_->removeWidget(row);
        row->hide();
        // Deleted later, because the click being handled may come from a button in this very row.
        row->deleteLater();
    }
    rows_.clear();
    setVisible(!edits_.empty());
    const QString count = QString::number(edits_.size());
    header_->setIcon(symbolIcon(expanded_ ? "chevron.down" : "chevron.right"));
    header_->setText(QStringLiteral("적용된 편집 ") + count);
    header_->setAccessibleName(layerName + QStringLiteral(" 적용된 편집 ") + count + QStringLiteral("개"));
    if (expanded_) {
        for (const AppliedLayerEdit& edit : edits_) {
            const QString title = toQString(edit.title);
            auto* row = new QWidget(this);
            row->setProperty("editTitle", title);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(4);
            // isEnabled has three states: no value for an edit without a switch, true and false.
            // Just an explicit false dims the title.
            const QColor colour = edit.isEnabled == std::optional<bool>(false) ? StudioPalette::secondaryText() : StudioPalette::primaryText();
            if (edit.isEnabled) {
                auto* eye = smallIconButton(*edit.isEnabled ? "eye" : "eye.slash", title + QStringLiteral(" 표시/숨기기"),
                                            title + QStringLiteral(" 표시 또는 숨기기"), row);
                eye->setObjectName(QStringLiteral("visibility"));
                // The last argument tells the two uses apart: true from the eye, false from the
                // remove button. The target is captured as a copy, since edits_ may have been
                // replaced by the time of the click.
                connect(eye, &QToolButton::clicked, this,
                        [this, target = edit.id] { updateAppliedLayerEdit(*store_, target, layerID_, true); });
                line->addWidget(eye);
            } else {
                // Keeps the 20 px of the eye free in front of the title.
                line->addSpacing(kIconSize.width());
            }
            auto* open = new QPushButton(row);
            open->setObjectName(QStringLiteral("open"));
            open->setFlat(true);
            open->setFocusPolicy(Qt::NoFocus);
            open->setToolTip(title + QStringLiteral(" 편집"));
            open->setAccessibleName(title + QStringLiteral(" 편집"));
            open->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 1px 0; }"));
            auto* inside = new QHBoxLayout(open);
            inside->setContentsMargins(0, 0, 0, 0);
            QLabel* name = studioLabel(title, 12, QFont::Normal, colour, open);
            // Lets clicks on the text fall through to the button underneath; the value label needs
            // the same.
            name->setAttribute(Qt::WA_TransparentForMouseEvents);
            inside->addWidget(name);
            inside->addStretch(1);
            if (!edit.value.empty()) {
                QLabel* value = studioLabel(toQString(edit.value), 12, QFont::Normal, StudioPalette::mutedText(), open);
                value->setObjectName(QStringLiteral("value"));
                value->setAttribute(Qt::WA_TransparentForMouseEvents);
                inside->addWidget(value);
            }
            // The button has no text of its own, so its size hint does not account for the labels
            // laid out inside it; the minimum keeps the row tall enough for them.
            open->setMinimumHeight(20);
            connect(open, &QPushButton::clicked, this, [this, edit] { openEdit(edit); });
            line->addWidget(open, 1);
            auto* remove = smallIconButton("xmark", title + QStringLiteral(" 제거"), title + QStringLiteral(" 제거"), row);
            remove->setObjectName(QStringLiteral("remove"));
            connect(remove, &QToolButton::clicked, this,
                    [this, target = edit.id] { updateAppliedLayerEdit(*store_, target, layerID_, false); });
            line->addWidget(remove);
            column_->addWidget(row);
            rows_.push_back(row);
        }
    }
    restyle();
}

void AppliedLayerEditsPanel::restyle() {
    // Disables the whole panel, header included, while the store is busy.
    setEnabled(!*store_->isBusy);
    const bool selected = *store_->selectedLayer == std::optional<Uuid>(layerID_);
    // The object name in the selector keeps the background off the child widgets, which would
    // otherwise inherit the rule.
    setStyleSheet(selected ? QStringLiteral("QWidget#appliedLayerEdits { background: rgba(255,255,255,9); }")
                           : QStringLiteral("QWidget#appliedLayerEdits { background: transparent; }"));
}

}  // namespace kavri
