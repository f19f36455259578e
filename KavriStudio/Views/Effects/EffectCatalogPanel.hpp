#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Effects/EffectControlList.hpp"
#include "Effects/EffectLibraryItem.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Platform/Foundation/Uuid.hpp"

class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace kavri {

class StudioStore;

// The effect library's list: a search, four filter tabs (추천, 전체, 즐겨찾기, 최근), recipe tiles,
// folding kind categories and rows, each applying its item to the current effect target with a
// click or dragging it onto timeline clips, and a star that marks favourites. The panel never
// edits the project itself: it goes through the store's effect commands, and every tile and row
// acts only while the target it was built for is still the current one.
class EffectCatalogPanel : public QWidget {
public:
    static constexpr const char* kCategories[] = {"색상", "흐림 · 선명도", "변형", "합성", "스타일"};

    EffectCatalogPanel(std::shared_ptr<StudioStore> store, std::function<void(const Uuid&)> onApplied, QWidget* parent = nullptr);
    ~EffectCatalogPanel() override;

    const std::string& query() const { return query_; }
    void setQuery(const std::string& query);
    EffectLibraryFilter filter() const { return filter_; }
    void setFilter(EffectLibraryFilter filter);
    const std::set<std::string>& expandedCategories() const { return expanded_; }
    void toggleCategory(const std::string& title);
    EffectLibraryPreferences preferences() const;
    // The items the list shows now.
    std::vector<EffectLibraryItem> visibleItems() const;
    // The Apply steps of a tile or row built for `built`; none when nothing was added.
    std::optional<Uuid> apply(const EffectLibraryItem& item, const EffectPanelTarget& built);
    void toggleFavorite(const EffectLibraryItem& item);

private:
    void rebuild();
    QWidget* tileSection(const QString& title, const std::vector<EffectLibraryItem>& items, QWidget* parent);
    QWidget* tile(const EffectLibraryItem& item, QWidget* parent);
    QWidget* row(const EffectLibraryItem& item, int inset, QWidget* parent);
    QWidget* categoryGroup(const std::string& title, const std::vector<EffectLibraryItem>& items, QWidget* parent);
    QWidget* face(const EffectLibraryItem& item, QWidget* content, QWidget* parent);
    QToolButton* star(const EffectLibraryItem& item, QWidget* parent);

    std::shared_ptr<StudioStore> store_;
    std::function<void(const Uuid&)> onApplied_;
    std::string query_;
    EffectLibraryFilter filter_ = EffectLibraryFilter::recommended;
    std::set<std::string> expanded_;
    QLineEdit* search_ = nullptr;
    QToolButton* clear_ = nullptr;
    std::vector<QToolButton*> tabs_;
    QVBoxLayout* list_ = nullptr;
    QPointer<QWidget> content_;
    std::vector<Connection> connections_;
    bool rebuildQueued_ = false;
};

}  // namespace kavri
