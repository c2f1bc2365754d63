#pragma once
// Small MOREN source and KORAD target databases built in code for the
// conversion tests: empty tables from the sample schema, then the rows a test
// names. The KORAD file holds province 103, district 10375 and the communes
// 10375 (the one converted) and 10376 (its neighbour).

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/db/connection.h"
#include "common/db/recordset.h"
#include "common/testing/temp_dir.h"
#include "landdesk/conversion/conversion_engine.h"

namespace land::conversion::testing {

inline constexpr int kXa = 10375;

inline constexpr int kNeighbour = 10376;

// Whether the report keeps `words` (the database's own) for the program's log.
inline bool logged(const ConversionReport& report, std::string_view words) {
    for (const std::string& line : report.technical)
        if (line.find(words) != std::string::npos) return true;
    return false;
}

class ConversionFixture : public ::testing::Test {
protected:
    void SetUp() override;

    // Runs one statement and expects it to succeed.
    void exec(db::Connection& cn, const std::string& sql, const db::Params& params = {});
    // The first value of a query's first row (Null when it has none).
    db::Variant value(db::Connection& cn, const std::string& sql, const db::Params& params = {});
    long count(db::Connection& cn, const std::string& table, const std::string& where = "1=1",
               const db::Params& params = {});
    // Every row of a query, each as its values' texts joined by "|", rows by "\n".
    std::string dump(db::Connection& cn, const std::string& sql, const db::Params& params = {});

    // Source rows. Texts are TCVN3 bytes (ASCII in most tests).
    void hamlet(int id, const std::string& name);
    void owner(int id, const std::string& name, const std::string& type = "GDC", int hamletId = 1);
    void sheet(int id, const db::Variant& soTo);
    void parcel(int id, int sheetId, const db::Variant& soThua, double area = 100, const std::string& place = "");
    void registration(int id, int parcelId, int ownerId, const std::string& serial = "", int batch = 0,
                      double area = 100);
    void landType(int registrationId, const std::string& symbol, const std::string& term = "");

    // kOwners owners on sheet 1, each with one parcel and one certified
    // registration; parcels 5 and 280 have the non-numeric numbers 5a and 280a.
    static constexpr int kOwners = 300;
    void manyOwners();

    // One owner for each way a parcel's key can leave its place or repeat
    // (a parcel of 10,000 or more or below 0, a sheet of 1,000 or more with
    // and without a parcel of the neighbour on its key, a second parcel of one
    // sheet and number, a registration linked twice to its owner), each with a
    // parcel that is sound; checkKeyCases checks what a run made of them.
    void keyCases();
    void checkKeyCases(const ConversionReport& report);

    // One owner for each number that would take another parcel's key (a sheet
    // or parcel number with a fraction, a parcel below 0) or push the
    // renumbering out of place (a parcel of 12,345 on a sheet whose
    // renumbered parcels follow it), each with a parcel that is sound; owner 9,
    // converted first, holds the parcels those keys would land on, and Ftd a
    // parcel of 12,345 of its own. checkPlaceCases checks what a run made of
    // them.
    void placeCases();
    void checkPlaceCases(const ConversionReport& report);

    ConversionReport convert(int xaId = kXa);

    // Two parcels without an area of their own whose registrations' totals
    // are past the range of a number (two of 1e308; one of "1e400"), and what
    // a run on any target does with them: the areas are not written, and
    // said; the parcels and their registrations are written.
    void writeTotalsPastTheRange();
    void expectTotalsPastTheRangeNotWritten(const ConversionReport& report);

    // Parcels and registrations whose numbers are each too long for their
    // text column, or just fit it, and what a run on any target does with
    // them: a number too long is never cut to its first digits; it is not
    // written, and said with its parcel; its row is written.
    void writeNumbersTooLongForTheirColumns();
    void expectNumbersTooLongNotWritten(const ConversionReport& report);

    ::land::testing::TempDir m_dir;
    std::string m_morenPath, m_koradPath;
    db::Connection m_source, m_target;
    AccessTarget m_access;
};

}  // namespace land::conversion::testing
