/*
 * Shows the selective-paste dialog: a fixed-size content widget with group and photo checkboxes
 * above a cancel and an apply button. The dialog and the content share one selection object. A
 * click on a checkbox writes to the selection, and a change in the selection or the store runs a
 * refresh that sets the widgets from the current values. The refresh also reports whether the
 * selection is valid, and that report enables or disables the apply button, so the button has to
 * exist before the content is built. Applying closes the dialog first and pastes afterwards.
 */
#include "PhotoAdjustmentPasteSheet.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <functional>
#include <map>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

const QColor kWarningColour = QColor::fromRgbF(0.95f, 0.35f, 0.32f);

// A checkbox whose label stays on one line, shortened in the middle to the width it is given.
class OneLineCheckBox : public QCheckBox {
public:
    OneLineCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent), full_(text) {
        // Ignored lets the layout make the box narrower than its text; the tooltip still gives the
        // whole name.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setToolTip(text);
    }
    // The constant width of 40 keeps a long photo name from widening the list; only the height
    // comes from the checkbox itself.
    QSize sizeHint() const override { return {40, QCheckBox::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        // Room for the text is the width less the indicator, the gap after it and 4 spare pixels:
        // at width 200 with a 16 pixel indicator and a gap of 6, that is 174. A very narrow box
        // would go below zero, hence the max below.
        const int room = width() - style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) -
                         style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this) - 4;
        // Shortens from full_, not from the text on show, so a box that grows wider gets its
        // letters back.
        setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, std::max(0, room)));
        QCheckBox::resizeEvent(event);
    }

private:
    QString full_;
};

// A label of one line, shortened in the middle to its width.
class OneLineLabel : public QLabel {
public:
    OneLineLabel(const QString& text, QWidget* parent) : QLabel(parent), full_(text) {
        // Plain text keeps a name that contains markup from being drawn as rich text. The label
        // has no text yet; the first resize sets it.
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setToolTip(text);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, std::max(0, width())));
        QLabel::resizeEvent(event);
    }

private:
    QString full_;
};

// The sheet's content: the source line, the group checkboxes and the photo checkboxes with the
// count and the all-or-none button, and the warning once the request is stale. It follows the
// store and the selection, and tells the sheet each time whether "적용" may be pressed.
class PhotoAdjustmentPasteOptions : public QWidget {
public:
    PhotoAdjustmentPasteOptions(std::shared_ptr<StudioStore> store, std::shared_ptr<PhotoAdjustmentPasteSelection> selection,
                                std::function<void(bool)> validityChanged, QWidget* parent)
        : QWidget(parent), store_(std::move(store)), selection_(std::move(selection)),
          validityChanged_(std::move(validityChanged)) {
        // With the size fixed, the warning can appear or vanish without changing the size of the
        // sheet.
        setFixedSize(520, 330);
        setFont(studioFont(13));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(14);
        column->setAlignment(Qt::AlignTop | Qt::AlignLeft);

        const PhotoAdjustmentPasteRequest& request = selection_->request;
        const QString source = toQString(request.clipboard.sourceName);
        auto* sourceLine = new OneLineLabel(source, this);
        sourceLine->setObjectName(QStringLiteral("source"));
        sourceLine->setFont(studioFont(11.5));
        sourceLine->setStyleSheet(QStringLiteral("color: %1;").arg(StudioPalette::secondaryText().name()));
        sourceLine->setAccessibleName(QStringLiteral("복사한 보정: ") + source);
        column->addWidget(sourceLine);

        auto* columns = new QHBoxLayout();
        columns->setSpacing(22);
        columns->setAlignment(Qt::AlignTop);
        columns->addWidget(groupsColumn(), 0, Qt::AlignTop);
        // The photos take what the groups leave: 520 - 185 - 22 = 313 pixels.
        columns->addWidget(photosColumn(), 1, Qt::AlignTop);
        column->addLayout(columns);

        warning_ = studioLabel(QString::fromUtf8(kPhotoAdjustmentStaleRequestMessage), 11, QFont::Normal, kWarningColour, this);
        warning_->setObjectName(QStringLiteral("staleWarning"));
        column->addWidget(warning_);
        column->addStretch(1);

        // The four sources carry different value types, so the handler takes any argument and
        // ignores it; refresh reads the current values itself.
        auto changed = [this](const auto&) { refresh(); };
        connections_.push_back(store_->project.subscribe(changed));
        connections_.push_back(store_->isBusy.subscribe(changed));
        connections_.push_back(selection_->groups.subscribe(changed));
        connections_.push_back(selection_->layerIDs.subscribe(changed));
        // Must come after both columns and the warning are built, since refresh uses their widgets
        // without a null check. This first run also gives the sheet its first validity report.
        refresh();
    }

private:
    QWidget* groupsColumn() {
        auto* groups = new QWidget(this);
        groups->setFixedWidth(185);
        auto* list = new QVBoxLayout(groups);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(10);
        list->addWidget(studioLabel(QStringLiteral("보정 항목"), 13, QFont::DemiBold, StudioPalette::primaryText(), groups));
        for (PhotoAdjustmentGroup group : allPhotoAdjustmentGroups()) {
            const QString title = toQString(label(group));
            auto* box = new QCheckBox(title, groups);
            box->setAccessibleName(title + QStringLiteral(" 붙여넣기"));
            connect(box, &QCheckBox::toggled, this, [this, group](bool on) { selection_->setGroup(group, on); });
            groupBoxes_[group] = box;
            list->addWidget(box);
        }
        list->addStretch(1);
        return groups;
    }

    QWidget* photosColumn() {
        auto* photos = new QWidget(this);
        auto* column = new QVBoxLayout(photos);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        auto* header = new QHBoxLayout();
        count_ = studioLabel(QString(), 13, QFont::DemiBold, StudioPalette::primaryText(), photos);
        count_->setObjectName(QStringLiteral("photoCount"));
        header->addWidget(count_);
        header->addStretch(1);
        toggleAll_ = new QPushButton(photos);
        toggleAll_->setObjectName(QStringLiteral("toggleAllPhotos"));
        toggleAll_->setFlat(true);
        toggleAll_->setCursor(Qt::PointingHandCursor);
        toggleAll_->setFont(studioFont(11));
        toggleAll_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0; }")
                                      .arg(StudioPalette::accent().name()));
        connect(toggleAll_, &QPushButton::clicked, this, [this] { selection_->toggleAllPhotos(); });
        header->addWidget(toggleAll_);
        column->addLayout(header);

        auto* scroll = new QScrollArea(photos);
        scroll->setObjectName(QStringLiteral("photoList"));
        scroll->setFixedHeight(230);
        scroll->setFrameShape(QFrame::NoFrame);
        // The inner widget follows the viewport's width, and that is the width the photo names are
        // shortened to.
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // An always visible bar keeps the rows equally wide whether or not the list overflows.
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto* inner = new QWidget(scroll);
        auto* list = new QVBoxLayout(inner);
        list->setContentsMargins(0, 2, 0, 2);
        list->setSpacing(10);
        // The rows are made once, from the request's targets; a later project change only
        // refreshes their checks and the warning.
        for (const PhotoAdjustmentPasteTarget& target : selection_->request.targets) {
            const QString name = toQString(target.name);
            auto* box = new OneLineCheckBox(name, inner);
            box->setAccessibleName(name + QStringLiteral(" 사진 선택"));
            // Copied because target is only a loop reference, while the handler runs much later.
            // Going by id also keeps photos of the same name apart.
            const Uuid id = target.id;
            connect(box, &QCheckBox::toggled, this, [this, id](bool on) { selection_->setLayer(id, on); });
            photoBoxes_.emplace_back(id, box);
            list->addWidget(box);
        }
        list->addStretch(1);
        scroll->setWidget(inner);
        column->addWidget(scroll);
        return photos;
    }

    // Carries state one way, from the selection and the store to the widgets, and can be run any
    // number of times.
    void refresh() {
        const PhotoAdjustmentPasteSelection& s = *selection_;
        for (auto& [group, box] : groupBoxes_) {
            // Without the blocker, setChecked would emit toggled and write back into the selection
            // that is just being shown.
            const QSignalBlocker quiet(box);
            box->setChecked(s.groups->count(group) > 0);
        }
        for (auto& [id, box] : photoBoxes_) {
            const QSignalBlocker quiet(box);
            box->setChecked(s.layerIDs->count(id) > 0);
        }
        const qsizetype chosen = static_cast<qsizetype>(s.layerIDs->size());
        const qsizetype total = static_cast<qsizetype>(s.request.targets.size());
        count_->setText(QStringLiteral("사진 %1/%2").arg(chosen).arg(total));
        // The spoken text names the total first, so the arguments are swapped: 3 chosen of 5 shows
        // as 3/5 but is read as 5 and then 3.
        count_->setAccessibleName(QStringLiteral("사진 %1개 중 %2개 선택").arg(total).arg(chosen));
        // The button offers to clear only when every target is chosen: 5 of 5 clears, 4 of 5 still
        // offers to select all.
        toggleAll_->setText(chosen == total ? QStringLiteral("선택 해제") : QStringLiteral("전체 선택"));
        warning_->setVisible(!s.request.isCurrent(*store_));
        const bool valid = s.isValid(*store_);
        // An empty lastValidity_ differs from both true and false, so the first refresh always
        // reports; after that only a change does.
        if (valid != lastValidity_) {
            lastValidity_ = valid;
            validityChanged_(valid);
        }
    }

    std::shared_ptr<StudioStore> store_;
    // The same object the sheet holds, so apply() reads exactly what the checkboxes wrote.
    std::shared_ptr<PhotoAdjustmentPasteSelection> selection_;
    std::function<void(bool)> validityChanged_;
    std::map<PhotoAdjustmentGroup, QCheckBox*> groupBoxes_;
    std::vector<std::pair<Uuid, QCheckBox*>> photoBoxes_;
    QLabel* count_ = nullptr;
    QPushButton* toggleAll_ = nullptr;
    QLabel* warning_ = nullptr;
    std::optional<bool> lastValidity_;
    std::vector<Connection> connections_;
};

}  // namespace

PhotoAdjustmentPasteSheet::PhotoAdjustmentPasteSheet(std::shared_ptr<StudioStore> store,
                                                     PhotoAdjustmentPasteRequest request, QWidget* parent)
    : QDialog(parent), store_(std::move(store)),
      selection_(std::make_shared<PhotoAdjustmentPasteSelection>(std::move(request))) {
    setWindowTitle(QStringLiteral("선택하여 붙여넣기"));
    // An open sheet is recognised by this modality when the menu checks whether the window already
    // shows one.
    setWindowModality(Qt::WindowModal);
    fillBackground(*this, StudioPalette::background());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    // Ties the dialog to its layout's size hint; the content's 520 and two margins of 20 make it
    // 560 wide.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(studioLabel(QStringLiteral("선택하여 붙여넣기"), 15, QFont::DemiBold, StudioPalette::primaryText(), this));

    auto* buttons = new QHBoxLayout();
    auto* cancel = new QPushButton(QStringLiteral("취소"), this);
    apply_ = new QPushButton(QStringLiteral("적용"), this);
    for (QPushButton* b : {cancel, apply_}) {
        b->setMinimumHeight(28);
        b->setMinimumWidth(80);
        // Buttons in a dialog are auto-default otherwise, and Enter on a focused cancel button
        // would press it instead of the default one.
        b->setAutoDefault(false);
    }
    apply_->setDefault(true);
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(apply_);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply_, &QPushButton::clicked, this, [this] { apply(); });

    // The content's constructor already calls this callback, so apply_ must be set by now. The
    // guarded pointer turns null if the button is destroyed before the content, and a late report
    // then does nothing.
    QPointer<QPushButton> applyButton = apply_;
    column->addWidget(new PhotoAdjustmentPasteOptions(store_, selection_, [applyButton](bool valid) {
        if (applyButton) applyButton->setEnabled(valid);
    }, this));
    column->addLayout(buttons);
}

// The button's enabled state is the record of validity, kept up to date by the content's reports.
bool PhotoAdjustmentPasteSheet::canApply() const { return apply_->isEnabled(); }

void PhotoAdjustmentPasteSheet::apply() {
    if (!canApply()) return;
    // The sheet may be gone once it is closed; what the paste needs is held here.
    const std::shared_ptr<StudioStore> store = store_;
    // Holding the selection keeps the request and both sets alive until the paste returns; after
    // accept() use only these locals, no members.
    const std::shared_ptr<PhotoAdjustmentPasteSelection> selection = selection_;
    accept();
    store->pastePhotoAdjustments(selection->request, *selection->layerIDs, *selection->groups);
}

}  // namespace kavri
