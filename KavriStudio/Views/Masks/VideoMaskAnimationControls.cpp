#include "VideoMaskAnimationControls.hpp"

#include <QButtonGroup>
#include <QCheckBox>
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
#include "Platform/Interface/StudioNumberField.hpp"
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
    connections_.push_back(store_->playheadTime.subscribe([changed](double) { changed(); }));
    rebuild();
}

VideoMaskAnimationControls::~VideoMaskAnimationControls() { connections_.clear(); }

std::string VideoMaskAnimationControls::stateKey() const {
    const std::optional<MaskComponent> c = store_->videoMaskSelectionComponent();
    if (!c) return "-";
    const std::size_t keys = c->animation ? c->animation->shapeKeyframes.size() : 0;
    const std::optional<LayerMask> m = store_->videoMaskSelectionMask();
    return (m ? m->id.toString() + (m->effect == MaskEffect::visibility ? "v" : "a") : std::string("-")) +
           c->id.toString() + std::to_string(int(c->tool)) + "/" + std::to_string(c->points.size()) + "/" +
           std::to_string(keys) + (*store_->videoMaskFrameEditing ? "f" : "r") + std::to_string(vertexIndex_);
}

void VideoMaskAnimationControls::refresh() {
    if (stateKey() != key_) {
        rebuild();
        return;
    }
    for (const auto& r : refreshers_) r();
}

void VideoMaskAnimationControls::rebuild() {
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    key_ = stateKey();
    refreshers_.clear();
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
    column->addWidget(geometryRows());
    column->addWidget(maskValues());
    for (const auto& r : refreshers_) r();
}

QWidget* VideoMaskAnimationControls::numberRow(const QString& text, std::function<double()> read,
                                               std::function<void(double)> write) {
    QHBoxLayout* line = nullptr;
    QWidget* w = row(content_, &line);
    line->addWidget(studioLabel(text, 12.5, QFont::Normal, StudioPalette::primaryText(), w));
    line->addStretch(1);
    auto* field = new StudioNumberField(3, w);
    field->setAccessibleName(text);
    field->setPlaceholderText(QStringLiteral("수치"));
    field->setFixedWidth(58);
    field->setAlignment(Qt::AlignRight);
    field->setFont(studioFont(12.5));
    field->onCommit = std::move(write);
    line->addWidget(field);
    refreshers_.push_back([field, read = std::move(read)] { field->setValue(read()); });
    return w;
}

QWidget* VideoMaskAnimationControls::pointRow(const QString& text, std::function<double(bool)> read,
                                              std::function<void(bool, double)> write) {
    QHBoxLayout* line = nullptr;
    QWidget* w = row(content_, &line);
    line->addWidget(studioLabel(text, 12.5, QFont::Normal, StudioPalette::primaryText(), w));
    line->addSpacing(4);
    line->addStretch(1);
    for (bool y : {false, true}) {
        auto* field = new StudioNumberField(3, w);
        field->setAccessibleName(text + (y ? QStringLiteral(" Y") : QStringLiteral(" X")));
        field->setPlaceholderText(QStringLiteral("수치"));
        field->setFixedWidth(58);
        field->setAlignment(Qt::AlignRight);
        field->setFont(studioFont(12.5));
        field->onCommit = [write, y](double v) { write(y, v); };
        line->addWidget(field);
        refreshers_.push_back([field, read, y] { field->setValue(read(y)); });
    }
    return w;
}

QWidget* VideoMaskAnimationControls::geometryRows() {
    const MaskComponent component = *store_->videoMaskSelectionComponent();
    const Uuid id = component.id;
    auto* w = new QWidget(content_);
    w->setObjectName(QStringLiteral("videoMaskGeometry"));
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto point = [&](const QString& text, std::size_t index) {
        QWidget* r = pointRow(
            text, [store = store_, id, index](bool y) { return videoMaskPointValue(*store, id, index, y); },
            [store = store_, id, index](bool y, double v) { setVideoMaskPointValue(*store, id, index, y, v); });
        r->setParent(w);
        column->addWidget(r);
    };
    switch (component.tool) {
    case MaskTool::linear:
        point(QStringLiteral("시작 X / Y"), 0);
        point(QStringLiteral("끝 X / Y"), 1);
        break;
    case MaskTool::radial:
    case MaskTool::rectangle: {
        point(QStringLiteral("중심 X / Y"), 0);
        QWidget* size = pointRow(
            QStringLiteral("너비 / 높이 %"), [store = store_, id](bool y) { return videoMaskSizeValue(*store, id, y); },
            [store = store_, id](bool y, double v) { setVideoMaskSizeValue(*store, id, y, v); });
        size->setParent(w);
        column->addWidget(size);
        break;
    }
    case MaskTool::polygon:
        if (!component.points.empty())
            point(QStringLiteral("점 X / Y %"), std::size_t(std::clamp(vertexIndex_, 0, int(component.points.size()) - 1)));
        break;
    case MaskTool::brush:
        break;
    }
    QWidget* hardness = numberRow(
        QStringLiteral("경도 %"), [store = store_, id] { return videoMaskHardnessValue(*store, id); },
        [store = store_, id](double v) { setVideoMaskHardnessValue(*store, id, v); });
    hardness->setParent(w);
    column->addWidget(hardness);
    return w;
}

QWidget* VideoMaskAnimationControls::maskValues() {
    const std::optional<LayerMask> mask = store_->videoMaskSelectionMask();
    auto* w = new QWidget(content_);
    w->setObjectName(QStringLiteral("videoMaskValues"));
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (!mask) return w;
    const Uuid id = mask->id;

    // What the mask does: hide the clip outside it, or limit its adjustments.
    QHBoxLayout* effects = nullptr;
    QWidget* effectBox = row(w, &effects);
    effects->setSpacing(2);
    effectBox->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 4px;"
                                            " padding: 4px 0; } QPushButton:checked { background: %3; color: %4; }")
                                 .arg(StudioPalette::white(0.04).name(QColor::HexArgb),
                                      StudioPalette::white(0.6).name(QColor::HexArgb),
                                      StudioPalette::white(0.22).name(QColor::HexArgb),
                                      StudioPalette::white(1).name(QColor::HexArgb)));
    auto* group = new QButtonGroup(effectBox);
    const std::string current = mask->effect == MaskEffect::visibility ? "클립 가리기" : "부분 보정";
    for (const char* item : {"클립 가리기", "부분 보정"}) {
        auto* tab = new QPushButton(toQString(item), effectBox);
        tab->setCheckable(true);
        tab->setChecked(current == item);
        tab->setFont(studioFont(12));
        group->addButton(tab);
        const std::string text = item;
        connect(tab, &QPushButton::clicked, this, [store = store_, id, text] {
            finishPendingEdits(*store);
            setVideoMaskEffect(*store, text, id);
        });
        effects->addWidget(tab, 1);
    }
    group->setExclusive(true);
    column->addWidget(effectBox);

    auto* invert = new QCheckBox(QStringLiteral("반전"), w);
    invert->setChecked(mask->inverted);
    connect(invert, &QCheckBox::toggled, this, [store = store_, id](bool on) { setVideoMaskInverted(*store, on, id); });
    refreshers_.push_back([store = store_, invert, id] {
        const std::optional<LayerMask> m = store->videoMaskSelectionMask();
        const QSignalBlocker quiet(invert);
        invert->setChecked(m && m->id == id && m->inverted);
    });
    column->addWidget(invert);

    // Values shown in percent; a binding acts only while its mask is still the selected one.
    auto maskValue = [this, id, column, w](const QString& text, double LayerMask::*field, double upper) {
        QWidget* r = numberRow(
            text,
            [store = store_, id, field] {
                const std::optional<LayerMask> m = store->videoMaskSelectionMask();
                return m && m->id == id ? (*m).*field * 100 : 0.0;
            },
            [store = store_, id, field, upper](double v) {
                const std::optional<LayerMask> m = store->videoMaskSelectionMask();
                if (!std::isfinite(v) || !m || m->id != id) return;
                setVideoMaskValue(*store, std::clamp(v, 0.0, upper), field, 100, id);
            });
        r->setParent(w);
        column->addWidget(r);
    };
    maskValue(QStringLiteral("페더 %"), &LayerMask::feather, 50);
    maskValue(QStringLiteral("밀도 %"), &LayerMask::density, 100);
    if (mask->effect == MaskEffect::adjustments) {
        auto adjustment = [this, id, column, w](const QString& text, double MaskAdjustments::*field, double lower, double upper) {
            QWidget* r = numberRow(
                text,
                [store = store_, id, field] {
                    for (const LayerMask& m : store->videoMasks())
                        if (m.id == id) return m.adjustments.*field;
                    return MaskAdjustments{}.*field;
                },
                [store = store_, id, field, lower, upper](double v) {
                    if (!std::isfinite(v)) return;
                    setVideoMaskAdjustment(*store, std::clamp(v, lower, upper), field, id);
                });
            r->setParent(w);
            column->addWidget(r);
        };
        adjustment(QStringLiteral("하이라이트"), &MaskAdjustments::highlights, 0, 1);
        adjustment(QStringLiteral("섀도우"), &MaskAdjustments::shadows, -1, 1);
        adjustment(QStringLiteral("선명도"), &MaskAdjustments::sharpness, 0, 2);
    }
    return w;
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
