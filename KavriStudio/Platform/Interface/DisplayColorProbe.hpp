#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QScreen;

namespace kavri {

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
    // The screen's status now; none without a screen.
    static std::optional<DisplayColorStatus> read(QScreen* screen);

    static constexpr const char* kAssumedProfileName = "sRGB (가정 · 시스템 프로파일 없음)";
};

}  // namespace kavri
