#include "Platform/Foundation/ClosedRange.hpp"
#include "Tracking/LayerTracking.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "Motion/MotionValue.hpp"
#include "Platform/Foundation/Errors.hpp"

namespace kavri {

namespace {

bool isTrackingCoordinate(const NormalizedPoint& p) { return within(p.x, -4, 5) && within(p.y, -4, 5); }

constexpr double kMaxSampleTime = 1'000'000;
constexpr double kEndTimeTolerance = 1e-9;
constexpr double kMinCornerTurn = 1e-6;

bool isKeyframeValid(const MotionKeyframe& k) {
    return std::isfinite(k.time) && k.time >= 0 && std::isfinite(k.x) && std::isfinite(k.y) &&
           std::isfinite(k.scale) && k.scale > 0 && within(k.opacity, 0, 1) &&
           (!k.outgoingCurve || k.outgoingCurve->isValid());
}

bool isSourceValid(const LayerTrackingSource& s) {
    for (double v : {s.start, s.sourceIn, s.duration, s.rate, s.x, s.y, s.scale})
        if (!std::isfinite(v)) return false;
    if (s.start < 0 || s.sourceIn < 0 || !(s.duration > 0)) return false;
    if (!within(s.rate, 0.1, 10) || !within(s.scale, 0.01, 100)) return false;
    if (s.keyframes.size() > kMaxLayerTrackingSourceKeyframes) return false;
    return std::all_of(s.keyframes.begin(), s.keyframes.end(), isKeyframeValid);
}

double cross(const NormalizedPoint& a, const NormalizedPoint& b) { return a.x * b.y - a.y * b.x; }
NormalizedPoint edge(const NormalizedPoint& from, const NormalizedPoint& to) { return {to.x - from.x, to.y - from.y}; }

bool isConvexQuad(const std::vector<NormalizedPoint>& p) { return isClockwiseConvexQuad(p); }

bool isSampleValid(const LayerTrackingSample& s, LayerTrackingMode mode) {
    if (!within(s.time, 0, kMaxSampleTime)) return false;
    if (s.points.size() != (mode == LayerTrackingMode::position ? 1u : 4u)) return false;
    if (!std::all_of(s.points.begin(), s.points.end(), isTrackingCoordinate)) return false;
    if (!within(s.confidence, 0, 1)) return false;
    if (mode == LayerTrackingMode::screen && !isConvexQuad(s.points)) return false;
    return !s.endTime || (std::isfinite(*s.endTime) && *s.endTime <= kMaxSampleTime && *s.endTime > s.time);
}

Date modificationDate(const struct stat& st) {
    return Date::fromUnixSeconds(double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9);
}

}  // namespace

bool isClockwiseConvexQuad(const std::vector<NormalizedPoint>& p) {
    if (p.size() != 4) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        const NormalizedPoint a = edge(p[i], p[(i + 1) % 4]);
        const NormalizedPoint b = edge(p[(i + 1) % 4], p[(i + 2) % 4]);
        if (!(cross(a, b) > kMinCornerTurn)) return false;
    }
    return true;
}

std::optional<LayerTrackingSample> LayerTracking::sample(double t) const {
    const std::size_t n = samples.size();
    if (!isEnabled || n < 2 || !std::isfinite(t)) return std::nullopt;
    const LayerTrackingSample& first = samples.front();
    const LayerTrackingSample& last = samples.back();
    if (t < first.time - 1e-6) return std::nullopt;
    if (last.endTime ? t >= *last.endTime - 1e-9 : t > last.time + 1e-6) return std::nullopt;
    if (t <= first.time) return projectedSample(first, t);
    if (t >= last.time) return projectedSample(last, t);
    std::size_t lo = 0, hi = n - 1;
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        (t >= samples[mid].time ? lo : hi) = mid;
    }
    const LayerTrackingSample& a = samples[lo];
    const LayerTrackingSample& b = samples[hi];
    if (a.endTime) {
        if (t < *a.endTime - 1e-9) return projectedSample(a, t);
        return std::nullopt;  // a gap between observations
    }
    const std::size_t count = mode == LayerTrackingMode::position ? 1 : 4;
    if (a.points.size() != count || b.points.size() != count) return std::nullopt;
    const double f = (t - a.time) / (b.time - a.time);
    if (!std::isfinite(f)) return std::nullopt;
    LayerTrackingSample mixed{t, {}, std::min(a.confidence, b.confidence), std::nullopt};
    for (std::size_t i = 0; i < count; ++i)
        mixed.points.push_back({a.points[i].x + (b.points[i].x - a.points[i].x) * f,
                                a.points[i].y + (b.points[i].y - a.points[i].y) * f});
    if (mode == LayerTrackingMode::screen && !isClockwiseConvexQuad(mixed.points)) return std::nullopt;
    return mixed;
}

LayerTrackingSample LayerTracking::projectedSample(const LayerTrackingSample& s, double t) const {
    if (!projection) return s;
    const LayerTrackingProjection& p = *projection;
    const double u = (p.sourceTimeOffset + t * p.sourceTimeScale - source.sourceIn) / source.rate;
    double x = source.x, y = source.y, scale = source.scale;
    if (const std::optional<MotionValue> keyed = evaluateKeyframes(source.keyframes, u)) {
        x = keyed->x;
        y = keyed->y;
        scale = keyed->scale;
    }
    const double fit = std::min(p.canvasWidth / p.sourceWidth, p.canvasHeight / p.sourceHeight);
    const double f = fit * scale;
    LayerTrackingSample placed = s;
    for (NormalizedPoint& q : placed.points) {
        q = {(x + p.sourceWidth * q.x * f + (p.canvasWidth - p.sourceWidth * f) * 0.5) / p.canvasWidth,
             (y + p.sourceHeight * q.y * f + (p.canvasHeight - p.sourceHeight * f) * 0.5) / p.canvasHeight};
    }
    return placed;
}

bool LayerTrackingProjection::isValid() const {
    for (double v : {sourceWidth, sourceHeight, canvasWidth, canvasHeight})
        if (!within(v, 1, 100000)) return false;
    return within(targetClockRate, 0.1, 10) && within(sourceTimeScale, 0.01, 100) && std::isfinite(sourceTimeOffset) &&
           std::isfinite(targetClockAtSequenceZero);
}

bool LayerTracking::isValid() const {
    if (samples.size() < kMinLayerTrackingSamples || samples.size() > kMaxLayerTrackingSamples) return false;
    if (!isTrackingCoordinate(anchor)) return false;
    if (source.fileSize < 0) return false;
    if (projection) {
        if (!projection->isValid()) return false;
        for (const auto& s : samples)
            if (!s.endTime) return false;
    }
    if (!isSourceValid(source)) return false;
    for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
        if (!(samples[i].time < samples[i + 1].time)) return false;
        if (samples[i].endTime && !(*samples[i].endTime <= samples[i + 1].time + kEndTimeTolerance)) return false;
    }
    for (const auto& s : samples)
        if (!isSampleValid(s, mode)) return false;
    return true;
}

void LayerTracking::validate() const {
    if (!isValid()) throw StudioError(kLayerTrackingInvalidMessage);
}

LayerTracking LayerTracking::shiftedInTime(double offset) const {
    LayerTracking out = *this;
    for (auto& s : out.samples) {
        s.time += offset;
        if (s.endTime) *s.endTime += offset;
    }
    if (out.projection) {
        out.projection->sourceTimeOffset -= offset * out.projection->sourceTimeScale;
        out.projection->targetClockAtSequenceZero += offset;
    }
    return out;
}

bool LayerTracking::matchesTargetClock(double sourceIn, double start, std::optional<double> playbackRate,
                                       std::optional<double> maskTimeOffset) const {
    if (!projection) return true;
    const double rate = playbackRate.value_or(1.0);
    const double offset = maskTimeOffset.value_or(0.0);
    return std::fabs(rate - projection->targetClockRate) < 1e-9 &&
           std::fabs(sourceIn - rate * start + offset - projection->targetClockAtSequenceZero) < 1e-6;
}

LayerTrackingFile::Snapshot LayerTrackingFile::snapshot(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) throwPosixError(path);
    struct stat st {};
    if (stat(resolved.get(), &st) != 0) throwPosixError(path);
    if (!S_ISREG(st.st_mode)) throw StudioError("원본 영상을 확인할 수 없습니다.");
    return {std::int64_t(st.st_size), modificationDate(st),
            {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)}};
}

bool LayerTrackingSource::matchesFile(const std::string& path) const {
    const LayerTrackingFile::Snapshot s = LayerTrackingFile::snapshot(path);
    if (s.size != fileSize || s.modified != modified) return false;
    return !fileIdentity || *fileIdentity == s.identity;
}

// ---- JSON ----

void to_json(Json& j, const LayerTrackingFileIdentity& v) {
    j = Json::object();
    json::put(j, "device", v.device);
    json::put(j, "inode", v.inode);
}

void from_json(const Json& j, LayerTrackingFileIdentity& v) {
    json::requireObject(j);
    v.device = json::required<std::uint64_t>(j, "device");
    v.inode = json::required<std::uint64_t>(j, "inode");
}

void to_json(Json& j, const LayerTrackingSample& v) {
    j = Json::object();
    json::put(j, "time", v.time);
    json::put(j, "points", v.points);
    json::put(j, "confidence", v.confidence);
    json::put(j, "endTime", v.endTime);
    json::put(j, "bridged", v.bridged);
}

void from_json(const Json& j, LayerTrackingSample& v) {
    json::requireObject(j);
    v.time = json::required<double>(j, "time");
    v.points = json::required<std::vector<NormalizedPoint>>(j, "points");
    v.confidence = json::required<double>(j, "confidence");
    v.endTime = json::optional<double>(j, "endTime");
    v.bridged = json::optional<bool>(j, "bridged");
}

void to_json(Json& j, const LayerTrackingProjection& v) {
    j = Json::object();
    json::put(j, "sourceWidth", v.sourceWidth);
    json::put(j, "sourceHeight", v.sourceHeight);
    json::put(j, "canvasWidth", v.canvasWidth);
    json::put(j, "canvasHeight", v.canvasHeight);
    json::put(j, "sourceTimeOffset", v.sourceTimeOffset);
    json::put(j, "sourceTimeScale", v.sourceTimeScale);
    json::put(j, "targetClockRate", v.targetClockRate);
    json::put(j, "targetClockAtSequenceZero", v.targetClockAtSequenceZero);
}

void from_json(const Json& j, LayerTrackingProjection& v) {
    json::requireObject(j);
    v.sourceWidth = json::required<double>(j, "sourceWidth");
    v.sourceHeight = json::required<double>(j, "sourceHeight");
    v.canvasWidth = json::required<double>(j, "canvasWidth");
    v.canvasHeight = json::required<double>(j, "canvasHeight");
    v.sourceTimeOffset = json::required<double>(j, "sourceTimeOffset");
    v.sourceTimeScale = json::required<double>(j, "sourceTimeScale");
    v.targetClockRate = json::required<double>(j, "targetClockRate");
    v.targetClockAtSequenceZero = json::required<double>(j, "targetClockAtSequenceZero");
}

void to_json(Json& j, const LayerTrackingSource& v) {
    j = Json::object();
    json::put(j, "clipID", v.clipID);
    json::put(j, "assetID", v.assetID);
    json::put(j, "start", v.start);
    json::put(j, "sourceIn", v.sourceIn);
    json::put(j, "duration", v.duration);
    json::put(j, "rate", v.rate);
    json::put(j, "x", v.x);
    json::put(j, "y", v.y);
    json::put(j, "scale", v.scale);
    json::put(j, "keyframes", v.keyframes);
    json::put(j, "fileSize", v.fileSize);
    json::put(j, "modified", v.modified);
    json::put(j, "fileIdentity", v.fileIdentity);
}

void from_json(const Json& j, LayerTrackingSource& v) {
    json::requireObject(j);
    v.clipID = json::required<Uuid>(j, "clipID");
    v.assetID = json::required<Uuid>(j, "assetID");
    v.start = json::required<double>(j, "start");
    v.sourceIn = json::required<double>(j, "sourceIn");
    v.duration = json::required<double>(j, "duration");
    v.rate = json::required<double>(j, "rate");
    v.x = json::required<double>(j, "x");
    v.y = json::required<double>(j, "y");
    v.scale = json::required<double>(j, "scale");
    v.keyframes = json::required<std::vector<MotionKeyframe>>(j, "keyframes");
    v.fileSize = json::required<std::int64_t>(j, "fileSize");
    v.modified = json::optional<Date>(j, "modified");
    v.fileIdentity = json::optional<LayerTrackingFileIdentity>(j, "fileIdentity");
}

void to_json(Json& j, const LayerTracking& v) {
    j = Json::object();
    json::put(j, "mode", v.mode);
    json::put(j, "source", v.source);
    json::put(j, "samples", v.samples);
    json::put(j, "anchor", v.anchor);
    json::put(j, "stoppedEarly", v.stoppedEarly);
    json::put(j, "isEnabled", v.isEnabled);
    json::put(j, "projection", v.projection);
    json::put(j, "stopReason", v.stopReason);
}

void from_json(const Json& j, LayerTracking& v) {
    json::requireObject(j);
    v.mode = json::required<LayerTrackingMode>(j, "mode");
    v.source = json::required<LayerTrackingSource>(j, "source");
    v.samples = json::required<std::vector<LayerTrackingSample>>(j, "samples");
    v.anchor = json::required<NormalizedPoint>(j, "anchor");
    v.stoppedEarly = json::required<bool>(j, "stoppedEarly");
    v.isEnabled = json::required<bool>(j, "isEnabled");
    v.projection = json::optional<LayerTrackingProjection>(j, "projection");
    v.stopReason = json::optional<LayerTrackingStopReason>(j, "stopReason");
}

}  // namespace kavri
