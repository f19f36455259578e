// The desktop's secret service (libsecret), inside the network module.
#include <libsecret/secret.h>

#include "Platform/Foundation/NetworkLibrary.hpp"

namespace kavri::http::detail {

namespace {

// Owns the GError a libsecret call may fill in and frees it at the end of the scope, also when
// raise throws.
struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder() {
        if (error) g_error_free(error);
    }
    [[noreturn]] void raise() const {
        // A call can report failure without setting an error, as store allows for; code 0 and a
        // fixed text stand in then.
        throw SecretStoreError(error ? error->code : 0, error && error->message ? error->message : "secret service failed");
    }
};

// One item per name under the schema's "name" attribute, in the default (log-in) collection.
class LibsecretStore final : public SecretStore {
public:
    explicit LibsecretStore(std::string schemaName) : schemaName_(std::move(schemaName)) {
        // schema_ points into schemaName_'s characters, so the string must not change or move
        // while the store lives.
        schema_.name = schemaName_.c_str();
        schema_.flags = SECRET_SCHEMA_NONE;
        schema_.attributes[0] = {"name", SECRET_SCHEMA_ATTRIBUTE_STRING};
        // An attribute without a name ends the list.
        schema_.attributes[1] = {nullptr, SecretSchemaAttributeType(0)};
    }

    bool keepsAcrossRuns() const override { return true; }

    std::optional<std::string> lookup(const std::string& name) const override {
        ErrorHolder failure;
        gchar* found = secret_password_lookup_sync(&schema_, nullptr, &failure.error, "name", name.c_str(), nullptr);
        // Checked before the null result, which alone means only that no item has this name.
        if (failure.error) failure.raise();
        if (!found) return std::nullopt;
        std::string secret(found);
        // Memory from libsecret goes back through its own function, which also wipes the secret.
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
        // The result is not looked at: it is false also when nothing matched, so erasing an absent
        // name succeeds.
        secret_password_clear_sync(&schema_, nullptr, &failure.error, "name", name.c_str(), nullptr);
        if (failure.error) failure.raise();
    }

private:
    std::string schemaName_;
    SecretSchema schema_{};
};

}  // namespace

std::unique_ptr<SecretStore> openSecretService(const std::string& schema) { return std::make_unique<LibsecretStore>(schema); }

}  // namespace kavri::http::detail
