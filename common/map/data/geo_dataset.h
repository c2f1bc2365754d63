#pragma once
// A dataset of the map component: one shapefile (.shp, .shx, .dbf) or one DGN
// drawing, read into memory when it is found (a shapefile's shapes and fields
// are decoded from its bytes when first used, see FeatureTable), with its
// edits written through to the files. Shared by every layer and record set made from it; a
// file opened twice in the process while unchanged on disk gives the same
// dataset, so that edits through one are seen by the other. No file of the
// set stays open between two writes.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/dbf_cell.h"
#include "common/map/data/feature_table.h"
#include "common/map/data/shape.h"
#include "common/result.h"

namespace land::map {

// The identity (device and inode), size and modification time of a set's
// .shp, .shx and .dbf, to tell whether the files are still those a dataset
// last read or wrote. A swap always puts new files in place, so their
// identity tells every swap apart, also where the file system keeps times to
// the second and the new files have the old sizes.
struct FileStamp {
    std::array<uintmax_t, 3> devices{};
    std::array<uintmax_t, 3> inodes{};
    std::array<uintmax_t, 3> sizes{};
    std::array<std::filesystem::file_time_type, 3> times{};
    bool operator==(const FileStamp&) const = default;
};

class LinkFolder;
struct ShapefileFiles;
enum class DbfDecode;

// Identifies a feature: its index in the dataset's FeatureTable, which is its
// 0-based record number in the file when no record is marked deleted (records
// marked deleted are not features and are not counted). The "FeatureId" field
// of a record set gives it.
using FeatureId = size_t;

class GeoDataset {
public:
    ~GeoDataset();
    GeoDataset(const GeoDataset&) = delete;
    GeoDataset& operator=(const GeoDataset&) = delete;

    // Opens the shapefile whose .shp is `shpPath` (sidecars found without
    // regard to letter case). A commit that a program was stopped in the
    // middle of is finished first (common/map/data/set_swap.h); then the files are
    // checked: a missing .shx or .dbf, an empty or truncated file, a file that
    // is not a shapefile and a .dbf with more records than the .shp has shapes
    // are errors, and nothing is written.
    // A .dbf with fewer records than shapes opens with warning() set: the
    // shapes past its end have Null attributes until records are added for them.
    // A record marked deleted in the .dbf, with the shape of the same number,
    // is not a feature (common/dbf_marks.h); the file keeps it as it is.
    static Result<std::shared_ptr<GeoDataset>> openShapefile(const std::filesystem::path& shpPath);
    // Opens a DGN (V7) drawing, read-only.
    static Result<std::shared_ptr<GeoDataset>> openDgn(const std::filesystem::path& dgnPath);

    // The file title without its extension, as stored.
    const std::string& Name() const { return m_name; }
    // Whether the shapes carry Z values (PointZ, ArcZ, PolygonZ, MultiPointZ;
    // a 3D drawing).
    bool HasZ() const { return m_table->hasZ(); }
    int shapeType() const { return m_table->shapeType(); }
    bool readOnly() const { return m_readOnly; }
    const std::filesystem::path& path() const { return m_path; }
    // A problem found on opening that did not stop it; empty when none.
    const std::string& warning() const { return m_warning; }
    // What warning() is about, for a window to say it in its own words.
    OpeningNote openingNote() const { return m_warning.empty() ? OpeningNote::None : m_openingNote; }

    std::shared_ptr<const FeatureTable> features() const { return m_table; }
    // The box of all shapes, Floor and Ceiling the lowest and highest Z.
    Rectangle extent() const;

    // Writes one record: `feature` an existing FeatureId, or size() to append.
    // The record is written in place, under the set's lock (SetLock), and
    // only into the set this dataset read or last wrote: after another
    // program's change of the set the write is refused as changed on disk.
    // Each write is whole when it returns: the cells or shape given are
    // written over the record as the files hold it then, the headers follow
    // the files as they stand, and no file stays open after it (closing the
    // dataset writes nothing).
    // `values` holds one value per field (std::nullopt leaves a field as it is);
    // `shape` replaces the geometry when given. On success the in-memory
    // features follow; on failure neither the files' pairing nor memory change
    // and the error says why.
    // Gives the FeatureId written: in a set whose .dbf is short of records an
    // appended record without a shape goes to the .dbf alone and pairs with the
    // first shape that had no record (shapes cannot be written there until every
    // shape has its record).
    Result<FeatureId> writeRecord(size_t feature, const std::vector<std::optional<Value>>& values,
                                  const std::optional<Shape>& shape);
    // Nothing left to write: each write in place is whole when it returns.
    Status flush();

    // A batch of edits written as one transaction. Between beginBatch and
    // commitBatch, writeRecord changes the features in memory only. commitBatch
    // writes the whole set with its changes as new files beside the old ones
    // (records left alone are copied as stored), flushed to disk, and swaps
    // them in through a journal: whenever the program stops, the files hold
    // the set as it was or, once the next opening has finished the swap, the
    // set with every change, never a mix. Replaced files keep their mode; where
    // they are symbolic links, the files linked to are replaced. When the
    // commit fails the features in memory are read from the files again and
    // the error says why.
    // A failure on the way once the swap is decided (a folder that cannot be
    // flushed, a rename refused) that finishing the swap again mends is no
    // failure: the change is made.
    // beginBatch fails for a read-only dataset and for a .dbf short of records.
    Status beginBatch();
    Status commitBatch();
    // Whether the set's files are still those this dataset read or last
    // wrote: ErrorKind::ChangedOnDisk after another program's change, so that
    // a batch never works from what the dataset held before it. Success for a
    // drawing.
    Status unchangedSinceRead() const;
    bool inBatch() const { return m_batch != nullptr; }
    // Whether the batch under way changed anything: a commit of one that did
    // not leaves the files as they are.
    bool batchChanged() const;

private:
    GeoDataset() = default;
    struct Writer;
    struct Batch;
    Result<FeatureId> writeToBatch(size_t feature, const std::vector<std::optional<Value>>& values,
                                   const std::optional<Shape>& shape);
    // The steps of a commit: the new .dbf written from the current one, then
    // the changed and added shapes written over copies of the .shp and .shx.
    // `swappedIn` is given the stamp of the files swapped in.
    Status writeBatchFiles(const Batch& batch, FileStamp& swappedIn);
    Status writeNewTable(const Batch& batch, const std::filesystem::path& current, const std::filesystem::path& fresh);
    Status writeNewShapes(const Batch& batch, const std::filesystem::path& shp, const std::filesystem::path& shx);
    // The record a feature has in the committed files.
    size_t committedRecordOf(const Batch& batch, FeatureId feature) const;
    Status reload();
    // GDAL's writer of the set as the files now stand, for one write.
    Result<std::unique_ptr<Writer>> openWriter(bool needShapes) const;
    // Writes the given cells of `record` straight into the .dbf's bytes; false
    // (nothing written) where the header is not the one read or GDAL would
    // write a cell otherwise than as it is.
    Result<bool> writeCellsInPlace(size_t record, const std::vector<std::optional<Value>>& values) const;
    Status loadShapefile(const ShapefileFiles& files);
    // The file's record number of a feature, and the feature of a record not
    // marked deleted.
    size_t recordOf(FeatureId feature) const;
    FeatureId featureOf(size_t record) const;
    Status loadDgn();
    // Whether the set's files are still those this dataset read or last
    // wrote: a file gone cannot be written, and another program's change is
    // refused as changed on disk, as is a set in memory holding the edits of
    // a batch that was not written.
    Status stillTheFilesRead() const;
    // Takes `stamp`, or the files' stamp now, as the set this dataset read or wrote last.
    void remember();
    void remember(const FileStamp& stamp);

    std::filesystem::path m_path;  // the .shp or .dgn
    std::filesystem::path m_shxPath;
    std::filesystem::path m_dbfPath;
    std::string m_key;  // the registry's key: the .shp's canonical path
    std::string m_name;
    bool m_readOnly = false;
    std::string m_warning;
    OpeningNote m_openingNote = OpeningNote::None;
    size_t m_dbfRecords = 0;  // records in the .dbf, deleted included (fewer than shapes in a set still being filled)
    size_t m_shapes = 0;      // shapes in the .shp, those of deleted records included
    // The record number of each feature when some records are marked deleted;
    // empty when none is (a feature's record number is then its FeatureId).
    std::vector<size_t> m_records;
    double m_zMin = 0;
    double m_zMax = 0;
    std::vector<DbfDecode> m_decodes;  // how each field of the .dbf is read and written
    std::vector<DbfLayout::Column>
        m_dbfFields;  // the .dbf's fields as read (dbfFieldsOf): a write in place finds them so
    std::shared_ptr<FeatureTable> m_table;
    std::unique_ptr<Batch> m_batch;
    std::unique_ptr<LinkFolder> m_links;
    // The set's files as this dataset last read or wrote them: a commit
    // refuses a set another program changed since.
    FileStamp m_stamp;
    // A batch could not be written and the set could not be read again after
    // it: what is in memory holds edits the files do not. Nothing is done with
    // the set until it is read again.
    bool m_holdsUnwrittenEdits = false;
};

}  // namespace land::map
