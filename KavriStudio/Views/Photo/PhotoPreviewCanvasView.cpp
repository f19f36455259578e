/*
 * Shows the rendered photo over its backdrop, with a busy bar or an import prompt in its place
 * while there is no picture, and up to two strips above. Store and viewport signals drive it:
 * showCurrentState picks what fills the main area, showStrips updates the frequency strip, and
 * layOut places everything by hand. The view also passes the viewport's resolution wishes back to
 * the store, delayed so that zooming does not start a render at each step. Board backdrops are
 * requested from the picture on show, so visibility has to be settled before refreshBoardBackdrop
 * runs.
 */
#include "PhotoPreviewCanvasView.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

#include "CanvasImageView.hpp"
#include "PhotoBackdropView.hpp"
#include "Views/Color/ColorSamplingStripView.hpp"
#include "Platform/Interface/StudioButtons.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/PhotoPreviewImage.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

// The store parameter has been moved from by the time backdrop_ is set, so that initialiser reads
// the member store_, which therefore has to be initialised first.
PhotoPreviewCanvasView::PhotoPreviewCanvasView(std::shared_ptr<StudioStore> store,
                                               std::shared_ptr<CanvasViewportController> viewport, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), viewport_(std::move(viewport)), backdrop_(store_->photoBackdrop) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, StudioPalette::grey(0.035));
    setPalette(palette);

    canvas_ = new CanvasImageView(store_, viewport_, this);
    // The backdrop fills the whole canvas, behind and around the photo.
    canvas_->setBackdropPainter([backdrop = backdrop_](QPainter& p, const QRectF& area, const QRectF&) {
        PhotoBackdropView::paint(p, *backdrop, area);
    });
    rendering_ = new QProgressBar(this);
    rendering_->setRange(0, 0);
    rendering_->setTextVisible(false);
    rendering_->setFixedSize(120, 6);
    rendering_->setAccessibleName(QStringLiteral("사진 렌더링 중"));

    placeholder_ = new QWidget(this);
    auto* column = new QVBoxLayout(placeholder_);
    column->setSpacing(16);
    column->addStretch();
    auto* title = new QLabel(QStringLiteral("미디어 가져오기"), placeholder_);
    title->setFont(studioFont(15.5, QFont::Medium));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    import_ = new StudioActionButton(QStringLiteral("가져오기…"), placeholder_);
    column->addWidget(import_, 0, Qt::AlignHCenter);
    column->addStretch();
    connect(import_, &QPushButton::clicked, this, [this] { store_->chooseAndImportMedia(std::nullopt); });

    // A strip of one row above the canvas: a label, then its button on the right.
    auto strip = [this](QLabel*& label, QPushButton*& button, const QString& buttonTitle) {
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(10, 5, 10, 5);
        layout->setSpacing(8);
        label = new QLabel(row);
        label->setFont(studioFont(12.5));
        layout->addWidget(label);
        layout->addStretch();
        button = new StudioActionButton(buttonTitle, row);
        static_cast<StudioActionButton*>(button)->setFontPoints(12.5);
        layout->addWidget(button);
        return row;
    };
    samplingStrip_ = new ColorSamplingStripView(store_, this);
    // No layout manager holds the strips, so a change in the sampling strip has to ask for new
    // positions itself.
    samplingStrip_->changed = [this] { layOut(); };
    frequencyBar_ = strip(frequencyBand_, composite_, QStringLiteral("합성 보기"));
    connect(composite_, &QPushButton::clicked, this,
            [this] { store_->selectFrequencyPreviewMode(FrequencyPreviewMode::composite); });
    connections_.push_back(store_->frequencyPreviewMode.subscribe([this](FrequencyPreviewMode) { showStrips(); }));
    connections_.push_back(store_->compareOriginal.subscribe([this](bool) { showStrips(); }));
    connections_.push_back(store_->inspectorTab.subscribe([this](const std::string&) { showStrips(); }));

    shownLayer_ = *store_->selectedLayer;
    connections_.push_back(store_->photoPreviewImage.subscribe([this](const auto&) {
        // Comes first because refreshBoardBackdrop gives up while the canvas is hidden; in the
        // other order the first picture would get no board.
        showCurrentState();
        refreshBoardBackdrop();  // each new picture, also one with the same pixels
    }));
    connections_.push_back(backdrop_->settings.subscribe([this](const PhotoBackdropSettings&) {
        canvas_->update();
        refreshBoardBackdrop();
    }));
    connections_.push_back(backdrop_->boardImage.subscribe([this](const auto&) { canvas_->update(); }));
    connections_.push_back(store_->isRendering.subscribe([this](bool) { showCurrentState(); }));
    connections_.push_back(viewport_->requestedPreviewDimension.subscribe([this](int) { scheduleResolutionHandOff(); }));
    // "100%" renders the photo at its own resolution; the store refreshes only on a real change.
    connections_.push_back(viewport_->isActualPixels.subscribe([this](bool on) { store_->photoActualPixels = on; }));
    // Hands over the viewport's present state too, without waiting for its next change.
    store_->photoActualPixels = *viewport_->isActualPixels;
    connections_.push_back(store_->project.subscribe([this](const StudioProject&) { showStrips(); }));
    // The image workspace keeps its zoom from layer to layer; a raw photo starts fitted.
    connections_.push_back(store_->selectedLayer.subscribe([this](const std::optional<Uuid>& layer) {
        // The strips and the board are handled before the check for an unchanged layer, so they
        // also follow a repeated signal. Only the refit below is limited to a real change of
        // layer.
        showStrips();
        // Another layer's board goes at once; the new one follows from the photo on show.
        if (!canvas_->isHidden()) {
            backdrop_->resetBoard(layer);
            refreshBoardBackdrop();
        }
        if (layer == shownLayer_) return;
        shownLayer_ = layer;
        if (store_->project->workspace == Workspace::raw) viewport_->fitToView();
    }));
    // Turning a brush or mask editing on returns the canvas from the hand or zoom tool.
    for (Published<bool>* flag : {&store_->liquifyEnabled, &store_->retouchEnabled, &store_->maskEditingEnabled}) {
        // Each flag has its own wasOn, and only a step from off to on switches the tool. A
        // repeated "on" changes nothing, so the hand or zoom tool can still be picked while a
        // brush stays enabled.
        connections_.push_back(flag->subscribe([this, wasOn = **flag](bool on) mutable {
            const bool turnedOn = on && !wasOn;
            wasOn = on;
            if (turnedOn && *store_->canvasNavigationTool != CanvasNavigationTool::edit)
                store_->canvasNavigationTool = CanvasNavigationTool::edit;
        }));
    }
    // Sets up the first view by the same paths the signals use, with the visibility again settled
    // before the board is asked for.
    showStrips();
    showCurrentState();
    refreshBoardBackdrop();
    scheduleResolutionHandOff();
}

QPushButton* PhotoPreviewCanvasView::samplingEndButton() const { return samplingStrip_->endButton(); }

void PhotoPreviewCanvasView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

// The strips that apply stack at the top; the picture takes the rest.
void PhotoPreviewCanvasView::layOut() {
    // Hidden strips take no room. In a view of 800 by 600 with one strip 30 high, the canvas gets
    // 800 by 570 starting at y 30, and the 120 by 6 busy bar lands at (339, 311). If the strips
    // are taller than the view, the picture's height is held at 0.
    int top = 0;
    for (QWidget* strip : {static_cast<QWidget*>(samplingStrip_), frequencyBar_}) {
        // isHidden looks at the strip's own state, while isVisible would also be false as long as
        // the window itself is not on screen.
        if (strip->isHidden()) continue;
        const int h = strip->sizeHint().height();
        strip->setGeometry(0, top, width(), h);
        top += h;
    }
    const QRect below(0, top, width(), std::max(height() - top, 0));
    canvas_->setGeometry(below);
    placeholder_->setGeometry(below);
    rendering_->move(below.center() - QPoint(rendering_->width() / 2, rendering_->height() / 2));
}

// Asks the editor service afresh whether a frequency band is on show, so several signals can
// simply call this. It ends in layOut because showing or hiding the strip moves the canvas.
void PhotoPreviewCanvasView::showStrips() {
    const bool band = store_->services().editor->frequencyPreviewRequest(*store_).has_value();
    frequencyBar_->setVisible(band);
    switch (*store_->frequencyPreviewMode) {
    case FrequencyPreviewMode::tone: frequencyBand_->setText(QStringLiteral("톤")); break;
    case FrequencyPreviewMode::texture: frequencyBand_->setText(QStringLiteral("질감")); break;
    case FrequencyPreviewMode::composite: frequencyBand_->setText(QStringLiteral("합성")); break;
    }
    layOut();
}

// Exactly one of the three is shown. A picture wins over rendering, so the old photo stays up
// while a new one is made; the busy bar appears only without a picture, and the import prompt only
// when nothing is rendering either.
void PhotoPreviewCanvasView::showCurrentState() {
    const bool hasPicture = *store_->photoPreviewImage != nullptr;
    canvas_->setVisible(hasPicture);
    rendering_->setVisible(!hasPicture && *store_->isRendering);
    placeholder_->setVisible(!hasPicture && !*store_->isRendering);
}

void PhotoPreviewCanvasView::refreshBoardBackdrop() {
    const std::shared_ptr<const PhotoPreviewImage> picture = *store_->photoPreviewImage;
    if (!picture || canvas_->isHidden()) return;
    if (backdrop_->settings->mode != PhotoBackdropMode::board) return;
    // The board is made from the plain photo only; while another picture shows, the old board stays.
    if (store_->pointRangePreview->has_value() || *store_->showMaskOverlay) return;
    if (store_->services().editor->frequencyPreviewRequest(*store_).has_value()) return;  // a band on show
    // The bitmap pointer shares ownership of the whole preview image, so the picture lives as long
    // as the board work holds it and its pixels need no copy.
    backdrop_->scheduleBoard(std::shared_ptr<const imaging::Bitmap>(picture, &picture->bitmap), *store_->selectedLayer);
}

// Only the last dimension of a burst of zoom steps reaches the store, and only when it differs.
void PhotoPreviewCanvasView::scheduleResolutionHandOff() {
    // Each call replaces the timer held in resolutionTimer_ and so starts the wait again.
    // Workspace and dimension are read when it fires, not when it is set: requests for 1000, 1400
    // and 2000 in quick succession give one refresh at 2000, and a zoom that returns to the
    // store's current value gives none.
    resolutionTimer_ = dispatch::MainQueue::shared()->startTimer(kResolutionSettleDelay, [this] {
        if (usesTimeline(store_->project->workspace)) return;
        const int dimension = *viewport_->requestedPreviewDimension;
        if (*store_->previewMaxDimension == dimension) return;
        store_->previewMaxDimension = dimension;
        store_->refreshPreview();
    });
}

}  // namespace kavri
