#pragma once
// The KORAD database on a MySQL (MariaDB) server as a conversion target: what
// its conversion writes differently from the Access file's, the sheet maxima
// of its Ftd table and the land-use rows' certificate link.

#include "landdesk/conversion/conversion_engine.h"

namespace land::conversion {

// One run's target: make a new one for every run.
class MySqlTarget : public KoradTarget {
public:
    // The removal through joins, as the server runs it fastest.
    std::vector<std::string> removals() const override;
    // Every land-use row of the database takes the certificate of its
    // registration; the run's own rows are written with it.
    Status afterRemoval(db::Connection& target) override;
    // The highest Ftd.shthua of each of the commune's sheets whose key is in place.
    Result<std::map<double, double>> targetSheetMaxima(db::Connection& target, int32_t xaId) override;

    // The owner's Diachi cut at the separator.
    std::string ownerAddress(const SourceRecord& owner, std::string_view separator) const override;
    // The leading number of SoQL.
    double managementNumber(const SourceRecord& owner) const override;
    double ownerNumber(std::string_view text) const override;
    // The trimmed batch name, looked up and stored alike.
    std::string batchCode(const SourceRecord& registration) const override;
    // MaDot, SoQD and NgayQD (the batch's Ngaylap).
    std::vector<NamedValue> batchColumns(const SourceRecord& registration) const override;
    // a to z in capitals; đ and Đ kept.
    std::string certificateSerial(std::string_view serial) const override;
    // The trimmed NgayVS of the register entry.
    db::Variant certificateDate(const SourceRecord& registration) const override;
    // Sothuaphu as a 16-bit whole number, 0 when it is not one.
    db::Variant subParcel(const SourceRecord& registration) const override;
    db::Variant unknownPurpose() const override;
    bool linksLandUseToCertificate() const override { return true; }
};

}  // namespace land::conversion
