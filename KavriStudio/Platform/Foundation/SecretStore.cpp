#include "Platform/Foundation/SecretStore.hpp"

#include <cstdlib>
#include <filesystem>

#include <libsecret/secret.h>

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

struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder() {
        if (error) g_error_free(error);
    }
    [[noreturn]] void raise() const {
        throw SecretStoreError(error ? error->code : 0, error && error->message ? error->message : "secret service failed");
    }
};

// One item per name under the schema's "name" attribute, in the default (log-in) collection.
class LibsecretStore final : public SecretStore {
public:
    explicit LibsecretStore(std::string schemaName) : schemaName_(std::move(schemaName)) {
        schema_.name = schemaName_.c_str();
        schema_.flags = SECRET_SCHEMA_NONE;
        schema_.attributes[0] = {"name", SECRET_SCHEMA_ATTRIBUTE_STRING};
        schema_.attributes[1] = {nullptr, SecretSchemaAttributeType(0)};
    }

    bool keepsAcrossRuns() const override { return true; }

    std::optional<std::string> lookup(const std::string& name) const override {
        ErrorHolder failure;
        gchar* found = secret_password_lookup_sync(&schema_, nullptr, &failure.error, "name", name.c_str(), nullptr);
        if (failure.error) failure.raise();
        if (!found) return std::nullopt;
        std::string secret(found);
        secret_password_free(found);
        return secret;
    }

    void store(const std::string& name, const std::string& label, const std::string& secret) override {
        ErrorHolder failure;
        const gboolean stored = secret_password_store_sync(&schema_, SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                                           nullptr, &failure.error, "name", name.c_str(), nullptr);
        if (!stored || failure.error) failure.raise();
    }

    void erase(const std::string& name) override {
        ErrorHolder failure;
        secret_password_clear_sync(&schema_, nullptr, &failure.error, "name", name.c_str(), nullptr);
        if (failure.error) failure.raise();
    }

private:
    std::string schemaName_;
    SecretSchema schema_{};
};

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
                auto service = std::make_unique<LibsecretStore>(schema_);
                try {
                    (void)service->lookup("");  // answers only when a secret service runs
                    store_ = std::move(service);
                    return;
                } catch (const SecretStoreError&) {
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
