/*
 * Builds the crop page once and then mirrors the store. Buttons, ratio menu and number fields send
 * their changes to the store, and the subscriptions to the project and the selected layer bring
 * the result back through refresh. The panel therefore shows what the store holds, not what was
 * typed. The fields are tied together by index, the same in the labels, in the store call and in
 * refresh.
 */
#include "PhotoCropPanel.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <string>

#include "Platform/Interface/StudioButtons.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

constexpr double kFieldWidth = 75;

QFont digitsFont() {
    QFont font = studioFont(13.5);
    // The hint guides Qt's choice of a substitute font; it does not force a monospaced face when
    // the named family exists.
    font.setStyleHint(QFont::Monospace, QFont::PreferMatch);
    return font;
}

// "a:b" as the ratio a ÷ b.
double presetRatio(std::string_view preset) {
    // "16:9" gives 16 / 9, about 1.78. std::stod throws on a part that does not start with a
    // number, so the presets must be well formed.
    const std::size_t colon = preset.find(':');
    return std::stod(std::string(preset.substr(0, colon))) / std::stod(std::string(preset.substr(colon + 1)));
}

}  // namespace

PhotoCropPanel::PhotoCropPanel(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    setToolTip(QStringLiteral("사진의 모서리를 끌어 자르고, 영역 안을 끌어 위치를 이동합니다."));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->addWidget(studioLabel(QStringLiteral("자르기"), 13.5, QFont::DemiBold, StudioPalette::primaryText(), this));
    header->addStretch(1);
    reset_ = new StudioActionButton(QStringLiteral("초기화"), this);
    header->addWidget(reset_);
    column->addLayout(header);
    // The handlers hold the store weakly, so the callbacks kept in buttons, menu and fields do not
    // extend its life. One that runs after the store has gone does nothing.
    std::weak_ptr<StudioStore> weak = store_;
    connect(reset_, &QPushButton::clicked, this, [weak] {
        // An empty value removes the crop, and refresh then shows the default ImageCrop in its
        // place.
        if (auto s = weak.lock()) s->setPhotoCrop(std::nullopt);
    });

    ratio_ = new QToolButton(this);
    ratio_->setObjectName(QStringLiteral("cropRatio"));
    ratio_->setToolTip(QStringLiteral("비율을 선택하면 모서리를 끌어도 해당 비율을 유지합니다."));
    ratio_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ratio_->setPopupMode(QToolButton::InstantPopup);
    ratio_->setFont(studioFont(13.5));
    auto* menu = new QMenu(ratio_);
    menu->addAction(QStringLiteral("자유"), this, [weak] {
        if (auto s = weak.lock()) s->setPhotoCropAspectRatio(std::nullopt);
    });
    menu->addAction(QStringLiteral("원본 비율"), this, [weak] {
        // Layer and photo are looked up when the entry is chosen, so it follows the selection of
        // that moment. Without a layer, its photo or a height above 0 nothing happens. The casts
        // avoid integer division: 4000 × 3000 gives 1.33 and not 1.
        auto s = weak.lock();
        const ImageLayer* layer = s ? s->selectedImageLayer() : nullptr;
        const MediaAsset* asset = layer ? s->project->asset(layer->assetID) : nullptr;
        if (asset && asset->height > 0) s->setPhotoCropAspectRatio(double(asset->width) / double(asset->height));
    });
    for (std::string_view preset : kPhotoCropRatioPresets) {
        // The ratio is parsed here, once, and the action keeps the number.
        menu->addAction(toQString(preset), this, [weak, ratio = presetRatio(preset)] {
            if (auto s = weak.lock()) s->setPhotoCropAspectRatio(ratio);
        });
    }
    ratio_->setMenu(menu);
    column->addWidget(ratio_, 0, Qt::AlignLeft);

    // The index means left, top, width, height. kFieldLabels, setPhotoCropField and the values in
    // refresh use the same order, so they have to change together.
    for (int index = 0; index < 4; ++index) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(studioLabel(QString::fromUtf8(kFieldLabels[static_cast<std::size_t>(index)]), 13.5, QFont::Normal,
                                   StudioPalette::primaryText(), this));
        row->addStretch(1);
        auto* field = new StudioNumberField(2, this);
        field->setAccessibleName(QStringLiteral("%"));
        field->setFixedWidth(static_cast<int>(kFieldWidth));
        field->setFont(digitsFont());
        field->onCommit = [weak, index](double percent) {
            // The number is passed on in percent, as the field shows it; refresh makes the
            // opposite trip from fractions.
            if (auto s = weak.lock()) s->setPhotoCropField(index, percent);
        };
        fields_[static_cast<std::size_t>(index)] = field;
        row->addWidget(field);
        row->addWidget(studioLabel(QStringLiteral("%"), 13.5, QFont::Normal, StudioPalette::secondaryText(), this));
        column->addLayout(row);
    }

    pixelSize_ = studioLabel(QString(), 13.5, QFont::Normal, StudioPalette::secondaryText(), this);
    pixelSize_->setObjectName(QStringLiteral("cropPixelSize"));
    pixelSize_->setFont(digitsFont());
    column->addWidget(pixelSize_);

    done_ = new StudioActionButton(QStringLiteral("완료"), this);
    done_->setToolTip(QStringLiteral("자르기 적용 · Enter"));
    connect(done_, &QPushButton::clicked, this, [weak] {
        if (auto s = weak.lock()) s->exitPhotoCropMode();
    });
    column->addWidget(done_, 0, Qt::AlignRight);

    // Crop edits arrive as project changes, while a switch to another layer arrives through
    // selectedLayer, so both are needed. The connections live as long as the panel.
    connections_.push_back(store_->project.subscribe([this](const StudioProject&) { refresh(); }));
    connections_.push_back(store_->selectedLayer.subscribe([this](const std::optional<Uuid>&) { refresh(); }));
    refresh();
}

// Rewrites the changing parts of the page from the store. With no image layer selected the fields
// show the default crop and the pixel size is hidden.
void PhotoCropPanel::refresh() {
    const ImageLayer* layer = store_->selectedImageLayer();
    const std::optional<ImageCrop> crop = layer ? layer->crop : std::nullopt;
    ratio_->setText(toQString(photoCropRatioTitle(crop)));
    // The closed lock appears only for a crop that carries a fixed ratio; no crop at all counts as
    // free.
    ratio_->setIcon(symbolIcon(crop && crop->aspectRatio ? "lock" : "lock.open"));
    const ImageCrop shown = crop.value_or(ImageCrop{});
    const double values[] = {shown.x, shown.y, shown.width, shown.height};
    // The crop is stored as fractions of the picture, so 0.25 is shown as 25.
    for (std::size_t i = 0; i < fields_.size(); ++i) fields_[i]->setValue(values[i] * 100);

    const MediaAsset* asset = layer ? store_->project->asset(layer->assetID) : nullptr;
    pixelSize_->setVisible(asset != nullptr);
    if (asset) {
        // The cast to an integer cuts the fraction off: a width of 1234.9 reads 1234.
        const Rect r = shown.pixelRect(double(asset->width), double(asset->height));
        pixelSize_->setText(QString::number(static_cast<long long>(r.width)) + QStringLiteral(" × ") +
                            QString::number(static_cast<long long>(r.height)));
    }
}

}  // namespace kavri
