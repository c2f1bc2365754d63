#include "landdesk/conversion/tests/conversion_fixture.h"

#include "samples/land_databases.h"

namespace land::conversion::testing {

void ConversionFixture::SetUp() {
    m_morenPath = m_dir.file("moren.mdb");
    m_koradPath = m_dir.file("KORAD10375.mdb");
    ASSERT_TRUE(samples::createMorenDatabase(m_morenPath));
    ASSERT_TRUE(samples::createKoradDatabase(m_koradPath));
    ASSERT_TRUE(m_source.Open(db::AccessFile{m_morenPath, ""}));
    ASSERT_TRUE(m_target.Open(db::AccessFile{m_koradPath, ""}));
    // One transaction: a commit per row would sync the file each time.
    exec(m_target, "BEGIN");
    exec(m_target, "INSERT INTO Tinh (TinhID, TenTinh) VALUES (103, 'Tinh')");
    exec(m_target, "INSERT INTO Huyen (HuyenID, TenHuyen, TinhID) VALUES (10375, 'Huyen', 103)");
    exec(m_target, "INSERT INTO Xa (XaID, TenXa, HuyenId) VALUES (10375, 'Xa A', 10375), (10376, 'Xa B', 10375)");
    exec(m_target, "COMMIT");
    hamlet(1, "Thon 1");
}

void ConversionFixture::exec(db::Connection& cn, const std::string& sql, const db::Params& params) {
    auto done = cn.Execute(sql, params);
    ASSERT_TRUE(done) << sql << ": " << done.error();
}

db::Variant ConversionFixture::value(db::Connection& cn, const std::string& sql, const db::Params& params) {
    auto rows = cn.Execute(sql, params);
    EXPECT_TRUE(rows) << sql << ": " << rows.error();
    if (!rows || rows->State() != db::adStateOpen || rows->Eof()) return {};
    return rows->Fields().Item(size_t{0})->Value().value();
}

long ConversionFixture::count(db::Connection& cn, const std::string& table, const std::string& where,
                              const db::Params& params) {
    return static_cast<long>(value(cn, "SELECT count(*) FROM " + table + " WHERE " + where, params).toDouble());
}

std::string ConversionFixture::dump(db::Connection& cn, const std::string& sql, const db::Params& params) {
    auto rows = cn.Execute(sql, params);
    EXPECT_TRUE(rows) << sql << ": " << rows.error();
    std::string out;
    if (!rows || rows->State() != db::adStateOpen) return out;
    for (; !rows->Eof(); (void)rows->MoveNext()) {
        for (size_t i = 0; i < rows->Fields().Count(); ++i) {
            const auto v = rows->Fields().Item(i)->Value().value();
            out += (i ? "|" : "") + (v.isNull() ? std::string("<null>") : v.toString());
        }
        out += "\n";
    }
    return out;
}

void ConversionFixture::hamlet(int id, const std::string& name) {
    exec(m_source, "INSERT INTO DM_ThonXom (Thonxom_id, Ten) VALUES (?, ?)", {id, name});
}

void ConversionFixture::owner(int id, const std::string& name, const std::string& type, int hamletId) {
    exec(m_source, "INSERT INTO ChuSD (Chusd_id, ThonXom_id, TenChu, doituong, GioiTinh) VALUES (?, ?, ?, ?, 1)",
         {id, hamletId, name, type});
}

void ConversionFixture::sheet(int id, const db::Variant& soTo) {
    exec(m_source, "INSERT INTO DM_TOBD (ToBD_ID, SoTo) VALUES (?, ?)", {id, soTo});
}

void ConversionFixture::parcel(int id, int sheetId, const db::Variant& soThua, double area, const std::string& place) {
    exec(m_source,
         "INSERT INTO ThuaDat (Thuadat_id, ToBD_ID, SoThua, DienTich, Khuvuc, DiaDanh) VALUES (?, ?, ?, ?, 0, ?)",
         {id, sheetId, soThua, area, place});
}

void ConversionFixture::registration(int id, int parcelId, int ownerId, const std::string& serial, int batch,
                                     double area) {
    exec(m_source,
         "INSERT INTO DKSD (DKSD_ID, Thuadat_id, DotCap, DienTich, DTChung, SoSerial, Sothuaphu) "
         "VALUES (?, ?, ?, ?, 0, ?, '0')",
         {id, parcelId, batch, area, serial});
    exec(m_source, "INSERT INTO DKSD_DSD (DKSD_ID, Chusd_id, CapTinh) VALUES (?, ?, 0)", {id, ownerId});
}

void ConversionFixture::landType(int registrationId, const std::string& symbol, const std::string& term) {
    auto known = value(m_source, "SELECT LoaiDat_ID FROM DM_LoaiDat WHERE KHLoaiDat = ?", {symbol});
    if (known.isNull()) {
        known = value(m_source, "SELECT coalesce(max(LoaiDat_ID), 0) + 1 FROM DM_LoaiDat");
        exec(m_source, "INSERT INTO DM_LoaiDat (LoaiDat_ID, KHLoaiDat) VALUES (?, ?)", {known, symbol});
    }
    exec(m_source, "INSERT INTO DKSD_LoaiDat (Dksd_id, LoaiDat_ID, THoiHan) VALUES (?, ?, ?)",
         {registrationId, known, term});
}

void ConversionFixture::manyOwners() {
    sheet(1, "1");
    exec(m_source, "BEGIN");
    for (int i = 1; i <= kOwners; ++i) {
        owner(i, "Nguyen Van " + std::to_string(i));
        parcel(i, 1, i == 5 || i == 280 ? std::to_string(i) + "a" : std::to_string(i));
        registration(i, i, i, "AB " + std::to_string(i));
    }
    exec(m_source, "COMMIT");
}

ConversionReport ConversionFixture::convert(int xaId) {
    ConversionInput input{&m_source, &m_target, xaId, ","};
    return ConvertCommune(input, m_access);
}

}  // namespace land::conversion::testing
