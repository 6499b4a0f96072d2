// Conversion of syntax-tree nodes into REVO objects: an object is built from
// its node and converted at once by its process().
#pragma once

#include <vector>

// The converted object of a node, or null when there is no node. The
// conversion's result is not consulted.
template <typename Object, typename Node>
Object* convertedObject(Node node) {
    if (node == nullptr) {
        return nullptr;
    }
    Object* object = new Object(node);
    object->process();
    return object;
}

// Appends the converted object of a node to the list; an object whose
// conversion fails is left out.
template <typename Object, typename Node>
void appendConverted(std::vector<Object*>& list, Node node) {
    Object* object = new Object(node);
    if (object->process()) {
        list.push_back(object);
    } else {
        delete object;
    }
}
