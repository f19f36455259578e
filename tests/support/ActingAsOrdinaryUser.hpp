#pragma once

#include <sys/types.h>
#include <unistd.h>

namespace kavri::testing {

// While alive, a test process that runs as the superuser (CI runs the tests so) acts as the user
// "nobody", so that file permissions bind it as they bind the application's users. The effective
// user id is set for every thread of the process; the real and saved ids stay, so the end of the
// scope takes the superuser's rights back.
class ActingAsOrdinaryUser {
public:
    static constexpr uid_t kNobody = 65534;
    ActingAsOrdinaryUser() {
        if (::geteuid() == 0) changed_ = ::seteuid(kNobody) == 0;
    }
    ~ActingAsOrdinaryUser() {
        if (changed_) (void)::seteuid(0);
    }
    ActingAsOrdinaryUser(const ActingAsOrdinaryUser&) = delete;
    ActingAsOrdinaryUser& operator=(const ActingAsOrdinaryUser&) = delete;
    bool permissionsBind() const { return ::geteuid() != 0; }

private:
    bool changed_ = false;
};

}  // namespace kavri::testing
