/*
 * Builds the inspector column that applies film looks, saved presets and an AI colour recipe
 * through the store, and keeps it in step with the store's signals. Signals end in storeChanged,
 * which compares shapeKey with the key of the column on show: a difference rebuilds the column,
 * otherwise the refreshers_ put new values into the widgets already there. Changes to the preset
 * list go through replacePresets, which saves the library before it touches saved_. A running AI
 * colour request is tracked by ownColorTask_ and ownColorWorking_, cleared together so that a late
 * completion can be told from the current one.
 */
#include "PhotoPresetsPanel.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Color/RepresentativeFilmLooks.hpp"
#include "Views/InspectorRows/InspectorRowControlsView.hpp"
#include "Views/InspectorRows/StoreContinuousSliderView.hpp"
#include "Platform/Interface/StudioButtons.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"
#include "LocalAI/OwnColorPrediction.hpp"
#include "Store/StudioStoreOwnColor.hpp"

namespace kavri {

namespace {

// What the button does, said plainly: the recipe is estimated from the photo's colour statistics,
// or proposed by the colour network where one is installed.
constexpr const char* kOwnColorHelp =
    "사진의 색 분포로 화이트 밸런스, 노출과 톤 곡선을 추정해 적용합니다. 학습된 AI 모델이 아닌 색 통계에 따른 추정입니다.";
constexpr const char* kOwnColorModelHelp =
    "설치된 색감 모델(KavriColorV3)이 사진의 색 분포를 보고 노출, 색온도, 색조, 대비, 채도와 톤 곡선을 제안해 적용합니다.";

// A plain row button: an optional strip of colour swatches, the title, and a checkmark when the
// row is the current one. Hovering lightens it.
class LookRowButton : public QAbstractButton {
public:
    // The checkmark is fixed at construction and kept apart from QAbstractButton's own checked
    // state, which stays false because the row is not checkable. A new current look shows only
    // because the panel builds new rows.
    LookRowButton(const QString& title, std::vector<std::uint32_t> swatches, bool checked, int minimumHeight, QWidget* parent = nullptr)
        : QAbstractButton(parent), swatches_(std::move(swatches)), checked_(checked), minimumHeight_(minimumHeight) {
        setText(title);
        setAccessibleName(title);
        setFont(studioFont(13.5));
        // Makes Qt repaint the row when the pointer enters or leaves; paintEvent tests underMouse,
        // so without this the highlight could appear late or linger.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        // Room for the checkmark is counted even when the row has none, so becoming current does
        // not change the width asked for. With three swatches and a title 60 pixels wide the sum
        // is 44 + 60 + 8 + 14 = 126.
        int width = textStart() + fontMetrics().horizontalAdvance(text()) + 8 + kCheckSize;
        return {width, std::max(minimumHeight_, fontMetrics().height() + 8)};
    }
    // The row may shrink until 40 pixels are left for the title, 84 in all with three swatches;
    // paintEvent then elides what does not fit.
    QSize minimumSizeHint() const override { return {textStart() + 40, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(StudioPalette::white(isDown() ? 0.10 : 0.06));
            p.drawRoundedRect(QRectF(rect()).adjusted(-4, 0, 4, 0), 5, 5);
        }
        const int top = (height() - kSwatchHeight) / 2;
        for (std::size_t i = 0; i < swatches_.size(); ++i) {
            // Swatches are packed as 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0.
            const std::uint32_t rgb = swatches_[i];
            p.fillRect(QRect(static_cast<int>(i) * kSwatchWidth, top, kSwatchWidth, kSwatchHeight),
                       QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
        }
        // Only a checked row gives up title space for the mark. At width 200 with three swatches
        // the title runs from 44 to 178 when checked and to 200 when not. The clamp below keeps
        // the width from going negative in a very narrow row.
        const int right = width() - (checked_ ? kCheckSize + 8 : 0);
        const QRect textRect(textStart(), 0, std::max(0, right - textStart()), height());
        p.setPen(isEnabled() ? StudioPalette::primaryText() : StudioPalette::secondaryText());
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
        if (checked_)
            symbolIcon("checkmark").paint(&p, QRect(width() - kCheckSize, (height() - kCheckSize) / 2, kCheckSize, kCheckSize));
    }

private:
    static constexpr int kSwatchWidth = 12;
    static constexpr int kSwatchHeight = 24;
    static constexpr int kCheckSize = 14;

    // Without swatches the title starts at the left edge, with no gap; five swatches put it at 5 *
    // 12 + 8 = 68. The size hints and paintEvent share this value, so measuring and drawing agree.
    int textStart() const { return swatches_.empty() ? 0 : static_cast<int>(swatches_.size()) * kSwatchWidth + 8; }

    std::vector<std::uint32_t> swatches_;
    bool checked_;
    int minimumHeight_;
};

StudioActionButton* actionButton(const QString& title) {
    auto* button = new StudioActionButton(title);
    button->setFontPoints(13.5);
    // Has to follow setFontPoints, since the hint is measured with the font set at that moment.
    button->setMinimumWidth(button->sizeHint().width() + 6);  // room for the whole title
    return button;
}

// The recipe's strength as a whole percentage, cut toward zero (0.555 shows 55). The small
// allowance keeps a value such as 0.29, stored just under its decimal, from showing one less.
QString strengthText(double strength) {
    return QString::number(static_cast<long long>(std::trunc(strength * 100 + 1e-9))) + QStringLiteral("%");
}

}  // namespace

PhotoPresetsPanel::PhotoPresetsPanel(std::shared_ptr<StudioStore> store, std::vector<SavedPhotoPreset> saved, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), saved_(std::move(saved)) {
    setObjectName(QStringLiteral("PhotoPresetsPanel"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // One generic handler serves signals of different value types. The value itself is ignored
    // because storeChanged reads everything it needs from the store.
    auto changed = [this](const auto&) { storeChanged(); };
    connections_.push_back(store_->project.subscribe(changed));
    // Another layer makes a running AI colour request moot; it ends before the panel redraws.
    shownLayer_ = *store_->selectedLayer;
    connections_.push_back(store_->selectedLayer.subscribe([this](const std::optional<Uuid>& layer) {
        // A signal that repeats the same layer must not end a request that is still meant for it.
        if (layer == shownLayer_) return;
        shownLayer_ = layer;
        cancelOwnColor();
    }));
    connections_.push_back(store_->selectedLayer.subscribe(changed));
    connections_.push_back(store_->selectedClip.subscribe(changed));
    connections_.push_back(store_->selectedColorNode.subscribe(changed));
    rebuild();
}

// Connections go first, so no store signal can reach a half-destroyed panel. The task is cancelled
// directly rather than through cancelOwnColor, which would call storeChanged and might rebuild
// widgets during teardown.
PhotoPresetsPanel::~PhotoPresetsPanel() {
    connections_.clear();
    if (ownColorTask_) ownColorTask_->cancel();
}

// Qt also sends this event when a parent is hidden, so switching away from the panel ends a
// running request. Nothing restarts it when the panel is shown again.
void PhotoPresetsPanel::hideEvent(QHideEvent* event) {
    cancelOwnColor();
    QWidget::hideEvent(event);
}

std::string PhotoPresetsPanel::shapeKey() const {
    const StudioStore& s = *store_;
    std::string key = std::string(toString(s.project->workspace));
    if (const ImageLayer* layer = s.selectedImageLayer()) key += "|layer:" + layer->id.toString() + (layer->textRecipe ? "t" : "");
    const Adjustments active = s.activeAdjustments();
    key += "|look:" + active.look + (active.ownColor ? "|own" : "") + (ownColorWorking_ ? "|working" : "");
    for (const SavedPhotoPreset& preset : saved_) key += "|" + preset.id.toString() + ":" + preset.name;
    return key;
}

// A rebuild skipped during a drag is not lost: shape_ keeps the old key, so the call made when the
// drag ends still sees the difference.
void PhotoPresetsPanel::storeChanged() {
    // While a strength drag is open the slider under the pointer must stay the same widget.
    if (!store_->editing && shapeKey() != shape_) {
        rebuild();
        return;
    }
    for (const auto& refresh : refreshers_) refresh();
}

void PhotoPresetsPanel::rebuild() {
    // The key is recorded before the widgets are made, so it describes the state they are built
    // from.
    shape_ = shapeKey();
    // The refreshers hold plain pointers to the slider and label of the old body, so they have to
    // go before that body is replaced.
    refreshers_.clear();
    auto* body = InspectorRows::replaceBody(column_, body_, this);
    auto* stack = static_cast<QVBoxLayout*>(body->layout());
    stack->setSpacing(10);
    const Adjustments active = store_->activeAdjustments();
    // Workspaces with a timeline get no AI colour block, and therefore no strength refresher
    // either.
    if (!usesTimeline(store_->project->workspace)) stack->addWidget(buildOwnColorBlock());
    stack->addWidget(buildHeader());

    for (const RepresentativeFilmLooks::Recipe& recipe : RepresentativeFilmLooks::recipes()) {
        auto* look = new LookRowButton(toQString(recipe.name), recipe.swatches, active.look == Text(recipe.id), 30);
        look->setObjectName(toQString(recipe.id));
        look->setToolTip(toQString(recipe.subtitle));
        look->setProperty("current", active.look == Text(recipe.id));
        const std::string id(recipe.id);
        connect(look, &QAbstractButton::clicked, this, [this, id] {
            endPendingEdits();
            store_->applyFilmLook(id);
        });
        stack->addWidget(look);
    }
    auto* noLook = actionButton(QStringLiteral("필름 제거"));
    // "none" is the look id that stands for no film look, so there is nothing to remove while it
    // is active.
    noLook->setEnabled(active.look != "none");
    connect(noLook, &QPushButton::clicked, this, [this] {
        endPendingEdits();
        store_->applyFilmLook("none");
    });
    stack->addWidget(noLook, 0, Qt::AlignLeft);

    if (!saved_.empty()) {
        stack->addWidget(InspectorRows::divider());
        QLabel* caption = studioLabel(QStringLiteral("내 프리셋"), 13.5, QFont::Normal, StudioPalette::grey(0.7), body);
        caption->setObjectName(QStringLiteral("savedCaption"));
        stack->addWidget(caption);
    }
    for (const SavedPhotoPreset& preset : saved_) {
        auto* row = new LookRowButton(toQString(preset.name), {}, false, 28);
        row->setObjectName(QStringLiteral("savedPreset"));
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        const Uuid id = preset.id;
        // The row remembers the id and looks the preset up when clicked, so it holds no reference
        // into saved_, whose elements are replaced as a whole. An id that is no longer in the list
        // does nothing.
        connect(row, &QAbstractButton::clicked, this, [this, id] {
            for (const SavedPhotoPreset& p : saved_)
                if (p.id == id) return apply(p);
        });
        connect(row, &QWidget::customContextMenuRequested, this, [this, row, id](const QPoint& at) {
            QMenu* menu = makePresetMenu(id, row);
            // A new menu is made for each request and popup returns at once, so the menu deletes
            // itself on closing. Otherwise closed menus would pile up as children of the row.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(row->mapToGlobal(at));
        });
        stack->addWidget(row);
    }
    // Qt does not show a child added to a parent that is already visible, so a body made by a
    // later rebuild needs this call.
    body->show();
}

QWidget* PhotoPresetsPanel::buildOwnColorBlock() {
    const StudioStore& s = *store_;
    const std::optional<OwnColorRecipe> recipe = s.activeAdjustments().ownColor;
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("ownColor"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    auto* start = actionButton(QStringLiteral("AI 색감"));
    start->setObjectName(QStringLiteral("ownColorStart"));
    const ImageLayer* layer = s.selectedImageLayer();
    // A request needs a selected image layer without a text recipe, and only one can be started at
    // a time from here. The layer id, the text mark and the working state are all part of
    // shapeKey, so the button is rebuilt when one of them changes.
    start->setEnabled(!ownColorWorking_ && layer && !layer->textRecipe);
    start->setToolTip(QString::fromUtf8(ownColorModelInstalled() ? kOwnColorModelHelp : kOwnColorHelp));
    connect(start, &QPushButton::clicked, this, [this] { startOwnColor(); });
    row->addWidget(start);
    if (ownColorWorking_) {
        auto* indicator = new QProgressBar(block);
        indicator->setObjectName(QStringLiteral("ownColorProgress"));
        // An empty range turns a QProgressBar into a busy indicator without a percentage.
        indicator->setRange(0, 0);
        indicator->setTextVisible(false);
        indicator->setFixedSize(48, 6);
        row->addSpacing(6);
        row->addWidget(indicator);
        auto* cancel = actionButton(QStringLiteral("취소"));
        cancel->setObjectName(QStringLiteral("ownColorCancel"));
        connect(cancel, &QPushButton::clicked, this, [this] { cancelOwnColor(); });
        row->addWidget(cancel);
    }
    row->addStretch(1);
    if (recipe) {
        auto* remove = actionButton(QStringLiteral("제거"));
        remove->setObjectName(QStringLiteral("ownColorRemove"));
        remove->setToolTip(QStringLiteral("AI 색감 제거"));
        connect(remove, &QPushButton::clicked, this, [this] { removeOwnColor(); });
        row->addWidget(remove);
    }
    column->addLayout(row);

    if (recipe) {
        auto* strength = new QHBoxLayout;
        strength->setContentsMargins(0, 0, 0, 0);
        strength->setSpacing(8);
        strength->addWidget(studioLabel(QStringLiteral("강도"), 13.5, QFont::Normal, StudioPalette::primaryText(), block));
        auto* slider = new StoreContinuousSliderView(store_, 0, 1, block);
        slider->setAccessibleName(QStringLiteral("강도"));
        strength->addWidget(slider, 1);
        QLabel* percent = studioLabel(QString(), 12.5, QFont::Normal, StudioPalette::secondaryText(), block);
        percent->setObjectName(QStringLiteral("ownColorStrength"));
        percent->setFixedWidth(36);
        percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont digits = percent->font();
        digits.setStyleHint(QFont::Monospace);
        percent->setFont(digits);
        strength->addWidget(percent);
        column->addLayout(strength);
        // Brings slider and label to the store's current strength. The recipe may vanish while a
        // drag holds back the rebuild; the row then reads 1, shown as 100%, until it is removed.
        auto show = [store = store_, slider, percent] {
            const std::optional<OwnColorRecipe> current = store->activeAdjustments().ownColor;
            const double value = current ? current->strength : 1;
            slider->setValue(value);
            percent->setText(strengthText(value));
        };
        // A drag is one undo step, as every slider of the inspector.
        slider->onValue = [store = store_, show](double v) {
            store->setOwnColorStrength(v);
            show();
        };
        // The start opens the store's editing state, which makes storeChanged keep this slider in
        // place. At the end editing is finished first, and the explicit storeChanged then catches
        // up on a rebuild held back during the drag.
        slider->onEditingChanged = [this](bool dragging) {
            if (dragging) {
                store_->beginEditing();
                return;
            }
            store_->finishSliderEditing();
            storeChanged();
        };
        show();
        refreshers_.push_back(show);
    }
    column->addWidget(InspectorRows::divider());
    return block;
}

QWidget* PhotoPresetsPanel::buildHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(studioLabel(QStringLiteral("프리셋"), 13.5, QFont::DemiBold, StudioPalette::primaryText(), header));
    row->addStretch(1);
    auto* manage = new QToolButton(header);
    manage->setIcon(symbolIcon("plus"));
    manage->setAutoRaise(true);
    manage->setAccessibleName(QStringLiteral("프리셋 관리"));
    manage->setPopupMode(QToolButton::InstantPopup);
    manage->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto* menu = new QMenu(manage);
    menu->setObjectName(QStringLiteral("presetManagement"));
    connect(menu->addAction(QStringLiteral("현재 조정 저장…")), &QAction::triggered, this, [this] { saveCurrentAdjustments(); });
    connect(menu->addAction(QStringLiteral("프리셋 가져오기…")), &QAction::triggered, this, [this] { importPresetFiles(); });
    connect(menu->addAction(QStringLiteral("프리셋 파일 저장…")), &QAction::triggered, this, [this] { exportPresetFile(); });
    manage->setMenu(menu);
    row->addWidget(manage);
    return header;
}

// The menu belongs to the given parent and is deleted with it at the latest. The action captures
// the id by value, so it does not depend on the row or on the preset's place in saved_.
QMenu* PhotoPresetsPanel::makePresetMenu(const Uuid& id, QWidget* parent) {
    auto* menu = new QMenu(parent);
    QAction* remove = menu->addAction(QStringLiteral("삭제"));
    connect(remove, &QAction::triggered, this, [this, id] { deletePreset(id); });
    return menu;
}

void PhotoPresetsPanel::endPendingEdits() {
    store_->services().interface->endTextEditing();
    store_->endEditing();
}

void PhotoPresetsPanel::saveCurrentAdjustments() {
    // Runs before the prompt so that a value still being typed is settled before activeAdjustments
    // is read for the new preset.
    endPendingEdits();
    const std::optional<std::string> name = store_->promptForText("프리셋 이름", "새 프리셋");
    if (!name) return;
    std::vector<SavedPhotoPreset> presets = saved_;
    presets.push_back(SavedPhotoPreset{Uuid::random(), Text(*name), store_->activeAdjustments()});
    replacePresets(std::move(presets));
}

void PhotoPresetsPanel::importPresetFiles() {
    const std::vector<std::filesystem::path> chosen = store_->services().interface->runOpenPanel(
        OpenPanelOptions{.allowedExtensions = {"json"}, .allowsMultipleSelection = true});
    if (chosen.empty()) return;
    // All or nothing: the first file that fails stops the import and nothing of it is kept.
    std::vector<SavedPhotoPreset> presets = saved_;
    // Files are read into a copy, so a failure halfway leaves saved_ and the library alone. Each
    // entry gets a fresh id, so importing one file twice gives two separate presets.
    const bool read = store_->runCommand([&] {
        for (const std::filesystem::path& file : chosen)
            presets.push_back(SavedPhotoPreset{Uuid::random(), SavedPhotoPreset::nameOfPresetFile(file),
                                               SavedPhotoPreset::readPresetFile(file)});
    });
    if (read) replacePresets(std::move(presets));
}

void PhotoPresetsPanel::exportPresetFile() {
    endPendingEdits();
    store_->exportAdjustmentsPreset();
}

void PhotoPresetsPanel::apply(const SavedPhotoPreset& preset) {
    endPendingEdits();
    store_->applyPhotoPreset(preset.adjustments);
}

// Works on a copy as well, so a failed write keeps the row. An unknown id removes nothing, but the
// list is still written.
void PhotoPresetsPanel::deletePreset(const Uuid& id) {
    std::vector<SavedPhotoPreset> presets = saved_;
    std::erase_if(presets, [&](const SavedPhotoPreset& p) { return p.id == id; });
    replacePresets(std::move(presets));
}

void PhotoPresetsPanel::startOwnColor() {
    cancelOwnColor();
    endPendingEdits();
    auto task = std::make_shared<dispatch::CancellationSource>();
    // The task is stored before the request starts, so a completion matches ownColorTask_ however
    // early it comes. The storeChanged below then shows the progress bar and cancel button,
    // because the working state changes the key.
    ownColorTask_ = task;
    ownColorWorking_ = true;
    storeChanged();
    QPointer<PhotoPresetsPanel> self(this);
    // The completion holds a QPointer, which turns null with the panel, and its own task.
    // Comparing that task with ownColorTask_ keeps the end of an earlier request from clearing the
    // state of a newer one.
    generateOwnColorRecipe(*store_, task->token(), [self, task](std::optional<std::string> failure) {
        // A cancelled request was already cleared by whoever cancelled it.
        if (!self || task->isCancelled() || self->ownColorTask_ != task) return;
        if (failure) self->store_->error = *failure;
        self->ownColorTask_.reset();
        self->ownColorWorking_ = false;
        self->storeChanged();
    });
}

// Clears the state without waiting for the completion, which then finds its task cancelled and
// returns. With nothing running it leaves early, so hiding the panel or changing layers causes no
// extra redraw from here.
void PhotoPresetsPanel::cancelOwnColor() {
    if (!ownColorTask_ && !ownColorWorking_) return;
    if (ownColorTask_) ownColorTask_->cancel();
    ownColorTask_.reset();
    ownColorWorking_ = false;
    storeChanged();
}

void PhotoPresetsPanel::removeOwnColor() {
    cancelOwnColor();
    endPendingEdits();
    store_->removeOwnColorRecipe();
}

// Saves first and adopts the list only on success, so the rows on show match what was last
// written. On false both saved_ and the column stay as they were.
bool PhotoPresetsPanel::replacePresets(std::vector<SavedPhotoPreset> presets) {
    if (!store_->runCommand([&] { SavedPhotoPreset::saveLibrary(presets); })) return false;
    saved_ = std::move(presets);
    storeChanged();
    return true;
}

}  // namespace kavri
