#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Color/AdvancedColorSettings.hpp"
#include "Color/ColorAdjustmentTarget.hpp"
#include "Platform/Foundation/Signal.hpp"

class QVBoxLayout;
class QToolButton;

namespace kavri {

class StudioStore;

// The editor of one advanced colour settings value: the colour mixer, curves, colour grading,
// perceptual colour and point colour sections, each under a header that folds it and switches it
// on and off. It keeps no document data: every control reads the settings through the binding,
// changes one field of a copy and writes the copy back; the binding's owner validates and commits.
// Before every discrete action (folding, switching, choosing a band, channel or tone, resetting,
// selecting or deleting a point) a pending gesture is committed as its own undo step.
class AdvancedColorPanel : public QWidget {
public:
    AdvancedColorPanel(std::shared_ptr<StudioStore> store, AdvancedColorBinding settings, ColorAdjustmentTarget target,
                       bool prioritizesGrading, std::optional<AdvancedColorSection> only, QWidget* parent = nullptr);
    ~AdvancedColorPanel() override;

    // Reads the settings again (the panel does so itself on every change of the project).
    void refresh();

    // The sections shown, in order.
    std::vector<AdvancedColorSection> sections() const;
    bool isOpen(AdvancedColorSection section) const;
    void setOpen(AdvancedColorSection section, bool open);
    bool isEnabled(AdvancedColorSection section) const;
    void setSectionEnabled(AdvancedColorSection section, bool enabled);
    HSLBand band() const { return band_; }
    void selectBand(HSLBand band);
    QString curveChannel() const { return curveChannel_; }
    void selectCurveChannel(const QString& channel);
    QString gradingTone() const { return gradingTone_; }
    void selectGradingTone(const QString& tone);
    std::optional<Uuid> pointID() const { return pointID_; }
    // The point the point colour section edits: the one with pointID, else the first, else none.
    std::optional<PointColorAdjustment> selectedPoint() const;
    void selectPoint(const Uuid& id);
    void deletePoint(const Uuid& id);
    void resetSection(AdvancedColorSection section);
    // The body widget of a section (for its dimmed, inert state while switched off).
    QWidget* body(AdvancedColorSection section) const;

private:
    struct Section {
        QWidget* frame = nullptr;
        QWidget* body = nullptr;
        QToolButton* disclosure = nullptr;
        QToolButton* eye = nullptr;
    };
    AdvancedColorSettings current() const { return settings_.get(); }
    void write(const AdvancedColorSettings& settings) { settings_.set(settings); }
    void closePendingEdit();
    QWidget* buildSection(AdvancedColorSection section);
    void rebuildBody(AdvancedColorSection section);
    void showSectionState(AdvancedColorSection section);
    void fillBody(AdvancedColorSection section, QVBoxLayout* layout);
    void fillMixer(QVBoxLayout* layout);
    void fillCurves(QVBoxLayout* layout);
    void fillGrading(QVBoxLayout* layout);
    void fillPerceptual(QVBoxLayout* layout);
    void fillPoint(QVBoxLayout* layout);
    QWidget* resetRow(AdvancedColorSection section);
    QWidget* tabStrip(const std::vector<QString>& items, const QString& selected, std::function<void(const QString&)> choose);
    QWidget* pointEditor(const PointColorAdjustment& point);
    std::function<ColorWheelValue()> wheelGetter(const QString& tone) const;
    std::function<void(const ColorWheelValue&)> wheelSetter(const QString& tone);
    void projectChanged();
    void pointIDsChanged(const std::vector<Uuid>& before, const std::vector<Uuid>& after);

    std::shared_ptr<StudioStore> store_;
    AdvancedColorBinding settings_;
    ColorAdjustmentTarget target_;
    bool prioritizesGrading_;
    std::optional<AdvancedColorSection> only_;
    HSLBand band_ = HSLBand::red;
    QString curveChannel_ = QStringLiteral("RGB");
    std::optional<Uuid> pointID_;
    std::map<AdvancedColorSection, bool> open_;
    QString gradingTone_ = QStringLiteral("중간 톤");
    std::map<AdvancedColorSection, Section> sections_;
    std::vector<std::function<void()>> refreshers_;
    std::map<AdvancedColorSection, std::vector<std::function<void()>>> bodyRefreshers_;
    std::vector<Uuid> pointIDs_;
    QVBoxLayout* column_ = nullptr;
    std::vector<Connection> connections_;
};

}  // namespace kavri
