/*
 * Recovers an exception's text by rethrowing it, the only way to reach the object behind an
 * exception_ptr.
 */
#include "Platform/Dispatch/Outcome.hpp"

namespace kavri::dispatch {

std::string describeException(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace kavri::dispatch
