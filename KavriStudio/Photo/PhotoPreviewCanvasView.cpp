/*
 * Shows the photo preview canvas, a busy bar or an import prompt, depending on the store's preview
 * image and rendering flag. The constructor builds the three children and subscribes to the store
 * and the viewport; from then on, published changes drive the view. Zoom travels the other way:
 * the viewport's requested dimension is handed to the store after a delay, and the store is asked
 * for a new preview.
 */
#include "Photo/PhotoPreviewCanvasView.hpp"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "Photo/CanvasImageView.hpp"
#include "Platform/Interface/StudioButtons.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

// The shared pointers are moved into the members, so the body must use store_ and viewport_; the
// parameters are empty by then. Child widgets belong to their Qt parent and need no delete.
PhotoPreviewCanvasView::PhotoPreviewCanvasView(std::shared_ptr<StudioStore> store,
                                               std::shared_ptr<CanvasViewportController> viewport, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), viewport_(std::move(viewport)) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, StudioPalette::grey(0.035));
    setPalette(palette);

    canvas_ = new CanvasImageView(store_, viewport_, this);
    rendering_ = new QProgressBar(this);
    // An equal minimum and maximum put the Qt progress bar into its busy state, as no percentage
    // is known.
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

    // Recorded before subscribing, so a notification carrying the same project or layer does not
    // reset the zoom.
    shownProject_ = store_->project->id;
    shownLayer_ = *store_->selectedLayer;
    // The callbacks capture this as a raw pointer, so none may run after the view is gone;
    // connections_ holds their handles.
    connections_.push_back(store_->photoPreviewImage.subscribe([this](const auto&) { showCurrentState(); }));
    connections_.push_back(store_->isRendering.subscribe([this](bool) { showCurrentState(); }));
    connections_.push_back(viewport_->requestedPreviewDimension.subscribe([this](int) { scheduleResolutionHandOff(); }));
    connections_.push_back(store_->project.subscribe([this](const StudioProject& project) {
        // Other edits to the project arrive here too; only a different id refits the view.
        if (project.id == shownProject_) return;
        shownProject_ = project.id;
        viewport_->fitToView();
    }));
    // The image workspace keeps its zoom from layer to layer; a raw photo starts fitted.
    connections_.push_back(store_->selectedLayer.subscribe([this](const std::optional<Uuid>& layer) {
        if (layer == shownLayer_) return;
        shownLayer_ = layer;
        if (store_->project->workspace == Workspace::raw) viewport_->fitToView();
    }));
    // Turning a brush or mask editing on returns the canvas from the hand or zoom tool.
    for (Published<bool>* flag : {&store_->liquifyEnabled, &store_->retouchEnabled, &store_->maskEditingEnabled}) {
        // Each flag gets its own wasOn, starting from its present value. Only a change from off to
        // on switches the tool, so a repeated "on" does not take the hand tool away from a user
        // who chose it while the brush was active.
        connections_.push_back(flag->subscribe([this, wasOn = **flag](bool on) mutable {
            const bool turnedOn = on && !wasOn;
            wasOn = on;
            if (turnedOn && *store_->canvasNavigationTool != CanvasNavigationTool::edit)
                store_->canvasNavigationTool = CanvasNavigationTool::edit;
        }));
    }
    showCurrentState();
    scheduleResolutionHandOff();
}

void PhotoPreviewCanvasView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The canvas and placeholder overlap and fill the view, so they are placed by hand rather than
    // by a layout. The bar is centred: a width of 920 puts it at (920 - 120) / 2 = 400.
    canvas_->setGeometry(rect());
    placeholder_->setGeometry(rect());
    rendering_->move((width() - rendering_->width()) / 2, (height() - rendering_->height()) / 2);
}

void PhotoPreviewCanvasView::showCurrentState() {
    // At most one child is visible. An existing picture wins over rendering, so the canvas stays
    // up without a bar while a new preview is made.
    const bool hasPicture = *store_->photoPreviewImage != nullptr;
    canvas_->setVisible(hasPicture);
    rendering_->setVisible(!hasPicture && *store_->isRendering);
    placeholder_->setVisible(!hasPicture && !*store_->isRendering);
}

// Only the last dimension of a burst of zoom steps reaches the store, and only when it differs.
void PhotoPreviewCanvasView::scheduleResolutionHandOff() {
    // The burst rule rests on this assignment: the new timer takes the place of the pending one.
    resolutionTimer_ = dispatch::MainQueue::shared()->startTimer(kResolutionSettleDelay, [this] {
        if (usesTimeline(store_->project->workspace)) return;
        // Workspace and dimension are read when the timer fires, not when it was started, so the
        // latest values count.
        const int dimension = *viewport_->requestedPreviewDimension;
        if (*store_->previewMaxDimension == dimension) return;
        store_->previewMaxDimension = dimension;
        store_->refreshPreview();
    });
}

}  // namespace kavri
