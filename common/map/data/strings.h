#pragma once
// A collection of distinct texts in the order they were first added, e.g. the
// distinct values of a field. Texts compare byte for byte (TCVN3 bytes).

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace land::map {

class Strings {
public:
    // Adds `text` unless the collection holds it already; true when added.
    bool Add(std::string_view text);
    int Count() const { return static_cast<int>(m_items.size()); }
    // The text at `index` (0-based); empty out of range.
    std::string Item(int index) const;
    bool contains(std::string_view text) const { return m_seen.count(std::string(text)) > 0; }
    void Clear();

    std::vector<std::string>::const_iterator begin() const { return m_items.begin(); }
    std::vector<std::string>::const_iterator end() const { return m_items.end(); }

private:
    std::vector<std::string> m_items;
    std::unordered_set<std::string> m_seen;
};

}  // namespace land::map
