// Attribute bag of one DOM element.
#include "share/QuarvelDomAttr.h"

#include "share/string_util.h"

namespace {

// Leaves out the space, so spaces at the ends of a value survive in getValue and getIValue; the
// yes/no test and the unread report trim them as well.
const std::string kLineSpace = "\t\r\n";
const std::string kAllSpace = " \t\r\n";

std::string trimmed(std::string value, const std::string& chars) {
    StringUtil::TrimString(value, chars);
    return value;
}

}  // namespace

DUAttribute::DUAttribute() = default;

void DUAttribute::clear() {
    unread_attrs.clear();
    attrs.clear();
}

// Duplicates are kept, but the lookups stop at the first match, so the value added first wins.
void DUAttribute::add(const std::string& name, const std::string& value) {
    attrs.push_back(_attribute{name, value});
    unread_attrs.insert(name);
}

// Asking counts as reading: the name leaves the unread set, here and in the getters, even if only
// its presence was tested.
bool DUAttribute::exist(const std::string& name) {
    unread_attrs.erase(name);
    for (const _attribute& a : attrs)
        if (a.name == name) return true;
    return false;
}

// An absent attribute and an empty one both give an empty string; exist tells them apart.
std::string DUAttribute::getValue(const std::string& name) {
    unread_attrs.erase(name);
    for (const _attribute& a : attrs)
        if (a.name == name) return trimmed(a.val, kLineSpace);
    return std::string();
}

std::string DUAttribute::getIValue(const std::string& name) {
    unread_attrs.erase(name);
    for (const _attribute& a : attrs) {
        if (a.name != name) continue;
        std::string v = a.val;
        StringUtil::ToUpperCase(v);
        return trimmed(v, kLineSpace);
    }
    return std::string();
}

// True only for "yes" in any letter case after trimming, so " Yes\n" is true, while "1", "true"
// and an absent attribute are false.
bool DUAttribute::getValueBoolean(const std::string& name) {
    unread_attrs.erase(name);
    for (const _attribute& a : attrs) {
        if (a.name != name) continue;
        std::string v = a.val;
        StringUtil::ToUpperCase(v);
        return trimmed(v, kAllSpace) == "YES";
    }
    return false;
}

// Lists what no lookup has asked for since it was added, as name="value" with the value a lookup
// would find first. The marks stay, so a second call reports the same names.
bool DUAttribute::getUnreads(std::vector<std::string>& unreads) {
    unreads.clear();
    for (const std::string& name : unread_attrs) {
        for (const _attribute& a : attrs) {
            if (a.name != name) continue;
            unreads.push_back(name + "=\"" + trimmed(a.val, kAllSpace) + "\"");
            break;
        }
    }
    return !unread_attrs.empty();
}
