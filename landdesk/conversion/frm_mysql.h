#pragma once
// The MySQL import window ("KORAD MySQL"): the user connects to the KORAD
// database on a MySQL (MariaDB) server, opens the MOREN source file, picks
// province, district and commune, and converts the commune (ConvertCommune
// with the MySQL target). The server, user and database names are kept per
// user in the settings ("setting"/"txthost", "txtuser", "txtdata"); the
// password is only handed to the connection, never stored.

#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "common/db/connection.h"
#include "common/ui/common_dialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace land::ui {
class AnsweringWait;
}

namespace land::conversion {

class FrmMySql : public QWidget {
public:
    explicit FrmMySql(QWidget* parent = nullptr);
    ~FrmMySql() override;

    void Form_Load();
    void cmdketnoi_Click();  // connect
    void cmdhuy_Click();     // cancel the connection
    void cmdBrown_Click();   // choose the source file
    void cbTinh_Click();
    void cbHuyen_Click();
    void cbXa_Click();
    void cmdChange_Click();  // convert the commune
    void Command2_Click();   // "Thoát"

    db::Connection cnSource;
    db::Connection cnTarget;
    int32_t lngXaID = 0;
    // Where the server listens besides its name: the port box is only shown,
    // so the client's default port is used unless a caller sets these.
    unsigned serverPort = 0;
    std::string serverSocket;

    QLineEdit* txthost;
    QLineEdit* txtdata;
    QLineEdit* txtuser;
    QLineEdit* txtpassword;
    QLineEdit* port;
    QPushButton* cmdketnoi;
    QPushButton* cmdhuy;
    QPushButton* cmdBrown;
    QLabel* lbFilePath;
    QComboBox* cbTinh;
    QComboBox* cbHuyen;
    QComboBox* cbXa;
    QComboBox* cbDiadanh;
    QComboBox* CbDiachi;
    QLineEdit* TxtPhancach;
    QPlainTextEdit* txtErr;
    QProgressBar* PBBanghi;
    QPushButton* cmdChange;
    QPushButton* Command2;
    ui::CommonDialog cmDlg;

private:
    // A pick's list read from the target: a database another client holds
    // past an opening's wait is named held in txtErr.
    void pickFromTarget(QComboBox& list, std::string_view sql, const db::Params& params, const char* textColumn,
                        const char* idColumn);

    // Each action of the window (connect, a choice, a pick, "Chuyển đổi")
    // answers while it waits for another program, its note in PBBanghi.
    std::unique_ptr<ui::AnsweringWait> m_answering;
    std::string m_database;  // the connected database's name, as its waits name it
};

// Makes showMySqlImportWindow open the program-wide MySQL import window
// (loading it on first use and running its Load at every showing).
void registerMySqlImportWindow();
// The program-wide window, or nullptr when it was never shown.
FrmMySql* mySqlImportWindow();

}  // namespace land::conversion
