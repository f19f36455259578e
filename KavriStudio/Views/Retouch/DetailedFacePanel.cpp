/*
 * Builds the portrait retouch panel: a top row of actions, a segmented choice of face part, and
 * slider rows for the part in view. Edits flow one way: a slider, number field or link button
 * calls a face_controls function on the shared store. Published store changes come back through
 * refresh(), which rereads the values and writes them into the widgets. rebuild() replaces the
 * whole content widget when the category changes, or when eye links no longer match the rows on
 * screen. The maps of rows and link buttons describe only the current content widget, so they are
 * emptied and refilled with it.
 */
#include "DetailedFacePanel.hpp"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "Views/InspectorRows/StoreContinuousSliderView.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {
namespace {

namespace fc = face_controls;
using Amount = fc::Amount;
using EyePair = fc::EyePair;
using Category = fc::Category;

// Passes the length explicitly because a string_view need not end in a null byte.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

constexpr Category kCategories[] = {Category::skin, Category::eyes, Category::nose, Category::mouth, Category::contour};
// Sets the order of the eye groups on screen and also the order of the flags from linkFlags(), so
// both sides of the comparison in refresh() line up.
constexpr EyePair kPairs[] = {EyePair::size, EyePair::height, EyePair::width, EyePair::tilt};

// HexArgb keeps the alpha channel in the style sheet; the default name() format drops it and would
// turn a translucent colour opaque.
QString segmentStyle() {
    return QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; padding: 3px 8px; }"
                          "QPushButton:checked { color: %4; background: %5; }")
        .arg(StudioPalette::secondaryText().name(), StudioPalette::white(0.03).name(QColor::HexArgb),
             StudioPalette::white(0.12).name(QColor::HexArgb), StudioPalette::primaryText().name(),
             StudioPalette::white(0.14).name(QColor::HexArgb));
}

// One flag per entry of kPairs, in that order. The lookups run on a copy, so the caller's values
// stay untouched.
std::vector<bool> linkFlags(const PhotoFaceAdjustmentValues& v) {
    PhotoFaceAdjustmentValues copy = v;
    std::vector<bool> flags;
    for (EyePair p : kPairs) flags.push_back(fc::linkOf(copy, p));
    return flags;
}

}  // namespace

// The slider runs from lower to 1 while the field shows the same amount times 100. The row itself
// changes nothing in the store; addRow() attaches the callbacks that do.
FaceSliderRow::FaceSliderRow(const std::shared_ptr<StudioStore>& store, const QString& label, const QString& accessibleLabel,
                             double lower, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* line = new QHBoxLayout;
    line->addWidget(studioLabel(label, 12.5, QFont::Normal, StudioPalette::primaryText(), this));
    line->addStretch(1);
    field_ = new StudioNumberField(0, this);
    field_->setFixedWidth(44);
    field_->setAlignment(Qt::AlignRight);
    field_->setAccessibleName(accessibleLabel + QStringLiteral(" 수치"));
    line->addWidget(field_);
    column->addLayout(line);
    slider_ = new StoreContinuousSliderView(store, lower, 1, this);
    slider_->setAccessibleName(accessibleLabel);
    column->addWidget(slider_);
}

// Puts one stored amount into both controls. The field gets a whole number, so 0.256 shows as 26
// while the slider keeps 0.256.
void FaceSliderRow::showValue(double value) {
    slider_->setValue(value);
    field_->setValue(std::round(value * 100));
}

DetailedFacePanel::DetailedFacePanel(std::shared_ptr<StudioStore> store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    setFont(studioFont(12.5));

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    automatic_ = new QPushButton(QStringLiteral("자동"), this);
    automatic_->setToolTip(QStringLiteral("인식한 얼굴의 피부결·잡티·피부톤·눈 선명도 보정"));
    original_ = new QPushButton(QStringLiteral("원본"), this);
    original_->setCheckable(true);
    original_->setToolTip(QStringLiteral("원본과 비교"));
    original_->setStyleSheet(segmentStyle());
    reset_ = new QToolButton(this);
    reset_->setIcon(symbolIcon("arrow.counterclockwise"));
    reset_->setAccessibleName(QStringLiteral("인물 보정 초기화"));
    reset_->setToolTip(QStringLiteral("인물 보정 초기화"));
    reset_->setAutoRaise(true);
    top->addWidget(automatic_);
    top->addWidget(original_);
    top->addStretch(1);
    top->addWidget(reset_);
    column->addLayout(top);

    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    categories_ = new QButtonGroup(this);
    for (Category c : kCategories) {
        auto* button = new QPushButton(q(fc::categoryTitle(c)), this);
        button->setCheckable(true);
        button->setStyleSheet(segmentStyle());
        // The enum value serves as the button id, which lets idClicked turn it back into a
        // Category and categoryButton() find the button.
        categories_->addButton(button, int(c));
        segments->addWidget(button, 1);
    }
    auto* segmentBox = new QWidget(this);
    segmentBox->setLayout(segments);
    segmentBox->setAccessibleName(QStringLiteral("인물 보정 부위"));
    segmentBox->setToolTip(QStringLiteral("얼굴 부위"));
    column->addWidget(segmentBox);

    // An empty placeholder. It has to be in the column before setCategory() runs below, because
    // rebuild() finds its place in the layout by replacing this widget.
    content_ = new QWidget(this);
    new QVBoxLayout(content_);
    content_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(content_);
    column->addStretch(1);

    connect(automatic_, &QPushButton::clicked, this, [this] { fc::applyAutomatic(*store_); });
    connect(original_, &QPushButton::toggled, this, [this](bool on) {
        // Writes only a real change, so a toggle that matches the store does not publish again.
        if (*store_->compareOriginal != on) store_->compareOriginal = on;
    });
    connect(reset_, &QToolButton::clicked, this, [this] { fc::reset(*store_); });
    connect(categories_, &QButtonGroup::idClicked, this, [this](int id) { setCategory(Category(id)); });

    // The callbacks capture this, so the connections are kept as members of the panel instead of
    // being dropped here.
    auto refreshOn = [this](auto& published) { connections_.push_back(published.subscribe([this](const auto&) { refresh(); })); };
    refreshOn(store_->project);
    refreshOn(store_->compareOriginal);
    refreshOn(store_->selectedLayer);
    refreshOn(store_->selectedClip);
    // Builds the first rows. It comes last because rebuild() and refresh() use the buttons, the
    // button group and the content widget made above.
    setCategory(Category::skin);
}

QPushButton* DetailedFacePanel::categoryButton(Category c) const { return static_cast<QPushButton*>(categories_->button(int(c))); }

// The pointer belongs to the current content widget, so don't keep it across a category or link
// change: rebuild() schedules the old rows for deletion.
FaceSliderRow* DetailedFacePanel::row(Amount amount) const {
    auto it = rows_.find(amount);
    return it == rows_.end() ? nullptr : it->second;
}

QToolButton* DetailedFacePanel::linkButton(EyePair pair) const {
    auto it = links_.find(pair);
    return it == links_.end() ? nullptr : it->second;
}

// Rebuilds even when the category is unchanged. The matching segment gets checked in refresh(), at
// the end of rebuild(), so calls from code and clicks end in the same state.
void DetailedFacePanel::setCategory(Category category) {
    category_ = category;
    rebuild();
}

// Creates a row, records it under its amount and connects it to the store. With linkedPair set,
// edits go through setLinkedEyeAmount() for the pair; otherwise they change the single amount. The
// row is parented to content_, so rebuild() must have installed the new content widget first.
FaceSliderRow* DetailedFacePanel::addRow(QVBoxLayout* layout, const QString& label, const QString& accessible, Amount amount,
                                         std::optional<EyePair> linkedPair) {
    auto* row = new FaceSliderRow(store_, label, accessible, fc::lowerBound(amount), content_);
    layout->addWidget(row);
    rows_[amount] = row;
    if (linkedPair) {
        const EyePair pair = *linkedPair;
        row->slider()->onValue = [this, pair](double v) { fc::setLinkedEyeAmount(*store_, pair, v); };
        row->field()->onCommit = [this, pair](double n) {
            // A typed number is in hundredths and may lie outside the range: 150 becomes 1.5 and
            // is clamped to 1.0, and -130 ends as -1.0.
            fc::setLinkedEyeAmount(*store_, pair, std::clamp(n / 100, -1.0, 1.0));
        };
    } else {
        row->slider()->onValue = [this, amount](double v) { fc::setAmount(*store_, amount, v); };
        row->field()->onCommit = [this, amount](double n) { fc::setAmount(*store_, amount, n / 100); };
    }
    // Brackets a slider gesture, so the values it sends arrive between beginEditing() and
    // endEditing().
    row->slider()->onEditingChanged = [this](bool began) {
        if (began) store_->beginEditing();
        else store_->endEditing();
    };
    return row;
}

void DetailedFacePanel::rebuild() {
    // A fresh content widget: rows of the category in view, built for the current link flags.
    QLayout* outer = layout();
    auto* fresh = new QWidget(this);
    auto* list = new QVBoxLayout(fresh);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(14);
    static_cast<QVBoxLayout*>(outer)->replaceWidget(content_, fresh);
    // Deletion is deferred because this can run inside a click on a link button that lives in the
    // old content, when the store publishes the change and refresh() calls back here. Deleting at
    // once would destroy the button while its signal is still being delivered.
    content_->deleteLater();
    content_ = fresh;
    // Both maps hold raw pointers into the old content. They must be empty before refresh() walks
    // rows_, or it would update rows that are about to go.
    rows_.clear();
    links_.clear();

    PhotoFaceAdjustmentValues values = fc::currentValues(*store_);
    // Recorded before the closing refresh(), which compares these flags with the store again.
    // Without this the eyes category would find a difference each time and rebuild without end.
    builtLinks_ = linkFlags(values);
    auto slider = [&](const char* label, Amount amount, const char* help = nullptr) {
        FaceSliderRow* row = addRow(list, QString::fromUtf8(label), QString::fromUtf8(label), amount, std::nullopt);
        if (help) row->setToolTip(QString::fromUtf8(help));
    };
    switch (category_) {
    case Category::skin:
        slider("피부결", Amount::smoothing);
        slider("잡티", Amount::blemishes);
        slider("피부톤", Amount::tone);
        slider("밝기", Amount::brightness);
        slider("피부 디테일", Amount::definition, "피부결·잡티 보정 시 원래 피부 질감을 유지하는 정도");
        break;
    case Category::eyes:
        for (EyePair pair : kPairs) {
            const QString title = q(fc::pairTitle(pair));
            auto* group = new QVBoxLayout;
            group->setSpacing(6);
            auto* head = new QHBoxLayout;
            head->addWidget(studioLabel(title, 12.5, QFont::DemiBold, StudioPalette::primaryText(), fresh));
            head->addStretch(1);
            const bool linked = fc::linkOf(values, pair);
            auto* link = new QToolButton(fresh);
            link->setIcon(symbolIcon(linked ? "link" : "link.badge.plus"));
            link->setAccessibleName(QStringLiteral("눈 ") + title + QStringLiteral(" 좌우 연결"));
            link->setToolTip(QStringLiteral("좌우 눈 ") + title + QStringLiteral(" 연결"));
            link->setCheckable(true);
            link->setChecked(linked);
            link->setAutoRaise(true);
            // Asks for the opposite of the state the button was built with. The changed flag then
            // differs from builtLinks_, so the next refresh() replaces this button and its rows.
            connect(link, &QToolButton::clicked, this, [this, pair, linked] { fc::setEyeLink(*store_, pair, !linked); });
            links_[pair] = link;
            head->addWidget(link);
            group->addLayout(head);
            auto* rows = new QVBoxLayout;
            rows->setSpacing(8);
            // A linked pair gets one row, stored under and showing the left amount; an unlinked
            // pair gets a row for each eye.
            if (linked) {
                addRow(rows, QStringLiteral("양쪽"), QStringLiteral("양쪽 눈 ") + title, fc::leftOf(pair), pair);
            } else {
                addRow(rows, QStringLiteral("왼쪽"), QStringLiteral("화면 왼쪽 눈 ") + title, fc::leftOf(pair), std::nullopt);
                addRow(rows, QStringLiteral("오른쪽"), QStringLiteral("화면 오른쪽 눈 ") + title, fc::rightOf(pair), std::nullopt);
            }
            group->addLayout(rows);
            list->addLayout(group);
        }
        slider("눈 사이 간격", Amount::eyeDistance);
        slider("선명도", Amount::eyes);
        break;
    case Category::nose:
        slider("코 높이", Amount::noseHeight);
        slider("코 너비", Amount::noseWidth);
        break;
    case Category::mouth:
        slider("입꼬리", Amount::smile);
        slider("윗입술", Amount::upperLip);
        slider("아랫입술", Amount::lowerLip);
        slider("입 너비", Amount::mouthWidth);
        slider("입 높이", Amount::mouthHeight);
        break;
    case Category::contour: slider("턱선", Amount::jaw, "정면으로 인식한 얼굴의 턱선 보정"); break;
    }
    // New rows carry no stored amounts yet; this fills them in.
    refresh();
}

// Brings the widgets in line with the store. Only the eyes category has rows that depend on links,
// so only there can a change of flags force a rebuild. If the size pair was built linked and is
// now unlinked, one row must become two; rebuild() does that and calls back here with matching
// flags. Other categories may leave builtLinks_ stale, since returning to the eyes goes through
// setCategory().
void DetailedFacePanel::refresh() {
    PhotoFaceAdjustmentValues values = fc::currentValues(*store_);
    if (category_ == Category::eyes && linkFlags(values) != builtLinks_) {
        rebuild();
        return;
    }
    for (auto& [amount, row] : rows_) row->showValue(fc::amountOf(values, amount));
    if (QAbstractButton* b = categories_->button(int(category_))) {
        QSignalBlocker blocker(categories_);
        b->setChecked(true);
    }
    {
        // Without the blocker, copying the store's state into the button would run the toggled
        // handler that writes to the store.
        QSignalBlocker blocker(original_);
        original_->setChecked(*store_->compareOriginal);
    }
    // Applies to the whole panel, so the comparison, reset and category buttons are disabled along
    // with the sliders.
    setEnabled(store_->canApplyClipColorEdits());
}

}  // namespace kavri
