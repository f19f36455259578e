/*
 * Loads the network module on first use and forwards requests through its table.
 */
#include "Platform/Foundation/NetworkLibrary.hpp"

#include "Platform/Foundation/ModuleLoader.hpp"

namespace kavri::http {

namespace detail {

const NetworkLibrary& networkLibrary() {
    // Initialised once, even with several threads calling. A null result is kept too, so after a
    // failed load every later call throws without trying again.
    static const NetworkLibrary* const library =
        kavri::detail::moduleTable(&kavriNetworkLibrary, "libkavri_network.so", "kavriNetworkLibrary");
    if (!library)
        throw TransferError("the network module libkavri_network.so could not be loaded", TransferFailure::networkModule);
    return *library;
}

}  // namespace detail

Response get(const Request& request) { return detail::networkLibrary().get(request); }

}  // namespace kavri::http
