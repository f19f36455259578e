/*
 * Keeps the effect library's list in step with the store. The constructor lays out the search
 * field, the filter tabs and the scroll area once; what scrolls sits in a single content widget
 * that rebuild() discards and makes anew from the query, the filter, the expanded categories and
 * the store. A change to that state calls rebuild() directly, while store signals queue one for
 * the next event loop turn. A click on a tile or row runs from face() to apply(), which acts while
 * the target captured at build time is still current. Handlers of widgets inside the content defer
 * their work by a turn, since a rebuild replaces the widget that sent the click.
 */
#include "EffectCatalogPanel.hpp"

#include <QApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "EffectsPanel.hpp"
#include "Views/Media/EffectDragSourceView.hpp"
#include "Platform/Foundation/TextSearch.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// The label lets mouse events through, so a press on an icon lands on the header button or drag
// source around it.
QLabel* symbolLabel(std::string_view symbol, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(symbolIcon(symbol).pixmap(size, size));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The inset is the left margin of the holder's layout, so the line starts that many pixels in and
// still runs to the right edge.
QFrame* divider(QWidget* parent, int inset) {
    auto* holder = new QFrame(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(inset, 0, 0, 0);
    auto* line = new QFrame(holder);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.10); border: none;"));
    row->addWidget(line);
    return holder;
}

// The capsule of a light preset, in the hue of its neon line, with a glow of the same colour.
class LightMark : public QWidget {
public:
    LightMark(QColor colour, QWidget* parent) : QWidget(parent), colour_(colour) {
        setFixedSize(46, 18);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* glow = new QGraphicsDropShadowEffect(this);
        glow->setColor(colour);
        glow->setBlurRadius(8);
        // With no offset the shadow spreads evenly around the bar and reads as a glow.
        glow->setOffset(0, 0);
        setGraphicsEffect(glow);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour_);
        // The bar is centred in the fixed 46 by 18 widget: 2 + 42 + 2 across and 7.5 + 3 + 7.5
        // down. A radius of 1.5, half its height, rounds the ends fully.
        p.drawRoundedRect(QRectF(2, 7.5, 42, 3), 1.5, 1.5);
    }

private:
    QColor colour_;
};

}  // namespace

// The store must not be null, as it is read right here. onApplied may be empty; apply() checks it
// before calling.
EffectCatalogPanel::EffectCatalogPanel(std::shared_ptr<StudioStore> store, std::function<void(const Uuid&)> onApplied,
                                       QWidget* parent)
    : QWidget(parent), store_(std::move(store)), onApplied_(std::move(onApplied)) {
    setObjectName(QStringLiteral("effectCatalog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* searchBox = new QWidget(this);
    searchBox->setObjectName(QStringLiteral("effectSearchBox"));
    searchBox->setStyleSheet(QStringLiteral("QWidget#effectSearchBox { background: rgba(255,255,255,0.04); border-radius: 6px; }"));
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(9, 5, 9, 5);
    searchRow->setSpacing(7);
    searchRow->addWidget(symbolLabel("magnifyingglass", 14, searchBox));
    search_ = new QLineEdit(searchBox);
    search_->setPlaceholderText(QStringLiteral("효과 검색"));
    search_->setAccessibleName(QStringLiteral("효과 검색"));
    search_->setFrame(false);
    search_->setStyleSheet(QStringLiteral("background: transparent;"));
    search_->setFont(studioFont(13));
    // textEdited fires for typing but not for setText(), so the text that setQuery() writes into
    // the field does not come back here as another query.
    QObject::connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) { setQuery(text.toStdString()); });
    searchRow->addWidget(search_, 1);
    clear_ = new QToolButton(searchBox);
    clear_->setIcon(symbolIcon("xmark.circle.fill"));
    clear_->setAutoRaise(true);
    clear_->setAccessibleName(QStringLiteral("효과 검색 지우기"));
    // Clearing goes through setQuery(), which empties the field as well as the stored query.
    QObject::connect(clear_, &QToolButton::clicked, this, [this] { setQuery(""); });
    searchRow->addWidget(clear_);
    auto* searchHolder = new QWidget(this);
    auto* holderRow = new QHBoxLayout(searchHolder);
    holderRow->setContentsMargins(10, 10, 10, 10);
    holderRow->addWidget(searchBox);
    column->addWidget(searchHolder);

    auto* strip = new QWidget(this);
    auto* tabs = new QHBoxLayout(strip);
    tabs->setContentsMargins(10, 0, 10, 8);
    tabs->setSpacing(4);
    // The tabs are stored in the order of kEffectLibraryFilterRawValues. rebuild() pairs the two
    // by index, so that order has to hold.
    for (const auto& [filter, title] : kEffectLibraryFilterRawValues) {
        auto* tab = new QToolButton(strip);
        tab->setText(toQString(title));
        tab->setAccessibleName(toQString(title));
        tab->setCheckable(true);
        tab->setAutoRaise(true);
        tab->setFont(studioFont(12.5, QFont::Medium));
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QObject::connect(tab, &QToolButton::clicked, this, [this, f = filter] { setFilter(f); });
        tabs->addWidget(tab);
        tabs_.push_back(tab);
    }
    column->addWidget(strip);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("effectCatalogScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* holder = new QWidget(scroll);
    holder->setObjectName(QStringLiteral("effectCatalogList"));
    holder->setStyleSheet(QStringLiteral("QWidget#effectCatalogList { background: transparent; }"));
    // Holds the single content widget; rebuild() empties this layout before adding the next one.
    list_ = new QVBoxLayout(holder);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(0);
    scroll->setWidget(holder);
    column->addWidget(scroll, 1);

    // Merges a burst of signals into one rebuild: if the project, the clip and the layer change in
    // the same turn, the first call sets the flag and starts the timer and the other two return.
    // The parameter is generic because the signals carry different types. The panel is the timer's
    // context, so a pending rebuild is dropped if the panel is destroyed first.
    auto changed = [this](const auto&) {
        if (rebuildQueued_) return;
        rebuildQueued_ = true;
        QTimer::singleShot(0, this, [this] { rebuild(); });
    };
    connections_.push_back(store_->project.subscribe(changed));
    connections_.push_back(store_->selectedClip.subscribe(changed));
    connections_.push_back(store_->selectedLayer.subscribe(changed));
    // face() reads the busy state once, when a tile is built, so a tile can change whether it may
    // be dragged only by being rebuilt.
    connections_.push_back(store_->isBusy.subscribe(changed));
    rebuild();
}

EffectCatalogPanel::~EffectCatalogPanel() = default;

// An unchanged query returns early and costs no rebuild. Typing text into the recommendations
// switches to the full list, and clearing the field later does not switch back; a query of blanks
// alone leaves the filter as it is.
void EffectCatalogPanel::setQuery(const std::string& query) {
    if (query == query_) return;
    query_ = query;
    // While the user types, the field already holds this text. Writing it again would move the
    // text cursor to the end, so the field is set only when the query came from elsewhere, such as
    // the clear button.
    if (search_->text().toStdString() != query) search_->setText(toQString(query));
    // Typing into the recommendations searches everything.
    if (filter_ == EffectLibraryFilter::recommended && !trimmedWhitespace(query).empty()) filter_ = EffectLibraryFilter::all;
    rebuild();
}

// There is no early return for the current filter: clicking the checked tab has just unchecked it,
// and the rebuild checks it again.
void EffectCatalogPanel::setFilter(EffectLibraryFilter filter) {
    filter_ = filter;
    rebuild();
}

void EffectCatalogPanel::toggleCategory(const std::string& title) {
    // erase() returns how many titles it removed. Zero means the category was folded, so it is
    // inserted; one means it was open and is now folded.
    if (!expanded_.erase(title)) expanded_.insert(title);
    rebuild();
}

// Loads the preferences on each call and keeps no copy, so a rebuild right after a favourite is
// toggled sees the new state.
EffectLibraryPreferences EffectCatalogPanel::preferences() const {
    return EffectLibraryPreferences::load(store_->userDefaults());
}

std::vector<EffectLibraryItem> EffectCatalogPanel::visibleItems() const {
    return effectLibraryItems(filter_, query_, store_->project->workspace, preferences());
}

std::optional<Uuid> EffectCatalogPanel::apply(const EffectLibraryItem& item, const EffectPanelTarget& built) {
    // `built` is the target from the time the tile was made. The click arrives here a turn later,
    // and if the target has changed by then nothing is touched, neither the focus nor the open
    // edits.
    if (currentEffectPanelTarget(*store_) != built) return std::nullopt;
    // Focus is dropped and open edits are ended before the effect is added, so a field that
    // commits when it loses focus does so ahead of the new effect rather than after it.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    store_->services().interface->endTextEditing();
    store_->endEditing();
    const std::optional<Uuid> added =
        item.recipe() ? store_->applyEffectRecipe(*item.recipe()) : store_->addEffect(item.kind());
    // The callback gets the new effect's id and is skipped when the store added nothing.
    if (added && onApplied_) onApplied_(*added);
    return added;
}

// The rebuild redraws the star, and under the favourites filter it also updates which rows are
// listed.
void EffectCatalogPanel::toggleFavorite(const EffectLibraryItem& item) {
    toggleEffectLibraryFavorite(store_->userDefaults(), item.id());
    rebuild();
}

void EffectCatalogPanel::rebuild() {
    // Cleared before the building starts, so a signal that arrives during it can queue another
    // rebuild. A direct call clears it too; a timer already waiting then simply rebuilds once
    // more.
    rebuildQueued_ = false;
    for (std::size_t i = 0; i < tabs_.size(); ++i) tabs_[i]->setChecked(kEffectLibraryFilterRawValues[i].first == filter_);
    clear_->setVisible(!query_.empty());
    // The old content is hidden at once but deleted later, because the call may come from inside
    // an event of one of its children. Emptying the layout below deletes the layout items, not the
    // widgets they point to.
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    while (QLayoutItem* item = list_->takeAt(0)) delete item;

    auto* content = new QWidget(list_->parentWidget());
    content_ = content;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const std::vector<EffectLibraryItem> items = visibleItems();
    switch (filter_) {
        case EffectLibraryFilter::all: {
            std::vector<EffectLibraryItem> recipes;
            // Recipes get tiles above the categories; the remaining items are sorted into folding
            // groups. Both copies keep the order of visibleItems().
            std::copy_if(items.begin(), items.end(), std::back_inserter(recipes), [](const auto& i) { return i.recipe().has_value(); });
            if (!recipes.empty()) column->addWidget(tileSection(QStringLiteral("프리셋"), recipes, content));
            // The groups appear in the order of kCategories, and a kind is listed when its
            // category equals one of these strings exactly. A new category therefore needs an
            // entry there too. Categories without a match are left out, so a search shows just the
            // groups with hits.
            for (const char* category : kCategories) {
                std::vector<EffectLibraryItem> kinds;
                std::copy_if(items.begin(), items.end(), std::back_inserter(kinds),
                             [&](const auto& i) { return !i.recipe() && i.category() == category; });
                if (!kinds.empty()) column->addWidget(categoryGroup(category, kinds, content));
            }
            break;
        }
        case EffectLibraryFilter::favorites:
        case EffectLibraryFilter::recent:
            for (const EffectLibraryItem& item : items) column->addWidget(row(item, 12, content));
            break;
        case EffectLibraryFilter::recommended: {
            // Light presets go into their own titled section under the others; the first section
            // has an empty title, which tileSection() shows without a heading.
            std::vector<EffectLibraryItem> plain, light;
            for (const EffectLibraryItem& item : items) (item.isLightPreset() ? light : plain).push_back(item);
            if (!plain.empty()) column->addWidget(tileSection(QString(), plain, content));
            if (!light.empty()) column->addWidget(tileSection(QStringLiteral("빛 프리셋"), light, content));
            break;
        }
    }
    if (items.empty()) {
        // The query decides before the filter: a search for "abc" among the favourites that finds
        // nothing reports no search results, not a lack of favourites. A query of blanks falls
        // through to the filter's message.
        const char* message = !trimmedWhitespace(query_).empty()           ? "검색 결과 없음"
                              : filter_ == EffectLibraryFilter::favorites ? "즐겨찾기 없음"
                              : filter_ == EffectLibraryFilter::recent    ? "최근 사용 없음"
                                                                          : "사용 가능한 효과 없음";
        QLabel* empty = studioLabel(QString::fromUtf8(message), 13, QFont::Normal, StudioPalette::secondaryText(), content);
        empty->setObjectName(QStringLiteral("catalogEmpty"));
        empty->setContentsMargins(16, 16, 16, 16);
        column->addWidget(empty);
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    column->addStretch(1);
    list_->addWidget(content);
    // A child created under a parent that is already on screen starts hidden; showing it here
    // brings up the new list in the same turn that hid the old one.
    content->show();
}

QWidget* EffectCatalogPanel::tileSection(const QString& title, const std::vector<EffectLibraryItem>& items, QWidget* parent) {
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    if (!title.isEmpty()) column->addWidget(studioLabel(title, 13, QFont::Medium, StudioPalette::primaryText(), section));
    auto* grid = new QGridLayout;
    grid->setSpacing(6);
    constexpr int kColumns = 2;
    // Fills the grid row by row: item 3 lands in row 3 / 2 = 1, column 3 % 2 = 1.
    for (std::size_t i = 0; i < items.size(); ++i)
        grid->addWidget(tile(items[i], section), int(i / kColumns), int(i % kColumns));
    // Both columns stretch alike even when the second is empty, so a lone tile keeps half the
    // width.
    for (int c = 0; c < kColumns; ++c) grid->setColumnStretch(c, 1);
    column->addLayout(grid);
    return section;
}

// Wraps the content in the widget that handles clicks and drags for tiles and rows alike. Callers
// pass content without a parent; the layout here reparents it to the source, which then owns it.
QWidget* EffectCatalogPanel::face(const EffectLibraryItem& item, QWidget* content, QWidget* parent) {
    auto* source = new EffectDragSourceView(parent);
    source->setObjectName(QStringLiteral("effectItem"));
    source->setAccessibleName(toQString(item.title()));
    // Captured now and handed to apply() on a click, which compares it with the target at that
    // moment.
    const EffectPanelTarget built = currentEffectPanelTarget(*store_);
    EffectDragSourceView::Configuration c;
    c.payload = EffectDragPayload{store_->project->id, store_->session, item.kind(), item.recipeID()};
    c.title = toQString(item.title());
    // Clicking and dragging are enabled separately: a click depends on the store allowing effect
    // edits, a drag on the store being idle and the workspace being one that edits video.
    c.canApply = store_->canEditEffects();
    c.canDrag = !*store_->isBusy && editsVideo(store_->project->workspace);
    c.apply = [this, item, built] {
        // Applying can rebuild the list, and with it this very tile: finish the gesture first.
        QTimer::singleShot(0, this, [this, item, built] { (void)apply(item, built); });
    };
    source->configure(std::move(c));
    auto* layout = new QVBoxLayout(source);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // Presses on the title or icon pass through to the source, which would otherwise miss the
    // click or the start of a drag.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    return source;
}

QWidget* EffectCatalogPanel::tile(const EffectLibraryItem& item, QWidget* parent) {
    auto* tile = new QFrame(parent);
    tile->setObjectName(QStringLiteral("effectTile"));
    tile->setStyleSheet(QStringLiteral("QFrame#effectTile { background: rgba(255,255,255,0.035); border-radius: 6px; }"));
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(10, 7, 0, 7);
    column->setSpacing(8);
    QWidget* mark = nullptr;
    if (item.isLightPreset()) {
        // The recipe is dereferenced without a check, so an item that reports itself as a light
        // preset must carry one.
        const EditorEffect preset = presetEffect(*item.recipe());
        const double hue = preset.value(EffectParameterID::neonHue);
        // Qt expects the hue as a fraction from 0 to 1. The remainder wraps values of a full turn
        // or more: 400 degrees becomes 40, which gives about 0.11, and 360 becomes 0.
        mark = new LightMark(QColor::fromHsvF(float(std::fmod(hue, 360.0) / 360), 0.8f, 1), content);
    } else {
        mark = symbolLabel("fx", 16, content);
        // The same height as a LightMark, so titles line up across tiles with either mark.
        mark->setFixedHeight(18);
    }
    column->addWidget(mark, 0, Qt::AlignLeft);
    QLabel* title = studioLabel(toQString(item.title()), 12.5, QFont::Normal, StudioPalette::primaryText(), content);
    title->setWordWrap(true);
    column->addWidget(title);
    // A minimum rather than a fixed height, because the wrapped title may need more lines.
    content->setMinimumHeight(62);
    row->addWidget(face(item, content, tile), 1);
    // The star stands beside the face, not inside it, so clicking it neither applies the item nor
    // starts a drag.
    auto* starHolder = new QWidget(tile);
    auto* starColumn = new QVBoxLayout(starHolder);
    starColumn->setContentsMargins(0, 0, 3, 0);
    starColumn->addWidget(star(item, starHolder), 0, Qt::AlignTop);
    row->addWidget(starHolder);
    return tile;
}

QWidget* EffectCatalogPanel::row(const EffectLibraryItem& item, int inset, QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("effectRow"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(0);
    auto* content = new QWidget;
    content->setFixedHeight(36);
    auto* inner = new QHBoxLayout(content);
    inner->setContentsMargins(inset, 0, 6, 0);
    inner->setSpacing(8);
    inner->addWidget(symbolLabel("fx", 14, content));
    QLabel* title = studioLabel(toQString(item.title()), 13, QFont::Normal, StudioPalette::primaryText(), content);
    inner->addWidget(title, 1);
    inner->addSpacing(3);
    // The plus is decoration: it ignores the mouse like the rest of the content, and a click on it
    // applies the item as anywhere else on the face.
    inner->addWidget(symbolLabel("plus", 11, content));
    row->addWidget(face(item, content, line), 1);
    row->addWidget(star(item, line));
    return line;
}

QWidget* EffectCatalogPanel::categoryGroup(const std::string& title, const std::vector<EffectLibraryItem>& items, QWidget* parent) {
    auto* group = new QWidget(parent);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A search opens the groups it shows so that hits are not hidden. The expanded set is left
    // alone, so the earlier folding returns once the query is cleared; a header clicked during a
    // search changes the set, but the effect shows only then.
    const bool open = !query_.empty() || expanded_.contains(title);
    auto* header = new QToolButton(group);
    header->setObjectName(QStringLiteral("categoryHeader"));
    header->setAutoRaise(true);
    header->setAccessibleName(toQString(title) + QStringLiteral(" 효과"));
    header->setFixedHeight(38);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The button has no text or icon of its own. Its face is this layout of labels, which let the
    // mouse through so that the whole header is clickable.
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 0, 12, 0);
    headerRow->setSpacing(8);
    QLabel* chevron = symbolLabel(open ? "chevron.down" : "chevron.right", 9, header);
    chevron->setFixedWidth(12);
    headerRow->addWidget(chevron);
    headerRow->addWidget(symbolLabel("folder", 14, header));
    QLabel* name = studioLabel(toQString(title), 13.5, QFont::Normal, StudioPalette::primaryText(), header);
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    headerRow->addWidget(name);
    headerRow->addStretch(1);
    // Counts the items passed in, so during a search it is the number of hits in the category, not
    // its full size.
    QLabel* count = studioLabel(QString::number(qlonglong(items.size())), 12.5, QFont::Normal, StudioPalette::secondaryText(), header);
    count->setAttribute(Qt::WA_TransparentForMouseEvents);
    headerRow->addWidget(count);
    QObject::connect(header, &QToolButton::clicked, this, [this, title] {
        // Toggling rebuilds the list and discards this header, so it waits until the click has
        // been handled. The title is captured by value to outlive the header.
        QTimer::singleShot(0, this, [this, title] { toggleCategory(title); });
    });
    column->addWidget(header);
    // A folded group creates no rows at all; unfolding it builds them through the rebuild.
    if (open)
        for (const EffectLibraryItem& item : items) column->addWidget(row(item, 28, group));
    column->addWidget(divider(group, 12));
    return group;
}

QToolButton* EffectCatalogPanel::star(const EffectLibraryItem& item, QWidget* parent) {
    // The state is read when the star is built, and the button never changes itself; a click
    // stores the new state and the rebuild makes a new star.
    const std::vector<std::string> favourites = preferences().favoriteIDs;
    const bool favourite = std::ranges::find(favourites, item.id()) != favourites.end();
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("favoriteStar"));
    button->setAutoRaise(true);
    button->setFixedSize(26, 30);
    button->setIcon(symbolIcon(favourite ? "star.fill" : "star"));
    // The accessible name and the tooltip tell what a click will do, not the present state: a
    // favourite offers removal, any other item offers adding.
    button->setAccessibleName(toQString(item.title()) + QStringLiteral(" 즐겨찾기 ") +
                              (favourite ? QStringLiteral("해제") : QStringLiteral("추가")));
    button->setToolTip(favourite ? QStringLiteral("즐겨찾기 해제") : QStringLiteral("즐겨찾기 추가"));
    QObject::connect(button, &QToolButton::clicked, this, [this, item] {
        QTimer::singleShot(0, this, [this, item] { toggleFavorite(item); });
    });
    return button;
}

}  // namespace kavri
