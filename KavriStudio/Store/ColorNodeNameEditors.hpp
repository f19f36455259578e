#pragma once

#include <functional>
#include <memory>

namespace kavri {

class StudioStore;

// The colour node name fields of the open windows. A field registers while it exists; ending the
// name edits of a store asks each of that store's fields, in registration order, to commit what
// is being typed. Main thread only.
class ColorNodeNameEditors {
public:
    // Commits the field's typing when it is being edited.
    using Finish = std::function<void()>;
    // Keeps the field registered for as long as it is held.
    using Registration = std::shared_ptr<void>;

    static Registration add(const StudioStore& store, Finish finish);
    static void finishAll(const StudioStore& store);
};

}  // namespace kavri
