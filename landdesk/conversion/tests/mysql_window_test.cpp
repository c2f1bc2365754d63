// The MySQL import window driven headless through its handlers, with scripted
// dialogs, against the private MariaDB server: the connection and its kept
// names (never the password), the pickers, the run, and its opener.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <sqlite3.h>

#include "common/testing/file_bytes.h"
#include "common/ui/scripted_dialogs.h"
#include "common/ui/tests/test_app.h"
#include "landdesk/conversion/conversion_forms.h"
#include "landdesk/conversion/frm_mysql.h"
#include "landdesk/conversion/tests/mysql_fixture.h"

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

    ASSERT_EQ(m_window->cbTinh->count(), 1);
    m_window->cbTinh->setCurrentIndex(0);
    m_window->cbTinh_Click();
    ASSERT_EQ(m_window->cbHuyen->count(), 1);
    m_window->cbHuyen->setCurrentIndex(0);
    m_window->cbHuyen_Click();
    ASSERT_EQ(m_window->cbXa->count(), 2);
    EXPECT_LT(m_window->cbXa->itemData(0).toInt(), m_window->cbXa->itemData(1).toInt());  // by XaID
    m_window->cbXa->setCurrentIndex(m_window->cbXa->findData(kXa));
    m_window->cbXa_Click();
    EXPECT_EQ(m_window->lngXaID, kXa);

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
