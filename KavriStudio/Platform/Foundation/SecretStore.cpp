#include "Platform/Foundation/SecretStore.hpp"

#include <cstdlib>
#include <filesystem>

#include "Platform/Foundation/NetworkLibrary.hpp"

namespace kavri {

std::optional<std::string> MemorySecretStore::lookup(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto found = secrets_.find(name);
    if (found == secrets_.end()) return std::nullopt;
    return found->second;
}

void MemorySecretStore::store(const std::string& name, const std::string&, const std::string& secret) {
    std::lock_guard lock(mutex_);
    secrets_[name] = secret;
}

void MemorySecretStore::erase(const std::string& name) {
    std::lock_guard lock(mutex_);
    secrets_.erase(name);
}

namespace {

// A session bus to reach: its address in the environment, or the per-user socket of systemd's
// bus. Without one libsecret would try to launch a bus of its own.
bool hasSessionBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ignored);
}

// Decides once, at the first use, between the desktop's service and memory.
class DesktopSecretStore final : public SecretStore {
public:
    explicit DesktopSecretStore(std::string schema) : schema_(std::move(schema)) {}

    bool keepsAcrossRuns() const override { return chosen().keepsAcrossRuns(); }
    std::optional<std::string> lookup(const std::string& name) const override { return chosen().lookup(name); }
    void store(const std::string& name, const std::string& label, const std::string& secret) override {
        chosen().store(name, label, secret);
    }
    void erase(const std::string& name) override { chosen().erase(name); }

private:
    SecretStore& chosen() const {
        std::call_once(once_, [this] {
            if (hasSessionBus()) {
                try {
                    std::unique_ptr<SecretStore> service = http::detail::networkLibrary().openSecretService(schema_);
                    (void)service->lookup("");  // answers only when a secret service runs
                    store_ = std::move(service);
                    return;
                } catch (const SecretStoreError&) {
                } catch (const http::TransferError&) {  // the module holding the service's client is missing
                }
            }
            store_ = std::make_unique<MemorySecretStore>();
        });
        return *store_;
    }

    std::string schema_;
    mutable std::once_flag once_;
    mutable std::unique_ptr<SecretStore> store_;
};

}  // namespace

std::shared_ptr<SecretStore> SecretStore::desktop(std::string schema) {
    return std::make_shared<DesktopSecretStore>(std::move(schema));
}

}  // namespace kavri
