#include "Platform/Foundation/Errors.hpp"

#include <cerrno>

#include "Platform/Foundation/Log.hpp"

namespace kavri {

void throwPosixError(const std::string& what) {
    throw PosixError(errno, what);
}

std::string userFacingMessage(const std::exception_ptr& failure, std::string_view where) {
    if (!failure) return kUnexpectedFailureMessage;
    try {
        std::rethrow_exception(failure);
    } catch (const UserFacingError& e) {
        return e.what();
    } catch (const std::exception& e) {
        logError(where, e.what());
    } catch (...) {
        logError(where, "a failure that is not a standard exception");
    }
    return kUnexpectedFailureMessage;
}

}  // namespace kavri
