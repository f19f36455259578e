/*
 * Finds the ICC profile of a screen and condenses it into a status. Control runs from read to
 * fromSources, which asks colord for the profile bytes, has make parse them, and turns to the X11
 * root window when colord yields nothing that parses. A lookup that fails gives an empty result,
 * so the chain ends at worst in the assumed sRGB status. The D-Bus and X11 queries wait for their
 * replies on the calling thread.
 */
#include "Platform/Interface/DisplayColorProbe.hpp"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QGuiApplication>
#include <QScreen>

#include <memory>

#include "Platform/Foundation/BoundedFileReader.hpp"
#include "Platform/Imaging/DisplayProfile.hpp"

#ifdef KAVRI_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace kavri {

namespace {

// Limits one blocking call. A lookup makes several in turn, so their waits can add up to more than
// this.
constexpr int kColordTimeoutMilliseconds = 400;

// Manufacturer "Acme", model "X27" and output "DP-1" give "Acme X27 (DP-1)". Trimming drops the
// joining space when either half of the model text is missing.
std::string displayNameOf(QScreen* screen) {
    QString model = (screen->manufacturer() + QLatin1Char(' ') + screen->model()).trimmed();
    QString name = screen->name();
    if (model.isEmpty()) return name.toStdString();
    if (name.isEmpty()) return model.toStdString();
    return (model + QStringLiteral(" (") + name + QLatin1Char(')')).toStdString();
}

// Holds no state: each question builds its own interface object, so a colord that appears later
// can be found by the next question.
class SystemColordReader final : public ColordReader {
public:
    std::optional<std::string> findDeviceByOutputName(const std::string& outputName) const override {
        std::unique_ptr<QDBusInterface> manager = interface(QStringLiteral("/org/freedesktop/ColorManager"), QString());
        if (!manager) return std::nullopt;
        QDBusReply<QDBusObjectPath> device = manager->call(QStringLiteral("FindDeviceByProperty"),
                                                           QStringLiteral("XRANDR_name"), QString::fromStdString(outputName));
        if (!device.isValid()) return std::nullopt;
        return device.value().path().toStdString();
    }

    std::vector<std::string> deviceProfiles(const std::string& devicePath) const override {
        std::unique_ptr<QDBusInterface> device = interface(QString::fromStdString(devicePath), QStringLiteral(".Device"));
        if (!device) return {};
        std::vector<std::string> paths;
        // A property that cannot be read converts to an empty list, so the result is simply empty.
        // The order must be kept, because colordDisplayProfile takes the front entry.
        for (const QDBusObjectPath& path : device->property("Profiles").value<QList<QDBusObjectPath>>())
            paths.push_back(path.path().toStdString());
        return paths;
    }

    std::string profileFilename(const std::string& profilePath) const override {
        std::unique_ptr<QDBusInterface> profile = interface(QString::fromStdString(profilePath), QStringLiteral(".Profile"));
        if (!profile) return {};
        return profile->property("Filename").toString().toStdString();
    }

private:
    // The suffix completes the interface name: ".Device" gives
    // "org.freedesktop.ColorManager.Device", and an empty one addresses the manager itself.
    // Callers must check for null, which stands for no bus, an empty path or an object that does
    // not answer.
    static std::unique_ptr<QDBusInterface> interface(const QString& path, const QString& suffix) {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected() || path.isEmpty()) return nullptr;
        const QString service = QStringLiteral("org.freedesktop.ColorManager");
        auto result = std::make_unique<QDBusInterface>(service, path, service + suffix, bus);
        result->setTimeout(kColordTimeoutMilliseconds);
        if (!result->isValid()) return nullptr;
        return result;
    }
};

// The profile the desktop put on the X11 root window: "_ICC_PROFILE" for the first screen,
// "_ICC_PROFILE_<n>" for the others.
std::optional<std::vector<std::uint8_t>> x11Profile(QScreen* screen) {
#ifdef KAVRI_HAVE_XCB
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // The native interface is null when Qt runs on a platform other than X11, such as Wayland.
    if (!x11 || !x11->connection()) return std::nullopt;
    xcb_connection_t* c = x11->connection();
    const qsizetype index = QGuiApplication::screens().indexOf(screen);
    // Index 0, and -1 for a screen not in the list, use the plain name; index 1 gives
    // "_ICC_PROFILE_1".
    std::string name = index <= 0 ? "_ICC_PROFILE" : "_ICC_PROFILE_" + std::to_string(index);
    // The 1 asks for the atom only if it already exists, so a missing property yields
    // XCB_ATOM_NONE instead of creating a new name on the server.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
    if (!atom) return std::nullopt;
    xcb_atom_t property = atom->atom;
    free(atom);
    if (property == XCB_ATOM_NONE) return std::nullopt;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The protocol counts property lengths in 4-byte units, hence the division.
    const auto words = static_cast<std::uint32_t>(imaging::kMaximumDisplayProfileBytes / 4);
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, property, XCB_GET_PROPERTY_TYPE_ANY, 0, words), nullptr);
    if (!reply) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> bytes;
    // Bytes left over mean the property exceeds the limit; a truncated profile is dropped, not
    // parsed. Format 8 means the data is plain bytes.
    if (reply->format == 8 && reply->bytes_after == 0) {
        auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(reply));
        int length = xcb_get_property_value_length(reply);
        if (length > 0) bytes = std::vector<std::uint8_t>(data, data + length);
    }
    // xcb allocates replies with malloc and the caller owns them, so the bytes are copied out
    // before this.
    free(reply);
    return bytes;
#else
    (void)screen;
    return std::nullopt;
#endif
}

}  // namespace

const ColordReader& ColordReader::system() {
    static const SystemColordReader reader;
    return reader;
}

std::optional<std::vector<std::uint8_t>> colordDisplayProfile(const ColordReader& colord, const std::string& outputName) {
    if (outputName.empty()) return std::nullopt;
    std::optional<std::string> device = colord.findDeviceByOutputName(outputName);
    if (!device || device->empty()) return std::nullopt;
    std::vector<std::string> profiles = colord.deviceProfiles(*device);
    if (profiles.empty()) return std::nullopt;
    std::string file = colord.profileFilename(profiles.front());
    if (file.empty()) return std::nullopt;
    try {
        Bytes bytes = readRegularFile(file, imaging::kMaximumDisplayProfileBytes, "too large");
        return std::move(bytes.data);
    } catch (const std::exception&) {
        return std::nullopt;  // an unreadable file counts as no profile
    }
}

DisplayColorStatus DisplayColorStatus::make(std::string displayName, const std::optional<std::vector<std::uint8_t>>& profile,
                                            ProfileSource source) {
    DisplayColorStatus status;
    status.displayName = std::move(displayName);
    std::optional<imaging::DisplayProfileSummary> summary;
    if (profile) summary = imaging::summarizeDisplayProfile(*profile);
    // With no profile, or one that cannot be summarized, the source argument is ignored and the
    // status keeps its assumedSRGB default.
    if (!summary) {
        status.profileName = kAssumedProfileName;
        return status;
    }
    status.profileName = summary->description.empty() ? std::string("프로파일 이름 없음") : summary->description;
    status.hasICCProfile = true;
    status.supportsP3 = summary->coversDisplayP3;
    status.source = source;
    return status;
}

std::optional<DisplayColorStatus> DisplayColorStatus::read(QScreen* screen) { return read(screen, ColordReader::system()); }

std::optional<DisplayColorStatus> DisplayColorStatus::read(QScreen* screen, const ColordReader& colord) {
    if (!screen) return std::nullopt;
    // The lambda holds a bare screen pointer, which is fine because fromSources calls it before
    // returning and does not keep it.
    return fromSources(displayNameOf(screen), screen->name().toStdString(), colord, [screen] { return x11Profile(screen); });
}

DisplayColorStatus DisplayColorStatus::fromSources(
    std::string displayName, const std::string& outputName, const ColordReader& colord,
    const std::function<std::optional<std::vector<std::uint8_t>>()>& rootWindowProfile) {
    if (auto profile = colordDisplayProfile(colord, outputName)) {
        // The name is copied here, not moved, because the fallback below still needs it.
        DisplayColorStatus status = make(displayName, profile, ProfileSource::colord);
        // Bytes from colord that do not parse leave this false, so the root window still gets its
        // turn.
        if (status.hasICCProfile) return status;
    }
    return make(std::move(displayName), rootWindowProfile ? rootWindowProfile() : std::nullopt, ProfileSource::x11);
}

}  // namespace kavri
