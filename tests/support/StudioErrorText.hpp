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

}  // namespace kavri::testing
