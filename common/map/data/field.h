#pragma once
// The fields of a record set: a field is a handle on one column of the record
// set's current record. Besides the stored .dbf fields a record set has
// "FeatureId" (the record number, type moLong) and "Shape" (the geometry, its
// type the layer's shape type code), in this order before the stored fields.

#include <string>
#include <string_view>

#include "common/map/data/shape.h"
#include "common/map/data/value.h"
#include "common/result.h"

namespace land::map {

class Recordset;

class Field {
public:
    // Column codes besides the stored fields' indexes.
    static constexpr int kFeatureId = -1;
    static constexpr int kShape = -2;
    static constexpr int kMissing = -3;

    Field(Recordset* records, int column) : m_records(records), m_column(column) {}

    // False for a name the record set does not have; such a field reads as Null
    // and cannot be set.
    bool exists() const { return m_column != kMissing && m_records; }
    // The stored name, letter case kept; empty for a missing field.
    const std::string& Name() const;
    // The field type code: moLong, moDouble, moString, ...; for "Shape" the
    // shape type code (21 to 24); 0 for a missing field.
    int Type() const;

    // The value in the current record (the pending value while editing); Null
    // at EOF, for a missing field and for "Shape" (see shape()).
    map::Value Value() const;
    // The value as text as the platform shows it: numbers without trailing
    // zeros, Null as the empty text, text as its TCVN3 bytes.
    std::string ValueAsString() const;
    // The current record's geometry (whatever the field); no shape at EOF.
    Shape shape() const;

    // Sets the value of the record being edited or added (Edit/AddNew); the
    // value is converted to the field's type. An error for a missing field, a
    // record set not editing, "FeatureId", a value that does not convert (a
    // text that is not a number into a number field) or does not fit the
    // field's width: the record is left as it was.
    Status setValue(const map::Value& value);
    // Sets the geometry of the record being edited or added; the shape must be
    // of the layer's kind (polygonal for a polygon layer, ...).
    Status setShape(const Shape& shape);

private:
    Recordset* m_records;  // not owned: a field lives inside its record set's use
    int m_column;
};

// The fields of a record set, in order: "FeatureId", "Shape", then the stored
// fields. Looked up by name without regard to letter case.
class Fields {
public:
    explicit Fields(Recordset* records) : m_records(records) {}
    int Count() const;
    Field Item(int index) const;
    Field Item(std::string_view name) const;
    Field operator()(std::string_view name) const { return Item(name); }

private:
    Recordset* m_records;
};

}  // namespace land::map
