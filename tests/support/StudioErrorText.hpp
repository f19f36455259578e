#pragma once

#include <functional>
#include <string>

#include "Platform/Foundation/Errors.hpp"

namespace kavri::testing {

// The message of the StudioError that `work` throws, or "(no error)"; other exceptions pass.
inline std::string studioErrorText(const std::function<void()>& work) {
    try {
        work();
    } catch (const StudioError& e) {
        return e.what();
    }
    return "(no error)";
}

// The Korean message of the user-facing error `work` throws; empty when it throws none.
inline std::string userFacingErrorText(const std::function<void()>& work) {
    try {
        work();
    } catch (const UserFacingError& e) {
        return e.what();
    }
    return "";
}

}  // namespace kavri::testing
