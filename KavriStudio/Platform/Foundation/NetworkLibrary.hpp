#pragma once

// HTTPS through libcurl, and the desktop's secret service (libsecret) that keeps the keys requests
// carry. curl, libsecret and the TLS, LDAP, SSH and Kerberos libraries they bring cost a share of
// the application's start, so they live in a module of their own (libkavri_network.so beside the
// platform library), loaded on the first request or secret; the static (fuzz) build links it in.

#include <memory>

#include "Platform/Foundation/HttpClient.hpp"
#include "Platform/Foundation/ModuleLoader.hpp"
#include "Platform/Foundation/SecretStore.hpp"

namespace kavri::http::detail {

// The module's entry points; each does what the public function of the same name does.
struct NetworkLibrary {
    Response (*get)(const Request& request);
    // The items of that schema in the service's default collection; SecretStoreError when it fails.
    std::unique_ptr<SecretStore> (*openSecretService)(const std::string& schema);
};

Response get(const Request& request);
std::unique_ptr<SecretStore> openSecretService(const std::string& schema);

// Loads the module on the first call (any thread); TransferError when it cannot be loaded.
const NetworkLibrary& networkLibrary();

}  // namespace kavri::http::detail

// The module's one exported symbol (weak in the shared build: see ModuleLoader.hpp).
extern "C" KAVRI_MODULE_ENTRY_POINT const kavri::http::detail::NetworkLibrary* kavriNetworkLibrary();
