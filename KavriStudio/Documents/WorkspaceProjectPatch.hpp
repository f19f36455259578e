#pragma once

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "Model/StudioProject.hpp"
#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// Projects compared and merged as JSON-shaped value trees. An undo step re-expresses a history
// entry's change as the difference of its two snapshots and carries it into the current project
// by a three-way merge, so that everything changed since (above all, the later work of other
// workspaces) survives. Pure functions; nothing here keeps state.
namespace WorkspaceProjectPatch {

// A recursive JSON value. Every number, integers included, is a 64-bit double. Objects and
// arrays are immutable shared nodes: a copy shares them, and equality stops at a shared node.
struct Value {
    using Object = std::map<std::string, Value>;
    using Array = std::vector<Value>;
    // Cases in this order: object, array, string, number, bool, null.
    std::variant<std::shared_ptr<const Object>, std::shared_ptr<const Array>, std::string, double, bool, std::nullptr_t>
        data = nullptr;

    Value() = default;
    Value(Object o) : data(std::make_shared<const Object>(std::move(o))) {}
    Value(Array a) : data(std::make_shared<const Array>(std::move(a))) {}
    Value(std::string s) : data(std::move(s)) {}
    Value(const char* s) : data(std::string(s)) {}
    Value(double n) : data(n) {}
    Value(int n) : data(static_cast<double>(n)) {}
    Value(bool b) : data(b) {}
    Value(std::nullptr_t) {}

    const Object* object() const;
    const Array* array() const;
    const std::string* string() const { return std::get_if<std::string>(&data); }
    const double* number() const { return std::get_if<double>(&data); }

    friend bool operator==(const Value& a, const Value& b);
};

// The values of list elements (assets, bins, layers, clips, track states) converted during one
// operation, by element identity, so that snapshots sharing an element share its value. Valid
// only while the projects converted with it are alive and unchanged.
using ElementValues = std::unordered_map<const void*, Value>;

Value fromJson(const Json& json);
// Whole numbers come back as JSON integers, so integer fields of the model decode unchanged.
Json toJson(const Value& value);

// A place in a project's tree: object keys and, inside identified arrays, element identity keys.
// A last component "__order" names the relative order of the identified array before it.
using KeyPath = std::vector<std::string>;
using KeyPaths = std::set<KeyPath>;

inline constexpr const char* kOrderComponent = "__order";

// True when `prefix` is a prefix of `path` (every path covers itself).
bool covers(const KeyPath& prefix, const KeyPath& path);

// The project's tree with `modified` at the Unix epoch and `workspace` video, so neither ever
// shows as a difference. Throws the encoder's error.
Value projectValue(const StudioProject& project, ElementValues& elements);

// "id:…", "band:…" or "track:<kind>:<index as 2.0>" of an object element; absent otherwise.
std::optional<std::string> identityKey(const Value& value);

// The key paths at or below `path` where `before` and `after` differ.
KeyPaths diff(const std::optional<Value>& before, const std::optional<Value>& after, const KeyPath& path);
// The diff of two projects' trees; throws the conversion error.
KeyPaths changedKeyPaths(const StudioProject& before, const StudioProject& after);
KeyPaths changedKeyPaths(const StudioProject& before, const StudioProject& after, ElementValues& elements);
// With clips whose identifiers are known not to repeat: when `before` holds the very elements of
// `distinctClips`, its clips are not checked again. Leaves there `after`'s clips once their
// identifiers are known distinct, or nothing when they are not known.
KeyPaths changedKeyPaths(const StudioProject& before, const StudioProject& after, ElementValues& elements,
                         std::optional<CowList<TimelineClip>>& distinctClips);

// Carries the change from `from` to `to` into `current` at `path`, leaving protected paths (and
// everything below them) as `current` has them. Absent means "no value here".
std::optional<Value> merge(const std::optional<Value>& from, const std::optional<Value>& to,
                           const std::optional<Value>& current, const KeyPath& path, const KeyPaths& protectedPaths);

// The current project with the change merged in, missing referenced assets and bins taken back
// from the current project. A merge that fails validation (the project rules, and with clips the
// timeline's) gives the current project unchanged, and the validation error in `refusal` when
// given. Throws when a project or the merged tree cannot be converted.
StudioProject apply(const StudioProject& from, const StudioProject& to, const StudioProject& current,
                    const KeyPaths& protectedPaths, ElementValues& elements, std::exception_ptr* refusal = nullptr);

}  // namespace WorkspaceProjectPatch
}  // namespace kavri
