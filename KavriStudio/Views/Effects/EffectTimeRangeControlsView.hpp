#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "Effects/EffectControlList.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Timeline/EffectClipClock.hpp"

class QAbstractButton;
class QLabel;
class QToolButton;

namespace kavri {

class StudioNumberField;
class StudioStore;

// The folding "적용 구간" group under an unfolded effect of a timeline clip: the whole clip
// ("전체") or a stretch of it ("구간") whose start and end are typed in clip seconds or taken from
// the playhead. The range is stored on the clip's effect clock, so it keeps to the same source
// frames when the clip is trimmed or re-timed; one outside the clip is marked "현재 클립 밖".
// Every action checks that the effect target it was shown for is still the store's, and writes
// only through StudioStore::setEffectTimeRange. Shows nothing unless the selected timeline clip
// of a video workspace, with a usable clock, holds the effect.
class EffectTimeRangeControlsView : public QWidget {
public:
    EffectTimeRangeControlsView(std::shared_ptr<StudioStore> store, const Uuid& effectID, bool expanded,
                                QWidget* parent = nullptr);
    ~EffectTimeRangeControlsView() override;

    // Reads the store again.
    void refresh();

    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    // Whether the group shows (the visibility rule above).
    bool showsGroup() const { return shows_; }

    // The parts, for the panel's keyboard and the tests.
    QToolButton* disclosure() const { return disclosure_; }
    QLabel* summary() const { return summary_; }
    QLabel* outsideMark() const { return outsideMark_; }
    QAbstractButton* wholeClipSegment() const { return whole_; }
    QAbstractButton* rangeSegment() const { return range_; }
    StudioNumberField* startField() const { return startField_; }
    StudioNumberField* endField() const { return endField_; }
    QAbstractButton* startFromPlayhead() const { return startPlayhead_; }
    QAbstractButton* endFromPlayhead() const { return endPlayhead_; }
    QLabel* outsideNote() const { return outsideNote_; }

    // The actions, as the controls run them.
    void chooseMode(bool range);
    void commitEdge(EffectRangeEdge edge, double clipSeconds);
    void setEdgeFromPlayhead(EffectRangeEdge edge);

private:
    EffectPanelTarget currentTarget() const;
    std::optional<EditorEffect> effect() const;
    std::optional<EffectClipClock> clock() const;
    void endTextEditing();
    void storeEdge(EffectRangeEdge edge, double clipSeconds);
    QWidget* edgeRow(EffectRangeEdge edge);

    std::shared_ptr<StudioStore> store_;
    Uuid effectID_;
    bool expanded_ = false;
    bool shows_ = false;
    EffectPanelTarget shown_;
    QToolButton* disclosure_ = nullptr;
    QLabel* outsideMark_ = nullptr;
    QLabel* summary_ = nullptr;
    QWidget* content_ = nullptr;
    QAbstractButton* whole_ = nullptr;
    QAbstractButton* range_ = nullptr;
    QWidget* rows_ = nullptr;
    StudioNumberField* startField_ = nullptr;
    StudioNumberField* endField_ = nullptr;
    QAbstractButton* startPlayhead_ = nullptr;
    QAbstractButton* endPlayhead_ = nullptr;
    QLabel* outsideNote_ = nullptr;
    std::vector<Connection> connections_;
};

}  // namespace kavri
