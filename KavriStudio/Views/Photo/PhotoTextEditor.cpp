/*
 * Lets the user type and style a text, shows it live and hands it to a background apply. style_ is
 * the one working copy: the controls write into it and redraw the preview, while showStyle()
 * copies it back into the controls with their signals blocked. apply() passes it to
 * PhotoTextApply, whose outcome either closes the sheet or is shown by updateState(). Hiding the
 * sheet cancels a running task, and so does a change of the store's session, which also closes the
 * sheet.
 */
#include "PhotoTextEditor.hpp"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

#include "ImageEngine/PhotoTextPicture.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/ListLookup.hpp"
#include "Store/PhotoTextApply.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// The box, in pixels, that the preview picture is fitted into by updatePreview().
constexpr int kPreviewWidth = 400;
constexpr int kPreviewHeight = 300;
// The entries stand in the order of the alignment box's items, since its index is used directly as
// the index here. The same holds for kWeights and the weight box.
constexpr const char* kAlignments[] = {"left", "center", "right"};
constexpr CaptionTypographyWeight kWeights[] = {CaptionTypographyWeight::regular, CaptionTypographyWeight::medium,
                                               CaptionTypographyWeight::semibold, CaptionTypographyWeight::bold,
                                               CaptionTypographyWeight::heavy};

// The style of a new text, also used when the given layer is not found or has no text recipe. The
// typography stays empty, so typography() supplies the defaults until the first edit.
CaptionStyle initialStyle() {
    CaptionStyle s;
    s.text = Text("");
    s.size = 80;
    s.bottom = 0.46;
    s.alignment = Text("center");
    s.background = false;
    s.typography = std::nullopt;
    s.positionX = 0.5;
    return s;
}

// Text of nothing but white space counts as blank too, so neither the button nor a direct call to
// apply() can start with it.
bool isBlankText(const QString& text) { return text.trimmed().isEmpty(); }

// Components outside 0 to 1 are clamped first, so 1.2 is shown as 1.
QColor qColorOf(const RGBColor& c) {
    return QColor::fromRgbF(float(std::clamp(c.red, 0.0, 1.0)), float(std::clamp(c.green, 0.0, 1.0)), float(std::clamp(c.blue, 0.0, 1.0)));
}

}  // namespace

// The caller does not own the returned sheet and must not keep the pointer past its closing. The
// search covers nested children, so a window-modal dialog opened by another dialog of the window
// also counts. open() returns at once, without waiting for the user.
PhotoTextEditor* PhotoTextEditor::present(std::shared_ptr<StudioStore> store, std::optional<Uuid> layerID, QWidget* window) {
    if (!window) return nullptr;
    for (QDialog* dialog : window->findChildren<QDialog*>())
        if (dialog->isVisible() && dialog->windowModality() == Qt::WindowModal) return nullptr;
    auto* sheet = new PhotoTextEditor(std::move(store), layerID, window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

// The store must not be null. session_ is read through the member store_, as the parameter has
// already been moved from; this relies on store_ being declared before session_.
PhotoTextEditor::PhotoTextEditor(std::shared_ptr<StudioStore> store, std::optional<Uuid> layerID, QWidget* parent)
    : QDialog(parent), store_(std::move(store)), layerID_(layerID), session_(store_->session), style_(initialStyle()) {
    setWindowTitle(QStringLiteral("텍스트"));
    setWindowModality(Qt::WindowModal);
    setObjectName(QStringLiteral("photoTextEditor"));
    resize(780, 680);
    // The layer's recipe is copied, so edits here leave the layer alone until they are applied.
    if (layerID_)
        if (const ImageLayer* layer = findByID(store_->project->layers, layerID_); layer && layer->textRecipe) style_ = *layer->textRecipe;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->addWidget(studioLabel(QStringLiteral("텍스트"), 15, QFont::DemiBold, StudioPalette::primaryText(), this));
    header->addStretch(1);
    close_ = new QPushButton(QStringLiteral("닫기"), this);
    // Without this a dialog's push button can become the one that Enter presses; that role belongs
    // to the apply button.
    close_->setAutoDefault(false);
    connect(close_, &QPushButton::clicked, this, [this] { reject(); });
    header->addWidget(close_);
    column->addLayout(header);

    auto* split = new QSplitter(Qt::Horizontal, this);
    auto* left = new QWidget(split);
    left->setMinimumWidth(280);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 12, 0);
    leftColumn->setSpacing(12);
    preview_ = new QLabel(left);
    preview_->setObjectName(QStringLiteral("textPreview"));
    preview_->setMinimumHeight(180);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    preview_->setStyleSheet(QStringLiteral("QLabel#textPreview { background: rgba(0,0,0,90); border-radius: 6px; }"));
    leftColumn->addWidget(preview_, 1);
    text_ = new QPlainTextEdit(left);
    text_->setAccessibleName(QStringLiteral("텍스트 내용"));
    QFont font = text_->font();
    font.setPointSizeF(17);
    text_->setFont(font);
    text_->setFixedHeight(150);
    text_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: rgba(0,0,0,41); border: none; padding: 8px; }"));
    // The text goes in before its signal is connected: the handler calls updateState(), which uses
    // the buttons and labels that are created further down.
    text_->setPlainText(QString::fromStdString(style_.text));
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        style_.text = Text(text_->toPlainText().toStdString());
        updateState();
        updatePreview();
    });
    leftColumn->addWidget(text_);
    split->addWidget(left);

    auto* scroll = new QScrollArea(split);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFixedWidth(340);
    // The scroll area takes ownership of the parentless widget that makeControls() returns.
    scroll->setWidget(makeControls());
    split->addWidget(scroll);
    // Extra width goes to the preview and text side; the controls keep their fixed width.
    split->setStretchFactor(0, 1);
    column->addWidget(split, 1);

    failureLabel_ = studioLabel(QString(), 11.5, QFont::Normal, QColor(255, 90, 90), this);
    failureLabel_->setWordWrap(true);
    failureLabel_->setVisible(false);
    column->addWidget(failureLabel_);

    auto* footer = new QHBoxLayout;
    progress_ = new QProgressBar(this);
    // An empty range makes the bar a busy indicator, as no percentage is known here.
    progress_->setRange(0, 0);
    progress_->setFixedWidth(80);
    progress_->setMaximumHeight(8);
    progress_->setTextVisible(false);
    footer->addWidget(progress_);
    stop_ = new QPushButton(QStringLiteral("중단"), this);
    stop_->setAutoDefault(false);
    connect(stop_, &QPushButton::clicked, this, [this] { stop(); });
    footer->addWidget(stop_);
    footer->addStretch(1);
    apply_ = new QPushButton(QStringLiteral("적용"), this);
    apply_->setDefault(true);
    connect(apply_, &QPushButton::clicked, this, [this] { apply(); });
    footer->addWidget(apply_);
    column->addLayout(footer);

    // The project signal also fires for ordinary edits of the same document, so the session taken
    // at construction decides whether the sheet still belongs to what is open.
    connections_.push_back(store_->project.subscribe([this](const StudioProject&) {
        if (store_->session == session_) return;
        // Another document in the window: the apply stops and the sheet goes.
        if (task_) task_->cancel();
        reject();
    }));
    // The controls were built without values; they are filled here, once each widget that these
    // three methods touch exists.
    showStyle();
    updateState();
    updatePreview();
}

// Drops the subscription first, because its callback captures this sheet and reads its members.
PhotoTextEditor::~PhotoTextEditor() { connections_.clear(); }

// Builds the controls without the current style; showStyle() fills them in. Spin boxes report each
// change of value, while the combo boxes and check boxes are connected to signals that only user
// actions send.
QWidget* PhotoTextEditor::makeControls() {
    auto* host = new QWidget;
    auto* form = new QFormLayout(host);
    form->setContentsMargins(14, 14, 14, 14);
    form->setVerticalSpacing(10);
    auto label = [host](const char* text) { return studioLabel(QString::fromUtf8(text), 12.5, QFont::Normal, StudioPalette::primaryText(), host); };

    size_ = new QDoubleSpinBox(host);
    // The range is set before the handler is connected. It lifts the initial value of 0 to 12,
    // which would otherwise be written into style_.size.
    size_->setRange(12, 720);
    size_->setDecimals(0);
    size_->setAccessibleName(QStringLiteral("크기"));
    connect(size_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        style_.size = v;
        updatePreview();
    });
    form->addRow(label("크기"), size_);

    bottom_ = new QDoubleSpinBox(host);
    bottom_->setRange(0, 100);
    bottom_->setDecimals(0);
    bottom_->setSuffix(QStringLiteral(" %"));
    bottom_->setAccessibleName(QStringLiteral("아래에서 높이"));
    connect(bottom_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        // The field shows per cent and the style holds a fraction: 46 becomes 0.46.
        style_.bottom = v / 100;
        updatePreview();
    });
    form->addRow(label("아래에서 높이"), bottom_);

    alignment_ = new QComboBox(host);
    alignment_->addItems({QStringLiteral("왼쪽"), QStringLiteral("가운데"), QStringLiteral("오른쪽")});
    alignment_->setAccessibleName(QStringLiteral("정렬"));
    connect(alignment_, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
        style_.alignment = Text(kAlignments[std::clamp(i, 0, 2)]);
        updatePreview();
    });
    form->addRow(label("정렬"), alignment_);

    weight_ = new QComboBox(host);
    weight_->addItems({QStringLiteral("보통"), QStringLiteral("중간"), QStringLiteral("약간 굵게"), QStringLiteral("굵게"),
                       QStringLiteral("아주 굵게")});
    weight_->setAccessibleName(QStringLiteral("굵기"));
    connect(weight_, QOverload<int>::of(&QComboBox::activated), this,
            [this](int i) { editTypography([i](CaptionTypography& t) { t.weight = kWeights[std::clamp(i, 0, 4)]; }); });
    form->addRow(label("굵기"), weight_);

    fill_ = new QPushButton(host);
    fill_->setObjectName(QStringLiteral("fillColour"));
    fill_->setAccessibleName(QStringLiteral("글자 색상"));
    fill_->setFixedSize(44, 22);
    connect(fill_, &QPushButton::clicked, this, [this] {
        auto* dialog = new QColorDialog(qColorOf(typography().fill), this);
        dialog->setWindowTitle(QStringLiteral("색상"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Each colour tried in the dialog reaches the style and the preview at once, not just the
        // one confirmed at the end.
        connect(dialog, &QColorDialog::currentColorChanged, this, [this](const QColor& c) {
            // The dialog's colour may be held in another model such as HSV, so it is converted
            // before its components are read.
            const QColor rgb = c.toRgb();
            editTypography([&](CaptionTypography& t) { t.fill = RGBColor{rgb.redF(), rgb.greenF(), rgb.blueF()}; });
        });
        dialog->open();
    });
    form->addRow(label("글자 색상"), fill_);

    outline_ = new QCheckBox(QStringLiteral("외곽선"), host);
    connect(outline_, &QCheckBox::clicked, this, [this](bool on) { editTypography([on](CaptionTypography& t) { t.strokeEnabled = on; }); });
    form->addRow(QString(), outline_);
    shadow_ = new QCheckBox(QStringLiteral("그림자"), host);
    connect(shadow_, &QCheckBox::clicked, this, [this](bool on) { editTypography([on](CaptionTypography& t) { t.shadowEnabled = on; }); });
    form->addRow(QString(), shadow_);
    background_ = new QCheckBox(QStringLiteral("배경 상자"), host);
    // The background flag belongs to the style itself, not to its typography, so it bypasses
    // editTypography().
    connect(background_, &QCheckBox::clicked, this, [this](bool on) {
        style_.background = on;
        updatePreview();
    });
    form->addRow(QString(), background_);
    return host;
}

// Changes a copy of the effective typography and stores the whole of it. Choosing bold for a style
// without typography thus stores the defaults with the weight set to bold. showStyle() is needed
// as well, because the colour button has no state of its own to repaint.
void PhotoTextEditor::editTypography(const std::function<void(CaptionTypography&)>& change) {
    CaptionTypography t = typography();
    change(t);
    style_.typography = t;
    showStyle();
    updatePreview();
}

void PhotoTextEditor::setStyle(const CaptionStyle& style) {
    style_ = style;
    {
        // Otherwise the text handler would run in the middle of the change, with the controls
        // still showing the old style.
        const QSignalBlocker block(text_);
        text_->setPlainText(QString::fromStdString(style_.text));
    }
    showStyle();
    updateState();
    updatePreview();
}

// Copies style_ into the controls and never the other way. Without the blockers the spin boxes
// would write back their rounded values: a size of 80.4 is shown as 80, and the handler would then
// store 80. The blockers last until the method returns.
void PhotoTextEditor::showStyle() {
    const QSignalBlocker a(size_), b(bottom_), c(alignment_), d(weight_), e(outline_), f(shadow_), g(background_);
    size_->setValue(style_.size);
    bottom_->setValue(style_.bottom * 100);
    const auto at = std::find(std::begin(kAlignments), std::end(kAlignments), std::string(style_.alignment));
    // An alignment that is not in the table is shown as centred; the style keeps its own value.
    alignment_->setCurrentIndex(at == std::end(kAlignments) ? 1 : int(at - std::begin(kAlignments)));
    const CaptionTypography t = typography();
    // The position in kWeights is the row in the box, so semibold selects row 2.
    weight_->setCurrentIndex(int(std::find(std::begin(kWeights), std::end(kWeights), t.weight) - std::begin(kWeights)));
    outline_->setChecked(t.strokeEnabled);
    shadow_->setChecked(t.shadowEnabled);
    background_->setChecked(style_.background);
    fill_->setStyleSheet(QStringLiteral("QPushButton#fillColour { background: %1; border: 1px solid rgba(255,255,255,60); border-radius: 4px; }")
                             .arg(qColorOf(t.fill).name()));
}

// Derives the buttons, the progress bar and the failure line from applying_, failure_ and the
// typed text. It has to be called after any of them changes.
void PhotoTextEditor::updateState() {
    apply_->setEnabled(!applying_ && !isBlankText(text_->toPlainText()));
    progress_->setVisible(applying_);
    stop_->setVisible(applying_);
    failureLabel_->setVisible(failure_.has_value());
    failureLabel_->setText(failure_ ? toQString(*failure_) : QString());
}

void PhotoTextEditor::updatePreview() {
    // A 1920 x 1080 canvas gives min(400 / 1920, 300 / 1080) = 0.208 and so a 400 x 225 preview. A
    // canvas side below 1 counts as 1.
    const auto [w, h] = photoTextCanvasSize(*store_->project);
    // The canvas's aspect within the preview box.
    const double fit = std::min(kPreviewWidth / std::max(w, 1.0), kPreviewHeight / std::max(h, 1.0));
    // A very long canvas can round to nothing: 10000 x 10 has a scale of 0.04 and a height of 0.4,
    // which is raised to 1 pixel.
    const int pw = std::max(1, int(std::lround(w * fit)));
    const int ph = std::max(1, int(std::lround(h * fit)));
    QImage image(pw, ph, QImage::Format_RGBA8888_Premultiplied);
    // The grey goes on first, so it is what remains when drawing the text throws.
    image.fill(QColor(60, 60, 60));
    try {
        const text::Picture picture = drawPhotoTextPicture(style_, pw, ph);
        // This image only wraps the pixel buffer, so picture must live until the painter has drawn
        // it. Rows are packed at four bytes per pixel.
        const QImage drawn(picture.pixels.data(), picture.width, picture.height, picture.width * 4, QImage::Format_RGBA8888_Premultiplied);
        QPainter painter(&image);
        painter.drawImage(0, 0, drawn);
    } catch (const std::exception&) {
        // Nothing to show yet (no text, or a value out of range): the empty canvas.
    }
    preview_->setPixmap(QPixmap::fromImage(image));
}

void PhotoTextEditor::apply() {
    if (applying_ || isBlankText(text_->toPlainText())) return;
    // Set before the start, so further calls return at the top until the callback clears it.
    applying_ = true;
    failure_.reset();
    updateState();
    task_ = PhotoTextApply::start(*store_, style_, layerID_, [this](dispatch::Outcome<Uuid> outcome) {
        // On success the flag is cleared and the sheet closes, so no state needs refreshing. An
        // outcome with neither a value nor an error shows no message and leaves the sheet ready
        // for another try.
        if (outcome.hasValue()) {
            applying_ = false;
            accept();
            return;
        }
        applying_ = false;
        if (outcome.hasError()) failure_ = outcome.errorMessage();
        updateState();
    });
}

// Only requests the cancellation. The sheet stays in its applying state until the task's callback
// clears the flag.
void PhotoTextEditor::stop() {
    if (task_) task_->cancel();
}

// Closing by button, by Escape or after a successful apply all hide the dialog, so cancelling here
// covers them together.
void PhotoTextEditor::hideEvent(QHideEvent* event) {
    if (task_) task_->cancel();
    QDialog::hideEvent(event);
}

}  // namespace kavri
