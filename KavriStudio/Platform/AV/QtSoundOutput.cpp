// The sound device output: a QAudioSink pulling from our mixer, living on a thread of its own
// with an event loop, as Qt Multimedia needs. Qt stays inside this file.
#include "Platform/AV/SoundOutput.hpp"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <optional>

#include "Platform/Foundation/HeapReuse.hpp"

namespace kavri::av {
namespace {

QAudioFormat playbackFormat() {
    QAudioFormat format;
    format.setSampleRate(SoundOutput::kSampleRate);
    format.setChannelCount(SoundOutput::kChannelCount);
    format.setSampleFormat(QAudioFormat::Float);
    return format;
}

// Hands the device whatever it asks for: the mixer's sound, or silence when the player has none
// ready (a device must never wait).
class PullDevice final : public QIODevice {
public:
    explicit PullDevice(SoundPull pull) : pull_(std::move(pull)) {}

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return std::int64_t(1) << 20; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 frameBytes = SoundOutput::kChannelCount * static_cast<qint64>(sizeof(float));
        const qint64 frames = maxSize / frameBytes;
        if (frames <= 0) return 0;
        if (pull_) pull_(reinterpret_cast<float*>(data), frames);
        else std::memset(data, 0, static_cast<std::size_t>(frames * frameBytes));
        return frames * frameBytes;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    SoundPull pull_;
};

class QtSoundOutput final : public SoundOutput {
public:
    explicit QtSoundOutput(const QAudioDevice& device) : device_(device) {
        thread_.setObjectName(QStringLiteral("app.kavri.sound-output"));
        thread_.start();
        context_.moveToThread(&thread_);
    }

    ~QtSoundOutput() override {
        stop();
        QMetaObject::invokeMethod(&context_, [this] { timer_.reset(); }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    void start(SoundPull pull) override {
        QMetaObject::invokeMethod(
            &context_,
            [this, pull = std::move(pull)]() mutable {
                stopOnThread();
                heapReturnsPaused_.emplace();
                sink_ = std::make_unique<QAudioSink>(device_, playbackFormat());
                sink_->setBufferSize(kSampleRate / 10 * kChannelCount * static_cast<int>(sizeof(float)));
                pullDevice_ = std::make_unique<PullDevice>(std::move(pull));
                pullDevice_->open(QIODevice::ReadOnly);
                played_ = 0;
                sink_->start(pullDevice_.get());
                if (!timer_) {
                    timer_ = std::make_unique<QTimer>();
                    timer_->setInterval(5);
                    QObject::connect(timer_.get(), &QTimer::timeout, [this] { sample(); });
                }
                timer_->start();
            },
            Qt::BlockingQueuedConnection);
    }

    void stop() override {
        QMetaObject::invokeMethod(&context_, [this] { stopOnThread(); }, Qt::BlockingQueuedConnection);
    }

    std::int64_t playedFrames() override { return played_.load(); }
    PlaybackClock& clock() override { return *PlaybackClock::system(); }
    bool isRealTime() const override { return true; }

private:
    // What the device has consumed, less what still sits in its buffer, is what was heard.
    void sample() {
        if (!sink_) return;
        const qint64 processed = sink_->processedUSecs() * kSampleRate / 1000000;
        const qint64 buffered = (sink_->bufferSize() - sink_->bytesFree()) / (kChannelCount * static_cast<qint64>(sizeof(float)));
        played_.store(std::max<std::int64_t>(played_.load(), processed - std::max<qint64>(buffered, 0)));
    }

    void stopOnThread() {
        if (timer_) timer_->stop();
        if (sink_) {
            sample();
            sink_->stop();
            sink_.reset();
        }
        pullDevice_.reset();
        heapReturnsPaused_.reset();
    }

    QAudioDevice device_;
    QThread thread_;
    QObject context_;
    std::unique_ptr<QAudioSink> sink_;
    std::unique_ptr<PullDevice> pullDevice_;
    std::unique_ptr<QTimer> timer_;
    std::optional<HeapReturnPause> heapReturnsPaused_;  // while the device plays
    std::atomic<std::int64_t> played_{0};
};

}  // namespace

// A device that cannot take 48 kHz float stereo would never advance the clock: the null output
// keeps time instead.
std::shared_ptr<SoundOutput> makeSystemSoundOutput() {
    if (QCoreApplication::instance()) {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (!device.isNull() && device.isFormatSupported(playbackFormat())) return std::make_shared<QtSoundOutput>(device);
    }
    return std::make_shared<NullSoundOutput>();
}

}  // namespace kavri::av
