#pragma once
// A value's document text printed directly (JsonPrinter) and from its whole encoded tree, each
// as the words of its refusal where it is refused, so that tests can compare the two writers.

#include <string>

#include "Platform/Foundation/JsonPrinter.hpp"

namespace kavri::testing {

template <class Print>
std::string textOrRefusal(Print print) {
    try {
        return print();
    } catch (const JsonEncodingError& e) {
        return std::string("refused: ") + e.what();
    }
}

template <class T>
std::string printedDirectly(const T& value) {
    return textOrRefusal([&] { return json::printedDocument(value); });
}

template <class T>
std::string printedFromTheTree(const T& value) {
    return textOrRefusal([&] { return json::writeDocument(json::encode(value)); });
}

}  // namespace kavri::testing
