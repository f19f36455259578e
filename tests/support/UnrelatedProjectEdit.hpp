#pragma once

#include <string>

#include "Store/StudioStore.hpp"

namespace kavri::test {

// An edit that has nothing to do with a drag: the project gets another name through the one
// commit every editing verb uses, inside an open gesture when one is left open.
inline void renameProjectElsewhere(StudioStore& store, const std::string& name) {
    StudioProject edited = *store.project;
    edited.name = name;
    store.applyDocumentEdit(std::move(edited));
}

}  // namespace kavri::test
