#include "Platform/Foundation/Errors.hpp"

#include <cerrno>

namespace kavri {

void throwPosixError(const std::string& what) {
    throw PosixError(errno, what);
}

}  // namespace kavri
