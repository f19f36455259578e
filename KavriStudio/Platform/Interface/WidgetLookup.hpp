#pragma once

#include <QObject>

#include <vector>

namespace kavri {

// The descendants of `root` that are of type T, in Qt's child order. Our widgets carry no
// meta-object of their own, so Qt's findChildren<T*> would match any widget: this looks at the
// C++ type instead.
template <class T>
std::vector<T*> descendantsOfType(const QObject* root) {
    std::vector<T*> found;
    if (!root) return found;
    for (QObject* child : root->findChildren<QObject*>())
        if (T* typed = dynamic_cast<T*>(child)) found.push_back(typed);
    return found;
}

// The first such descendant, or null.
template <class T>
T* descendantOfType(const QObject* root) {
    if (!root) return nullptr;
    for (QObject* child : root->findChildren<QObject*>())
        if (T* typed = dynamic_cast<T*>(child)) return typed;
    return nullptr;
}

}  // namespace kavri
