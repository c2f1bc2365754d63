#pragma once
// The conversion of one commune from a MOREN source database into a KORAD
// land database: removal of the commune's rows, identifier counters, map-sheet
// maxima, owners, certificate batches and certificates, parcels with the
// renumbering of non-numeric parcel numbers, place names, registrations and
// land-use rows. One engine serves every KORAD target; what differs between
// the Access file and the MySQL server is a KoradTarget (below).
//
// The run reads and checks the source before it changes anything, keeps the
// commune's parcel keys, place names, organisations and batches in memory, and
// writes the owners in batches: each batch's rows go in a few many-row
// statements and one transaction. When the target refuses a batch, its owners
// are written again one at a time, so that a refused row costs only its own
// owner; a target that can no longer be written (a lock held past the command
// time-out, a deleted file, a server that stopped answering) ends the run.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/db/connection.h"
#include "common/result.h"
#include "landdesk/conversion/shared_routines.h"

namespace land::conversion {

// The rows of one source query, read once, with their values by column name
// (letter case not counted). A column the query does not have reads as Null.
class SourceRows {
public:
    static Result<SourceRows> read(db::Connection& connection, std::string_view statement);
    size_t size() const { return m_rows.size(); }
    // column is a string literal: where a name stands is remembered by its address.
    const db::Variant& get(size_t row, const char* column) const;

private:
    std::unordered_map<std::string, size_t> m_index;  // upper-case name -> column
    mutable std::unordered_map<const char*, size_t> m_byAddress;
    std::vector<std::vector<db::Variant>> m_rows;
};

// One source row as the hooks of a KoradTarget see it.
class SourceRecord {
public:
    SourceRecord(const SourceRows& rows, size_t row) : m_rows(&rows), m_row(row) {}
    // column is a string literal.
    const db::Variant& operator[](const char* column) const { return m_rows->get(m_row, column); }

private:
    const SourceRows* m_rows;
    size_t m_row;
};

// What differs between KORAD targets. The engine calls these at fixed points
// of the run; a target variant overrides the pure ones and may override the
// others. Texts are TCVN3 bytes.
class KoradTarget {
public:
    virtual ~KoradTarget() = default;

    // The statements that remove the commune's rows (its XaID bound to the
    // one "?"), children before parents: by default subqueries, which every
    // back end runs; the first five remove the rows that hang on the parcels.
    virtual std::vector<std::string> removals() const;
    // Runs in the transaction that removes the commune's rows, after them.
    virtual Status afterRemoval(db::Connection& target);

    // The highest parcel number that the target already uses on each map
    // sheet of the commune (by sheet number), which the renumbering must stay
    // above; only numbers whose key is in place count (ThuaIDInPlace). Empty
    // when the target keeps none.
    virtual Result<std::map<double, double>> targetSheetMaxima(db::Connection& target, int32_t xaId);

    // ChuDat.DiaChi of an owner row (ChuSD joined to DM_ThonXom), given the
    // trimmed address separator.
    virtual std::string ownerAddress(const SourceRecord& owner, std::string_view separator) const = 0;
    // The number ChuDat.SoQuanLy of an owner row is made of.
    virtual double managementNumber(const SourceRecord& owner) const = 0;
    // The number an owner value's text holds (sex, years of birth, kind of
    // owner): the Access run reads it from its first non-blank character, the
    // MySQL run with blanks anywhere ignored ("19 70" is 1970).
    virtual double ownerNumber(std::string_view text) const;

    // A registration row (DKSD, DKSD_DSD and DotCap) that has a batch: the code
    // the batch is looked up by in DotCapGCN.MaDot, and the columns of a new
    // DotCapGCN row besides DotCapGCNID.
    virtual std::string batchCode(const SourceRecord& registration) const = 0;
    virtual std::vector<NamedValue> batchColumns(const SourceRecord& registration) const = 0;
    // GiayCN.SHGiayCN from the trimmed serial, and GiayCN.NgayVS.
    virtual std::string certificateSerial(std::string_view serial) const = 0;
    virtual db::Variant certificateDate(const SourceRecord& registration) const = 0;
    // DKSDDat.ShPhu of a registration.
    virtual db::Variant subParcel(const SourceRecord& registration) const = 0;
    // MDSD2003 of parcel and land-use rows of a registration whose purpose is
    // unknown; Null leaves the column unwritten.
    virtual db::Variant unknownPurpose() const = 0;
    // Whether a land-use row carries its registration's certificate
    // (DaMDSD.GiayCNID), written with the row.
    virtual bool linksLandUseToCertificate() const { return false; }
};

// The KORAD database kept in an Access file.
class AccessTarget : public KoradTarget {
public:
    std::string ownerAddress(const SourceRecord& owner, std::string_view separator) const override;
    double managementNumber(const SourceRecord& owner) const override;
    std::string batchCode(const SourceRecord& registration) const override;
    std::vector<NamedValue> batchColumns(const SourceRecord& registration) const override;
    std::string certificateSerial(std::string_view serial) const override;
    db::Variant certificateDate(const SourceRecord& registration) const override;
    db::Variant subParcel(const SourceRecord& registration) const override;
    db::Variant unknownPurpose() const override;
};

// What a run works on: the window's connections, its commune and its address
// separator (TCVN3).
struct ConversionInput {
    db::Connection* source = nullptr;
    db::Connection* target = nullptr;
    int32_t xaId = 0;
    std::string separator;
};

// How the run shows its progress: the number of owners once known, then one
// step per owner converted.
struct ConversionProgress {
    std::function<void(int owners)> start;
    std::function<void()> step;
};

// The outcome of a run.
struct ConversionReport {
    enum class Outcome {
        Refused,    // nothing was changed: no source, target or commune, or a source without what the run reads
        Failed,     // stopped early; `error` says why and `done` what was done
        Completed,  // every owner was walked; `skipped` steps were given up
    };
    Outcome outcome = Outcome::Refused;
    std::string error;  // why the run was refused or stopped
    bool held = false;  // refused because another program holds the source: `error` says so alone
    std::string done;   // for a failed run: what it had done
    // The renumbering lines, the lines of values and steps given up and of
    // texts cut, joined by CR LF (TCVN3): only what the target holds.
    std::string log;
    // The databases' own words (English) of each failure the run met, for the
    // program's log: `error` and `log` say them in Vietnamese alone.
    std::vector<std::string> technical;
    int skipped = 0;  // values and steps given up
    int cut = 0;      // texts cut to their column's size
    // Rows written.
    int owners = 0, parcels = 0, registrations = 0, landUses = 0, certificates = 0, batches = 0, places = 0;
};

// Why a run was refused when another program held its source past an opening's wait (UTF-8).
inline constexpr const char* kSourceHeldRun =
    "CSDL MoREN đang bị chương trình khác khoá: hãy đóng chương trình đó rồi chuyển đổi lại.";

// Converts the commune of input from its source into its target.
ConversionReport ConvertCommune(const ConversionInput& input, KoradTarget& target,
                                const ConversionProgress& progress = {});

}  // namespace land::conversion
