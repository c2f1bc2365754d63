#pragma once
// The overlap-check window ("Check Overlay Map"): two parcel shapefiles, an
// area tolerance in square metres, and Done, which writes "LoiTrungThua.txt"
// beside the first file with every pair of different parcels whose common
// area exceeds the tolerance (see overlap_check.h).

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace land::ui {
class AnsweringWait;
class CommonDialog;
}  // namespace land::ui

namespace land::desk {

class FrmOverlay : public QWidget {
public:
    // `dialog` is the main window's file dialog, shared with Open.
    explicit FrmOverlay(ui::CommonDialog& dialog, QWidget* parent = nullptr);
    ~FrmOverlay() override;

    void cmdSource_Click();
    void CmdDes_Click();
    void cmdOverlay_Click();
    void cmdThoat_Click();

    QLineEdit* txtSource;
    QPushButton* cmdSource;
    QLineEdit* TxtDens;
    QPushButton* CmdDes;
    QLabel* Label1;
    QLineEdit* TxtEr;
    QPushButton* cmdOverlay;
    QPushButton* cmdThoat;
    QProgressBar* ProgressBar1;
    // Threads that measure the common areas; 0: one per core.
    int threads = 0;

private:
    void choose(QLineEdit* box);
    ui::CommonDialog& m_dialog;
    // Its check's waits for another program are this window's: a close cancels them.
    std::unique_ptr<ui::AnsweringWait> m_answering;
};

}  // namespace land::desk
