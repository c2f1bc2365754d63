/*
 * Keeps each text once, in the order first added: m_seen tests membership, m_items keeps order,
 * and Add and Clear update both.
 */
#include "common/map/data/strings.h"

namespace land::map {

bool Strings::Add(std::string_view text) {
    std::string item(text);
    // A duplicate leaves both containers unchanged.
    if (!m_seen.insert(item).second) return false;
    m_items.push_back(std::move(item));
    return true;
}

std::string Strings::Item(int index) const {
    return index >= 0 && index < Count() ? m_items[static_cast<size_t>(index)] : std::string();
}

void Strings::Clear() {
    m_items.clear();
    m_seen.clear();
}

}  // namespace land::map
