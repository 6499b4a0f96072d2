/*
 * Keeps table names in the order they were added, each once, and tells whether a name is among
 * them; matching is exact and case-sensitive.
 */
#include "imql/TableList.h"

#include <algorithm>

void TableList::add(const std::string& name) {
    if (!isInList(name)) {
        m_vectorTableList.push_back(name);
    }
}

void TableList::add(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        add(name);
    }
}

bool TableList::isInList(const std::string& name) const {
    return std::find(m_vectorTableList.begin(), m_vectorTableList.end(), name) != m_vectorTableList.end();
}

// True as soon as one of the names is listed; an empty argument gives false.
bool TableList::isInList(const std::vector<std::string>& names) const {
    return std::any_of(names.begin(), names.end(), [this](const std::string& n) { return isInList(n); });
}
