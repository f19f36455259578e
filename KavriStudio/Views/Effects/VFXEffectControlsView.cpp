/*
 * Builds the controls for one effect according to its kind at construction, then moves values
 * between them and the store. refresh reads the effect and pushes its values into the pad, the
 * rows and the zoom controls, while edits go out through store commands. The context captured at
 * construction guards the chroma key writes, and a corner drag remembers its own target and
 * session. Each beginEditing has to be matched by one finishSliderEditing, so editingMatte_ and
 * draggingCorner_ record which gesture is open. The context watch closes open gestures through
 * interruptGestures.
 */
#include "VFXEffectControlsView.hpp"

#include <QCheckBox>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "ChromaKeyColorPickerView.hpp"
#include "EffectValueRowView.hpp"
#include "ZoomTransitionControlsView.hpp"
#include "Views/InspectorRows/StoreContinuousSliderView.hpp"
#include "Platform/Interface/LostReleaseWatch.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

using P = EffectParameterID;

// Selects which chroma key parameters get a row; the order of the rows comes from parameters(),
// not from here.
constexpr P kMatteRows[] = {P::keyDensity, P::keyFill, P::keyBlackCleanup, P::keyContrast, P::keyChoke, P::keyFeather};

// The default branch serves keyFeather. An id added to kMatteRows needs its own case, or its row
// shows the feather text.
const char* matteHelp(P id) {
    switch (id) {
    case P::keyDensity: return "정리한 전경의 불투명도. 0은 완전히 투명, 1은 유지합니다.";
    case P::keyFill: return "농도가 높은 전경을 채웁니다. 투명한 배경과 가장 옅은 부분은 유지합니다.";
    case P::keyBlackCleanup: return "낮은 농도의 배경 잔여물을 투명하게 정리합니다. 옅은 전경도 줄어들 수 있습니다.";
    case P::keyContrast: return "매트의 밝고 어두운 농도를 분리합니다. 완전 투명·불투명 경계는 유지합니다.";
    case P::keyChoke: return "음수는 전경 수축, 양수는 확장. 원본 짧은 변 기준입니다.";
    default: return "매트 경계를 부드럽게 합니다. 원본 짧은 변 기준입니다.";
    }
}

constexpr const char* kShowMatteHelp = "켜면 흑백 알파 매트를 출력합니다. 합성 결과로 돌아가려면 끄세요.";
constexpr const char* kPadHelp = "꼭짓점을 드래그해 원근을 조절합니다. 좌표 항목에서 범위 밖 위치도 입력할 수 있습니다.";

QPointF toQt(Point p) { return {p.x, p.y}; }

}  // namespace

CornerPinPadView::CornerPinPadView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cornerPinPad"));
    setAccessibleName(QStringLiteral("코너 핀 네 점 조절"));
    setToolTip(QString::fromUtf8(kPadHelp));
    setFixedHeight(int(CornerPinPad::kHeight));
    setMinimumWidth(1);
    // Ends the drag just as a release does. press_ is cleared before the callback, so whichever of
    // the two comes second finds no drag to end.
    new LostReleaseWatch(*this, [this] {
        if (!press_) return;
        press_.reset();
        if (onDragEnded) onDragEnded();
    });
}

void CornerPinPadView::setCorners(const std::array<NormalizedPoint, 4>& corners) {
    if (corners == corners_) return;
    corners_ = corners;
    update();
}

void CornerPinPadView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), StudioPalette::grey(0.065));
    const CornerPinPad::Frame f = frame();
    QPen dashed(StudioPalette::white(0.18), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    // Dash lengths count in pen widths, so with a pen of 1 this is three on, three off.
    dashed.setDashPattern({3, 3});
    dashed.setMiterLimit(10);
    p.setPen(dashed);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(f.x, f.y, f.width, f.height));

    QPainterPath quad;
    // Corners are joined in array order and the last is closed to the first, so that order decides
    // the outline's shape.
    for (std::size_t i = 0; i < 4; ++i) {
        const QPointF at = toQt(CornerPinPad::drawnAt(corners_[i], f));
        if (i == 0) quad.moveTo(at);
        else quad.lineTo(at);
    }
    quad.closeSubpath();
    p.fillPath(quad, StudioPalette::accent(0.1));
    p.strokePath(quad, QPen(StudioPalette::accent(), 1));

    QFont digits = studioFont(11);
    digits.setStyleHint(QFont::Monospace);
    p.setFont(digits);
    for (std::size_t i = 0; i < 4; ++i) {
        const QPointF at = toQt(CornerPinPad::drawnAt(corners_[i], f));
        p.setPen(Qt::NoPen);
        p.setBrush(StudioPalette::grey(0.88));
        p.drawEllipse(at, 5, 5);
        p.setPen(StudioPalette::secondaryText());
        // The label is a 20 by 16 box centred 11 right of and 10 above the corner: a corner at 50,
        // 60 puts the box at 51, 42. Numbers start at 1 while corner indices start at 0.
        p.drawText(QRectF(at.x() + 11 - 10, at.y() - 10 - 8, 20, 16), Qt::AlignCenter, QString::number(i + 1));
    }
}

void CornerPinPadView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    press_ = Point{event->position().x(), event->position().y()};
    // The press itself counts as the first change, with both points equal, so a corner can be
    // grabbed before the pointer moves.
    if (onDragChanged) onDragChanged(*press_, *press_);
}

void CornerPinPadView::mouseMoveEvent(QMouseEvent* event) {
    // A move without the left button held is ignored even while press_ is set.
    if (!press_ || !(event->buttons() & Qt::LeftButton)) return;
    if (onDragChanged) onDragChanged(*press_, Point{event->position().x(), event->position().y()});
}

void CornerPinPadView::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button leaves the drag open.
    if (event->button() != Qt::LeftButton || !press_) return;
    press_.reset();
    if (onDragEnded) onDragEnded();
}

// Keep this in step with the branches of the constructor; a kind named here without a branch there
// would get an empty view.
bool VFXEffectControlsView::servesKind(EffectKind kind) {
    return kind == EffectKind::chromaKey || kind == EffectKind::cornerPin || kind == EffectKind::zoomTransition;
}

// folds is not owned, and the addresses of its members are handed on to child controls, so it has
// to outlive this view.
VFXEffectControlsView::VFXEffectControlsView(std::shared_ptr<StudioStore> store, const Uuid& effectID, Folds* folds,
                                             QWidget* parent)
    : QWidget(parent), store_(std::move(store)), effectID_(effectID), folds_(folds) {
    setObjectName(QStringLiteral("vfxControls"));
    // Set once and not renewed. After the target or session changes, chroma key writes are refused
    // by this view until a new one is built.
    built_ = currentContext();
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    // The kind is looked at only here. An effect that cannot be found leaves the stack empty, and
    // later refreshes do not add controls.
    const std::optional<EditorEffect> shown = effect();
    if (shown && shown->kind == EffectKind::chromaKey) {
        stack->addWidget(chromaKeyHeader());
        stack->addWidget(matteGroup());
    } else if (shown && shown->kind == EffectKind::cornerPin) {
        pad_ = new CornerPinPadView(this);
        pad_->onDragChanged = [this](Point press, Point location) { cornerDragChanged(press, location); };
        pad_->onDragEnded = [this] { cornerDragEnded(); };
        stack->addWidget(pad_);
    } else if (shown && shown->kind == EffectKind::zoomTransition) {
        zoom_ = new ZoomTransitionControlsView(store_, effectID_, &folds_->centre, this);
        stack->addWidget(zoom_);
    }
    watch_.start(*store_, [this] { interruptGestures(); });
    refresh();
}

VFXEffectControlsView::~VFXEffectControlsView() {
    // The watch stops first so that closing the gestures cannot call back into a view being
    // destroyed. The gestures are then closed so the store is not left with an open edit; the zoom
    // controls do the same in their own destructor.
    watch_.stop();
    endCornerDrag();
    endMatteEditing();
}

// Names what an edit applies to. Matte rows compare all four parts, while the key colour and matte
// switch compare only session and target.
VFXEffectControlsView::EditContext VFXEffectControlsView::currentContext() const {
    return {store_->project->id, store_->project->workspace, store_->session, store_->effectTargetID()};
}

// Returns a copy taken from the current target's effects, or nothing when the effect is no longer
// among them. Callers must handle the empty case, mostly by showing defaults.
std::optional<EditorEffect> VFXEffectControlsView::effect() const {
    for (const EditorEffect& e : store_->targetEffects())
        if (e.id == effectID_) return e;
    return std::nullopt;
}

void VFXEffectControlsView::refresh() {
    const std::optional<EditorEffect> shown = effect();
    if (pad_) pad_->setCorners(CornerPinPad::corners(shown ? shown->cornerPin : std::nullopt));
    for (const auto& refresher : refreshers_) refresher();
    if (zoom_) zoom_->refresh();
}

bool VFXEffectControlsView::isDragging() const {
    return draggingCorner_.has_value() || editingMatte_ || (zoom_ && zoom_->isEditing());
}

void VFXEffectControlsView::interruptGestures() {
    // Has to be read before endCornerDrag clears draggingCorner_. With a drag open the flag
    // becomes true and cornerDragChanged ignores further moves; with none open it becomes false.
    invalidated_ = draggingCorner_.has_value();
    endCornerDrag();
    endMatteEditing();
    if (zoom_) zoom_->abandonEditing();
}

QWidget* VFXEffectControlsView::chromaKeyHeader() {
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("chromaKeyHeader"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new ChromaKeyColorPicker(store_, effectID_, box), 0, Qt::AlignVCenter);
    row->addWidget(studioLabel(QStringLiteral("키 색상"), 12.5, QFont::Normal, StudioPalette::primaryText(), box), 0,
                   Qt::AlignVCenter);
    colourWell_ = new QToolButton(box);
    colourWell_->setObjectName(QStringLiteral("keyColorWell"));
    colourWell_->setAccessibleName(QStringLiteral("키 색상"));
    colourWell_->setFixedSize(34, 20);
    connect(colourWell_, &QToolButton::clicked, this, [this] {
        const std::optional<EditorEffect> shown = effect();
        const RGBColor c = shown && shown->chromaKey ? shown->chromaKey->color : ChromaKeySettings{}.color;
        // The dialog is shown without blocking and belongs to the window, so the selection can
        // change or this view can go while it is open. The connection below ends with the view,
        // and chooseKeyColor checks the context again.
        auto* dialog = new QColorDialog(QColor::fromRgbF(float(c.red), float(c.green), float(c.blue)), window());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(QStringLiteral("키 색상"));
        connect(dialog, &QColorDialog::colorSelected, this, [this](const QColor& chosen) { chooseKeyColor(chosen); });
        dialog->open();
    });
    row->addWidget(colourWell_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    showsMatte_ = new QCheckBox(QStringLiteral("매트 출력"), box);
    showsMatte_->setAccessibleName(showsMatte_->text());
    showsMatte_->setFont(studioFont(12.5));
    showsMatte_->setToolTip(QString::fromUtf8(kShowMatteHelp));
    // clicked reports user action only, so the setChecked in the refresher below does not write
    // back to the store.
    connect(showsMatte_, &QCheckBox::clicked, this, [this](bool on) { setShowsMatte(on); });
    row->addWidget(showsMatte_, 0, Qt::AlignVCenter);
    refreshers_.push_back([this] {
        const std::optional<EditorEffect> shown = effect();
        // A missing effect or missing key settings show the defaults instead of leaving old values
        // on screen.
        const ChromaKeySettings key = shown && shown->chromaKey ? *shown->chromaKey : ChromaKeySettings{};
        const QColor c = QColor::fromRgbF(float(key.color.red), float(key.color.green), float(key.color.blue));
        const QString look =
            QStringLiteral("QToolButton { background: %1; border: 1px solid rgba(255,255,255,60); border-radius: 3px; }")
                .arg(c.name());
        if (colourWell_->styleSheet() != look) colourWell_->setStyleSheet(look);  // a re-polish per change only
        colourWell_->setToolTip(QStringLiteral("R %1  G %2  B %3")
                                    .arg(key.color.red, 0, 'f', 3)
                                    .arg(key.color.green, 0, 'f', 3)
                                    .arg(key.color.blue, 0, 'f', 3));
        showsMatte_->setChecked(key.showsMatte);
    });
    return box;
}

void VFXEffectControlsView::chooseKeyColor(const QColor& colour) {
    const EditContext now = currentContext();
    // The choice can arrive long after the dialog opened; a colour picked for an earlier target or
    // session is dropped.
    if (now.session != built_.session || now.target != built_.target) return;
    if (!colour.isValid()) return;
    const QColor srgb = colour.toExtendedRgb();
    if (!srgb.isValid()) return;
    // Extended RGB can hold components outside the sRGB range, which a wide-gamut colour may need:
    // 1.08 becomes 1 and -0.02 becomes 0.
    auto unit = [](float v) { return std::clamp(double(v), 0.0, 1.0); };
    store_->updateChromaKey(effectID_, RGBColor{unit(srgb.redF()), unit(srgb.greenF()), unit(srgb.blueF())}, std::nullopt);
    refresh();
}

void VFXEffectControlsView::setShowsMatte(bool shows) {
    const EditContext now = currentContext();
    if (now.session != built_.session || now.target != built_.target) return;
    store_->updateChromaKey(effectID_, std::nullopt, shows);
    // Also puts the checkbox back to the stored state if the store did not take the change.
    refresh();
}

QWidget* VFXEffectControlsView::matteGroup() {
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 10, 0, 0);
    rows->setSpacing(11);
    for (const EffectParameter& parameter : parameters(EffectKind::chromaKey))
        if (std::find(std::begin(kMatteRows), std::end(kMatteRows), parameter.id) != std::end(kMatteRows))
            rows->addWidget(matteRow(parameter, content));
    QWidget* group = makeEffectDisclosureGroup(QStringLiteral("매트 정리"), &folds_->matte, content, this);
    group->setObjectName(QStringLiteral("matteCleanup"));
    return group;
}

QWidget* VFXEffectControlsView::matteRow(const EffectParameter& parameter, QWidget* parent) {
    EffectValueRow row = EffectValueRow::make(store_, toQString(parameter.title), toQString(parameter.unit),
                                              parameter.range.lowerBound, parameter.range.upperBound, parent);
    row.box->setObjectName(toQString(toString(parameter.id)));
    row.box->setToolTip(QString::fromUtf8(matteHelp(parameter.id)));
    // The id and default are copied because the callbacks outlive the parameter reference.
    const EffectParameterID id = parameter.id;
    const double fallback = parameter.defaultValue;
    // A typed value is one write followed by a refresh. The slider writes continuously without
    // one, and its begin and end reports open and close the store's edit.
    row.field->onCommit = [this, id](double v) {
        writeMatte(id, v);
        refresh();
    };
    row.slider->onValue = [this, id](double v) { writeMatte(id, v); };
    row.slider->onEditingChanged = [this](bool began) { matteEditingChanged(began); };
    // The captured widgets are children of this view, so they last as long as the list that
    // updates them.
    refreshers_.push_back([this, id, fallback, field = row.field, slider = row.slider] {
        const std::optional<EditorEffect> shown = effect();
        const double v = shown ? shown->value(id) : fallback;
        field->setValue(v);
        slider->setValue(v);
    });
    return row.box;
}

void VFXEffectControlsView::writeMatte(EffectParameterID id, double value) {
    // Any change of project, workspace, session or target since construction stops the write.
    if (currentContext() != built_) return;
    store_->setEffectParameter(id, effectID_, value);
}

void VFXEffectControlsView::matteEditingChanged(bool began) {
    // The end is handled before the context check, so a drag begun in the old context is still
    // closed.
    if (!began) {
        endMatteEditing();
        return;
    }
    // A repeated begin is ignored; a second beginEditing would have no finish to match it.
    if (currentContext() != built_ || editingMatte_) return;
    editingMatte_ = true;
    store_->beginEditing();
}

void VFXEffectControlsView::cornerDragChanged(Point press, Point location) {
    if (invalidated_ || !pad_) return;
    const std::optional<Uuid> target = store_->effectTargetID();
    if (!target) return;
    const CornerPinPad::Frame frame = pad_->frame();
    const std::optional<EditorEffect> shown = effect();
    const std::optional<CornerPinSettings> settings = shown ? shown->cornerPin : std::nullopt;
    // The grab is decided by where the button went down, not by where the pointer is now. A press
    // that finds no corner opens no edit, and later moves of that drag test the same point again.
    if (!draggingCorner_) {
        const std::optional<int> corner = CornerPinPad::grabbedCorner(CornerPinPad::corners(settings), frame, press);
        if (!corner) return;
        draggingCorner_ = corner;
        dragTarget_ = target;
        dragSession_ = store_->session;
        // Opened once per drag, after the corner is known; endCornerDrag closes it.
        store_->beginEditing();
    }
    // Compared on each move, so a drag does not carry on into another target or session even if
    // the watch has not yet closed it.
    if (dragTarget_ != target || dragSession_ != store_->session) {
        interruptGestures();
        return;
    }
    const NormalizedPoint to = CornerPinPad::cornerAt(location, frame);
    // The new set is built from the settings just read from the store, not from the pad's drawn
    // corners.
    store_->setCornerPin(effectID_, CornerPinPad::moving(settings, *draggingCorner_, to));
    refresh();
}

void VFXEffectControlsView::cornerDragEnded() {
    endCornerDrag();
    // Only the release lifts the block left by an interruption, when no further interruption has
    // done so; the next press can then grab again.
    invalidated_ = false;
}

void VFXEffectControlsView::endCornerDrag() {
    if (!draggingCorner_) return;
    // The state is cleared before the store is told, so a nested call returns at the check above
    // instead of finishing twice.
    draggingCorner_.reset();
    dragTarget_.reset();
    dragSession_.reset();
    store_->finishSliderEditing();
}

void VFXEffectControlsView::endMatteEditing() {
    // Makes the end safe to call from the slider, an interruption and the destructor alike: only
    // the first call closes the edit.
    if (!editingMatte_) return;
    editingMatte_ = false;
    store_->finishSliderEditing();
}

}  // namespace kavri
