#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Store/StudioStoreMaskPanel.hpp"

class QPushButton;
class QToolButton;

namespace kavri {

class StudioStore;
class StudioNumberField;

// The controls of the current range component of the selected photo mask: for a colour range the
// picked colour with its eyedropper button, the hue width, the saturation and luminance bands
// and the softness; for a luminance range its band and softness; always the note on the
// luminance scale. Field entries are clamped, a band keeps its ends ordered, and a slider drag is
// one undo step.
class RangeMaskControls : public QWidget {
public:
    RangeMaskControls(std::shared_ptr<StudioStore> store, bool showsTitle, bool expanded, QWidget* parent = nullptr);
    ~RangeMaskControls() override;

    // Reads every value again; rebuilds the rows when the kind of range changed.
    void refresh();
    QPushButton* samplingButton() const { return sampling_; }
    StudioNumberField* field(const QString& accessibleName) const;

private:
    enum class Kind { none, color, luminance };
    Kind currentKind() const;
    // What the rows' layout depends on: the kind of range, its sample and a waiting pick.
    std::string layoutKey() const;
    void rebuild();
    QWidget* numberField(std::function<double()> get, std::function<void(double)> set, double lower, double upper,
                         double scale, const QString& name);
    QWidget* valueBlock(const QString& label, const QString& unit, std::function<double()> get,
                        std::function<void(double)> set, double lower, double upper, double scale);
    QWidget* rangeRow(const QString& label, std::function<double()> getMin, std::function<void(double)> setMin,
                      std::function<double()> getMax, std::function<void(double)> setMax);

    std::shared_ptr<StudioStore> store_;
    bool showsTitle_;
    bool expanded_;
    Kind built_ = Kind::none;
    std::string builtKey_;
    QWidget* body_ = nullptr;
    QToolButton* disclosure_ = nullptr;
    QPushButton* sampling_ = nullptr;
    std::vector<std::function<void()>> refreshers_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
