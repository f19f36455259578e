/*
 * Lends opened frame readers to decode workers and keeps those that come back. A lease's frameAt
 * finds its reader for the path and track or takes one from the pool, sets its stop token and
 * decodes; the lease's destructor gives the readers back. Taking moves a reader out of the pool's
 * list, so it has one holder at a time.
 */
#include "Platform/AV/FrameReaderPool.hpp"

#include <algorithm>
#include <iterator>

namespace kavri::av {

std::unique_ptr<PooledFrameReader> FrameReaderPool::take(const std::string& path, int index, PixelFormat format, bool orient) {
    const std::optional<FileVersion> file = fileVersion(path);
    {
        std::lock_guard lock(mutex_);
        // Readers of an earlier version of the file read what is no longer there.
        std::erase_if(readers_, [&](const auto& r) { return r->path == path && r->file != file; });
        for (auto it = readers_.begin(); it != readers_.end(); ++it) {
            const PooledFrameReader& r = **it;
            if (r.path == path && r.index == index && r.format == format && r.orient == orient) {
                std::unique_ptr<PooledFrameReader> taken = std::move(*it);
                readers_.erase(it);
                return taken;
            }
        }
    }
    // Opened after the lock is released, so a slow open holds up no other worker.
    auto pooled = std::make_unique<PooledFrameReader>();
    pooled->path = path;
    pooled->index = index;
    pooled->format = format;
    pooled->orient = orient;
    pooled->file = file;
    FrameReaderOptions options;
    options.pixelFormat = format;
    options.appliesPreferredTrackTransform = orient;
    options.videoTrack = index;
    options.keepsRecentFrames = keepsRecentFrames_;
    // The check captures the shared pointer, not the token's value, so a later lease can assign a
    // new token to a reader already open.
    pooled->reader = std::make_unique<FrameReader>(path, options, [stop = pooled->stop] { return stop->stop_requested(); });
    return pooled;
}

void FrameReaderPool::giveBack(std::unique_ptr<PooledFrameReader> reader) {
    std::lock_guard lock(mutex_);
    readers_.push_back(std::move(reader));
    // The front was given back longest ago: with a capacity of 8, the ninth reader pushes it out.
    if (readers_.size() > capacity_) readers_.erase(readers_.begin());
}

void FrameReaderPool::closeAll() {
    std::vector<std::unique_ptr<PooledFrameReader>> closing;
    {
        std::lock_guard lock(mutex_);
        closing.swap(readers_);
    }
}

FrameReaderLease::~FrameReaderLease() {
    for (auto& r : readers_)
        if (r) pool_.giveBack(std::move(r));
}

VideoFrame FrameReaderLease::frameAt(const std::string& path, int index, const MediaTime& time, std::stop_token stop, bool still) {
    PooledFrameReader& used = reader(path, index);
    *used.stop = std::move(stop);
    try {
        return still ? used.reader->stillFrameAt(time) : used.reader->frameAt(time);
    } catch (...) {
        // Found by address and dropped before the rethrow, so the destructor cannot give it back;
        // `used` dangles from here on.
        std::erase_if(readers_, [&](const auto& r) { return r.get() == &used; });
        throw;
    }
}

PooledFrameReader& FrameReaderLease::reader(const std::string& path, int index) {
    auto it = std::find_if(readers_.begin(), readers_.end(), [&](const auto& r) { return r->path == path && r->index == index; });
    if (it == readers_.end()) {
        readers_.push_back(pool_.take(path, index, format_, orient_));
        it = std::prev(readers_.end());
    }
    return **it;
}

}  // namespace kavri::av
