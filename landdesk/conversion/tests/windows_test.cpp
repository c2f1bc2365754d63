// The target chooser and the Access import window driven headless through
// their handlers, with scripted dialogs, on the sample commune's databases.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "common/tcvn.h"
#include "common/testing/close_when_waiting.h"
#include "common/testing/file_bytes.h"
#include "common/ui/scripted_dialogs.h"
#include "common/ui/tests/log_lines.h"
#include "common/ui/tests/test_app.h"
#include "common/ui/tcvn_text.h"
#include "landdesk/conversion/conversion_forms.h"
#include "landdesk/conversion/frm_choise.h"
#include "landdesk/conversion/frm_mysql.h"
#include "landdesk/conversion/frm_xls_mdb.h"
#include "landdesk/conversion/import_window_layout.h"
#include "landdesk/conversion/shared_routines.h"
#include "landdesk/conversion/tests/conversion_fixture.h"
#include "landdesk/conversion/tests/pick_commune.h"
#include "samples/land_databases.h"

namespace land::conversion::testing {
namespace {

constexpr const char* kPassword = "pw-of-korad";
const QString kCheckFileAgain = QStringLiteral("Kiểm tra lại file");

QApplication& app() { return ui::testing::testApp(); }

void deleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

bool opensWith(const std::string& path, const std::string& password) {
    db::Connection probe;
    return probe.Open(db::AccessFile{path, password}).ok();
}

// Another program holding `path` with `lock` ("BEGIN IMMEDIATE", say) until
// it lets go, at the latest when it goes.
class OtherProgram {
public:
    OtherProgram(const std::string& path, const char* lock) {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_exec(m_db, lock, nullptr, nullptr, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "another program could not hold " << path;
    }
    ~OtherProgram() { letGo(); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;
    void letGo() {
        if (!m_db) return;
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
        m_db = nullptr;
    }

private:
    sqlite3* m_db = nullptr;
};

class ImportWindow : public ConversionFixture {
protected:
    void SetUp() override {
        app();
        ConversionFixture::SetUp();
        m_source.Close();
        m_target.Close();
        samples::CommuneOptions options;
        options.parcels = 200;
        ASSERT_TRUE(samples::buildCommune(options, m_commune));
        ASSERT_TRUE(samples::writeMorenDatabase(m_commune, m_morenPath));
        ASSERT_TRUE(samples::writeKoradDatabase(m_commune, m_koradPath, kPassword));
        m_window = std::make_unique<FrmXlsMdb>(kPassword);
        m_window->Form_Load();
    }
    void TearDown() override { m_window.reset(); }

    // Opens both files and picks the sample commune, as a user does.
    void chooseEverything() {
        m_dialogs.answerOpenFile(QString::fromStdString(m_morenPath));
        m_window->cmdBrown_Click();
        m_dialogs.answerOpenFile(QString::fromStdString(m_koradPath));
        m_window->cmdBrownmdb_Click();
        pickSampleCommune(*m_window);
    }

    // A file named as an Access file that is no database.
    std::string notADatabase() {
        const std::string path = m_dir.file("notes.mdb");
        std::ofstream(path) << "not a database";
        return path;
    }
    // The source or the target chosen as path.
    void choose(bool target, const std::string& path) {
        m_dialogs.answerOpenFile(QString::fromStdString(path));
        target ? m_window->cmdBrownmdb_Click() : m_window->cmdBrown_Click();
    }

    ui::ScriptedDialogs m_dialogs{[](const QString& message) { ADD_FAILURE() << message.toStdString(); }};
    ui::DialogsScope m_scope{m_dialogs};
    samples::Commune m_commune;
    std::unique_ptr<FrmXlsMdb> m_window;
};

TEST_F(ImportWindow, ConvertsTheSampleCommuneAndShowsTheLog) {
    chooseEverything();
    EXPECT_EQ(m_window->lbFilePath->text().toStdString(), m_morenPath);
    EXPECT_EQ(m_window->strFileCode, "10375.mdb");
    EXPECT_GT(m_window->CbDiachi->count(), 10);
    EXPECT_TRUE(opensWith(m_koradPath, "")) << "the target has no password while the window works on it";

    m_dialogs.answerMessageBox(ui::vbOK, QStringLiteral("Đã thực hiện xong"));
    m_window->cmdChange_Click();
    // The survey's duplicate parcels are the steps given up, each said in the log.
    const QString log = m_window->txtErr->toPlainText();
    const qsizetype duplicates = log.count(QStringLiteral(": trùng số tờ và số thửa với thửa đã chuyển"));
    EXPECT_GT(duplicates, 0);
    EXPECT_EQ(m_dialogs.shown().last(),
              QStringLiteral("MsgBox(Thông báo): Đã thực hiện xong, có %1 bước bị bỏ qua (xem Thông báo lỗi)")
                  .arg(duplicates));
    EXPECT_EQ(m_dialogs.busyShown(), 1);
    EXPECT_EQ(m_dialogs.busyDepth(), 0);
    EXPECT_TRUE(m_window->PBBanghi->isVisible() || !m_window->isVisible());
    EXPECT_EQ(m_window->PBBanghi->value(), m_window->PBBanghi->maximum());
    EXPECT_EQ(m_window->PBBanghi->maximum(), static_cast<int>(m_commune.parcels.size() / 2));
    EXPECT_TRUE(log.startsWith(QStringLiteral("Thửa ")) || log.startsWith(QStringLiteral("Bỏ qua diện tích ")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(") đã chuyển thành thửa ")));

    db::Connection target;
    ASSERT_TRUE(target.Open(db::AccessFile{m_koradPath, ""}));
    EXPECT_GT(count(target, "Thua", "XaID = ?", {kXa}), static_cast<long>(m_commune.parcels.size() * 9 / 10));
    target.Close();

    m_window->show();
    ASSERT_TRUE(m_window->grab().save(QStringLiteral(CONVERSION_SCREENSHOT)));

    m_window->Command2_Click();
    EXPECT_FALSE(opensWith(m_koradPath, ""));
    EXPECT_TRUE(opensWith(m_koradPath, kPassword));
}

TEST_F(ImportWindow, ClosingAtOnceChangesNoFile) {
    m_window->Command2_Click();
    EXPECT_FALSE(opensWith(m_koradPath, ""));
    EXPECT_TRUE(opensWith(m_koradPath, kPassword));
    EXPECT_TRUE(opensWith(m_morenPath, ""));
}

// Choosing a source reads it: it neither waits for another program writing to
// it nor changes a byte or the time of the file. Picking the target's
// administrative units reads the target the same way.
TEST_F(ImportWindow, ChoosingFilesNeitherWaitsForAnotherProgramNorChangesTheSource) {
    m_dialogs.answerOpenFile(QString::fromStdString(m_koradPath));
    m_window->cmdBrownmdb_Click();
    const auto source = ::land::testing::fileState(m_morenPath);
    std::vector<sqlite3*> others;
    for (const std::string& path : {m_morenPath, m_koradPath}) {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        others.push_back(other);
    }
    const auto start = std::chrono::steady_clock::now();
    m_dialogs.answerOpenFile(QString::fromStdString(m_morenPath));
    m_window->cmdBrown_Click();
    EXPECT_GT(m_window->CbDiachi->count(), 10);
    m_window->cbTinh->setCurrentIndex(0);
    m_window->cbTinh_Click();
    EXPECT_EQ(m_window->cbHuyen->count(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));  // the time-out is 30 s
    EXPECT_NE(m_window->txtErr->toPlainText(), kCheckFileAgain);
    for (sqlite3* other : others) {
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    m_window->Command2_Click();
    EXPECT_TRUE(::land::testing::fileState(m_morenPath) == source);
}

TEST_F(ImportWindow, ARunWithoutCommuneChangesNothingAndSaysWhy) {
    chooseEverything();
    // A new target empties the lists: the commune chosen before is forgotten.
    m_dialogs.answerOpenFile(QString::fromStdString(m_koradPath));
    m_window->cmdBrownmdb_Click();
    EXPECT_EQ(m_window->lngXaID, 0);
    m_dialogs.answerMessageBox(ui::vbOK, QStringLiteral("Bạn phải chọn File Moren và Đơn vị hành chính"));
    m_window->cmdChange_Click();
    EXPECT_TRUE(m_dialogs.shown().last().contains(QStringLiteral("Chưa chọn xã")));
    EXPECT_EQ(count(m_window->cnTarget, "ChuDat", "XaThuaID = ?", {kNeighbour}), 10);
    auto thuaMax = m_window->cnSource.Execute("SELECT ThuaMax FROM DM_TOBD");
    EXPECT_FALSE(thuaMax) << "the source was not touched";
}

TEST_F(ImportWindow, ASecondTargetGivesTheFirstItsPasswordBack) {
    const std::string other = m_dir.file("KORAD10375b.mdb");
    std::filesystem::copy_file(m_koradPath, other);
    m_dialogs.answerOpenFile(QString::fromStdString(m_koradPath));
    m_window->cmdBrownmdb_Click();
    m_dialogs.answerOpenFile(QString::fromStdString(other));
    m_window->cmdBrownmdb_Click();
    EXPECT_TRUE(opensWith(m_koradPath, kPassword));
    EXPECT_FALSE(opensWith(m_koradPath, ""));
    // A refused choice leaves the open target as it is until the window closes.
    m_dialogs.answerOpenFile(QStringLiteral("/tmp/x.MDB"));
    m_window->cmdBrownmdb_Click();
    EXPECT_EQ(m_window->lbFilePathmdb->text(), QStringLiteral("Đường dẫn đến thư mục sai hoặc tên file không đúng"));
    m_window.reset();  // the program ends with the window open
    EXPECT_TRUE(opensWith(other, kPassword));
    EXPECT_FALSE(opensWith(other, ""));
}

TEST_F(ImportWindow, PathsWithoutMdbAreRefused) {
    m_dialogs.answerOpenFile(QStringLiteral("/data/moren.MDB"));
    m_window->cmdBrown_Click();
    EXPECT_EQ(m_window->lbFilePath->text(), QStringLiteral("Đường Dẫn"));
    EXPECT_EQ(m_window->cnSource.State(), db::adStateClosed);
    m_dialogs.answerOpenFile(QString::fromStdString(m_dir.file("missing.mdb")));
    m_window->cmdBrown_Click();
    EXPECT_EQ(m_window->txtErr->toPlainText(), QStringLiteral("Kiểm tra lại file"));
    // A second source replaces the first.
    m_dialogs.answerOpenFile(QString::fromStdString(m_morenPath));
    m_window->cmdBrown_Click();
    const int owners = m_window->CbDiachi->count();
    m_dialogs.answerOpenFile(QString::fromStdString(m_morenPath));
    m_window->cmdBrown_Click();
    EXPECT_EQ(m_window->cnSource.State(), db::adStateOpen);
    EXPECT_EQ(m_window->CbDiachi->count(), owners);
}

// "Kiểm tra lại file" tells a choice that failed, never one that worked.
TEST_F(ImportWindow, OnlyAFailedChoiceSaysCheckTheFileAgain) {
    const std::string bad = notADatabase();
    const struct {
        const char* what;
        bool target;
        std::string path;
        QString log;
    } choices[] = {
        {"good source", false, m_morenPath, QString()},
        {"bad source", false, bad, kCheckFileAgain},
        {"good source after a bad one", false, m_morenPath, QString()},
        {"good target", true, m_koradPath, QString()},
        {"bad target", true, bad, kCheckFileAgain},
        {"good target after a bad one", true, m_koradPath, QString()},
    };
    for (const auto& c : choices) {
        SCOPED_TRACE(c.what);
        choose(c.target, c.path);
        EXPECT_EQ(m_window->txtErr->toPlainText(), c.log);
    }
}

// "Kiểm tra lại file" stays while either chosen file is bad, whichever was
// chosen first, and goes once both are good.
TEST_F(ImportWindow, TheCheckLineStaysWhileEitherChoiceIsBad) {
    const std::string bad = notADatabase();
    const struct {
        const char* what;
        bool targetFirst;
        bool goodTarget;  // else the source is the good one
    } orders[] = {
        {"bad target, then good source", true, false},
        {"good source, then bad target", false, false},
        {"bad source, then good target", false, true},
        {"good target, then bad source", true, true},
    };
    for (const auto& o : orders) {
        SCOPED_TRACE(o.what);
        m_window = std::make_unique<FrmXlsMdb>(kPassword);
        m_window->Form_Load();
        const auto file = [&](bool target, bool good) { return good ? (target ? m_koradPath : m_morenPath) : bad; };
        const bool firstGood = o.targetFirst == o.goodTarget;
        choose(o.targetFirst, file(o.targetFirst, firstGood));
        choose(!o.targetFirst, file(!o.targetFirst, !firstGood));
        EXPECT_EQ(m_window->txtErr->toPlainText(), kCheckFileAgain);
        // The bad one chosen again, good this time.
        choose(!o.goodTarget, file(!o.goodTarget, true));
        EXPECT_EQ(m_window->txtErr->toPlainText(), QString());
    }
}

// A good file another program holds (a write under way, a browser with unsaved
// edits, a program that has it open exclusively) is never called bad: the
// window reads it, or says that another program holds it. The target keeps
// the password it had, and once free it is chosen as any other.
TEST_F(ImportWindow, AGoodFileAnotherProgramHoldsIsNeverCalledBad) {
    // A copy without a password, under the same name in a folder of its own.
    std::filesystem::create_directory(m_dir.file("open"));
    const std::string open = m_dir.file("open/KORAD10375.mdb");
    std::filesystem::copy_file(m_koradPath, open);
    {
        db::Connection probe;
        ASSERT_EQ(ChangePassword(probe, open, kPassword, ""), PasswordChange::Changed);
    }
    const QString sourceHeld =
        QStringLiteral("File MoREN đang bị chương trình khác khoá: hãy đóng chương trình đó rồi chọn lại file.");
    const QString targetHeld =
        QStringLiteral("File KoRAD đang bị chương trình khác khoá: hãy đóng chương trình đó rồi chọn lại file.");
    const struct {
        const char* what;
        bool target;
        bool password;  // the target has the configured password
        const char* lock;
        QString log;
    } cases[] = {
        {"source, a write under way", false, false, "BEGIN IMMEDIATE", QString()},
        {"source, held exclusively", false, false, "BEGIN EXCLUSIVE", sourceHeld},
        {"target with its password, a write under way", true, true, "BEGIN IMMEDIATE", targetHeld},
        {"target with its password, held exclusively", true, true, "BEGIN EXCLUSIVE", targetHeld},
        {"target without a password, a write under way", true, false, "BEGIN IMMEDIATE", targetHeld},
        {"target without a password, held exclusively", true, false, "BEGIN EXCLUSIVE", targetHeld},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_window = std::make_unique<FrmXlsMdb>(kPassword);
        m_window->Form_Load();
        const std::string path = !c.target ? m_morenPath : c.password ? m_koradPath : open;
        const auto passwordAsItWas = [&] {
            if (!c.target) return;
            EXPECT_EQ(opensWith(path, ""), !c.password);
            EXPECT_TRUE(opensWith(path, kPassword));
        };
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, c.lock, nullptr, nullptr, nullptr), SQLITE_OK);
        choose(c.target, path);
        EXPECT_EQ(m_window->txtErr->toPlainText(), c.log);
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        passwordAsItWas();
        // Free again: chosen as any other file.
        choose(c.target, path);
        EXPECT_EQ(m_window->txtErr->toPlainText(), QString());
        EXPECT_EQ(c.target ? m_window->cbTinh->count() : std::min(m_window->CbDiachi->count(), 1), 1);
        m_window->Command2_Click();
        deleteClosedWindows();
        if (c.target) {
            EXPECT_TRUE(opensWith(path, kPassword));
            EXPECT_FALSE(opensWith(path, "")) << "the window gives every target it chose the password";
            if (!c.password) {
                db::Connection probe;
                ASSERT_EQ(ChangePassword(probe, path, kPassword, ""), PasswordChange::Changed);
            }
        }
    }
}

// The window closes while another program reads the target, writes it
// (IMMEDIATE) or holds it exclusively. When that program lets go during the
// wait (the window answering meanwhile, so that a timer of this thread lets
// it go), the target gets its password back; when it holds on, the window
// says which file is left without its password and how to put it back, and
// doing so puts it back.
TEST_F(ImportWindow, ClosingWhileAnotherProgramHasTheTargetGivesItsPasswordBackOrSaysSo) {
    const struct {
        const char* what;
        const char* lock;
    } locks[] = {
        {"read", "BEGIN; SELECT count(*) FROM sqlite_master"},
        {"a write under way", "BEGIN IMMEDIATE"},
        {"held exclusively", "BEGIN EXCLUSIVE"},
    };
    for (const auto& l : locks)
        for (const bool letsGo : {true, false}) {
            SCOPED_TRACE(std::string(l.what) + (letsGo ? ", let go during the wait" : ", held on"));
            m_window = std::make_unique<FrmXlsMdb>(kPassword);
            m_window->Form_Load();
            choose(true, m_koradPath);
            ASSERT_TRUE(opensWith(m_koradPath, ""));
            OtherProgram other(m_koradPath, l.lock);
            const auto letGo = [&other] { other.letGo(); };
            QTimer timer;
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, letGo);
            if (letsGo) timer.start(300);
            if (!letsGo)
                m_dialogs.answerMessageBox(ui::vbOK, kPasswordNotBack.arg(QString::fromStdString(m_koradPath)));
            m_window->Command2_Click();
            EXPECT_EQ(m_dialogs.pending(), 0u) << "the file left without its password was not named";
            letGo();
            EXPECT_EQ(opensWith(m_koradPath, ""), !letsGo);
            m_window.reset();
            deleteClosedWindows();
            if (!letsGo) {  // as the message says: chosen again, then the window closed
                m_window = std::make_unique<FrmXlsMdb>(kPassword);
                m_window->Form_Load();
                choose(true, m_koradPath);
                m_window->Command2_Click();
                EXPECT_FALSE(opensWith(m_koradPath, ""));
                m_window.reset();
            }
        }
}

// The target's folder renamed while the window works on it: the password
// cannot be put back where the file was, and the window says so on closing.
TEST_F(ImportWindow, ATargetMovedAwayIsNamedAsLeftWithoutItsPassword) {
    std::filesystem::create_directory(m_dir.file("moved"));
    const std::string path = m_dir.file("moved/KORAD10375.mdb");
    std::filesystem::copy_file(m_koradPath, path);
    choose(true, path);
    std::filesystem::rename(m_dir.file("moved"), m_dir.file("renamed"));
    m_dialogs.answerMessageBox(ui::vbOK, kPasswordNotBack.arg(QString::fromStdString(path)));
    m_window->Command2_Click();
    EXPECT_EQ(m_dialogs.pending(), 0u);
}

// Province, district and commune picked while another program holds the
// target: each pick waits as an opening does, the window answering, and names
// the file as held by that program, never as a file to check.
TEST_F(ImportWindow, PicksWhileAnotherProgramHoldsTheTargetNameItHeld) {
    choose(true, m_koradPath);
    ASSERT_EQ(m_window->cbTinh->count(), 1);
    m_window->cbTinh->setCurrentIndex(0);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(m_koradPath.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(50);
    const auto start = std::chrono::steady_clock::now();
    m_window->cbTinh_Click();
    timer.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));  // the time-out is 30 s
    EXPECT_GE(ticks, 1) << "the window did not answer while it waited";
    EXPECT_EQ(m_window->txtErr->toPlainText(), kTargetHeld);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    m_window->cbTinh_Click();  // free again: picked as ever
    EXPECT_EQ(m_window->cbHuyen->count(), 1);
    EXPECT_EQ(m_window->txtErr->toPlainText(), QString());
}

// "Chuyển đổi" while another program holds the source. Held exclusively past
// an opening's wait: the run waits once, the window answering, and names the
// source held by that program, never a file that is not a MoREN database; the
// target is not touched. A write of that program under way, let go during the
// run: the run waits for it, the window answering and saying what it waits
// for, and then converts the commune.
TEST_F(ImportWindow, ConvertingWhileAnotherProgramHoldsTheSourceWaitsAnsweringAndSaysHeld) {
    const struct {
        const char* lock;
        bool letsGo;
    } cases[] = {{"BEGIN EXCLUSIVE", false}, {"BEGIN IMMEDIATE", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lock);
        m_window = std::make_unique<FrmXlsMdb>(kPassword);
        m_window->Form_Load();
        chooseEverything();
        const long before = count(m_window->cnTarget, "ChuDat", "XaThuaID = ?", {kNeighbour});
        OtherProgram other(m_morenPath, c.lock);
        const auto letGo = [&other] { other.letGo(); };
        int ticks = 0;
        QString note;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            if (note.isEmpty() && m_window->PBBanghi->format().contains(QStringLiteral("xin chờ")))
                note = m_window->PBBanghi->format();
            if (c.letsGo && ticks == 20) letGo();
        });
        timer.start(50);
        m_dialogs.answerMessageBox(ui::vbOK);
        const auto start = std::chrono::steady_clock::now();
        m_window->cmdChange_Click();
        const auto waited = std::chrono::steady_clock::now() - start;
        timer.stop();
        letGo();
        EXPECT_LT(waited, std::chrono::seconds(15));  // the command time-out is 30 s
        EXPECT_GE(ticks, 1) << "the window did not answer while it waited";
        EXPECT_EQ(note,
                  kHeldWaitNote.arg(QString::fromStdString(std::filesystem::path(m_morenPath).filename().string())))
            << "the window did not say what it waits for";
        ASSERT_FALSE(m_dialogs.shown().isEmpty());
        const QString said = m_dialogs.shown().last();
        EXPECT_FALSE(said.contains(QStringLiteral("không phải CSDL MoREN"))) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("locked"))) << said.toStdString();
        if (c.letsGo) {
            EXPECT_TRUE(said.contains(QStringLiteral("Đã thực hiện xong"))) << said.toStdString();
        } else {
            EXPECT_EQ(said, QStringLiteral("MsgBox(Thông báo): ") + QString::fromUtf8(kSourceHeldRun));
            EXPECT_EQ(count(m_window->cnTarget, "ChuDat", "XaThuaID = ?", {kNeighbour}), before);
        }
        m_window->Command2_Click();
        m_window.reset();
        deleteClosedWindows();
    }
}

// The window closed while "Chuyển đổi" waits for another program's write to
// the source, after the run has written the target: the run has begun, so the
// close does not cancel its wait. It finishes once the other program lets go
// (the source's ThuaMax written, never skipped as held), says so, and the
// window closes after it.
TEST_F(ImportWindow, ClosedWhileARunThatHasBegunWaitsItFinishesAndSaysSoBeforeClosing) {
    chooseEverything();
    OtherProgram other(m_morenPath, "BEGIN IMMEDIATE");
    m_window->show();
    land::testing::CloseWhenWaiting closing(
        [this] { return m_window->PBBanghi->format().contains(QStringLiteral("xin chờ")); },
        [this] { m_window->close(); },
        [&other](int ticksAfterClose) {
            if (ticksAfterClose == 10) other.letGo();
        });
    m_dialogs.answerMessageBox(ui::vbOK);
    m_window->cmdChange_Click();
    EXPECT_TRUE(closing.closed) << "the window never said that it waited";
    EXPECT_TRUE(m_window->isVisible()) << "the window went before the run said what it did";
    QCoreApplication::processEvents();  // the close held back until the run ended
    closing.stop();
    other.letGo();
    EXPECT_GE(closing.ticksAfterClose, 10) << "the close cancelled the run's wait";
    ASSERT_FALSE(m_dialogs.shown().isEmpty());
    const QString said = m_dialogs.shown().last();
    EXPECT_TRUE(said.contains(QStringLiteral("Đã thực hiện xong"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("chương trình khác khoá"))) << said.toStdString();
    EXPECT_FALSE(m_window->isVisible());
    db::Connection source;
    ASSERT_TRUE(source.Open(db::AccessFile{m_morenPath, ""}).ok());
    EXPECT_GT(count(source, "DM_TOBD", "ThuaMax IS NOT NULL"), 0) << "the source's ThuaMax was skipped";
}

// Rows the target refuses (a trigger another program put in it): the log box
// names each owner given up, in Vietnamese; the database's own words go to
// the program's log, never into the box.
TEST_F(ImportWindow, TheLogBoxSaysWhatWasGivenUpInVietnameseAndTheLogKeepsTheDatabasesWords) {
    {
        db::Connection other;
        ASSERT_TRUE(other.Open(db::AccessFile{m_koradPath, kPassword}));
        exec(other,
             "CREATE TRIGGER refuse BEFORE INSERT ON ChuDat BEGIN SELECT RAISE(ABORT, 'refused by the target'); END");
    }
    chooseEverything();
    const ui::testing::LogLines log;
    m_dialogs.answerMessageBox(ui::vbOK, QStringLiteral("bước bị bỏ qua"));
    m_window->cmdChange_Click();
    const QString box = m_window->txtErr->toPlainText();
    EXPECT_TRUE(box.contains(QStringLiteral(": CSDL KoRAD không nhận dữ liệu"))) << box.toStdString();
    EXPECT_FALSE(box.contains(QStringLiteral("refused"))) << box.toStdString();
    EXPECT_TRUE(log.joined().contains(QStringLiteral("CSDL KoRAD: refused by the target")))
        << log.joined().toStdString();
}

// The district code comes from the target file's own name, whatever the
// folders are called.
TEST_F(ImportWindow, TheFileCodeIsReadFromTheFileName) {
    const struct {
        const char* folder;
        const char* name;
        const char* code;  // strFileCode
        int provinces;     // entries of cbTinh
        bool refused;      // "Kiểm tra lại file"
    } cases[] = {
        {"plain", "KORAD10375.mdb", "10375.mdb", 1, false},
        {"dữ.liệu", "KORAD10375.mdb", "10375.mdb", 1, false},
        {"a.b/c.d", "KORAD10375.mdb", "10375.mdb", 1, false},
        {"tmp.x", "KORAD10375.old.mdb", "10375.old.mdb", 1, false},
        {"dots", "KORAD.10375.mdb", "KORAD.10375.mdb", 0, true},
        {"short", "375.mdb", "375.mdb", 0, false},  // a province the file does not hold
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + "/" + c.name);
        const std::filesystem::path folder = std::filesystem::path(m_dir.file(c.folder));
        std::filesystem::create_directories(folder);
        const std::string path = (folder / c.name).string();
        std::filesystem::copy_file(m_koradPath, path);
        m_dialogs.answerOpenFile(QString::fromStdString(path));
        m_window->cmdBrownmdb_Click();
        EXPECT_EQ(m_window->strFileCode, c.code);
        EXPECT_EQ(m_window->cbTinh->count(), c.provinces);
        EXPECT_EQ(m_window->txtErr->toPlainText(), c.refused ? kCheckFileAgain : QString());
        if (c.provinces == 0) continue;
        m_window->cbTinh->setCurrentIndex(0);
        m_window->cbTinh_Click();
        EXPECT_EQ(m_window->cbHuyen->count(), 1);
    }
}

TEST_F(ImportWindow, OwnerLookupsOfTheChosenCommune) {
    chooseEverything();
    m_dialogs.answerMessageBox(ui::vbOK);
    m_window->cmdChange_Click();
    InitTcvnTable();
    const std::string council = ProperCaseTcvn(utf8ToTcvn("UBND xã "));
    EXPECT_EQ(m_window->GETDTSD2003("UBS"), 2);
    EXPECT_EQ(m_window->GETDTSD2003("none"), 0);
    EXPECT_FALSE(m_window->KiemTraTrungTen("Nobody"));
    EXPECT_EQ(m_window->GetChuID("Nobody"), 0.0);
    auto name =
        m_window->cnTarget.Execute("SELECT HoDem, ChuDatID FROM ChuDat WHERE DTSD2003ID = 2 AND XaThuaID = ?", {kXa});
    ASSERT_TRUE(name);
    ASSERT_FALSE(name->Eof());
    const std::string hoDem = name->Fields().Item("HoDem")->Value()->toString();
    EXPECT_TRUE(hoDem.starts_with(council));
    EXPECT_TRUE(m_window->KiemTraTrungTen(hoDem));
    EXPECT_EQ(m_window->GetChuID(hoDem), name->Fields().Item("ChuDatID")->Value()->toDouble());
}

TEST(TargetChooser, OpensTheAccessImportWindowOrNothing) {
    app();
    ui::ScriptedDialogs dialogs([](const QString& message) { ADD_FAILURE() << message.toStdString(); });
    ui::DialogsScope scope(dialogs);
    auto& forms = conversionForms();

    showTargetChooser();
    ASSERT_TRUE(forms.frmchoise.loaded());
    FrmChoise* chooser = forms.frmchoise.get();
    EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Phiên bản KORAD"));
    EXPECT_TRUE(chooser->Optkorad->isChecked());
    EXPECT_FALSE(chooser->optkoradmysql->isEnabled());
    chooser->optkoradmysql->click();  // greyed: cannot be chosen
    EXPECT_TRUE(chooser->Optkorad->isChecked());
    chooser->Command1_Click();
    deleteClosedWindows();
    EXPECT_FALSE(forms.frmchoise.loaded());
    EXPECT_FALSE(forms.frmXlsMdb.loaded());

    showTargetChooser();
    forms.frmchoise.get()->cmbchapnhan_Click();
    deleteClosedWindows();
    EXPECT_FALSE(forms.frmchoise.loaded());
    ASSERT_TRUE(forms.frmXlsMdb.loaded());
    FrmXlsMdb* window = forms.frmXlsMdb.get();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Chuyển đổi dữ liệu MoREN vào CSDL KoRAD"));
    EXPECT_EQ(window->TxtPhancach->text(), QStringLiteral(","));
    window->TxtPhancach->setText(QStringLiteral(";"));

    // Accepting again brings the same window forward without loading it again.
    showTargetChooser();
    EXPECT_TRUE(forms.frmchoise.get()->Optkorad->isChecked());
    forms.frmchoise.get()->cmbchapnhan_Click();
    deleteClosedWindows();
    EXPECT_EQ(forms.frmXlsMdb.get(), window);
    EXPECT_EQ(window->TxtPhancach->text(), QStringLiteral(";"));
    unloadConversionWindows();
    EXPECT_FALSE(forms.frmXlsMdb.loaded());
}

QLabel* labelOf(const QWidget& window, const QString& text) {
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->text() == text) return label;
    ADD_FAILURE() << "no label " << text.toStdString();
    return nullptr;
}

// Both import windows lay out their controls in twips, each place rounded to
// the nearest pixel.
TEST(ImportWindows, ControlsArePlacedInTwipsToTheNearestPixel) {
    app();
    FrmXlsMdb access("");
    FrmMySql mysql;
    const struct {
        const char* what;
        const QWidget* widget;
        QRect pixels;
    } cases[] = {
        {"Access window", &access, QRect(access.x(), access.y(), 418, 402)},
        {"Access source button", access.cmdBrown, QRect(327, 15, 81, 25)},
        {"Access target path", access.lbFilePathmdb, QRect(6, 21, 316, 25)},
        {"Access province", access.cbTinh, QRect(64, 24, 294, 24)},
        {"Access province caption", labelOf(access, QStringLiteral("Tỉnh")), QRect(29, 28, 47, 20)},
        {"Access district caption", labelOf(access, QStringLiteral("Huyện")), QRect(16, 60, 47, 20)},
        {"Access separator", access.TxtPhancach, QRect(384, 264, 25, 23)},
        {"Access convert", access.cmdChange, QRect(192, 296, 105, 25)},
        {"Access exit", access.Command2, QRect(304, 296, 105, 25)},
        {"MySQL window", &mysql, QRect(mysql.x(), mysql.y(), 418, 544)},
        {"MySQL source path", mysql.lbFilePath, QRect(8, 16, 316, 25)},
        {"MySQL province", mysql.cbTinh, QRect(92, 20, 294, 24)},
        {"MySQL separator caption", labelOf(mysql, QStringLiteral("Phân cách chủ địa chỉ bằng dấu")),
         QRect(187, 382, 193, 20)},
        {"MySQL addresses", mysql.CbDiachi, QRect(4, 380, 177, 24)},
        {"MySQL exit", mysql.Command2, QRect(304, 408, 105, 25)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.widget, nullptr);
        EXPECT_EQ(c.widget->geometry(), c.pixels);
    }
}

}  // namespace
}  // namespace land::conversion::testing
