#pragma once

#include <cstddef>
#include <optional>

#include "Platform/Foundation/Uuid.hpp"

namespace kavri {

// The first element of `list` whose `id` is `id`; null when there is none or no id is given.
template <class List>
auto findByID(const List& list, const std::optional<Uuid>& id) -> decltype(&*list.begin()) {
    if (!id) return nullptr;
    for (const auto& element : list)
        if (element.id == *id) return &element;
    return nullptr;
}

// The index of the first element of `list` whose `id` is `id`, or none.
template <class List>
std::optional<std::size_t> indexOfID(const List& list, const Uuid& id) {
    std::size_t index = 0;
    for (const auto& element : list) {
        if (element.id == id) return index;
        ++index;
    }
    return std::nullopt;
}

}  // namespace kavri
