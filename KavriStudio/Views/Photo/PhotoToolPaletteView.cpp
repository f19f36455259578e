/*
 * Builds the vertical column of photo tools and keeps it in step with the store. A click goes
 * straight to the store, usually ending the current selection and comparison first, then opening
 * an inspector tab and switching on the tool's mode. The buttons do not mark themselves active:
 * the store's signals call refresh(), which works out enabled, active and visible states afresh.
 * PhotoToolButton paints its own background, icon and menu mark. The selection tool also remembers
 * its last shape, shared by its click, its long-press menu and its context menu.
 */
#include "PhotoToolPaletteView.hpp"

#include "PhotoTextEditor.hpp"

#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/DetailRetouchControls.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

constexpr int kButtonSize = 32;
// These strings are passed to openInspectorTab() to name the tab, so changing one changes which
// tab is asked for and not just a label.
constexpr const char* kLiquifyTab = "유동화";
constexpr const char* kCropTab = "자르기";
constexpr const char* kMaskTab = "마스크";
constexpr const char* kColorTab = "색상";

// The return after the switch covers a value outside the enumeration.
const char* selectionSymbol(PhotoSelectionTool tool) {
    switch (tool) {
    case PhotoSelectionTool::rectangle: return "rectangle.dashed";
    case PhotoSelectionTool::ellipse: return "circle.dashed";
    case PhotoSelectionTool::polygon: return "pentagon";
    }
    return "rectangle.dashed";
}

QString selectionTitle(PhotoSelectionTool tool) {
    switch (tool) {
    case PhotoSelectionTool::rectangle: return QStringLiteral("사각 선택");
    case PhotoSelectionTool::ellipse: return QStringLiteral("타원 선택");
    case PhotoSelectionTool::polygon: return QStringLiteral("다각형 선택");
    }
    return {};
}

// The order in which both selection menus list the shapes.
constexpr PhotoSelectionTool kSelectionShapes[] = {PhotoSelectionTool::rectangle, PhotoSelectionTool::ellipse,
                                                   PhotoSelectionTool::polygon};

// The line is placed by hand inside a holder of fixed size, centred across the column: 4 + 1 + 4
// makes the height of 9.
QWidget* separator(QWidget* parent) {
    auto* holder = new QWidget(parent);
    holder->setFixedSize(PhotoToolPaletteView::kWidth, 9);  // 4 points above and below the line
    auto* line = new QWidget(holder);
    line->setGeometry((PhotoToolPaletteView::kWidth - 22) / 2, 4, 22, 1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, StudioPalette::white(0.1));
    line->setPalette(palette);
    return holder;
}

}  // namespace

// The button shows an icon alone, so the accessible name carries its meaning for assistive
// technology. The tooltip is optional.
PhotoToolButton::PhotoToolButton(const char* symbol, const QString& help, const QString& accessibleName, QWidget* parent)
    : QToolButton(parent) {
    setFixedSize(kButtonSize, kButtonSize);
    setIconSize(QSize(16, 16));
    // Besides the flat look, this makes Qt repaint the button when the pointer enters or leaves,
    // which the hover opacity in paintEvent() depends on.
    setAutoRaise(true);
    // A click on a tool leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setSymbol(symbol);
    if (!help.isEmpty()) setToolTip(help);
    setAccessibleName(accessibleName);
}

// An unchanged symbol returns early, so the icon is not looked up again. setActive() likewise
// avoids needless repaints, which matters because refresh() runs on many signals.
void PhotoToolButton::setSymbol(const char* symbol) {
    if (symbol_ == symbol) return;
    symbol_ = symbol;
    setIcon(symbolIcon(symbol));
    update();
}

void PhotoToolButton::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    update();
}

// Paints everything without calling the base class, so Qt's own frame, pressed look and menu arrow
// do not appear.
void PhotoToolButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, width(), height());
    // The highlight and the accent bar along the bottom edge are painted before the opacity is
    // set, so they keep their full strength.
    if (active_) {
        p.fillRect(box, StudioPalette::white(0.11));
        p.fillRect(QRectF(0, height() - 2, width(), 2), StudioPalette::accent());
    }
    // Disabled wins over everything at 0.3, even for an active tool. Otherwise an active icon is
    // drawn at 1.0, one under the pointer at 0.85 and an idle one at 0.7.
    double opacity = active_ ? 1.0 : 0.7;
    if (!isEnabled()) opacity = 0.3;
    else if (underMouse() && !active_) opacity = 0.85;
    p.setOpacity(opacity);
    const QSize size = iconSize();
    // The normal pixmap is requested even for a disabled button, as the opacity above already dims
    // it. The device pixel ratio keeps it sharp on high-density screens.
    const QPixmap pixmap = icon().pixmap(size, devicePixelRatioF(), QIcon::Normal);
    p.drawPixmap(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), pixmap);
    if (marksMenu_) {
        // The corner triangle of a tool with a long-press menu.
        QPainterPath triangle;
        // On a 32-pixel button both are 29, so the corners are (29, 25), (29, 29) and (25, 29).
        // The triangle is dimmed together with the icon.
        const double right = width() - 3, bottom = height() - 3;
        triangle.moveTo(right, bottom - 4);
        triangle.lineTo(right, bottom);
        triangle.lineTo(right - 4, bottom);
        triangle.closeSubpath();
        p.fillPath(triangle, Qt::white);
    }
}

// Builds the column from top to bottom, then subscribes to the store and refreshes once. The store
// must not be null.
PhotoToolPaletteView::PhotoToolPaletteView(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    setFixedWidth(kWidth + 1);  // the divider on the left, then the column
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, StudioPalette::surface());
    setPalette(palette);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Both bars stay hidden because they would cover the narrow column; a window too low for all
    // the tools can still scroll it with the wheel.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    // The left margin of one pixel keeps the scroll area off the divider that paintEvent() draws
    // there.
    outer->setContentsMargins(1, 0, 0, 0);
    outer->addWidget(scroll);
    auto* column = new QWidget(scroll);
    column->setAutoFillBackground(false);
    scroll->setWidget(column);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 5, 0, 5);
    stack->setSpacing(3);
    auto add = [stack](QWidget* w) { stack->addWidget(w, 0, Qt::AlignHCenter); };
    // Handlers that capture this pointer do not keep the store alive between clicks. Each locks it
    // for the length of one call and does nothing if the store is gone.
    std::weak_ptr<StudioStore> weak = store_;

    layerPointer_ = new PhotoToolButton("cursorarrow", QStringLiteral("레이어 선택"), QStringLiteral("레이어 선택"), column);
    connect(layerPointer_, &QToolButton::clicked, this, [weak] {
        if (auto s = weak.lock()) s->selectPhotoLayerPointer();
    });
    add(layerPointer_);

    selection_ = new PhotoToolButton(selectionSymbol(lastSelection_), QStringLiteral("선택 도구 · 길게 누르면 사각·타원·다각형"),
                                     QStringLiteral("선택 도구"), column);
    selection_->setMarksMenu(true);
    // A short click selects the tool, while holding the button opens the menu.
    selection_->setPopupMode(QToolButton::DelayedPopup);
    selection_->setMenu(new QMenu(selection_));
    // The long-press menu is filled as it opens: the commands show only while a selection is held.
    connect(selection_->menu(), &QMenu::aboutToShow, this, [this] {
        // The menu object is reused, so without clearing it the entries would pile up with each
        // opening.
        selection_->menu()->clear();
        fillSelectionMenu(selection_->menu());
    });
    // A plain click takes the shape chosen last, which is also the one the icon shows.
    connect(selection_, &QToolButton::clicked, this, [this] { store_->selectPhotoSelectionTool(lastSelection_); });
    // A right click gets a menu of its own, created for each request. popup() returns at once, so
    // the menu lives on the heap and deletes itself when it closes.
    selection_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(selection_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = makeSelectionContextMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The requested position is relative to the button, while popup() expects screen
        // coordinates.
        menu->popup(selection_->mapToGlobal(at));
    });
    add(selection_);

    crop_ = new PhotoToolButton("crop", QStringLiteral("자르기"), QStringLiteral("자르기"), column);
    connect(crop_, &QToolButton::clicked, this, [weak] {
        auto s = weak.lock();
        if (!s) return;
        // Crop mode follows from the tab; opening it ends the brushes, masks and other modes.
        s->resetPhotoSelection();
        s->compareOriginal = false;
        s->openInspectorTab(kCropTab);
    });
    add(crop_);
    add(separator(column));
    maskBrush_ = new PhotoToolButton("paintbrush.pointed", QStringLiteral("마스크 브러시"), QStringLiteral("마스크 브러시"), column);
    connect(maskBrush_, &QToolButton::clicked, this, [weak] {
        auto s = weak.lock();
        if (!s) return;
        // The masks tab opens first (it ends the other canvas modes), then the brush draws into the
        // selected mask, or a new one when the layer has none.
        s->resetPhotoSelection();
        s->compareOriginal = false;
        s->openInspectorTab(kMaskTab);
        // This has to follow the opening of the tab, which would otherwise end the brush again.
        s->activateMaskTool(MaskTool::brush, MaskOperation::add, false);
    });
    add(maskBrush_);
    retouch_ = new PhotoToolButton("bandage", QStringLiteral("리터칭 도구"), QStringLiteral("리터칭 도구"), column);
    connect(retouch_, &QToolButton::clicked, this, [weak] {
        auto s = weak.lock();
        if (!s) return;
        // The brush paints on the canvas with the settings of the precision retouch section.
        s->resetPhotoSelection();
        s->compareOriginal = false;
        s->openInspectorTab("정밀");
        // Switched on last, because opening a tab ends the brushes that are running.
        retouch_controls::setRetouchBrushEnabled(*s, true);
    });
    add(retouch_);
    liquify_ = new PhotoToolButton("drop.triangle", QStringLiteral("유동화"), QStringLiteral("유동화"), column);
    connect(liquify_, &QToolButton::clicked, this, [weak] {
        auto s = weak.lock();
        if (!s) return;
        // Every other canvas mode ends first; the tab's opening ends the brushes, masks and crop.
        s->resetPhotoSelection();
        s->compareOriginal = false;
        s->openInspectorTab(kLiquifyTab);
        // The flag is set after the tab is open; its signal then brings refresh() to mark the
        // button active.
        s->liquifyEnabled = true;
    });
    add(liquify_);
    add(separator(column));
    pointColor_ = new PhotoToolButton("eyedropper", QStringLiteral("포인트 색상"), QStringLiteral("포인트 색상"), column);
    connect(pointColor_, &QToolButton::clicked, this, [weak] {
        auto s = weak.lock();
        if (!s) return;
        // The next canvas click picks a colour for the photo's own point colours.
        s->resetPhotoSelection();
        s->compareOriginal = false;
        s->openInspectorTab(kColorTab);
        // Sampling starts once the tab is open, so that ending the other modes cannot cancel it.
        s->beginPointColorSampling(ColorAdjustmentTarget::global());
    });
    add(pointColor_);
    text_ = new PhotoToolButton("textformat", QStringLiteral("텍스트"), QStringLiteral("텍스트"), column);
    connect(text_, &QToolButton::clicked, this, [this, weak] {
        auto s = weak.lock();
        if (!s) return;
        // Every canvas mode ends; the sheet adds a new text layer (no layer needs to be selected).
        s->resetPhotoSelection();
        s->compareOriginal = false;
        // The other tools leave this to the opening of their tab. No tab is opened here, so the
        // modes are ended explicitly.
        s->resetCanvasTools();
        // The result is ignored: when the window already shows a sheet, nothing opens and the
        // click has no further effect.
        PhotoTextEditor::present(s, std::nullopt, window());
    });
    add(text_);

    // The separator and the selection commands share one container, so refresh() shows or hides
    // them together with a single call.
    selectionGroup_ = new QWidget(column);
    auto* group = new QVBoxLayout(selectionGroup_);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(3);
    group->addWidget(separator(selectionGroup_), 0, Qt::AlignHCenter);
    toMask_ = new PhotoToolButton("circle.lefthalf.filled", QStringLiteral("선택으로 마스크"), QStringLiteral("선택으로 마스크"),
                                  selectionGroup_);
    connect(toMask_, &QToolButton::clicked, this, [weak] {
        if (auto s = weak.lock()) s->convertPhotoSelectionToMask();
    });
    group->addWidget(toMask_, 0, Qt::AlignHCenter);
    // The shortcut is only written into the help text, in the platform's own notation; nothing
    // here binds the key.
    const QString toLayerHelp = QStringLiteral("선택을 새 레이어로 · ") +
                                QKeySequence(Qt::CTRL | Qt::Key_J).toString(QKeySequence::NativeText);
    toLayer_ = new PhotoToolButton("square.on.square", toLayerHelp, toLayerHelp, selectionGroup_);
    connect(toLayer_, &QToolButton::clicked, this, [weak] {
        if (auto s = weak.lock()) s->copyPhotoSelectionToNewLayer();
    });
    group->addWidget(toLayer_, 0, Qt::AlignHCenter);
    // An empty help text means that no tooltip is set.
    commands_ = new PhotoToolButton("ellipsis", QString(), QStringLiteral("선택 영역 작업"), selectionGroup_);
    // The button has no action of its own: pressing it opens the menu at once. As with the
    // selection tool, the entries are rebuilt each time.
    commands_->setPopupMode(QToolButton::InstantPopup);
    commands_->setMenu(new QMenu(commands_));
    connect(commands_->menu(), &QMenu::aboutToShow, this, [this] {
        commands_->menu()->clear();
        addSelectionCommands(commands_->menu());
    });
    group->addWidget(commands_, 0, Qt::AlignHCenter);
    stack->addWidget(selectionGroup_, 0, Qt::AlignHCenter);
    // Takes up the spare height, so the tools stay together at the top.
    stack->addStretch();

    // Each signal leads to the same full refresh and its value is ignored. The order in which
    // several of them arrive therefore does not affect the final state.
    auto onChange = [this] { refresh(); };
    connections_.push_back(store_->photoSelection.subscribe([onChange](const PhotoSelectionState&) { onChange(); }));
    connections_.push_back(store_->project.subscribe([onChange](const StudioProject&) { onChange(); }));
    connections_.push_back(store_->selectedLayer.subscribe([onChange](const std::optional<Uuid>&) { onChange(); }));
    connections_.push_back(store_->isBusy.subscribe([onChange](bool) { onChange(); }));
    connections_.push_back(store_->liquifyEnabled.subscribe([onChange](bool) { onChange(); }));
    connections_.push_back(store_->maskEditingEnabled.subscribe([onChange](bool) { onChange(); }));
    connections_.push_back(store_->retouchEnabled.subscribe([onChange](bool) { onChange(); }));
    connections_.push_back(store_->pickingRetouchSource.subscribe([onChange](bool) { onChange(); }));
    connections_.push_back(store_->maskEditingEnabled.subscribe([onChange](bool) { onChange(); }));
    connections_.push_back(store_->inspectorTab.subscribe([onChange](const std::string&) { onChange(); }));
    connections_.push_back(store_->compareOriginal.subscribe([onChange](bool) { onChange(); }));
    connections_.push_back(store_->pointColorSampleTarget.subscribe(
        [onChange](const std::optional<PointColorSampleTarget>&) { onChange(); }));
    // Sets the first state. It comes last because refresh() uses the buttons without checking that
    // they exist.
    refresh();
}

// Draws the divider into the one pixel of width that the constructor added to the column.
void PhotoToolPaletteView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter p(this);
    p.fillRect(QRect(0, 0, 1, height()), StudioPalette::white(0.07));
}

// Remembers the shape and changes the icon before selecting the tool, so that the next plain click
// repeats this choice.
void PhotoToolPaletteView::chooseSelection(PhotoSelectionTool tool) {
    lastSelection_ = tool;
    selection_->setSymbol(selectionSymbol(tool));
    store_->selectPhotoSelectionTool(tool);
}

void PhotoToolPaletteView::fillSelectionMenu(QMenu* menu) {
    for (PhotoSelectionTool tool : kSelectionShapes)
        menu->addAction(symbolIcon(selectionSymbol(tool)), selectionTitle(tool), this, [this, tool] { chooseSelection(tool); });
    // While a selection is held, the long-press menu also offers the commands of the ellipsis
    // menu; both come from addSelectionCommands().
    if (store_->hasPhotoSelection()) {
        menu->addSeparator();
        addSelectionCommands(menu);
    }
}

// Lists the shapes alone, without icons or selection commands, whether or not a selection is held.
// The menu belongs to the given parent unless the caller arranges for it to go earlier.
QMenu* PhotoToolPaletteView::makeSelectionContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    for (PhotoSelectionTool tool : kSelectionShapes)
        menu->addAction(selectionTitle(tool), this, [this, tool] { chooseSelection(tool); });
    return menu;
}

void PhotoToolPaletteView::addSelectionCommands(QMenu* menu) {
    std::weak_ptr<StudioStore> weak = store_;
    // Turns a member function of the store into a menu handler. Each handler holds the store
    // weakly, so a menu left open does not prolong its life.
    auto command = [weak](void (StudioStore::*operation)()) {
        return [weak, operation] {
            if (auto s = weak.lock()) ((*s).*operation)();
        };
    };
    menu->addAction(QStringLiteral("선택 반전"), command(&StudioStore::invertPhotoSelection));
    menu->addAction(QStringLiteral("선택 해제"), command(&StudioStore::deselectPhotoSelection));
    menu->addSeparator();
    menu->addAction(QStringLiteral("선택으로 마스크"), command(&StudioStore::convertPhotoSelectionToMask));
    menu->addAction(QStringLiteral("선택을 새 레이어로"), command(&StudioStore::copyPhotoSelectionToNewLayer));
}

// Reads everything from the store and keeps no state of its own, so it can be called at any time
// after construction.
void PhotoToolPaletteView::refresh() {
    const StudioStore& s = *store_;
    // Disabling the palette disables all its buttons while the store is busy. Their own settings
    // below are kept and take effect again when it is enabled.
    setEnabled(!*s.isBusy);
    const bool hasLayer = s.selectedImageLayer() != nullptr;
    // These tools need a selected image layer. The text tool is left out on purpose of this list,
    // as it adds a layer of its own.
    for (PhotoToolButton* b : {layerPointer_, selection_, crop_, retouch_, liquify_, pointColor_, maskBrush_})
        b->setEnabled(hasLayer);
    // The retouch tool also stays marked while its source is being picked.
    retouch_->setActive(*s.retouchEnabled || *s.pickingRetouchSource);
    maskBrush_->setActive(*s.maskEditingEnabled);
    pointColor_->setActive(s.isColorSamplingActive());
    crop_->setActive(s.isPhotoCropActive());
    layerPointer_->setActive(s.photoSelectionPrefersLayerPointer());
    selection_->setActive(s.isPhotoSelectionToolActive());
    liquify_->setActive(*s.liquifyEnabled);
    const bool held = s.hasPhotoSelection();
    // The group disappears without a selection. With one it is shown even when no layer is
    // selected, but the mask and new-layer buttons are then disabled.
    selectionGroup_->setVisible(held);
    toMask_->setEnabled(held && hasLayer);
    toLayer_->setEnabled(held && hasLayer);
}

}  // namespace kavri
