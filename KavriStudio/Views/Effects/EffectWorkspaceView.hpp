#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Timeline/EffectWorkRange.hpp"

class QBoxLayout;
class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace kavri {

class ContinuousSlider;
class EffectClipStripView;
class NativePanelDivider;
class StudioStore;
class StudioToolbarButton;
class TimelineWorkspaceView;

// The monitor area of the editor with the timeline docked around it. In the motion workspace
// ("Effect") it becomes the shot-by-shot effect editor: a shot header (the shot worked on, the
// previous and next shot, the shot at the playhead, the editing page), the monitor, an editor area
// under it with the shot transport and the page's editor, and the strip of shot tiles at the
// bottom. The page "전체 타임라인" shows the docked timeline in place of the editor area. The page
// and the editor height live while the workspace shows; leaving it stops loop playback.
class EffectWorkspaceView : public QWidget {
public:
    EffectWorkspaceView(std::shared_ptr<StudioStore> store, QWidget* content, QWidget* parent = nullptr);
    ~EffectWorkspaceView() override;

    static inline const QString kStartEndPage = QStringLiteral("시작·끝");
    static inline const QString kKeyframePage = QStringLiteral("키프레임");
    static inline const QString kTimelinePage = QStringLiteral("전체 타임라인");
    static constexpr double kDefaultEditorHeight = 320;
    static constexpr double kDividerHeight = 8;

    // The editor area's bounds for an offered height H: the monitor keeps min(H / 2, 240) and the
    // divider its 8 points; the editor shows at least 180 when there is room.
    struct EditorHeights {
        double largest = 0;
        double smallest = 0;
        double shown = 0;
    };
    static EditorHeights editorHeights(double offered, double requested);

    // Whether the effect page is built (the motion workspace).
    bool showsEffectPage() const { return header_ != nullptr; }
    const QString& page() const { return page_; }
    // Another page than the three behaves as the keyframe page.
    void setPage(const QString& page);
    double editorHeight() const { return editorHeight_; }
    // Whether a step of `offset` shots is possible now (previous and next buttons).
    bool canStepShot(int offset) const;

    TimelineWorkspaceView* timelineWorkspace() const { return timeline_; }
    QWidget* content() const { return content_; }
    // The parts of the effect page; null outside the motion workspace (the transport also without
    // a current shot).
    QWidget* header() const { return header_; }
    QToolButton* shotMenuButton() const { return shotMenu_; }
    StudioToolbarButton* previousButton() const { return previous_; }
    StudioToolbarButton* nextButton() const { return next_; }
    StudioToolbarButton* playheadShotButton() const { return atPlayhead_; }
    QComboBox* pagePicker() const { return pagePicker_; }
    QWidget* editorArea() const { return editorArea_; }
    NativePanelDivider* editorDivider() const { return divider_; }
    QWidget* shotTransport() const { return transport_; }
    StudioToolbarButton* playButton() const { return play_; }
    QToolButton* loopToggle() const { return loop_; }
    QLabel* timeLabel() const { return time_; }
    ContinuousSlider* shotSlider() const { return slider_; }
    // The page editor under the transport: the quick motion panel, or the keyframe page's scroll
    // view whose widget holds the keyframe editor.
    QWidget* pageEditor() const { return pageEditor_; }
    QWidget* keyframeEditorSlot() const { return keyframeSlot_; }
    EffectClipStripView* clipStrip() const { return strip_; }
    // The header's arrangement: a single row when it fits, else the navigator above the picker.
    bool isHeaderNarrow() const { return narrow_; }

protected:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Builds or takes down the effect page as the workspace enters or leaves motion.
    void followWorkspace();
    void buildPage();
    void takeDownPage();
    QWidget* makeHeader();
    QWidget* makeTransport(const EffectWorkRange& range);
    void showPageEditor();
    QWidget* makeKeyframeEditor(QWidget* parent);
    // Reads the store again: the current shot, the header, the transport.
    void refresh();
    void refreshHeader();
    void refreshTransport();
    void arrangeHeader();
    void layOutEditorStack();
    void seekInShot(double time);

    std::shared_ptr<StudioStore> store_;
    QPointer<QWidget> content_;
    QVBoxLayout* column_ = nullptr;
    // The monitor and, below it, the editor area: the docked timeline's content.
    QWidget* editorStack_ = nullptr;
    TimelineWorkspaceView* timeline_ = nullptr;

    QString page_ = kStartEndPage;
    double editorHeight_ = kDefaultEditorHeight;
    std::optional<EffectWorkRange> range_;

    QWidget* header_ = nullptr;
    QWidget* headerLine_ = nullptr;
    QBoxLayout* headerLayout_ = nullptr;
    QWidget* navigator_ = nullptr;
    QToolButton* shotMenu_ = nullptr;
    StudioToolbarButton* previous_ = nullptr;
    StudioToolbarButton* next_ = nullptr;
    StudioToolbarButton* atPlayhead_ = nullptr;
    QComboBox* pagePicker_ = nullptr;
    bool narrow_ = false;

    NativePanelDivider* divider_ = nullptr;
    QWidget* editorArea_ = nullptr;
    QVBoxLayout* editorColumn_ = nullptr;
    QWidget* transport_ = nullptr;
    std::optional<EffectWorkRange> transportRange_;
    Uuid transportSession_;
    StudioToolbarButton* play_ = nullptr;
    QToolButton* loop_ = nullptr;
    QLabel* time_ = nullptr;
    ContinuousSlider* slider_ = nullptr;
    QWidget* pageEditor_ = nullptr;
    QString pageEditorKind_;
    QWidget* keyframeSlot_ = nullptr;

    QWidget* stripLine_ = nullptr;
    EffectClipStripView* strip_ = nullptr;
    std::vector<Connection> connections_;
};

}  // namespace kavri
