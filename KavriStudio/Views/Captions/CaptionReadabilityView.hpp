#pragma once

#include <QDialog>
#include <QLabel>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Model/StudioProject.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Timeline/CaptionReadability.hpp"

class QCheckBox;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace kavri {

class StudioStore;

// The "자막 가독성" sheet: every caption clip of the timeline with its readability summary; the
// ticked ones get the automatic size-and-position fit through the caption restyle, which draws
// their new pictures and commits them as one undo step. Rows are rebuilt when the sheet opens,
// after every document change and after each fit; another project in the window closes it.
// Window-modal.
class CaptionReadabilityView : public QDialog {
public:
    struct Row {
        TimelineClip clip;
        std::optional<CaptionReadabilityReport> report;  // none when the report failed
        std::optional<std::string> fitFailure;           // the trial fit's message
        bool changes = false;                            // the trial fit changes the caption
    };
    using Applied = std::function<void(const std::set<Uuid>&)>;

    CaptionReadabilityView(std::shared_ptr<StudioStore> store, std::optional<Uuid> initialSelection, Applied onApplied,
                           QWidget* parent = nullptr);
    ~CaptionReadabilityView() override;

    // Opens the sheet over the window; the clip to tick first may be none.
    static CaptionReadabilityView* present(std::shared_ptr<StudioStore> store, QWidget* window,
                                           std::optional<Uuid> initialSelection, Applied onApplied = {});

    const std::vector<Row>& rows() const { return rows_; }
    const std::set<Uuid>& selection() const { return selection_; }
    std::vector<const Row*> selectedRows() const;
    bool canApply() const;
    bool isApplying() const { return applying_; }
    const std::optional<std::string>& failure() const { return failure_; }

    void reload();
    void toggleAll();
    void setTicked(const Uuid& clipID, bool ticked);
    void apply();
    // Escape: stops a running fit, else closes.
    void stopOrClose();

protected:
    void reject() override;

private:
    void rebuildList();
    void updateControls();
    void storeChanged();

    std::shared_ptr<StudioStore> store_;
    std::optional<Uuid> initialSelection_;
    Applied onApplied_;
    std::vector<Connection> connections_;
    Uuid session_;
    std::set<Uuid> selection_;
    std::vector<Row> rows_;
    bool applying_ = false;
    std::optional<std::string> failure_;
    std::shared_ptr<dispatch::CancellationSource> cancelRun_;

    QPointer<QVBoxLayout> list_;
    QPointer<QWidget> listBody_;
    QLabel* count_ = nullptr;
    QPushButton* toggleAll_ = nullptr;
    QLabel* failureLabel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* fit_ = nullptr;
    std::vector<std::pair<Uuid, QCheckBox*>> boxes_;
    std::vector<std::pair<Uuid, QLabel*>> fitMessages_;
};

// One line under a style being edited that names its readability problems as a caption of
// `duration` seconds on a width × height frame; hidden when there are none or the style fails
// its own check.
class CaptionReadabilityNoticeView : public QLabel {
public:
    explicit CaptionReadabilityNoticeView(QWidget* parent = nullptr);
    void show(const CaptionStyle& style, double duration, int width, int height);
    // The report of the synthetic caption clip, none when it failed.
    static std::optional<CaptionReadabilityReport> report(const CaptionStyle& style, double duration, int width, int height);
};

}  // namespace kavri
