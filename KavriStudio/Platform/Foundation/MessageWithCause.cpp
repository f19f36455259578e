/*
 * Appends the cause after a space, except when errnoValue is 0 or fileSystemMessage returns just
 * kFileOperationFailedMessage.
 */
#include "Platform/Foundation/MessageWithCause.hpp"

#include "Platform/Foundation/Errors.hpp"

namespace kavri {

std::string messageWithCause(std::string_view message, int errnoValue) {
    std::string text(message);
    if (errnoValue == 0) return text;
    const std::string cause = fileSystemMessage(errnoValue);
    if (cause != kFileOperationFailedMessage) text += " " + cause;
    return text;
}

}  // namespace kavri
