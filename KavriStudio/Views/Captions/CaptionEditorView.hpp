#pragma once

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Captions/CaptionStyle.hpp"
#include "Captions/SubtitleCue.hpp"
#include "Model/TimelineClip.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Foundation/Signal.hpp"

class QAbstractButton;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace kavri {

class StudioStore;
class StudioNumberField;
class CaptionTypographyControlsView;

// The sheets and pieces of other caption features that the editor shows. The window fills in the
// ones it has; an entry whose piece is missing stays disabled.
struct CaptionEditorCompanions {
    using IDs = std::set<Uuid>;
    // A part of the sheet that shows the draft: its widget and how it is told of a new draft.
    struct Piece {
        QWidget* widget = nullptr;
        std::function<void(const CaptionEditorDraft&, std::int64_t canvasWidth, std::int64_t canvasHeight)> show;
    };
    // The style pull-down of the header: reads and writes the draft's style, asks whether the
    // project has captions and asks the editor to give the style to chosen captions.
    std::function<QWidget*(QWidget* parent, std::function<CaptionStyle()> get, std::function<void(const CaptionStyle&)> set,
                           std::function<bool()> hasCaptions, std::function<void()> applyToCaptions)>
        styleMenu;
    // The preview above the text and the readability line under the times.
    std::function<Piece(QWidget* parent)> preview;
    std::function<Piece(QWidget* parent)> readabilityNotice;
    // Sheets opened over the editor; each reports back through its last argument.
    std::function<void(QWidget* parent, std::optional<Uuid> initialSelection, std::function<void(const IDs&)> applied)>
        checkReadability;
    // The caption picker of "여러 자막에 적용…"; it reports each "적용" and is closed by the editor.
    std::function<QDialog*(QWidget* parent, std::vector<TimelineClip> captions, std::optional<Uuid> initialSelection,
                           std::function<void(const IDs&)> chosen)>
        selectStyleTargets;
    // `moves`: the move tool, else the delete tool; `committed` gets the clips moved or deleted.
    std::function<void(QWidget* parent, bool moves, std::optional<std::int64_t> initialTrack,
                       std::function<void(const std::vector<Uuid>&)> committed)>
        editTrack;
    // The automatic-captions panel with a copy of the draft's style; `closed` runs when it closes.
    std::function<void(QWidget* parent, const CaptionStyle& style, std::function<void()> closed)> transcribe;
};

// The "자막" sheet: lists the caption clips of the timeline and edits one caption at a time
// through a draft (text, start, length, style). "적용" hands the draft to the store's caption
// pipeline, which draws its picture and adds a caption clip or replaces the edited one; the file
// menu imports SRT and WebVTT files as captions (also dropped on the sheet) and exports every
// caption. A draft handed over by the inspector goes back to it when the sheet closes. Applying
// runs while the sheet stays responsive; "중단", closing the sheet or another document stops it.
class CaptionEditorView : public QDialog {
public:
    CaptionEditorView(std::shared_ptr<StudioStore> store, std::function<void()> openMogrt,
                      CaptionEditorCompanions companions, QWidget* parent = nullptr);
    ~CaptionEditorView() override;

    static constexpr int kWidth = 780;
    static constexpr int kHeight = 700;

    const CaptionEditorDraft& draft() const { return draft_; }
    bool isApplying() const { return applying_; }
    const std::optional<std::string>& failure() const { return failure_; }
    std::optional<TimelineClip> selectedCaption() const;
    bool canApply() const;
    QMenu* fileMenu() const;

    // What the controls do.
    void startNewCaption(const std::optional<TimelineClip>& after);
    // "여러 자막에 적용…" of the style menu: the caption picker over the sheet.
    void openStyleTargets();
    QDialog* styleTargets() const { return styleTargets_; }
    void selectCaption(const TimelineClip& clip);
    void openCaption(const Uuid& clipID);  // the double click of a row
    void setText(const std::string& text);
    void setStart(double start);
    void setDuration(double duration);
    void setStyle(const CaptionStyle& style);
    void applyDraft();
    void applyCues(const std::vector<SubtitleCue>& cues, std::optional<Uuid> replacing);
    void deleteSelectedCaption();
    void stopApplying();
    // Asks for a subtitle file and imports it; `importSubtitleFile(path)` reads a chosen or dropped one.
    void importSubtitleFile();
    void importSubtitleFile(const std::string& path);
    void exportSubtitles(bool asVTT);
    void openMogrtBridge();
    // What the companion sheets report.
    void readabilityApplied(const std::set<Uuid>& changed);
    void applyStyleToCaptions(const std::set<Uuid>& chosen);
    void transcriptionDismissed();
    void trackToolCommitted(const std::vector<Uuid>& changed, bool moved);

protected:
    void done(int result) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void prepareDraft();
    void handBackDraft();
    void loadClip(const TimelineClip& clip);
    double playheadStart() const;
    void startTask(std::function<void(dispatch::CancellationToken, std::function<void(std::optional<std::string>)>)> run);
    void storeChanged();
    void rebuildList();
    // Marks the selected row; `reveal` also scrolls it into view (its place must be laid out).
    void markSelectedRow(bool reveal = true);
    void refresh();
    QWidget* buildHeader();
    QWidget* buildEditingPane();
    QWidget* buildFooter();

    std::shared_ptr<StudioStore> store_;
    std::function<void()> openMogrt_;
    CaptionEditorCompanions companions_;
    std::vector<Connection> connections_;
    CaptionEditorDraft draft_;
    std::optional<Uuid> handoffID_;
    bool applying_ = false;
    std::optional<std::string> failure_;
    std::shared_ptr<dispatch::CancellationSource> task_;
    Uuid session_;
    bool refreshing_ = false;
    bool handedBack_ = false;

    QPointer<QWidget> header_;
    QPointer<QToolButton> fileButton_;
    QPointer<QMenu> fileMenu_;
    QPointer<QPushButton> transcribeButton_;
    QPointer<QWidget> styleMenu_;
    QPointer<QWidget> split_;
    QPointer<QVBoxLayout> list_;
    QPointer<QScrollArea> listScroll_;
    std::vector<std::pair<Uuid, QPointer<QAbstractButton>>> rows_;  // the caption rows, in list order
    QPointer<QPushButton> newButton_;
    QPointer<QPlainTextEdit> textEditor_;
    QPointer<StudioNumberField> startField_;
    QPointer<StudioNumberField> durationField_;
    QPointer<CaptionTypographyControlsView> typography_;
    CaptionEditorCompanions::Piece preview_;
    CaptionEditorCompanions::Piece notice_;
    QPointer<QLabel> failureLabel_;
    QPointer<QWidget> footerBusy_;
    QPointer<QPushButton> deleteButton_;
    QPointer<QPushButton> applyButton_;
    QPointer<QDialog> styleTargets_;
    std::string listKey_;
};

}  // namespace kavri
