// The MySQL import window driven headless through its handlers, with scripted
// dialogs, against the private MariaDB server: the connection and its kept
// names (never the password), the pickers, the run, and its opener.

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "common/other_program_wait.h"
#include "common/testing/file_bytes.h"
#include "common/ui/scripted_dialogs.h"
#include "common/ui/tests/test_app.h"
#include "landdesk/conversion/conversion_forms.h"
#include "common/windows/set_wait_note.h"
#include "landdesk/conversion/frm_mysql.h"
#include "landdesk/conversion/frm_xls_mdb.h"
#include "landdesk/conversion/import_window_layout.h"
#include "landdesk/conversion/tests/mysql_fixture.h"
#include "landdesk/conversion/tests/pick_commune.h"

namespace land::conversion::testing {
namespace {

class MySqlWindow : public MySqlConversionFixture {
protected:
    void SetUp() override {
        ui::testing::testApp();
        // The per-user settings go to a folder of the test's own.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QString::fromStdString(m_settings.path().string()));
        MySqlConversionFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_window = makeWindow();
    }
    void TearDown() override {
        m_window.reset();
        MySqlConversionFixture::TearDown();
    }

    std::unique_ptr<FrmMySql> makeWindow() {
        auto window = std::make_unique<FrmMySql>();
        window->serverPort = m_server->port;
        window->serverSocket = m_server->socket;
        window->Form_Load();
        return window;
    }

    void typeServer(const std::string& password) {
        m_window->txthost->setText(QStringLiteral("  %1 ").arg(QString::fromStdString(m_server->host)));
        m_window->txtdata->setText(QStringLiteral(" %1").arg(QString::fromStdString(m_database)));
        m_window->txtuser->setText(QString::fromStdString(m_server->user) + QStringLiteral(" "));
        m_window->txtpassword->setText(QString::fromStdString(password));
    }

    // The settings file's bytes, empty when there is none.
    std::string settingsFile() {
        const std::string path = m_settings.file("Landdesk/Landdesk.ini");
        return std::filesystem::exists(path) ? ::land::testing::fileBytes(path) : std::string();
    }

    // Connects, picks the sample commune and chooses the source, as a user does.
    void connectAndPick() {
        typeServer(m_server->password);
        m_dialogs.answerMessageBox(ui::vbOK, QStringLiteral("Kết nối thành công"));
        m_window->cmdketnoi_Click();
        pickSampleCommune(*m_window);
        m_dialogs.answerOpenFile(QString::fromStdString(m_morenPath));
        m_window->cmdBrown_Click();
    }

    // The held database's note in the window's bar.
    QString heldNote() const { return kHeldDatabaseNote.arg(QString::fromStdString(m_database)); }

    ::land::testing::TempDir m_settings;
    ui::ScriptedDialogs m_dialogs{[](const QString& message) { ADD_FAILURE() << message.toStdString(); }};
    ui::DialogsScope m_scope{m_dialogs};
    std::unique_ptr<FrmMySql> m_window;
};

TEST_F(MySqlWindow, ConnectsPicksAndConvertsKeepingTheNamesButNeverThePassword) {
    sheet(1, "1");
    parcel(1, 1, "4");
    owner(1, "Nguyen Van An");
    registration(1, 1, 1, "AB 1");

    // Nothing stored yet: the three boxes load empty.
    EXPECT_EQ(m_window->txthost->text(), QString());
    EXPECT_EQ(m_window->txtuser->text(), QString());
    typeServer(m_server->password);
    m_dialogs.answerMessageBox(ui::vbOK, QStringLiteral("Kết nối thành công"));
    m_window->cmdketnoi_Click();
    ASSERT_EQ(m_window->cnTarget.State(), db::adStateOpen);
    EXPECT_TRUE(m_window->txtpassword->text().isEmpty());

    const std::string stored = settingsFile();
    EXPECT_NE(stored.find("txthost=" + m_server->host + "\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("txtdata=" + m_database + "\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("txtuser=" + m_server->user + "\n"), std::string::npos) << stored;
    EXPECT_EQ(stored.find(m_server->password), std::string::npos);
    EXPECT_EQ(stored.find("password"), std::string::npos);
    // The next showing reads them back, trimmed.
    auto next = makeWindow();
    EXPECT_EQ(next->txthost->text().toStdString(), m_server->host);
    EXPECT_EQ(next->txtdata->text().toStdString(), m_database);
    EXPECT_TRUE(next->txtpassword->text().isEmpty());

    pickSampleCommune(*m_window);
    EXPECT_LT(m_window->cbXa->itemData(0).toInt(), m_window->cbXa->itemData(1).toInt());  // by XaID

    m_dialogs.answerOpenFile(QString::fromStdString(m_morenPath));
    m_window->cmdBrown_Click();
    EXPECT_EQ(m_window->lbFilePath->text().toStdString(), m_morenPath);
    m_dialogs.answerMessageBox(ui::vbOK, QStringLiteral("Đã thực hiện xong"));
    m_window->cmdChange_Click();
    EXPECT_EQ(count(m_target, "ChuDat", "XaID = ?", {kXa}), 1);
    EXPECT_EQ(count(m_target, "DKSDDat"), 1);
    EXPECT_EQ(m_dialogs.pending(), 0u);
    m_window->show();
    ASSERT_TRUE(m_window->grab().save(QStringLiteral(MYSQL_SCREENSHOT)));

    // Cancelling resets the boxes and closes the connection.
    m_window->cmdhuy_Click();
    EXPECT_EQ(m_window->txthost->text(), QStringLiteral("localhost"));
    EXPECT_EQ(m_window->cnTarget.State(), db::adStateClosed);
}

TEST_F(MySqlWindow, AWrongPasswordIsNeitherShownNorStored) {
    const std::string wrong = "wr0ng-'pass\\word";
    typeServer(wrong);
    m_dialogs.answerMessageBox(ui::vbOK, QStringLiteral(" Bạn nên kiểm tra lại mật khẩu, tên CSDL, máy chủ"));
    m_window->cmdketnoi_Click();
    EXPECT_EQ(m_window->cnTarget.State(), db::adStateClosed);
    EXPECT_EQ(m_window->cbTinh->count(), 0);
    for (const QString& shown : m_dialogs.shown()) EXPECT_FALSE(shown.contains(QString::fromStdString(wrong)));
    EXPECT_EQ(settingsFile().find("txthost"), std::string::npos);
}

// A good source another program holds is never called bad: one with a write
// under way is read, one held exclusively is named as held; once free it is
// chosen as any other.
TEST_F(MySqlWindow, AGoodSourceAnotherProgramHoldsIsNeverCalledBad) {
    m_source.Close();
    const struct {
        const char* lock;
        QString log;
    } cases[] = {
        {"BEGIN IMMEDIATE", QString()},
        {"BEGIN EXCLUSIVE",
         QStringLiteral("File MoREN đang bị chương trình khác khoá: hãy đóng chương trình đó rồi chọn lại file.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lock);
        m_window->txtErr->clear();
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(m_morenPath.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, c.lock, nullptr, nullptr, nullptr), SQLITE_OK);
        m_dialogs.answerOpenFile(QString::fromStdString(m_morenPath));
        m_window->cmdBrown_Click();
        EXPECT_EQ(m_window->txtErr->toPlainText(), c.log);
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        m_dialogs.answerOpenFile(QString::fromStdString(m_morenPath));
        m_window->cmdBrown_Click();
        EXPECT_EQ(m_window->cnSource.State(), db::adStateOpen);
    }
}

// A timer of the window's thread: it ticks every 50 ms while it lives, and
// runs `tick` with the count of ticks.
class Ticks {
public:
    explicit Ticks(std::function<void(int)> tick) {
        QObject::connect(&m_timer, &QTimer::timeout, [this, tick = std::move(tick)] { tick(++m_ticks); });
        m_timer.start(50);
    }
    int count() const { return m_ticks; }

private:
    QTimer m_timer;
    int m_ticks = 0;
};

// Province, district and commune read while another client holds their
// table (LOCK TABLES ... WRITE): each waits as an opening does, the window
// answering and saying what it waits for, and names the database held rather
// than freezing for the server's 29 s; once let go the pick reads as ever.
TEST_F(MySqlWindow, PicksWhileAnotherClientHoldsTheTargetNameItHeld) {
    connectAndPick();
    const struct {
        const char* table;
        std::function<void()> pick;
        QComboBox* list;
    } cases[] = {
        {"Tinh",
         [this] {
             m_window->cbTinh->clear();
             typeServer(m_server->password);
             m_dialogs.answerMessageBox(ui::vbOK, QStringLiteral("Kết nối thành công"));
             m_window->cmdketnoi_Click();
         },
         m_window->cbTinh},
        {"Huyen",
         [this] {
             m_window->cbTinh->setCurrentIndex(0);
             m_window->cbTinh_Click();
         },
         m_window->cbHuyen},
        {"Xa",
         [this] {
             m_window->cbHuyen->setCurrentIndex(0);
             m_window->cbHuyen_Click();
         },
         m_window->cbXa},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        db::Connection other;
        ASSERT_TRUE(other.Open(*m_server));
        exec(other, std::string("LOCK TABLES ") + c.table + " WRITE");
        QString note;
        const Ticks ticks([&](int) {
            if (note.isEmpty()) note = m_window->PBBanghi->format();
        });
        const auto start = std::chrono::steady_clock::now();
        c.pick();
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_LT(waited, std::chrono::seconds(15));  // the server's own wait is 29 s
        EXPECT_GE(ticks.count(), 1) << "the window did not answer while it waited";
        EXPECT_EQ(note, heldNote());
        EXPECT_EQ(c.list->count(), 0);
        EXPECT_EQ(m_window->txtErr->toPlainText(), kDatabaseHeld);
        exec(other, "UNLOCK TABLES");
        c.pick();
        EXPECT_GE(c.list->count(), 1);
        EXPECT_EQ(m_window->txtErr->toPlainText(), QString());
    }
}

// "Chuyển đổi" while another client holds the owners' rows. Let go during
// the wait: the window answers, says what it waits for, and the commune is
// converted. Held past the bound (the commune converted before): one
// message, that the database is held, after the bound, and the commune's
// rows as they were. The window closed during the wait: the wait ends at
// once, nothing is written, the message says why, the window goes. Closed
// once the run has written the target (the commune's old rows removed, and
// another client writing the key of the run's first owner): the close
// cancels nothing; let go, the commune is converted; held past the bound,
// the message says how far the run got, true of what the target holds; the
// window goes after its message.
TEST_F(MySqlWindow, ConvertingWhileAnotherClientHoldsTheTargetWaitsAnswering) {
    const struct {
        const char* what;
        int letGoAt;  // ticks
        int closeAt;
        std::chrono::milliseconds bound;
        QString said;
        long owners;
        bool firstOwnersKey = false;  // held: the key of the run's first owner, not the owners' rows
    } cases[] = {
        {"let go", 20, 0, std::chrono::milliseconds(0), QStringLiteral("MsgBox(Thông báo): Đã thực hiện xong"), 1},
        {"held past the bound", 0, 0, std::chrono::milliseconds(300),
         QStringLiteral("MsgBox(Thông báo): Chuyển đổi không thành công: Không xoá được dữ liệu cũ của xã: CSDL KoRAD "
                        "đang bị chương trình khác khoá\nDữ liệu của xã không bị thay đổi."),
         1},
        {"window closed", 0, 5, std::chrono::milliseconds(0),
         QStringLiteral("MsgBox(Thông báo): Chuyển đổi không thành công: Cửa sổ đã được đóng trong khi chờ chương "
                        "trình khác nên việc chuyển đổi dừng lại\nDữ liệu của xã không bị thay đổi."),
         1},
        {"closed once written, let go", 20, 3, std::chrono::milliseconds(0),
         QStringLiteral("MsgBox(Thông báo): Đã thực hiện xong"), 1, true},
        {"closed once written, held past the bound", 0, 3, std::chrono::milliseconds(1500),
         QStringLiteral("MsgBox(Thông báo): Chuyển đổi không thành công: CSDL KoRAD đang bị chương trình khác khoá\n"
                        "Đã xoá dữ liệu cũ của xã và chuyển 0/1 chủ sử dụng."),
         0, true},
    };
    sheet(1, "1");
    parcel(1, 1, "4");
    owner(1, "Nguyen Van An");
    registration(1, 1, 1, "AB 1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_window = makeWindow();
        m_window->show();
        connectAndPick();
        setOtherProgramWaitBound(c.bound);
        db::Connection other;
        ASSERT_TRUE(other.Open(*m_server));
        if (c.firstOwnersKey) {
            exec(other, "DELETE FROM ChuDat WHERE XaThuaID = " + std::to_string(kXa));
            // the run's first owner takes the highest identifier but one
            const long first =
                static_cast<long>(value(m_target, "SELECT COALESCE(MAX(ChuDatID), 0) FROM ChuDat").toDouble()) + 2;
            ASSERT_TRUE(other.BeginTrans());
            exec(other, "INSERT INTO ChuDat (ChuDatID, XaThuaID) VALUES (" + std::to_string(first) + ", 999999999)");
        } else {
            ASSERT_TRUE(other.BeginTrans());
            exec(other, "UPDATE ChuDat SET HoDem = HoDem");
        }
        QString note;
        const Ticks ticks([&](int tick) {
            if (note.isEmpty()) note = m_window->PBBanghi->format();
            if (tick == c.letGoAt) other.RollbackTrans();
            if (tick == c.closeAt) m_window->close();
        });
        m_dialogs.answerMessageBox(ui::vbOK);
        const auto start = std::chrono::steady_clock::now();
        m_window->cmdChange_Click();
        const auto waited = std::chrono::steady_clock::now() - start;
        const int ticked = ticks.count();
        if (c.letGoAt == 0) other.RollbackTrans();
        setOtherProgramWaitBound({});
        QCoreApplication::processEvents();  // a close asked during the wait follows it
        EXPECT_LT(waited, std::chrono::seconds(15));
        EXPECT_GE(ticked, std::max(1, c.closeAt)) << "the window did not answer while it waited";
        EXPECT_EQ(note, heldNote()) << "the window did not say what it waits for";
        ASSERT_FALSE(m_dialogs.shown().isEmpty());
        EXPECT_EQ(m_dialogs.shown().last(), c.said) << m_dialogs.shown().last().toStdString();
        EXPECT_EQ(count(m_target, "ChuDat", "XaThuaID = ?", {kXa}), c.owners);
        EXPECT_EQ(m_window->isVisible(), c.closeAt == 0);
    }
}

// Which window answers a wait: the window whose action waits, whatever window
// was made last. Landdesk's main window (its status bar's note), then the
// Access and the MySQL import windows made and left open: the main window's
// own wait (an opening) shows its note in the main window, and a close of the
// main window during it cancels it; each import window's pick shows its note
// in its own bar alone.
TEST_F(MySqlWindow, TheWindowWhoseActionWaitsIsTheOneThatAnswers) {
    QMainWindow main;
    const windows::SetWaitNote mainNote(main.statusBar());
    main.show();
    auto access = std::make_unique<FrmXlsMdb>("");
    access->Form_Load();
    m_dialogs.answerOpenFile(QString::fromStdString(m_koradPath));
    access->cmdBrownmdb_Click();
    ASSERT_EQ(access->cbTinh->count(), 1);
    access->cbTinh->setCurrentIndex(0);
    m_window = makeWindow();
    connectAndPick();
    for (QWidget* window : {static_cast<QWidget*>(access.get()), static_cast<QWidget*>(m_window.get())}) window->show();

    sqlite3* holder = nullptr;
    db::Connection other;
    ASSERT_TRUE(other.Open(*m_server));
    const struct {
        const char* what;
        std::function<bool()> wait;  // whether its wait was cancelled
        std::function<QString()> noteShown;
        QString note;
        bool closeMain;
    } cases[] = {
        {"the main window's opening",
         [] {
             OtherProgramWait wait("nongnghiep.shp", std::chrono::seconds(2));
             while (wait.again()) {
             }
             return wait.cancelled();
         },
         [&main] { return main.statusBar()->currentMessage(); },
         QString::fromUtf8(windows::kSetWaitNote).arg(QStringLiteral("nongnghiep.shp")), true},
        {"the Access import window's pick",
         [&] {
             EXPECT_EQ(sqlite3_open_v2(m_koradPath.c_str(), &holder, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
             EXPECT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
             access->cbTinh_Click();
             sqlite3_close(holder);
             return false;
         },
         [&] { return access->PBBanghi->format(); },
         kHeldWaitNote.arg(QString::fromStdString(std::filesystem::path(m_koradPath).filename().string())), false},
        {"the MySQL import window's pick",
         [&] {
             exec(other, "LOCK TABLES Huyen WRITE");
             m_window->cbTinh_Click();
             exec(other, "UNLOCK TABLES");
             return false;
         },
         [&] { return m_window->PBBanghi->format(); }, heldNote(), false},
    };
    const std::function<QString()> notes[] = {
        [&main] { return main.statusBar()->currentMessage(); },
        [&] { return access->PBBanghi->format(); },
        [&] { return m_window->PBBanghi->format(); },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList seen;  // every note shown while it waited, in any window
        const Ticks ticks([&](int tick) {
            for (const auto& shown : notes)
                if (const QString text = shown(); text.contains(QStringLiteral("xin chờ")) && !seen.contains(text))
                    seen << text;
            if (c.closeMain && tick == 3) main.close();
        });
        const bool cancelled = c.wait();
        EXPECT_GE(ticks.count(), 1);
        EXPECT_EQ(seen, QStringList{c.note});
        EXPECT_EQ(cancelled, c.closeMain) << "a close of the waiting window did not cancel its wait";
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(main.isVisible());
    access.reset();
}

// The main window closed while an import window's pick waits (Landdesk's main
// window unloads the import windows as it closes): it closes once the wait is
// over, never under the pick, which ends as ever; the import window goes then.
TEST_F(MySqlWindow, TheMainWindowClosedDuringAnImportWindowsWaitClosesAfterIt) {
    class MainWindow : public QMainWindow {
    public:
        std::function<void()> unloadOthers;

    protected:
        void closeEvent(QCloseEvent* event) override {
            QMainWindow::closeEvent(event);
            unloadOthers();
        }
    };
    MainWindow main;
    const windows::SetWaitNote mainNote(main.statusBar());
    main.unloadOthers = [this] { m_window.reset(); };
    main.show();
    connectAndPick();
    m_window->show();
    db::Connection other;
    ASSERT_TRUE(other.Open(*m_server));
    exec(other, "LOCK TABLES Huyen WRITE");
    bool mainOpen = true;
    const Ticks ticks([&](int tick) {
        if (tick == 3) main.close();
        mainOpen = mainOpen && main.isVisible();
    });
    m_window->cbTinh_Click();
    exec(other, "UNLOCK TABLES");
    EXPECT_GE(ticks.count(), 3);
    EXPECT_TRUE(mainOpen) << "the main window closed during the wait";
    ASSERT_NE(m_window, nullptr);
    EXPECT_EQ(m_window->txtErr->toPlainText(), kDatabaseHeld);
    QCoreApplication::processEvents();
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(m_window, nullptr);
}

TEST_F(MySqlWindow, ARunWithoutConnectionOrCommuneSaysWhy) {
    m_dialogs.answerMessageBox(ui::vbOK, QStringLiteral(" Bạn phải chọn File Moren và Đơn vị hành chính"));
    m_window->cmdChange_Click();
    EXPECT_EQ(m_window->txtErr->toPlainText(), QString());
    EXPECT_EQ(m_dialogs.pending(), 0u);
}

TEST_F(MySqlWindow, TheOpenerShowsTheProgramWideWindow) {
    registerMySqlImportWindow();
    showMySqlImportWindow();
    FrmMySql* shown = mySqlImportWindow();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("KORAD MySQL"));
    shown->Command2_Click();
    EXPECT_FALSE(shown->isVisible());
}

}  // namespace
}  // namespace land::conversion::testing
