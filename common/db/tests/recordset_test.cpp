// Record sets on every back end that can write: values in and out unchanged,
// filters, new rows, Null, and the conversion of written values.

#include <gtest/gtest.h>

#include "db_test_support.h"

namespace land::db::test {
namespace {

class RecordsetTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        // The base fixture may have skipped the test when a back end is absent, or may have failed
        // to connect. Returning here keeps table T from being created on a connection that is not
        // there.
        if (IsSkipped() || HasFatalFailure()) return;
        // Three columns carry the limits that later tests rely on. Ma holds at most 5 characters,
        // Ngan is a SMALLINT, and Dflt takes 7 when an insert leaves it out.
        exec(
            ddl("CREATE TABLE T (ID Long NOT NULL PRIMARY KEY, Ten Text(255), So Long, Dt Double, "
                "Ngan SMALLINT, Ma Text(5), Dflt Long DEFAULT 7)"));
    }

    // Reads a field of the current row. A missing field or a failed read adds a non-fatal failure
    // and returns a Null Variant, so the caller's comparison fails too instead of reading an empty
    // result.
    Variant value(Recordset& rs, const char* field) {
        auto item = rs.Fields().Item(field);
        EXPECT_TRUE(item.ok()) << item.error();
        if (!item) return {};
        auto v = item->Value();
        EXPECT_TRUE(v.ok()) << v.error();
        return v ? v.value() : Variant();
    }

    // Adds no expectation of its own and hands back the lookup's or setValue's status. This lets
    // tests check writes that are meant to be refused.
    Status set(Recordset& rs, const char* field, const Variant& v) {
        auto item = rs.Fields().Item(field);
        if (!item) return item.status();
        return item->setValue(v);
    }

    // The IDs of the rows the record set shows, from its cursor on.
    std::vector<int64_t> ids(Recordset& rs) {
        std::vector<int64_t> out;
        // Uses up the cursor: after this the record set sits at Eof. A caller that reads on must
        // call MoveFirst first, as the TCVN3 test does. The status of MoveNext is ignored; the Eof
        // check ends the loop.
        for (; !rs.Eof(); (void)rs.MoveNext()) out.push_back(value(rs, "ID").integer());
        return out;
    }

    // The default source matches no rows, so AddNew starts from an empty static, optimistic record
    // set. A failed open is only a non-fatal failure, and the closed record set is still returned.
    Recordset openForAdding(const std::string& source = "Select * from T where 0=1") {
        Recordset rs;
        Status opened = rs.Open(source, m_cn, adOpenStatic, adLockOptimistic);
        EXPECT_TRUE(opened.ok()) << opened.error();
        return rs;
    }
};

// 128 bytes, 0x80 through 0xFF, so every byte above ASCII appears exactly once.
std::string highBytes() {
    std::string bytes;
    for (int b = 0x80; b <= 0xFF; ++b) bytes += static_cast<char>(b);
    return bytes;
}

// Row 1 is written by a parameterised statement and row 2 through the record set. Both must match
// the bytes in the WHERE clause, so neither path may change a byte. The record set was opened
// empty, so its filter sees only the row it added: a count of 1.
TEST_P(RecordsetTest, Tcvn3BytesRoundTripUnchanged) {
    const std::string bytes = highBytes();
    exec("INSERT INTO T (ID, Ten) VALUES (?, ?)", {1, bytes});
    Recordset rs = openForAdding();
    ASSERT_TRUE(rs.AddNew().ok());
    ASSERT_TRUE(set(rs, "ID", 2).ok());
    ASSERT_TRUE(set(rs, "Ten", bytes).ok());
    ASSERT_TRUE(rs.Update().ok());

    auto read = m_cn.Execute("SELECT ID, Ten FROM T WHERE Ten = ? ORDER BY ID", {bytes});
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(ids(read.value()), (std::vector<int64_t>{1, 2}));
    ASSERT_TRUE(read->MoveFirst().ok());
    EXPECT_EQ(value(read.value(), "Ten"), Variant(bytes));
    ASSERT_TRUE(rs.Filter("Ten", bytes).ok());
    EXPECT_EQ(rs.RecordCount(), 1);
}

// Each text is written twice, once by statement with an odd ID and once by the record set with an
// even one. The 15 texts give id = 30 rows, and each text must match exactly 2 rows. A text that
// got into the SQL itself would change the count or the table.
TEST_P(RecordsetTest, HostileValuesChangeNothing) {
    const std::vector<std::string> hostile = {"'",  "''",  "';DROP TABLE T;--", "\"", "a;b", "\\", "\\'",   "?",
                                              "%_", "`x`", "x' OR '1'='1",      ";",  "--",  "/*", "pwd=x;"};
    Recordset rs = openForAdding();
    int id = 0;
    for (const std::string& text : hostile) {
        SCOPED_TRACE(text);
        exec("INSERT INTO T (ID, Ten) VALUES (?, ?)", {++id, text});
        ASSERT_TRUE(rs.AddNew().ok());
        ASSERT_TRUE(set(rs, "ID", ++id).ok());
        ASSERT_TRUE(set(rs, "Ten", text).ok());
        ASSERT_TRUE(rs.Update().ok());
    }
    EXPECT_EQ(rows("SELECT count(*) FROM T"), (Rows{{std::to_string(id)}}));
    Recordset all;
    ASSERT_TRUE(all.Open("SELECT * FROM T", m_cn, adOpenStatic, adLockOptimistic).ok());
    for (const std::string& text : hostile) {
        SCOPED_TRACE(text);
        EXPECT_EQ(rows("SELECT count(*) FROM T WHERE Ten = ?", {text}), (Rows{{"2"}}));
        ASSERT_TRUE(all.Filter("Ten", text).ok());
        ASSERT_EQ(all.RecordCount(), 2);
        EXPECT_EQ(value(all, "Ten"), Variant(text));
    }
}

// The names are passed only through QuoteName. Table T must stay empty afterwards, which shows the
// quotes and semicolons in the name reached no other table.
TEST_P(RecordsetTest, HostileNamesChangeNothing) {
    const std::string table = "it's;\"odd`";
    const std::string column = "a'b;c\"d`";
    exec(ddl("CREATE TABLE " + m_cn.QuoteName(table) + " (ID Long, " + m_cn.QuoteName(column) + " Text(20))"));
    Recordset rs = openForAdding("SELECT * FROM " + m_cn.QuoteName(table));
    ASSERT_TRUE(rs.AddNew().ok());
    ASSERT_TRUE(set(rs, "ID", 1).ok());
    ASSERT_TRUE(set(rs, column.c_str(), "x';y").ok());
    Status updated = rs.Update();
    ASSERT_TRUE(updated.ok()) << updated.error();
    EXPECT_EQ(rows("SELECT ID, " + m_cn.QuoteName(column) + " FROM " + m_cn.QuoteName(table)), (Rows{{"1", "x';y"}}));
    EXPECT_EQ(rows("SELECT count(*) FROM T"), (Rows{{"0"}}));
}

// Each filter applies to the whole set, not to the last filter's result. The "So" = 0 case finds
// row 4 just after "Ten" = "" found only row 5. Field names match regardless of case, and text
// values match case and trailing spaces exactly. 5, 5.0 and "5" all match the Long column. A Null
// filter matches nothing, not even row 4, whose Ten is NULL. An empty result sets both Bof and
// Eof.
TEST_P(RecordsetTest, FilterKeepsMatchingRowsAndClears) {
    exec("INSERT INTO T (ID, Ten, So) VALUES (1, 'LUC', 5), (2, 'ONT', 5), (3, 'LUC', 7), (4, NULL, 0), (5, '', NULL)");
    Recordset rs;
    ASSERT_TRUE(rs.Open("Select * From T ORDER BY ID", m_cn, adOpenDynamic, adLockOptimistic).ok());
    struct Case {
        const char* field;
        Variant value;
        std::vector<int64_t> expected;
    };
    const std::vector<Case> cases = {
        {"Ten", "LUC", {1, 3}}, {"ten", "LUC", {1, 3}}, {"Ten", "luc", {}},  {"So", 5, {1, 2}},
        {"So", 5.0, {1, 2}},    {"So", "5", {1, 2}},    {"Ten", "", {5}},    {"So", 0, {4}},
        {"Ten", Variant(), {}}, {"Ten", "XYZ", {}},     {"Ten", "LUC ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.value.toString());
        ASSERT_TRUE(rs.Filter(c.field, c.value).ok());
        EXPECT_EQ(rs.RecordCount(), static_cast<long>(c.expected.size()));
        EXPECT_EQ(rs.Eof(), c.expected.empty());
        EXPECT_EQ(rs.Bof(), c.expected.empty());
        EXPECT_EQ(ids(rs), c.expected);
    }
    // After ClearFilter all five rows show again in ID order, and an unknown field name is
    // refused.
    ASSERT_TRUE(rs.ClearFilter().ok());
    EXPECT_EQ(rs.RecordCount(), 5);
    EXPECT_EQ(ids(rs), (std::vector<int64_t>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(rs.Filter("Nope", 1).ok());
}

// rows() prints SQL NULL as "<null>". That tells a stored Null apart from the empty text and from
// 0 on both the read and the write path.
TEST_P(RecordsetTest, NullStaysApartFromZeroAndEmptyText) {
    exec("INSERT INTO T (ID, Ten, So) VALUES (1, NULL, 0), (2, '', NULL)");
    auto rs = m_cn.Execute("SELECT ID, Ten, So FROM T ORDER BY ID");
    ASSERT_TRUE(rs.ok()) << rs.error();
    EXPECT_TRUE(value(rs.value(), "Ten").isNull());
    EXPECT_EQ(value(rs.value(), "So"), Variant(0));
    ASSERT_TRUE(rs->MoveNext().ok());
    EXPECT_EQ(value(rs.value(), "Ten"), Variant(""));
    EXPECT_TRUE(value(rs.value(), "So").isNull());

    Recordset adding = openForAdding();
    ASSERT_TRUE(adding.AddNew().ok());
    ASSERT_TRUE(set(adding, "ID", 3).ok());
    ASSERT_TRUE(set(adding, "Ten", Variant()).ok());
    ASSERT_TRUE(set(adding, "So", Variant()).ok());
    ASSERT_TRUE(adding.Update().ok());
    EXPECT_EQ(rows("SELECT Ten, So FROM T WHERE ID = 3"), (Rows{{"<null>", "<null>"}}));
}

TEST_P(RecordsetTest, AddNewUpdateAppendsOneRowVisibleToLaterFilters) {
    Recordset rs = openForAdding();
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(rs.RecordCount(), 0);
    ASSERT_TRUE(rs.AddNew().ok());
    ASSERT_TRUE(set(rs, "ID", 10).ok());
    ASSERT_TRUE(set(rs, "Ten", "A").ok());
    // Before Update, Value reads the pending row.
    EXPECT_EQ(value(rs, "Ten"), Variant("A"));  // the row being added
    ASSERT_TRUE(rs.Update().ok());
    EXPECT_EQ(rs.RecordCount(), 1);
    EXPECT_FALSE(rs.Eof());
    EXPECT_EQ(value(rs, "ID"), Variant(10));
    // Saved at once: another statement sees it, with the table's default in the unwritten column.
    EXPECT_EQ(rows("SELECT ID, Ten, Dflt FROM T"), (Rows{{"10", "A", "7"}}));

    ASSERT_TRUE(rs.AddNew().ok());
    ASSERT_TRUE(set(rs, "ID", 11).ok());
    ASSERT_TRUE(set(rs, "Ten", "A").ok());
    // The pending row with ID 11 is never updated explicitly. It appears in the result only
    // because Filter saves it first.
    ASSERT_TRUE(rs.Filter("Ten", "A").ok());  // saves the pending row first
    EXPECT_EQ(ids(rs), (std::vector<int64_t>{10, 11}));
    ASSERT_TRUE(rs.Filter("Ten", "B").ok());
    EXPECT_TRUE(rs.Eof());
}

// Opened without a lock type, the record set refuses AddNew. So does a set returned by Execute.
// setValue on an updatable set is still refused when no AddNew is pending.
TEST_P(RecordsetTest, ReadOnlyRecordSetsRefuseNewRows) {
    Recordset rs;
    ASSERT_TRUE(rs.Open("SELECT * FROM T", m_cn, adOpenDynamic).ok());
    EXPECT_FALSE(rs.AddNew().ok());
    auto executed = m_cn.Execute("SELECT * FROM T");
    ASSERT_TRUE(executed.ok());
    EXPECT_FALSE(executed->AddNew().ok());
    // Writing outside AddNew is refused too.
    Recordset adding = openForAdding();
    EXPECT_FALSE(set(adding, "Ten", "x").ok());
}

TEST_P(RecordsetTest, RefusedRowIsGivenUpAndLaterRowsAreSaved) {
    exec("INSERT INTO T (ID) VALUES (1)");
    Recordset rs = openForAdding();
    ASSERT_TRUE(rs.AddNew().ok());
    ASSERT_TRUE(set(rs, "ID", 1).ok());
    // The failed row is dropped, not kept pending: the count stays 0 and a new AddNew starts
    // clean.
    EXPECT_FALSE(rs.Update().ok());  // duplicate key
    EXPECT_EQ(rs.RecordCount(), 0);
    ASSERT_TRUE(rs.AddNew().ok());
    ASSERT_TRUE(set(rs, "ID", 2).ok());
    ASSERT_TRUE(rs.Update().ok());
    EXPECT_EQ(rows("SELECT ID FROM T ORDER BY ID"), (Rows{{"1"}, {"2"}}));
}

TEST_P(RecordsetTest, WrittenValuesConvertAsThePlatform) {
    struct Case {
        const char* field;
        Variant input;
        const char* stored;  // as read back; nullptr when the write is refused
    };
    // Halves round to even: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2, and -32768.5 gives -32768.
    // 32767.5 rounds to 32768, too big for SMALLINT, and 2147483647.5 rounds to 2147483648, too
    // big for Long. Text is trimmed (" 7 " gives 7), but empty or non-numeric text is refused. Ma
    // refuses a sixth character, and a number written to it is stored as its text.
    const std::vector<Case> cases = {
        {"So", 2.5, "2"},
        {"So", 3.5, "4"},
        {"So", -2.5, "-2"},
        {"So", "12", "12"},
        {"So", " 7 ", "7"},
        {"So", 2147483647, "2147483647"},
        {"So", 2147483647.5, nullptr},
        {"So", 2147483648.0, nullptr},
        {"So", -2147483649LL, nullptr},
        {"So", "abc", nullptr},
        {"So", "", nullptr},
        {"Ngan", 32767, "32767"},
        {"Ngan", 32768, nullptr},
        {"Ngan", -32768.5, "-32768"},
        {"Ngan", 32767.5, nullptr},
        {"Ma", "abcde", "abcde"},
        {"Ma", "abcdef", nullptr},
        {"Ma", 12.5, "12.5"},
        {"Dt", "1.25", "1.25"},
        {"Dt", 3, "3"},
        {"Dt", "x", nullptr},
    };
    Recordset rs = openForAdding();
    int id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.input.toString());
        ASSERT_TRUE(rs.AddNew().ok());
        ASSERT_TRUE(set(rs, "ID", ++id).ok());
        Status written = set(rs, c.field, c.input);
        EXPECT_EQ(written.ok(), c.stored != nullptr) << written.error();
        // A refused write leaves the row pending with only its ID set. Update must still save it,
        // which keeps the next AddNew from being refused. Only the accepted writes are read back.
        Status saved = rs.Update();
        ASSERT_TRUE(saved.ok()) << saved.error();
        if (c.stored) {
            EXPECT_EQ(rows(std::string("SELECT ") + c.field + " FROM T WHERE ID = ?", {id}), (Rows{{c.stored}}));
        }
    }
}

TEST_P(RecordsetTest, CursorAndStatesFollowThePlatform) {
    exec("INSERT INTO T (ID) VALUES (1), (2)");
    Recordset rs;
    EXPECT_EQ(rs.State(), adStateClosed);
    ASSERT_TRUE(rs.Open("SELECT ID FROM T ORDER BY ID", m_cn, adOpenStatic, adLockOptimistic).ok());
    EXPECT_EQ(rs.State(), adStateOpen);
    // A second Open on an open record set fails and leaves the first result in place. The checks
    // that follow run on that first result.
    EXPECT_FALSE(rs.Open("SELECT ID FROM T", m_cn).ok());  // open already
    EXPECT_FALSE(rs.Bof());
    EXPECT_EQ(ids(rs), (std::vector<int64_t>{1, 2}));
    EXPECT_FALSE(rs.MoveNext().ok());
    // At Eof, field lookup still works but reading a value fails, because there is no current row.
    EXPECT_FALSE(rs.Fields().Item("ID")->Value().ok());  // no current row at EOF
    ASSERT_TRUE(rs.MoveFirst().ok());
    EXPECT_EQ(value(rs, "id"), Variant(1));
    EXPECT_FALSE(rs.Fields().Item("Nope").ok());

    // A statement without rows runs and leaves the record set closed.
    Recordset action;
    // A statement that returns no rows still runs with its parameter, and leaves the record set
    // closed.
    ASSERT_TRUE(action.Open("DELETE FROM T WHERE ID = ?", m_cn, adOpenForwardOnly, adLockReadOnly, {2}).ok());
    EXPECT_EQ(action.State(), adStateClosed);
    EXPECT_EQ(rows("SELECT count(*) FROM T"), (Rows{{"1"}}));

    // A closed connection: the snapshot stays readable, nothing can be written or run.
    m_cn.Close();
    EXPECT_EQ(m_cn.State(), adStateClosed);
    EXPECT_FALSE(m_cn.Execute("SELECT 1").ok());
    EXPECT_EQ(value(rs, "ID"), Variant(1));
    ASSERT_TRUE(rs.AddNew().ok());
    ASSERT_TRUE(set(rs, "ID", 3).ok());
    EXPECT_FALSE(rs.Update().ok());
    rs.Close();
    EXPECT_EQ(rs.State(), adStateClosed);
    EXPECT_TRUE(rs.Eof());
}

// Every test runs once on SQLite and once on MariaDB. backendName names each run.
INSTANTIATE_TEST_SUITE_P(Backends, RecordsetTest, ::testing::Values(Backend::Sqlite, Backend::MariaDb), backendName);

}  // namespace
}  // namespace land::db::test
