#pragma once

#include "samples/random.h"

#include <string>
#include <vector>

namespace land::samples {

// Vietnamese names for the sample commune, as TCVN3 bytes: owners, hamlets,
// field names and the commune itself. Building it throws std::logic_error when
// a name holds a letter that TCVN3 lacks (a fault of the lists, caught by tests).
class NameBook {
public:
    // Picks the commune's name from the seed's stream.
    explicit NameBook(Random& random);

    // An owner: family, middle and given name, now and then as a household.
    std::string person(Random& random) const;
    // The owner of public land, water and unused land: the commune's council.
    const std::string& communeHolder() const { return m_communeHolder; }

    std::size_t hamletCount() const { return m_hamlets.size(); }
    const std::string& hamlet(std::size_t i) const { return m_hamlets[i % m_hamlets.size()]; }
    // The hamlet and the commune, as an owner's address.
    std::string address(std::size_t hamlet) const;

    std::size_t fieldCount() const { return m_fields.size(); }
    const std::string& field(std::size_t i) const { return m_fields[i % m_fields.size()]; }

private:
    std::vector<std::string> m_families, m_maleMiddles, m_femaleMiddles, m_maleGiven, m_femaleGiven, m_hamlets,
        m_fields;
    std::string m_household[2], m_commune, m_communeHolder, m_communeWord;
};

}  // namespace land::samples
