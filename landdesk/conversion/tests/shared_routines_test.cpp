// The routines both conversions share: identifiers, owner types, names,
// owners with organisations merged by name, dates, addresses and the database
// password of a KORAD file, and how a field's number is read.

#include "landdesk/conversion/shared_routines.h"

#include <cmath>
#include <limits>
#include <vector>

#include "common/db/dbengine.h"
#include "common/values.h"
#include "landdesk/conversion/tests/conversion_fixture.h"

namespace land::conversion::testing {
namespace {

using SharedRoutines = ConversionFixture;

// The new identifier is the largest present plus one, not the row count: rows 41 and 7 give 42. An
// unknown table gives no value, and so does a largest identifier of 2147483647, since 2147483648
// does not fit 32 bits.
TEST_F(SharedRoutines, GetNewIDIsTheHighestIdentifierPlusOne) {
    EXPECT_EQ(GetNewID("ChuDat", m_target).value(), 1);
    exec(m_target, "INSERT INTO ChuDat (ChuDatID, XaID, XaThuaID) VALUES (41, 1, 1), (7, 1, 1)");
    EXPECT_EQ(GetNewID("ChuDat", m_target).value(), 42);
    EXPECT_FALSE(GetNewID("NoSuchTable", m_target));
    exec(m_target, "INSERT INTO ChuDat (ChuDatID) VALUES (2147483647)");
    EXPECT_FALSE(GetNewID("ChuDat", m_target)) << "no room above the largest 32-bit identifier";
}

// Codes map through the target's owner-type table: GDC to 1, UBS to 2, and any code not found,
// empty included, to 0; the quoted text is read as one unknown code.
TEST_F(SharedRoutines, OwnerTypeOfACode) {
    EXPECT_EQ(GETDTSD2003("GDC", m_target).value(), 1);
    EXPECT_EQ(GETDTSD2003("UBS", m_target).value(), 2);
    EXPECT_EQ(GETDTSD2003("XYZ", m_target).value(), 0);
    EXPECT_EQ(GETDTSD2003("", m_target).value(), 0);
    EXPECT_EQ(GETDTSD2003("GDC' OR '1'='1", m_target).value(), 0);
}

// The name is trimmed in place, then split at its last blank: "Le  Thi   Hoa" leaves "Le  Thi  "
// with its inner blanks; one word gives an empty HoDem, and both outputs are overwritten even when
// empty.
TEST(SplitHoTen, SplitsAtTheLastBlank) {
    struct Case {
        std::string name, trimmed, hoDem, ten;
    } cases[] = {
        {"  Nguyen Van An ", "Nguyen Van An", "Nguyen Van", "An"},
        {"An", "An", "", "An"},
        {"", "", "", ""},
        {"Le  Thi   Hoa", "Le  Thi   Hoa", "Le  Thi  ", "Hoa"},
    };
    // Taken by copy because SplitHoTen rewrites c.name.
    for (auto c : cases) {
        std::string hoDem = "x", ten = "y";
        SplitHoTen(c.name, hoDem, ten);
        EXPECT_EQ(c.name, c.trimmed);
        EXPECT_EQ(hoDem, c.hoDem) << c.trimmed;
        EXPECT_EQ(ten, c.ten) << c.trimmed;
    }
}

// counter holds the last identifier given and each call returns the owner's identifier. An
// organisation (type 2) whose name the commune already has is merged: 11 again, no row, counter
// unchanged. Persons (type 1) and unnamed owners get a new row every time, and the same name in
// another commune is a new owner.
TEST_F(SharedRoutines, InsertChuDatMergesOrganisationsByNameOnly) {
    RowAppender owners;
    ASSERT_TRUE(owners.Open(m_target, "Select * from ChuDat where 0=1"));
    int32_t counter = 10;
    OwnerValues council;
    council.HoDem = "Ubnd Xa A";
    council.DTSD2003ID = 2;
    OwnerValues person;
    person.HoDem = "Nguyen Van";
    person.Ten = "An";
    person.DTSD2003ID = 1;
    person.NamSinh = 1960;
    OwnerValues unnamed;
    unnamed.DTSD2003ID = 3;

    EXPECT_EQ(InsertChuDat(owners, kXa, counter, council, m_target).value(), 11);
    EXPECT_EQ(InsertChuDat(owners, kXa, counter, council, m_target).value(), 11) << "merged, nothing written";
    EXPECT_EQ(counter, 11);
    EXPECT_EQ(InsertChuDat(owners, kXa, counter, person, m_target).value(), 12);
    EXPECT_EQ(InsertChuDat(owners, kXa, counter, person, m_target).value(), 13) << "persons are never merged";
    EXPECT_EQ(InsertChuDat(owners, kXa, counter, unnamed, m_target).value(), 14);
    EXPECT_EQ(InsertChuDat(owners, kXa, counter, unnamed, m_target).value(), 15);
    EXPECT_EQ(InsertChuDat(owners, kNeighbour, counter, council, m_target).value(), 16) << "another commune";

    // DTSDID is 1 and the commune fills XaID, XaThuaID and XaID2 alike; only the person's NamSinh
    // is set.
    EXPECT_EQ(dump(m_target,
                   "SELECT ChuDatID, DTSDID, XaID, XaThuaID, XaID2, GioiTinh, NamSinh, NamSinh2, DTSD2003ID "
                   "FROM ChuDat WHERE ChuDatID IN (11, 12) ORDER BY ChuDatID"),
              "11|1|10375|10375|10375|<null>|<null>|<null>|2\n"
              "12|1|10375|10375|10375|<null>|1960|<null>|1\n");
    // A person's HoDem alone is not found as a name; the organisation's full name is.
    EXPECT_TRUE(KiemTraTrungTen("Ubnd Xa A", kXa, m_target));
    EXPECT_FALSE(KiemTraTrungTen("Nguyen Van", kXa, m_target));
    // The identifier comes back as a double, 0 when nothing matches.
    EXPECT_EQ(GetChuID("Ubnd Xa A", kXa, m_target), 11.0);
    EXPECT_EQ(GetChuID("Ubnd Xa B", kXa, m_target), 0.0);
    // A name is a value, never part of the statement: TCVN3 bytes, a quote and a ";".
    OwnerValues company;
    company.HoDem = "C\xabng ty 'A'; --";
    company.DTSD2003ID = 2;
    EXPECT_EQ(InsertChuDat(owners, kXa, counter, company, m_target).value(), 17);
    EXPECT_EQ(InsertChuDat(owners, kXa, counter, company, m_target).value(), 17);
    EXPECT_EQ(GetChuID(company.HoDem, kXa, m_target), 17.0);
    // A prefix of a stored name finds nothing, so the lookup matches the whole name.
    EXPECT_EQ(GetChuID("C\xabng ty ", kXa, m_target), 0.0);
}

// HoDem of 101 characters is refused by the target: no value, counter stays 0, and the next owner
// takes 1 with only its row in the table.
TEST_F(SharedRoutines, ARefusedOwnerRowIsGivenUpAlone) {
    RowAppender owners;
    ASSERT_TRUE(owners.Open(m_target, "Select * from ChuDat where 0=1"));
    int32_t counter = 0;
    OwnerValues tooLong;
    tooLong.HoDem = std::string(101, 'x');
    tooLong.DTSD2003ID = 1;
    EXPECT_FALSE(InsertChuDat(owners, kXa, counter, tooLong, m_target));
    EXPECT_EQ(counter, 0);
    OwnerValues fine;
    fine.HoDem = "Tran";
    fine.DTSD2003ID = 1;
    EXPECT_EQ(InsertChuDat(owners, kXa, counter, fine, m_target).value(), 1);
    EXPECT_EQ(dump(m_target, "SELECT ChuDatID, HoDem FROM ChuDat"), "1|Tran\n");
}

// Day first whatever the separator (/, - or .), year first also read, blanks trimmed, output
// yyyy/mm/dd zero-padded; an impossible date, a missing part or a year of one or three digits
// comes back as given.
TEST(NormaliseDate, ReadsDayFirstWhateverTheRegion) {
    const std::pair<const char*, const char*> cases[] = {
        {"5/3/1995", "1995/03/05"},
        {"05-03-1995", "1995/03/05"},
        {"5.3.1995", "1995/03/05"},
        {"1995/3/5", "1995/03/05"},
        {"1995-03-05", "1995/03/05"},
        {" 29/2/2000 ", "2000/02/29"},
        {"29/2/1999", "29/2/1999"},
        {"13/13/1995", "13/13/1995"},
        {"3/1995", "3/1995"},
        {"ngay 5 thang 3", "ngay 5 thang 3"},
        {"", ""},
        // Two-digit years fall in 1930-2029; a date that does not exist stays as written.
        {"05/12/90", "1990/12/05"},
        {"1/2/30", "1930/02/01"},
        {"1/2/29", "2029/02/01"},
        {"29/2/00", "2000/02/29"},
        {"31/02/90", "31/02/90"},
        {"5/3/195", "5/3/195"},
        {"5/3/5", "5/3/5"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(NormaliseDate(in), out) << in;
}

// A field's number is what Val reads from the field's text, and an area is
// that number formatted: the same whether or not the text is written out.
TEST(ValOf, ReadsAFieldAsValReadsItsText) {
    // Fixed edges: null, signed zero, values near halves such as 2.675, the double extremes,
    // infinity, NaN, integers past 2^53, and text with trailing letters, a leading blank or a "D".
    std::vector<db::Variant> values = {
        db::Variant(),
        db::Variant(0.0),
        db::Variant(-0.0),
        db::Variant(0),
        db::Variant(-7),
        db::Variant(1.5),
        db::Variant(0.125),
        db::Variant(0.005),
        db::Variant(2.675),
        db::Variant(-2.675),
        db::Variant(1e-5),
        db::Variant(123456789012345.67),
        db::Variant(999999999999999.9),
        db::Variant(9.999999999999999e14),
        db::Variant(0.1 + 0.2),
        db::Variant(1e22),
        db::Variant(-1.7976931348623157e308),
        db::Variant(1.7976931348623157e308),
        db::Variant(5e-324),
        db::Variant(2.2250738585072014e-308),
        db::Variant(std::numeric_limits<double>::infinity()),
        db::Variant(std::numeric_limits<double>::quiet_NaN()),
        db::Variant(9007199254740993LL),
        db::Variant(std::numeric_limits<long long>::max()),
        db::Variant("12.5abc"),
        db::Variant(" 7"),
        db::Variant("1D3"),
        db::Variant("x"),
        db::Variant(""),
    };
    // Areas and numbers of every size, as a commune's fields hold them.
    uint64_t seed = 12345;
    // A 64-bit linear congruential sequence; its top 53 bits over 2^53 give a mantissa in [0, 1).
    // Signs alternate and the scale runs 1e-20 to 1e19: i = 0 is positive times 1e-20, i = 1
    // negative times 1e-19.
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const double mantissa = static_cast<double>(seed >> 11) / 9007199254740992.0;
        values.emplace_back((i % 2 ? -1 : 1) * mantissa * std::pow(10.0, i % 40 - 20));
    }
    // Exact equality: ValOf and FormatValOf must match Val of the value's text to the last bit.
    for (const db::Variant& value : values) {
        const double read = Val(value.toString());
        EXPECT_EQ(ValOf(value), read) << value.toString();
        EXPECT_EQ(FormatValOf(value, "0.00"), FormatNumber(read, "0.00")) << value.toString();
    }
}

// Cuts before the first separator; text that begins with the separator, an empty separator or one
// not present leaves the text whole.
TEST(CutAddress, CutsAtTheFirstSeparatorAfterTheFirstCharacter) {
    EXPECT_EQ(CutAddress("Thon 1, xa A", ","), "Thon 1");
    EXPECT_EQ(CutAddress(",Thon 1, xa A", ","), ",Thon 1, xa A");
    EXPECT_EQ(CutAddress("Thon 1, xa A", ""), "Thon 1, xa A");
    EXPECT_EQ(CutAddress("Thon 1", "-"), "Thon 1");
}

// The sequence sets "secret" on a file with none, tries a wrong old one, then clears it; each
// check reopens the file with the password expected.
TEST_F(SharedRoutines, ChangePasswordRemovesAndSetsTheDatabasePassword) {
    m_target.Close();
    ChangePassword(m_target, m_koradPath, "", "secret");
    db::Connection probe;
    EXPECT_FALSE(probe.Open(db::AccessFile{m_koradPath, ""}));
    ASSERT_TRUE(probe.Open(db::AccessFile{m_koradPath, "secret"}));
    // A wrong old password changes nothing, says nothing, and still closes the connection.
    ChangePassword(probe, m_koradPath, "wrong", "");
    // Even the refused change closes the connection it was given.
    EXPECT_EQ(probe.State(), db::adStateClosed);
    EXPECT_TRUE(probe.Open(db::AccessFile{m_koradPath, "secret"}));
    probe.Close();
    ChangePassword(m_target, m_koradPath, "secret", "");
    EXPECT_TRUE(probe.Open(db::AccessFile{m_koradPath, ""}));
    probe.Close();
    ChangePassword(m_target, m_dir.file("missing.mdb"), "", "secret");
    // A missing file is not created by the call.
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("missing.mdb")));
}

}  // namespace
}  // namespace land::conversion::testing
