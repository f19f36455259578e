#include "Platform/Foundation/NetworkLibrary.hpp"

#include "Platform/Foundation/ModuleLoader.hpp"

namespace kavri::http {

namespace detail {

namespace {

const NetworkLibrary* loadNetworkLibrary() {
#ifdef KAVRI_NETWORK_LIBRARY_LINKED
    return kavriNetworkLibrary();
#else
    return static_cast<const NetworkLibrary*>(kavri::detail::loadModuleBeside(
        reinterpret_cast<const void*>(&networkLibrary), "libkavri_network.so", "kavriNetworkLibrary"));
#endif
}

}  // namespace

const NetworkLibrary& networkLibrary() {
    static const NetworkLibrary* const library = loadNetworkLibrary();
    if (!library) throw TransferError("the network module libkavri_network.so could not be loaded");
    return *library;
}

}  // namespace detail

Response get(const Request& request) { return detail::networkLibrary().get(request); }

std::optional<UrlParts> parseUrl(std::string_view text) { return detail::networkLibrary().parseUrl(text); }

}  // namespace kavri::http
