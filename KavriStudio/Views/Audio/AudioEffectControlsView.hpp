#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace kavri {

class StudioNumberField;
class StudioStore;
class ContinuousSlider;

// A small on/off switch: a rounded track with a knob, lit in the accent colour when on.
class AudioSwitchView : public QAbstractButton {
public:
    explicit AudioSwitchView(const QString& accessibleName, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {30, 17}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

// A titled group whose content shows when it is opened (closed at first); `opened` tells the
// owner the new state so that it survives a rebuild.
class AudioDisclosureView : public QWidget {
public:
    AudioDisclosureView(const QString& title, const QString& help, bool open, QWidget* parent = nullptr);
    QVBoxLayout* content() const { return content_; }
    bool isOpen() const;
    std::function<void(bool)> opened;

private:
    QToolButton* header_;
    QWidget* body_;
    QVBoxLayout* content_;
};

// A value row: the label, a flexible space, a number field showing value × scale with up to
// `digits` fraction digits (a typed number is divided by the scale), and the unit in the
// secondary colour; with a slider over the raw value below it when a range is given.
struct AudioValueRow {
    QWidget* widget = nullptr;
    StudioNumberField* field = nullptr;
    ContinuousSlider* slider = nullptr;
    double scale = 1;
    void show(double value);
};

struct AudioValueRowSpec {
    QString label;
    QString fieldName;  // the field's accessible name
    QString unit;
    double scale = 1;
    int digits = 1;
    int fieldWidth = 60;
    bool hasSlider = true;
    double lower = 0;
    double upper = 1;
    QString sliderName;  // the slider's accessible name
};

AudioValueRow makeAudioValueRow(const std::shared_ptr<StudioStore>& store, const AudioValueRowSpec& spec,
                                std::function<void(double)> write, std::function<void(bool)> editing);

QWidget* audioDivider();

}  // namespace kavri
