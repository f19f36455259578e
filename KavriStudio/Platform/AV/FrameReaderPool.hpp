#pragma once

#include "Platform/AV/FrameReader.hpp"
#include "Platform/AV/PixelBuffer.hpp"
#include "Platform/Foundation/FileVersion.hpp"

#include <cstddef>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

namespace kavri::av {

// An open frame reader with what it was opened for.
struct PooledFrameReader {
    std::string path;
    int index = 0;
    PixelFormat format = PixelFormat::bgra8;
    bool orient = false;
    std::optional<FileVersion> file;  // the version of the file it opened
    // Read by the reader's cancellation check, on the thread that holds the reader.
    std::shared_ptr<std::stop_token> stop = std::make_shared<std::stop_token>();
    std::unique_ptr<FrameReader> reader;
};

// Open frame readers kept between a player's runs, so that a seek or a restart does not reopen
// the files. The newest `capacity` readers given back are kept. Readers of a pool for reading on
// only (an export) keep no recent frames (FrameReaderOptions::keepsRecentFrames). Safe from any
// thread.
class FrameReaderPool {
public:
    static constexpr std::size_t kDefaultCapacity = 8;
    explicit FrameReaderPool(std::size_t capacity = kDefaultCapacity, bool keepsRecentFrames = true)
        : capacity_(capacity), keepsRecentFrames_(keepsRecentFrames) {}

    // A kept reader opened for the same track and output of the file as it now is (a file put back
    // or replaced under the same name is opened anew), or a newly opened one (throws MediaError when
    // the file cannot be read).
    std::unique_ptr<PooledFrameReader> take(const std::string& path, int index, PixelFormat format, bool orient);
    void giveBack(std::unique_ptr<PooledFrameReader> reader);
    // Closes the kept readers (outside the lock).
    void closeAll();

private:
    std::size_t capacity_;
    bool keepsRecentFrames_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<PooledFrameReader>> readers_;
};

// The readers one decode worker holds, one per source file and track, all giving the same
// output; given back to the pool when the lease ends. A reader a failure or a cancellation
// interrupted mid-frame is dropped instead, since its position is unknown.
class FrameReaderLease {
public:
    FrameReaderLease(FrameReaderPool& pool, PixelFormat format, bool orient) : pool_(pool), format_(format), orient_(orient) {}
    ~FrameReaderLease();
    FrameReaderLease(const FrameReaderLease&) = delete;
    FrameReaderLease& operator=(const FrameReaderLease&) = delete;

    // The frame of the track shown at time, with its own time and duration; `stop` cancels the
    // read with MediaCancelled. A `still` frame is shown alone (see FrameReader::stillFrameAt).
    VideoFrame frameAt(const std::string& path, int index, const MediaTime& time, std::stop_token stop, bool still = false);

private:
    PooledFrameReader& reader(const std::string& path, int index);

    FrameReaderPool& pool_;
    PixelFormat format_;
    bool orient_;
    std::vector<std::unique_ptr<PooledFrameReader>> readers_;
};

}  // namespace kavri::av
