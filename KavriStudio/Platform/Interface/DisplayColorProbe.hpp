#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QScreen;

namespace kavri {

// The questions the status asks colord, the desktop's colour manager: on the system bus in the
// application, answered by a fake in tests.
class ColordReader {
public:
    virtual ~ColordReader() = default;
    // The object path of the device colord keeps for a RandR output, or none.
    virtual std::optional<std::string> findDeviceByOutputName(const std::string& outputName) const = 0;
    // The object paths of a device's profiles, the default one first.
    virtual std::vector<std::string> deviceProfiles(const std::string& devicePath) const = 0;
    // The ICC file of a profile; empty when colord has none for it.
    virtual std::string profileFilename(const std::string& profilePath) const = 0;

    // colord on the system bus; every question answers nothing when the bus or colord is absent.
    static const ColordReader& system();
};

// The bytes of the default profile colord holds for the output; none when colord knows no device
// or profile for it, or when the file is missing, unreadable or larger than a display profile may be.
std::optional<std::vector<std::uint8_t>> colordDisplayProfile(const ColordReader& colord, const std::string& outputName);

// What the screen under a window can show, as the colour settings report it. Linux desktops
// publish a display's ICC profile through colord or the X11 root window; without one the screen
// is taken to be sRGB, and the status says so. No Linux desktop reports an extended dynamic range
// headroom, so the headrooms are SDR's (1) and the reference headroom is not provided (0).
struct DisplayColorStatus {
    enum class ProfileSource { assumedSRGB, colord, x11 };

    std::string displayName;
    std::string profileName;
    bool hasICCProfile = false;
    bool supportsP3 = false;
    double currentHeadroom = 1;
    double potentialHeadroom = 1;
    double referenceHeadroom = 0;
    ProfileSource source = ProfileSource::assumedSRGB;

    friend bool operator==(const DisplayColorStatus&, const DisplayColorStatus&) = default;

    // The status of a display with the profile data found for it (none: sRGB assumed). A profile
    // that cannot be read counts as none.
    static DisplayColorStatus make(std::string displayName, const std::optional<std::vector<std::uint8_t>>& profile,
                                   ProfileSource source);
    // The screen's status now; none without a screen. colord's profile comes first, then the one
    // on the X11 root window.
    static std::optional<DisplayColorStatus> read(QScreen* screen);
    static std::optional<DisplayColorStatus> read(QScreen* screen, const ColordReader& colord);
    // The status of a display from its profile sources in order: colord's profile of its RandR
    // output, then the profile on the X11 root window (asked only when colord gives none).
    static DisplayColorStatus fromSources(std::string displayName, const std::string& outputName, const ColordReader& colord,
                                          const std::function<std::optional<std::vector<std::uint8_t>>()>& rootWindowProfile);

    static constexpr const char* kAssumedProfileName = "sRGB (가정 · 시스템 프로파일 없음)";
};

}  // namespace kavri
