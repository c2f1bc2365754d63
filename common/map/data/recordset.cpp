/*
 * Implements the record set declared in recordset.h. The cursor walks either an explicit list of
 * feature ids or the first m_limit features of the dataset. Reads through valueAt and shape lay
 * any pending edit over the stored record. Edit or AddNew opens a pending buffer with one slot per
 * field; setPending converts each value to its field's type and width before holding it. Update
 * passes the buffer to the dataset's writeRecord and then clears it, so the next Edit or AddNew
 * starts empty.
 */
#include "common/map/data/recordset.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/values.h"

namespace land::map {

namespace {

// The English messages continue this prefix: field AREA with " takes a number, not \"x\"." reads
// "The field AREA takes a number, not \"x\".".
std::string describe(const FieldDef& field) { return "The field " + field.name; }

// A value the field cannot take: the English message for the log, and the
// same in Vietnamese as the detail a window shows.
Status rejected(const FieldDef& field, const std::string& english, const std::string& vietnamese) {
    // No file is named here; setPending builds a new failure with the dataset's file name and
    // carries this Vietnamese detail over.
    return Status::failure(ErrorKind::ValueRejected, {}, describe(field) + english)
        .withDetail("trường " + field.name + vietnamese);
}

// The value converted to the field's type, checked against its width so that
// nothing is cut short when it is written.
Result<Value> convertForField(const FieldDef& field, const Value& value) {
    // Null goes through unchanged for every field type, with no width check.
    if (value.isNull()) return value;
    const auto& raw = value.raw();
    const auto* text = std::get_if<std::string>(&raw);
    auto numberOf = [&]() -> std::optional<double> {
        if (text) return IsNumeric(*text) ? std::optional<double>(Val(*text)) : std::nullopt;
        return value.toDouble();
    };
    switch (field.type) {
    case moLong: {
        auto number = numberOf();
        if (!number)
            return rejected(field, " takes a number, not \"" + *text + "\".",
                            " chỉ nhận số, không nhận \"" + *text + "\"");
        auto whole = ToInt32(*number);
        if (!whole)
            return rejected(field, " cannot hold " + NumberToText(*number) + ".",
                            " không chứa được số " + NumberToText(*number));
        // The width is the length of the decimal text, sign included: width 3 takes -99 but
        // rejects -100, whose text "-100" has four characters.
        if (field.width > 0 && std::to_string(*whole).size() > static_cast<size_t>(field.width))
            return rejected(field, " is too narrow for " + std::to_string(*whole) + ".",
                            " quá hẹp cho số " + std::to_string(*whole));
        return Value(*whole);
    }
    case moDouble: {
        auto number = numberOf();
        if (!number)
            return rejected(field, " takes a number, not \"" + *text + "\".",
                            " chỉ nhận số, không nhận \"" + *text + "\"");
        if (!std::isfinite(*number)) return rejected(field, " cannot hold that number.", " không chứa được số đó");
        if (field.width > 0) {
            // The .dbf keeps the number with the field's decimals: the value
            // held in memory is the one the file will hold.
            char buffer[512];
            // Fixed notation with the field's decimals, and 0 decimals for a negative precision.
            // With width 6 and precision 2, 123.456 becomes "123.46" and fits; 1234.5 becomes
            // "1234.50", seven characters, and is rejected. Text too long for the buffer sets ec
            // and is rejected too.
            const auto written = std::to_chars(buffer, buffer + sizeof buffer, *number, std::chars_format::fixed,
                                               std::max(field.precision, 0));
            if (written.ec != std::errc() || written.ptr - buffer > field.width)
                return rejected(field, " is too narrow for " + NumberToText(*number) + ".",
                                " quá hẹp cho số " + NumberToText(*number));
            double stored = 0;
            // Reading the text back gives the rounded number, so 123.456 is held as 123.46.
            std::from_chars(buffer, written.ptr, stored);
            return Value(stored);
        }
        return Value(*number);
    }
    case moBoolean:
        // Any text is refused, even "True"; only a non-text value becomes a boolean.
        if (text) return rejected(field, " takes True or False.", " chỉ nhận Đúng hoặc Sai");
        return Value(value.toDouble() != 0);
    default: {
        // The width counts bytes of the string, not characters, so a character of several bytes
        // uses more than one place.
        std::string s = text ? *text : value.toString();
        if (field.width > 0 && s.size() > static_cast<size_t>(field.width))
            return rejected(field, " holds at most " + std::to_string(field.width) + " characters.",
                            " chứa được nhiều nhất " + std::to_string(field.width) + " ký tự");
        return Value(std::move(s));
    }
    }
}

}  // namespace

// An index out of range gives an empty name or 0 instead of failing.
std::string TableDesc::FieldName(int index) const {
    return index >= 0 && index < FieldCount() ? m_fields[static_cast<size_t>(index)].name : std::string();
}
int TableDesc::FieldType(int index) const {
    return index >= 0 && index < FieldCount() ? m_fields[static_cast<size_t>(index)].type : 0;
}
int TableDesc::FieldLength(int index) const {
    return index >= 0 && index < FieldCount() ? m_fields[static_cast<size_t>(index)].width : 0;
}
int TableDesc::FieldPrecision(int index) const {
    return index >= 0 && index < FieldCount() ? m_fields[static_cast<size_t>(index)].precision : 0;
}

// The count is fixed here; features the dataset gains later join only when this set's own Update
// adds them.
Recordset::Recordset(std::shared_ptr<GeoDataset> dataset)
    : m_dataset(std::move(dataset)), m_limit(m_dataset->features()->size()) {}

// With a list, m_limit stays 0 and Count uses the list's size.
Recordset::Recordset(std::shared_ptr<GeoDataset> dataset, std::vector<FeatureId> features)
    : m_dataset(std::move(dataset)), m_features(std::move(features)) {}

Recordset::~Recordset() = default;

void Recordset::MoveFirst() {
    // Moving drops any pending edit without writing it.
    CancelUpdate();
    m_position = 0;
}

void Recordset::MoveNext() {
    CancelUpdate();
    if (!Eof()) ++m_position;
}

FeatureId Recordset::featureId() const {
    // While adding, the id is the table's size: the index the new record will get.
    if (m_editMode == moEditAdd) return m_dataset->features()->size();
    return m_features ? (*m_features)[m_position] : m_position;
}

Shape Recordset::shape() const {
    // A shape set while editing reads back before Update has written it.
    if (m_pendingShape) return *m_pendingShape;
    if (m_editMode == moEditAdd || Eof()) return Shape();
    return m_dataset->features()->shape(featureId()).withOwnCaches();
}

int Recordset::columnOf(std::string_view name) const {
    // These two names are matched first, ignoring case, so a stored field named FeatureId or Shape
    // is never reached by name.
    if (EqualsNoCase(name, "FeatureId")) return Field::kFeatureId;
    if (EqualsNoCase(name, "Shape")) return Field::kShape;
    auto index = m_dataset->features()->fieldIndex(name);
    return index ? *index : Field::kMissing;
}

map::Value Recordset::valueAt(int column) const {
    // While editing, the checks below still apply at EOF, so an added record can be read before it
    // is written.
    if (m_editMode == moEditNone && Eof()) return {};
    if (column == Field::kFeatureId) return map::Value(static_cast<int32_t>(featureId()));
    // Shape and missing columns read as Null here.
    if (column < 0) return {};
    if (m_editMode != moEditNone && m_pending[static_cast<size_t>(column)])
        return *m_pending[static_cast<size_t>(column)];
    // An added record's unset fields read as Null, not as any stored record's values.
    if (m_editMode == moEditAdd) return {};
    return m_dataset->features()->value(featureId(), column);
}

std::string Recordset::fileName() const { return m_dataset->path().filename().string(); }

Status Recordset::Edit() {
    if (m_dataset->readOnly())
        return Status::failure(ErrorKind::ReadOnly, fileName(), m_dataset->Name() + " is read-only.");
    if (Eof()) return Status::failure(ErrorKind::Missing, fileName(), "There is no current record to edit.");
    CancelUpdate();
    // One empty slot per stored field; valueAt and setPending index it by column.
    m_pending.assign(m_dataset->features()->fields().size(), std::nullopt);
    m_editMode = moEditInProgress;
    return Status::success();
}

// Unlike Edit, AddNew works at EOF.
Status Recordset::AddNew() {
    if (m_dataset->readOnly())
        return Status::failure(ErrorKind::ReadOnly, fileName(), m_dataset->Name() + " is read-only.");
    CancelUpdate();
    m_pending.assign(m_dataset->features()->fields().size(), std::nullopt);
    m_editMode = moEditAdd;
    return Status::success();
}

Status Recordset::setPending(int column, const map::Value& value) {
    if (m_editMode == moEditNone)
        return Status::failure(ErrorKind::Other, fileName(),
                               "The record set is not editing: call Edit or AddNew first.");
    if (column == Field::kFeatureId)
        return Status::failure(ErrorKind::ValueRejected, fileName(), "FeatureId cannot be set.");
    // Converting here means Update only ever writes values that fit their fields.
    auto converted = convertForField(m_dataset->features()->fields()[static_cast<size_t>(column)], value);
    if (!converted)
        return Status::failure(ErrorKind::ValueRejected, fileName(), converted.error())
            .withDetail(converted.status().detail());
    m_pending[static_cast<size_t>(column)] = std::move(converted).value();
    return Status::success();
}

Status Recordset::setPendingShape(const Shape& shape) {
    if (m_editMode == moEditNone)
        return Status::failure(ErrorKind::Other, fileName(),
                               "The record set is not editing: call Edit or AddNew first.");
    const int expected = m_dataset->shapeType();
    // An empty shape fits any layer; a multipoint layer also takes a single point.
    if (!shape.isEmpty() && shape.shapeType() != expected &&
        !(expected == moShapeTypeMultipoint && shape.shapeType() == moShapeTypePoint))
        return Status::failure(ErrorKind::ValueRejected, fileName(),
                               "A shape of type " + std::to_string(shape.shapeType()) + " cannot go into " +
                                   m_dataset->Name() + ", a layer of type " + std::to_string(expected) + ".");
    m_pendingShape = shape;
    return Status::success();
}

Status Recordset::Update() {
    if (m_editMode == moEditNone)
        return Status::failure(ErrorKind::Other, fileName(),
                               "The record set is not editing: call Edit or AddNew first.");
    const bool adding = m_editMode == moEditAdd;
    auto written =
        m_dataset->writeRecord(adding ? m_dataset->features()->size() : featureId(), m_pending, m_pendingShape);
    // Returning before CancelUpdate keeps the pending values and shape, so the caller can correct
    // them and call Update again.
    if (!written) return written.status();
    if (adding) {
        const FeatureId id = written.value();
        // A new record becomes the current one: appended to the list, or covered by a larger
        // m_limit.
        if (m_features) {
            m_features->push_back(id);
            m_position = m_features->size() - 1;
        } else {
            m_limit = std::max(m_limit, id + 1);
            m_position = id;
        }
    }
    CancelUpdate();
    return Status::success();
}

void Recordset::CancelUpdate() {
    m_editMode = moEditNone;
    m_pending.clear();
    m_pendingShape.reset();
}

Status Recordset::StopEditing() {
    if (m_editMode != moEditNone)
        if (auto s = Update(); !s) return s;
    return m_dataset->flush();
}

Result<Statistics> Recordset::CalculateStatistics(std::string_view fieldName) const {
    const int column = columnOf(fieldName);
    // FeatureId passes this check: its column is negative, so the type test below is skipped and
    // each record's id becomes the value.
    if (column == Field::kMissing || column == Field::kShape)
        return Status::failure(ErrorKind::Missing, fileName(),
                               "There is no numeric field " + std::string(fieldName) + ".");
    const auto& table = *m_dataset->features();
    if (column >= 0) {
        const int type = table.fields()[static_cast<size_t>(column)].type;
        if (type != moLong && type != moDouble)
            return Status::failure(ErrorKind::Unsupported, fileName(),
                                   "The field " + std::string(fieldName) + " is not numeric.");
    }
    Statistics stats;
    double sumSquares = 0;
    for (size_t i = 0; i < static_cast<size_t>(Count()); ++i) {
        const FeatureId id = m_features ? (*m_features)[i] : i;
        double x = static_cast<double>(id);
        if (column >= 0) {
            const map::Value& v = table.value(id, column);
            // Null values are skipped and do not count, so Count may be smaller than the set's
            // Count().
            if (v.isNull()) continue;
            x = v.toDouble();
        }
        if (stats.Count == 0 || x < stats.Min) stats.Min = x;
        if (stats.Count == 0 || x > stats.Max) stats.Max = x;
        ++stats.Count;
        stats.Sum += x;
        sumSquares += x * x;
    }
    if (stats.Count > 0) {
        stats.Mean = stats.Sum / static_cast<double>(stats.Count);
        // Population spread as mean of squares minus square of the mean, floored at 0 because
        // rounding can take it just below zero. For values 2 and 4 the mean is 3, the squares sum
        // to 20, 20/2 − 9 = 1, so StdDev is 1.
        stats.StdDev =
            std::sqrt(std::max(0.0, sumSquares / static_cast<double>(stats.Count) - stats.Mean * stats.Mean));
    }
    return stats;
}

}  // namespace land::map
