#include "Platform/Foundation/Errors.hpp"

#include <cerrno>

#include "Platform/Foundation/Log.hpp"

namespace kavri {

void throwPosixError(const std::string& what) {
    throw PosixError(errno, what);
}

std::string userFacingMessage(const std::exception_ptr& failure) {
    if (!failure) return kUnexpectedFailureMessage;
    try {
        std::rethrow_exception(failure);
    } catch (const UserFacingError& e) {
        return e.what();
    } catch (const std::exception& e) {
        logError(e.what());
    } catch (...) {
        logError("a failure that is not a standard exception");
    }
    return kUnexpectedFailureMessage;
}

}  // namespace kavri
