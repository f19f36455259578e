#include "VideoMaskAnimationControls.hpp"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "MaskContextMenuView.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"
#include "Store/StudioStoreVideoMaskEdits.hpp"

namespace kavri {

namespace {

// Buttons, menu items and tabs let a numeric field being typed in commit first, then close an
// open gesture.
void finishPendingEdits(StudioStore& store) {
    resignKeyFocus();
    store.endEditing();
}

QToolButton* symbolButton(const char* symbol, const QString& help, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(symbolIcon(symbol));
    button->setToolTip(help);
    button->setAccessibleName(help);
    return button;
}

QWidget* row(QWidget* parent, QHBoxLayout** layout) {
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    *layout = l;
    return w;
}

}  // namespace

VideoMaskAnimationControls::VideoMaskAnimationControls(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    setObjectName(QStringLiteral("videoMaskAnimation"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    auto changed = [this] { refresh(); };
    connections_.push_back(store_->project.subscribe([changed](const auto&) { changed(); }));
    connections_.push_back(store_->selectedMask.subscribe([changed](const auto&) { changed(); }));
    connections_.push_back(store_->selectedMaskComponent.subscribe([changed](const auto&) { changed(); }));
    connections_.push_back(store_->videoMaskFrameEditing.subscribe([changed](bool) { changed(); }));
    connections_.push_back(store_->selectedClip.subscribe([changed](const auto&) { changed(); }));
    connections_.push_back(store_->videoMaskNodeID.subscribe([changed](const auto&) { changed(); }));
    rebuild();
}

VideoMaskAnimationControls::~VideoMaskAnimationControls() { connections_.clear(); }

std::string VideoMaskAnimationControls::stateKey() const {
    const std::optional<MaskComponent> c = store_->videoMaskSelectionComponent();
    if (!c) return "-";
    const std::size_t keys = c->animation ? c->animation->shapeKeyframes.size() : 0;
    return c->id.toString() + std::to_string(int(c->tool)) + "/" + std::to_string(c->points.size()) + "/" +
           std::to_string(keys) + (*store_->videoMaskFrameEditing ? "f" : "r") + std::to_string(vertexIndex_);
}

void VideoMaskAnimationControls::refresh() {
    if (stateKey() != key_) rebuild();
}

void VideoMaskAnimationControls::rebuild() {
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    key_ = stateKey();
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column_->addWidget(content_);
    const std::optional<MaskComponent> component = store_->videoMaskSelectionComponent();
    if (!component) return;

    auto* divider = new QFrame(content_);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(StudioPalette::white(0.12).name(QColor::HexArgb)));
    column->addWidget(divider);

    // The editing range: the whole animation, or a shape key at the playhead.
    QHBoxLayout* tabs = nullptr;
    QWidget* tabBox = row(content_, &tabs);
    tabBox->setObjectName(QStringLiteral("videoMaskEditingRange"));
    tabs->setSpacing(2);
    // The chosen range stands out; the other reads as a quiet choice.
    tabBox->setStyleSheet(QStringLiteral("QPushButton#editingRangeTab { background: %1; color: %2; border: none;"
                                         " border-radius: 4px; padding: 4px 0; }"
                                         "QPushButton#editingRangeTab:checked { background: %3; color: %4; }")
                              .arg(StudioPalette::white(0.04).name(QColor::HexArgb),
                                   StudioPalette::white(0.6).name(QColor::HexArgb),
                                   StudioPalette::white(0.22).name(QColor::HexArgb),
                                   StudioPalette::white(1).name(QColor::HexArgb)));
    auto* group = new QButtonGroup(tabBox);
    const std::string current = videoMaskFrameEditingSelection(*store_);
    for (const char* item : {"전체 구간", "현재 프레임"}) {
        auto* tab = new QPushButton(toQString(item), tabBox);
        tab->setCheckable(true);
        tab->setChecked(current == item);
        tab->setFont(studioFont(12));
        tab->setObjectName(QStringLiteral("editingRangeTab"));
        group->addButton(tab);
        const std::string text = item;
        connect(tab, &QPushButton::clicked, this, [store = store_, text] {
            finishPendingEdits(*store);
            setVideoMaskFrameEditingSelection(*store, text);
        });
        tabs->addWidget(tab, 1);
    }
    group->setExclusive(true);
    column->addWidget(tabBox);
    column->addWidget(keyframeRow());
    if (component->tool == MaskTool::polygon && !component->points.empty()) column->addWidget(vertexRow());
}

QWidget* VideoMaskAnimationControls::keyframeRow() {
    const std::optional<MaskComponent> component = store_->videoMaskSelectionComponent();
    const long long count = component && component->animation ? (long long)component->animation->shapeKeyframes.size() : 0;
    QHBoxLayout* line = nullptr;
    QWidget* w = row(content_, &line);
    w->setObjectName(QStringLiteral("videoMaskKeyframeRow"));
    QLabel* text = studioLabel(QStringLiteral("형상 키프레임 %1").arg(count), 12.5, QFont::Normal, StudioPalette::white(0.7), w);
    text->setObjectName(QStringLiteral("videoMaskKeyframeCount"));
    line->addWidget(text);
    line->addSpacing(3);
    line->addStretch(1);
    auto add = [&](const char* symbol, const char* help, std::function<void(StudioStore&)> act) {
        QToolButton* button = symbolButton(symbol, toQString(help), w);
        connect(button, &QToolButton::clicked, this, [store = store_, act = std::move(act)] {
            finishPendingEdits(*store);
            act(*store);
        });
        line->addWidget(button);
    };
    add("backward.end", "이전 키프레임", [](StudioStore& s) { jumpToVideoMaskShapeKeyframe(s, true); });
    add("diamond", "현재 형상 키프레임 추가", [](StudioStore& s) { addVideoMaskShapeKeyframe(s); });
    add("minus", "현재 키프레임 삭제", [](StudioStore& s) { deleteVideoMaskShapeKeyframe(s); });
    add("forward.end", "다음 키프레임", [](StudioStore& s) { jumpToVideoMaskShapeKeyframe(s, false); });

    auto* more = symbolButton("ellipsis", QStringLiteral("애니메이션 지우기"), w);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto* menu = new QMenu(more);
    QAction* trackingOnly = menu->addAction(QStringLiteral("추적만 지우기"));
    connect(trackingOnly, &QAction::triggered, this, [store = store_] {
        finishPendingEdits(*store);
        clearVideoMaskAnimation(*store, true);
    });
    QAction* shapes = menu->addAction(QStringLiteral("형상 키프레임 지우기"));
    connect(shapes, &QAction::triggered, this, [store = store_] {
        finishPendingEdits(*store);
        clearVideoMaskAnimation(*store, false);
    });
    more->setMenu(menu);
    line->addWidget(more);
    return w;
}

QWidget* VideoMaskAnimationControls::vertexRow() {
    const std::optional<MaskComponent> component = store_->videoMaskSelectionComponent();
    const int points = int(component->points.size());
    const int index = std::clamp(vertexIndex_, 0, points - 1);
    const bool keyed = component->animation && !component->animation->shapeKeyframes.empty();
    QHBoxLayout* line = nullptr;
    QWidget* w = row(content_, &line);
    w->setObjectName(QStringLiteral("videoMaskVertexRow"));
    line->addWidget(studioLabel(QStringLiteral("꼭짓점"), 12.5, QFont::Normal, StudioPalette::primaryText(), w));
    auto* picker = new QComboBox(w);
    picker->setAccessibleName(QStringLiteral("꼭짓점"));
    for (int i = 0; i < points; ++i) picker->addItem(QString::number(i + 1), i);
    picker->setCurrentIndex(index);
    connect(picker, &QComboBox::activated, this, [this](int chosen) {
        vertexIndex_ = chosen;
        refresh();
    });
    line->addWidget(picker);
    line->addStretch(1);
    QPushButton* insert = new QPushButton(QStringLiteral("+"), w);
    insert->setToolTip(QStringLiteral("이 점과 다음 점 사이에 추가"));
    insert->setAccessibleName(insert->toolTip());
    connect(insert, &QPushButton::clicked, this, [store = store_, index] {
        finishPendingEdits(*store);
        editVideoMaskPolygonPoint(*store, index, false);
    });
    QPushButton* remove = new QPushButton(QString(QChar(0x2212)), w);
    remove->setToolTip(QStringLiteral("꼭짓점 삭제"));
    remove->setAccessibleName(remove->toolTip());
    connect(remove, &QPushButton::clicked, this, [this, index] {
        finishPendingEdits(*store_);
        editVideoMaskPolygonPoint(*store_, index, true);
        vertexIndex_ = std::max(index - 1, 0);
        refresh();
    });
    for (QPushButton* b : {insert, remove}) {
        b->setFixedWidth(28);
        line->addWidget(b);
    }
    if (keyed) {
        w->setEnabled(false);
        w->setToolTip(QStringLiteral("점 개수는 형상 키프레임을 지운 뒤 변경할 수 있습니다."));
    }
    return w;
}

}  // namespace kavri
