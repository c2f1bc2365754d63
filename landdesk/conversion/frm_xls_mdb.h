#pragma once
// The Access import window ("Chuyển đổi dữ liệu MoREN vào CSDL KoRAD"): the
// user opens the MOREN source file and the KORAD target file, picks province,
// district and commune, and converts the commune (ConvertCommune with the
// Access target). The target file's database password is removed while the
// window works on it and set again on every target file that lost it when
// the window closes, when another target is chosen, and at program exit.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

class FrmXlsMdb : public QWidget {
public:
    // koradPassword: the configured database password of KORAD files; it is
    // only handed to the password change, never shown.
    explicit FrmXlsMdb(std::string koradPassword, QWidget* parent = nullptr);
    ~FrmXlsMdb() override;

    void Form_Load();
    // Sets the password again on every target file that lost it and closes
    // both connections.
    void Form_Unload();

    void cmdBrown_Click();     // choose the source file
    void cmdBrownmdb_Click();  // choose the target file
    void cbTinh_Click();
    void cbHuyen_Click();
    void cbXa_Click();
    void cmdChange_Click();  // convert the commune
    void Command2_Click();   // "Thoát"

    // The owner type of a code, 0 when it is unknown or the target cannot be read.
    int16_t GETDTSD2003(std::string_view code);
    // The owner lookups of commune lngXaID.
    bool KiemTraTrungTen(std::string_view hoDem);
    double GetChuID(std::string_view hoDem);

    db::Connection cnSource;
    db::Connection cnTarget;
    int32_t lngXaID = 0;
    std::string strFileCode;

    QLabel* lbFilePath;
    QPushButton* cmdBrown;
    QLabel* lbFilePathmdb;
    QPushButton* cmdBrownmdb;
    QComboBox* cbTinh;
    QComboBox* cbHuyen;
    QComboBox* cbXa;
    QComboBox* cbDiadanh;
    QProgressBar* PBBanghi;
    QComboBox* CbDiachi;
    QLineEdit* TxtPhancach;
    QPushButton* cmdDanhLaiSoQuanLy;
    QPushButton* cmdExcel;
    QPushButton* cmdChange;
    QPushButton* Command2;
    QPlainTextEdit* txtErr;
    ui::CommonDialog cmDlg;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void restorePasswords();
    // How the source (the target) chosen last, or a picker reading the
    // target, fared: txtErr says "Kiểm tra lại file" while either failed, and
    // names a file another program holds, which is not a bad file.
    enum class FileState { Good, Failed, Held };
    void sourceFailed(bool failed) { sourceState(failed ? FileState::Failed : FileState::Good); }
    void targetFailed(bool failed) { targetState(failed ? FileState::Failed : FileState::Good); }
    void sourceState(FileState state);
    void targetState(FileState state);
    void showCheckFile();
    // Fills a list of a choice from `cn`: Held when another program kept the
    // file past an opening's wait, Failed when it could not be read.
    // How a pick of the target's lists read it (see targetPicked in the source).
    void targetPicked(FileState read);
    FileState readChoice(QComboBox& list, db::Connection& cn, std::string_view sql, const db::Params& params,
                         const char* textColumn, const char* idColumn);

    std::string m_password;
    std::vector<std::string> m_unprotected;  // target files whose password was removed
    std::unique_ptr<ui::AnsweringWait>
        m_answering;  // the window answers while a file another program holds is waited for
    bool m_unloaded = false;
    FileState m_source = FileState::Good;
    FileState m_target = FileState::Good;
    QString m_shown;  // what showCheckFile put into txtErr
};

}  // namespace land::conversion
