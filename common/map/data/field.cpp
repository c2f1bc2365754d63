/*
 * Reads one column of a record set's current record, resolving a column code against the dataset's
 * stored field list. Codes -1 and -2 stand for the FeatureId and Shape columns, which have no
 * entry in that list, and non-negative codes index it directly. Fields turns list positions into
 * codes by shifting past those two leading columns, and leaves name lookup to the record set.
 * Every write goes to the record set as a pending change, never straight into the dataset.
 */
#include "common/map/data/field.h"

#include "common/map/data/recordset.h"

namespace land::map {

namespace {
const std::string kFeatureIdName = "FeatureId";
const std::string kShapeName = "Shape";
// Returned by reference for a missing field, so it must outlive every call; an empty temporary
// would dangle.
const std::string kNoName;
}  // namespace

const std::string& Field::Name() const {
    if (!exists()) return kNoName;
    if (m_column == kFeatureId) return kFeatureIdName;
    if (m_column == kShape) return kShapeName;
    // Only non-negative codes reach here, since kMissing fails exists() and the two special codes
    // returned above.
    return m_records->dataset()->features()->fields()[static_cast<size_t>(m_column)].name;
}

int Field::Type() const {
    if (!exists()) return 0;
    if (m_column == kFeatureId) return moLong;
    if (m_column == kShape) return m_records->dataset()->shapeType();
    return m_records->dataset()->features()->fields()[static_cast<size_t>(m_column)].type;
}

map::Value Field::Value() const { return exists() ? m_records->valueAt(m_column) : map::Value(); }

std::string Field::ValueAsString() const { return Value().toString(); }

// Checks only the record set, not the column, so even a missing field yields the current geometry.
Shape Field::shape() const { return m_records ? m_records->shape() : Shape(); }

Status Field::setValue(const map::Value& value) {
    if (!exists()) return Status::failure(ErrorKind::Missing, {}, "The record set has no such field.");
    if (m_column == kShape)
        return Status::failure(ErrorKind::ValueRejected, {}, "The field Shape takes a shape, not a value.");
    // FeatureId is not turned away here; whether it can be set is left to setPending.
    return m_records->setPending(m_column, value);
}

Status Field::setShape(const Shape& shape) {
    if (!exists()) return Status::failure(ErrorKind::Missing, {}, "The record set has no such field.");
    return m_records->setPendingShape(shape);
}

// The two leading columns are added to the stored ones: a .dbf with 3 fields counts 5.
int Fields::Count() const { return static_cast<int>(m_records->dataset()->features()->fields().size()) + 2; }

Field Fields::Item(int index) const {
    if (index < 0 || index >= Count()) return Field(m_records, Field::kMissing);
    if (index == 0) return Field(m_records, Field::kFeatureId);
    if (index == 1) return Field(m_records, Field::kShape);
    // With 3 stored fields, index 4 becomes column 2 and index 5 has already returned kMissing
    // above.
    return Field(m_records, index - 2);
}

Field Fields::Item(std::string_view name) const { return Field(m_records, m_records->columnOf(name)); }

}  // namespace land::map
