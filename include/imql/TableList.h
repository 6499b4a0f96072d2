// A list of distinct table names in the order they were first added. Names
// are compared exactly (case included). A plain value.
#pragma once

#include <string>
#include <vector>

class TableList {
public:
    TableList() = default;
    TableList(const TableList&) = default;
    TableList& operator=(const TableList&) = default;
    virtual ~TableList() = default;

    std::vector<std::string> getTableList() const { return m_vectorTableList; }
    int size() const { return static_cast<int>(m_vectorTableList.size()); }
    // The name at index 0 .. size() - 1.
    std::string item(int index) const { return m_vectorTableList.at(static_cast<size_t>(index)); }
    // Appended unless already present.
    void add(const std::string& name);
    void add(const std::vector<std::string>& names);
    bool isInList(const std::string& name) const;
    // True when any of the names is present.
    bool isInList(const std::vector<std::string>& names) const;

private:
    std::vector<std::string> m_vectorTableList;
};
