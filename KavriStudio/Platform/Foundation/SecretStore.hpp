#pragma once

// Secrets of the user's (API keys) kept in the desktop's secret service, the keyring that the
// session unlocks at log-in, and never in a file of ours. Where no secret service answers, a
// secret lives in memory for this run only, and callers say so.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace kavri {

// A failure of the secret service; code() is its own error number, for the message's parentheses.
class SecretStoreError : public std::runtime_error {
public:
    SecretStoreError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // Whether what is stored outlives this run of the application.
    virtual bool keepsAcrossRuns() const = 0;
    // The secret stored under the name, if any; throws SecretStoreError.
    virtual std::optional<std::string> lookup(const std::string& name) const = 0;
    // Replaces the secret under the name; the label is what a keyring manager shows for it.
    virtual void store(const std::string& name, const std::string& label, const std::string& secret) = 0;
    // Removing a secret that is not there succeeds.
    virtual void erase(const std::string& name) = 0;

    // The desktop's secret service under the schema (a reverse-domain name), asked first when a
    // secret is used; memory for this run when there is no session bus or the service does not
    // answer.
    static std::shared_ptr<SecretStore> desktop(std::string schema);
};

// Secrets held by this process alone.
class MemorySecretStore final : public SecretStore {
public:
    bool keepsAcrossRuns() const override { return false; }
    std::optional<std::string> lookup(const std::string& name) const override;
    void store(const std::string& name, const std::string& label, const std::string& secret) override;
    void erase(const std::string& name) override;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> secrets_;
};

}  // namespace kavri
