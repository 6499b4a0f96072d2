// The attributes of one DOM element as name/value pairs in document order,
// with a record of the names no caller has read yet (schema readers report
// unknown attributes from it). One bag belongs to one caller at a time.
#pragma once

#include <set>
#include <string>
#include <vector>

struct _attribute {
    std::string name;
    std::string val;
};

class DUAttribute {
public:
    DUAttribute();

    void clear();
    void add(const std::string& name, const std::string& value);

    // Each getter marks the name read, also when it is absent.
    bool exist(const std::string& name);
    // First value of the name, trimmed of tab, CR and LF (blanks kept).
    std::string getValue(const std::string& name);
    // The value upper-cased, trimmed of tab, CR and LF.
    std::string getIValue(const std::string& name);
    // True when the value, upper-cased and trimmed of blank, tab, CR and LF,
    // is "YES".
    bool getValueBoolean(const std::string& name);
    // name="value" for each unread name in ascending order (values trimmed of
    // blank, tab, CR, LF); true when there is at least one.
    bool getUnreads(std::vector<std::string>& unreads);

    std::set<std::string> unread_attrs;
    std::vector<_attribute> attrs;
};
