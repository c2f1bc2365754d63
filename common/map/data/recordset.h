#pragma once
// A record set: the records of a layer, or those a search found, in ascending
// feature order, with a cursor, field access and editing that writes through
// to the shapefile. Shared (std::shared_ptr); it keeps its dataset alive.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/map/data/field.h"
#include "common/map/data/geo_dataset.h"

namespace land::map {

// The description of the stored fields, in the table's order.
class TableDesc {
public:
    explicit TableDesc(std::vector<FieldDef> fields) : m_fields(std::move(fields)) {}
    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    // Name and type of field `index` (0-based); empty and 0 out of range.
    std::string FieldName(int index) const;
    int FieldType(int index) const;
    int FieldLength(int index) const;
    int FieldPrecision(int index) const;

private:
    std::vector<FieldDef> m_fields;
};

// Statistics of a numeric field over a record set (Null values left out;
// all 0 when no value counts).
struct Statistics {
    long Count = 0;
    double Min = 0;
    double Max = 0;
    double Sum = 0;
    double Mean = 0;
    double StdDev = 0;
};

// Edit modes.
enum EditMode : int { moEditNone = 0, moEditInProgress = 1, moEditAdd = 2 };

class Recordset {
public:
    // All records of the dataset present now; records this set adds join it.
    explicit Recordset(std::shared_ptr<GeoDataset> dataset);
    // The given records, in the order given (searches give ascending order).
    Recordset(std::shared_ptr<GeoDataset> dataset, std::vector<FeatureId> features);
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;
    // Releasing a record set while editing keeps every record already Updated:
    // each Update leaves the files whole, headers included.
    ~Recordset();

    long Count() const { return static_cast<long>(m_features ? m_features->size() : m_limit); }
    // EOF: past the last record (named Eof: EOF is a macro of the C library).
    bool Eof() const { return m_position >= static_cast<size_t>(Count()); }
    void MoveFirst();
    void MoveNext();
    // The FeatureId of the current record; meaningless at EOF.
    FeatureId featureId() const;
    Shape shape() const;

    map::Fields Fields() { return map::Fields(this); }
    map::TableDesc TableDesc() const { return map::TableDesc(m_dataset->features()->fields()); }

    // Starts editing the current record; an error at EOF or on a read-only dataset.
    Status Edit();
    // Starts a new record (all fields Null, no shape); Update appends it and
    // makes it the current record.
    Status AddNew();
    // Writes the record being edited or added; on failure nothing is written
    // and the record stays in edit so the caller may correct it or cancel.
    Status Update();
    void CancelUpdate();
    // Ends editing: a record still pending is written first (its failure is
    // returned), then the files' headers are flushed.
    Status StopEditing();
    int EditMode() const { return m_editMode; }

    // Min, max, sum, mean and spread of a numeric field ("FeatureId" included)
    // over the records of this set; an error for a missing or text field.
    Result<Statistics> CalculateStatistics(std::string_view fieldName) const;

    const std::shared_ptr<GeoDataset>& dataset() const { return m_dataset; }

private:
    friend class Field;
    friend class map::Fields;
    int columnOf(std::string_view name) const;
    map::Value valueAt(int column) const;
    Status setPending(int column, const map::Value& value);
    Status setPendingShape(const Shape& shape);
    std::string fileName() const;  // the dataset's file name, for errors

    std::shared_ptr<GeoDataset> m_dataset;
    std::optional<std::vector<FeatureId>> m_features;  // none: the first m_limit records
    size_t m_limit = 0;
    size_t m_position = 0;
    int m_editMode = moEditNone;
    std::vector<std::optional<map::Value>> m_pending;
    std::optional<Shape> m_pendingShape;
};

}  // namespace land::map
