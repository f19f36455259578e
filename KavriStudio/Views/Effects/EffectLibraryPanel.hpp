#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Signal.hpp"

class QToolButton;
class QVBoxLayout;

namespace kavri {

class StudioStore;

// The effect library creative panel: a tab strip over four pages, "효과" (the effect catalogue),
// "모션", "색상" (a way into the colour adjustments and the saved photo presets) and "자막" (the
// caption clips of the timeline). The open page lives in the store's effectLibraryPage, so that
// it survives the panel being rebuilt; any other stored text shows the catalogue.
class EffectLibraryPanel : public QWidget {
public:
    static constexpr const char* kPages[] = {"효과", "모션", "색상", "자막"};

    explicit EffectLibraryPanel(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    ~EffectLibraryPanel() override;

    // The tab strip's choice: ignored for a title that is no page; otherwise text editing and
    // any open gesture end, the page is stored, and "색상" shows the inspector's colour tab and
    // "자막" focuses the caption under the playhead.
    void choosePage(const std::string& title);
    // The page shown for the stored title.
    std::string shownPage() const;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    QWidget* colorPage();
    QWidget* captionPage();
    QWidget* motionPage();

    std::shared_ptr<StudioStore> store_;
    std::vector<QToolButton*> tabs_;
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> page_;
    std::string builtPage_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
