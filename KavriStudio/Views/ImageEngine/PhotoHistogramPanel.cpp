/*
 * Shows two folding sections for the selected photo: an RGB histogram and the facts read from its
 * source file. The histogram follows the store, whose snapshot and open state lead to
 * showHistogram and from there to the view that paints it. The facts take a longer way: a change
 * of layer or project calls restartMetadata, which compares the source with the last one, starts a
 * read in the background and lets showInformation rebuild the rows before and after it. Reads are
 * started only between showEvent and hideEvent.
 */
#include "PhotoHistogramPanel.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {
namespace {

// Shared by the drawing and the message that takes its place, so the section does not shrink when
// they swap. The view's sizeHint repeats the number.
constexpr int kHistogramHeight = 88;

// The index follows the channel array in paintEvent: 0 red, 1 green, anything else blue.
QColor channelColour(int channel) {
    switch (channel) {
        case 0: return QColor::fromRgbF(0.9f, 0.26f, 0.27f);
        case 1: return QColor::fromRgbF(0.26f, 0.78f, 0.4f);
        default: return QColor::fromRgbF(0.3f, 0.52f, 0.96f);
    }
}

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

// A section header that opens and closes its content, like a disclosure triangle.
QToolButton* disclosure(const QString& title, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(title);
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setFont(studioFont(13.5, QFont::DemiBold));
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; padding: 2px 0; }")
                              .arg(StudioPalette::primaryText().name()));
    auto arrow = [button](bool open) { button->setArrowType(open ? Qt::DownArrow : Qt::RightArrow); };
    QObject::connect(button, &QToolButton::toggled, button, arrow);
    // toggled fires only on a change, so the first arrow has to be set by hand.
    arrow(false);
    return button;
}

QLabel* rowLabel(const QString& text, const QColor& colour, QWidget* parent, bool monospacedDigits = false) {
    QLabel* label = studioLabel(text, 12.5, QFont::Normal, colour, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Qt 6.4 cannot ask the font for tabular digits; the numbers keep the font's own widths.
    (void)monospacedDigits;
    return label;
}

}  // namespace

PhotoHistogramView::PhotoHistogramView(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHistogramHeight);
    setAccessibleName(QStringLiteral("편집 결과의 빨강·초록·파랑 히스토그램"));
}

void PhotoHistogramView::setSnapshot(std::optional<PhotoHistogramSnapshot> snapshot) {
    snapshot_ = std::move(snapshot);
    update();
}

double PhotoHistogramView::peak(const PhotoHistogramSnapshot& s) {
    // Starting at 1 keeps channelPath from dividing by zero when all bins are empty.
    std::uint32_t top = 1;
    for (const auto* bins : {&s.red, &s.green, &s.blue})
        for (std::uint32_t v : *bins) top = std::max(top, v);
    return top;
}

QPainterPath PhotoHistogramView::channelPath(const std::vector<std::uint32_t>& bins, double peak, QSizeF size) {
    QPainterPath path;
    if (bins.size() != 256) return path;
    const double w = size.width(), h = size.height();
    // The outline starts at the bottom left and ends at the bottom right, so closing it runs along
    // the baseline and the fill lies under the curve.
    path.moveTo(0, h);
    // Bin 0 falls on the left edge and bin 255 on the right, hence 255 steps and not 256. At
    // height 88 with a peak of 200, a bin of 50 gives y = 88 * (1 - 0.25) = 66, and a bin of 200
    // reaches the top at y = 0.
    for (int j = 0; j < 256; ++j) path.lineTo(w * j / 255.0, h * (1 - bins[std::size_t(j)] / peak));
    path.lineTo(w, h);
    path.closeSubpath();
    return path;
}

void PhotoHistogramView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.22f));
    const double w = width(), h = height();
    p.setPen(QPen(StudioPalette::white(0.08), 0.5));
    for (double f : {0.25, 0.5, 0.75}) p.drawLine(QPointF(w * f, 0), QPointF(w * f, h));
    // Without a snapshot only the background and the grid are painted.
    if (!snapshot_) return;
    // Set after the background and grid, which are painted normally. Screening makes overlapping
    // channels lighter instead of letting the last one cover the others.
    p.setCompositionMode(QPainter::CompositionMode_Screen);
    // One peak for the three channels keeps their heights comparable.
    const double top = peak(*snapshot_);
    const std::vector<std::uint32_t>* channels[3] = {&snapshot_->red, &snapshot_->green, &snapshot_->blue};
    for (int c = 0; c < 3; ++c) {
        QPainterPath path = channelPath(*channels[c], top, QSizeF(w, h));
        // channelPath returns an empty path for a channel without exactly 256 bins; the other
        // channels are still drawn.
        if (path.isEmpty()) continue;
        p.fillPath(path, withAlpha(channelColour(c), 0.4));
        p.strokePath(path, QPen(withAlpha(channelColour(c), 0.8), 0.7));
    }
}

PhotoHistogramPanel::PhotoHistogramPanel(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    histogramToggle_ = disclosure(QStringLiteral("RGB 히스토그램"), this);
    histogramToggle_->setToolTip(QStringLiteral(
        "마스크 표시를 제외한 편집 결과의 RGB 밝기 분포입니다. 센서 RAW 또는 HDR 노출 측정값이 아닙니다."));
    column->addWidget(histogramToggle_);
    histogramContent_ = new QWidget(this);
    auto* histogramColumn = new QVBoxLayout(histogramContent_);
    histogramColumn->setContentsMargins(0, 7, 0, 0);
    histogramColumn->setSpacing(5);
    histogram_ = new PhotoHistogramView(histogramContent_);
    histogramColumn->addWidget(histogram_);
    histogramMessage_ = studioLabel(QString(), 12.5, QFont::Normal, StudioPalette::secondaryText(), histogramContent_);
    histogramMessage_->setAlignment(Qt::AlignCenter);
    histogramMessage_->setMinimumHeight(kHistogramHeight);
    histogramColumn->addWidget(histogramMessage_);
    auto* axis = new QHBoxLayout;
    for (const char* mark : {"0", "128", "255"}) {
        // A stretch before each mark but the first spreads them to the left, middle and right of
        // the axis.
        if (mark[0] != '0') axis->addStretch(1);
        axis->addWidget(studioLabel(QString::fromLatin1(mark), 11, QFont::Normal, StudioPalette::secondaryText(), histogramContent_));
    }
    histogramColumn->addLayout(axis);
    column->addWidget(histogramContent_);

    informationToggle_ = disclosure(QStringLiteral("사진 정보"), this);
    column->addWidget(informationToggle_);
    informationContent_ = new QWidget(this);
    informationRows_ = new QVBoxLayout(informationContent_);
    informationRows_->setContentsMargins(0, 7, 0, 0);
    informationRows_->setSpacing(5);
    column->addWidget(informationContent_);
    column->addStretch(1);

    connect(histogramToggle_, &QToolButton::toggled, this, [this](bool open) {
        // Clicks pass the open state on to the store; the comparison avoids writing a value it
        // already has.
        if (*store_->photoHistogramVisible != open) store_->photoHistogramVisible = open;
        showHistogram();
    });
    // Unlike the histogram's, this section's open state lives only in its button and starts
    // closed.
    connect(informationToggle_, &QToolButton::toggled, this, [this](bool) { showInformation(); });
    connections_.push_back(store_->photoHistogram.subscribe([this](const auto&) { showHistogram(); }));
    connections_.push_back(store_->photoHistogramVisible.subscribe([this](bool) { showHistogram(); }));
    connections_.push_back(store_->selectedLayer.subscribe([this](const auto&) { restartMetadata(); }));
    // The project signal may also fire for edits that leave the photo's source alone;
    // restartMetadata filters those out.
    connections_.push_back(store_->project.subscribe([this](const auto&) { restartMetadata(); }));
    showHistogram();
    showInformation();
}

// isHidden asks for the label's own state. isVisible would also be false while the section is
// closed or the panel is off screen, and the message would be lost.
QString PhotoHistogramPanel::histogramMessage() const { return histogramMessage_->isHidden() ? QString() : histogramMessage_->text(); }

QStringList PhotoHistogramPanel::informationRows() const {
    QStringList rows;
    for (int i = 0; i < informationRows_->count(); ++i)
        if (auto* label = qobject_cast<QLabel*>(informationRows_->itemAt(i)->widget())) rows << label->text();
    return rows;
}

void PhotoHistogramPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown, the panel asks for the histogram; the store refreshes the preview to compute it.
    if (!*store_->photoHistogramVisible) store_->photoHistogramVisible = true;
    // Must be set before restartMetadata, which returns at once without it.
    metadataRequested_ = true;
    // Forces a new read on each showing, even when the source is the one read last time.
    started_ = false;
    restartMetadata();
}

void PhotoHistogramPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Drops a read still under way. The rows stay as they are until the panel is shown again.
    metadataTask_ = {};
    metadataRequested_ = false;
}

void PhotoHistogramPanel::showHistogram() {
    const bool open = *store_->photoHistogramVisible;
    if (histogramToggle_->isChecked() != open) {
        // Blocking keeps the store's state from being written back to it through toggled. It also
        // silences the arrow's own handler, so the arrow is set here.
        QSignalBlocker block(histogramToggle_);
        histogramToggle_->setChecked(open);
        histogramToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    }
    histogramContent_->setVisible(open);
    const std::optional<PhotoHistogramSnapshot>& snapshot = *store_->photoHistogram;
    // Two cases are not drawn, each with its own message: no snapshot yet, which reads as still
    // computing, and a snapshot with no sampled pixels, which reads as nothing visible.
    const bool drawn = snapshot && snapshot->sampledPixelCount > 0;
    histogram_->setVisible(drawn);
    histogram_->setSnapshot(drawn ? snapshot : std::nullopt);
    histogramMessage_->setVisible(!drawn);
    histogramMessage_->setText(!snapshot ? QStringLiteral("편집 결과를 계산하는 중…") : QStringLiteral("보이는 픽셀이 없습니다."));
}

std::optional<PhotoHistogramPanel::MetadataRequest> PhotoHistogramPanel::currentRequest() const {
    const ImageLayer* layer = store_->selectedImageLayer();
    const MediaAsset* asset = layer ? store_->project->asset(layer->assetID) : nullptr;
    if (!asset) return std::nullopt;
    // Path and bookmark are part of the comparison, so an asset that keeps its id but points to
    // another file is read again.
    return MetadataRequest{asset->id, asset->path, asset->bookmark};
}

void PhotoHistogramPanel::restartMetadata() {
    if (!metadataRequested_) return;
    std::optional<MetadataRequest> request = currentRequest();
    // Two empty requests compare equal, so request_ alone could not tell "nothing asked yet" from
    // "nothing selected"; started_ makes the first pass go through.
    if (started_ && request == request_) return;  // the same source is not read again
    started_ = true;
    request_ = request;
    metadataTask_ = {};  // a read for the previous source is cancelled and never shown
    metadata_.reset();
    metadataUnavailable_ = false;
    // Called before the read starts, so the previous photo's facts leave the screen at once.
    showInformation();
    if (!request) return;
    const ImageLayer* layer = store_->selectedImageLayer();
    // currentRequest has just found this layer and asset, so neither pointer is null. The asset is
    // copied because the read runs off the main thread, where the project may change meanwhile.
    MediaAsset asset = *store_->project->asset(layer->assetID);
    metadataTask_ = dispatch::Task<PhotoMetadata>::run(
        [asset](const dispatch::CancellationToken& token) { return PhotoMetadataReader::shared().read(asset, token); },
        [this](dispatch::Outcome<PhotoMetadata> outcome) {
            // Whoever cancelled has already set the state, so nothing is touched here; marking the
            // facts unavailable would be wrong for the new source.
            if (outcome.isCancelled()) return;
            if (outcome.hasValue()) metadata_ = outcome.value();
            else metadataUnavailable_ = true;
            showInformation();
        });
}

void PhotoHistogramPanel::showInformation() {
    informationContent_->setVisible(informationToggle_->isChecked());
    // The rows are rebuilt from nothing each time. takeAt hands over the item, and deleting an
    // item does not delete its widget, so both are deleted.
    while (QLayoutItem* item = informationRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto add = [this](const QString& text, const QColor& colour, bool digits = false) {
        informationRows_->addWidget(rowLabel(text, colour, informationContent_, digits));
    };
    const QColor primary = StudioPalette::primaryText(), secondary = StudioPalette::secondaryText();
    const ImageLayer* layer = store_->selectedImageLayer();
    const MediaAsset* asset = layer ? store_->project->asset(layer->assetID) : nullptr;
    // The name comes from the project and not from the file, so it shows while the read runs and
    // also when it fails.
    if (asset) add(toQString(asset->name.str()), primary);
    // Empty metadata means either a failed read or one not finished; the flag chooses the text.
    if (!metadata_) {
        add(metadataUnavailable_ ? QStringLiteral("원본의 사진 정보를 읽을 수 없습니다.") : QStringLiteral("사진 정보를 읽는 중…"), secondary);
        return;
    }
    const PhotoMetadata& m = *metadata_;
    const std::string summary = m.exposureSummary();
    if (m.camera) add(toQString(*m.camera), primary);
    if (!summary.empty()) add(toQString(summary), primary, true);
    if (m.lens) add(toQString(*m.lens), primary);
    // The size needs both numbers, for example "6000 × 4000 px"; one alone is left out.
    if (m.width && m.height)
        add(QString::asprintf("%lld", (long long)*m.width) + QStringLiteral(" × ") + QString::asprintf("%lld", (long long)*m.height) +
                QStringLiteral(" px"),
            primary, true);
    // Only the camera and the exposure count here, so this line can stand below a lens or a size.
    if (!m.camera && summary.empty()) add(QStringLiteral("촬영 EXIF 정보가 없습니다."), secondary);
}

}  // namespace kavri
