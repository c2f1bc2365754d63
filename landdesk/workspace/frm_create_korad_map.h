#pragma once
// The KORAD export window ("Create KORAD Map"): a MOREN parcel shapefile and
// an administrative code; Done builds the set TD<code> in the program folder
// (see korad_export.h).

#include <QWidget>

#include <memory>

#include "common/ui/common_dialog.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace land::ui {
class AnsweringWait;
}

namespace land::desk {

class FrmCreateKoradmap : public QWidget {
public:
    explicit FrmCreateKoradmap(QWidget* parent = nullptr);
    ~FrmCreateKoradmap() override;

    void cmdSelect_Click();
    void cmdDone_Click();
    void cmdExit_Click();

    QLabel* Label1;
    QLineEdit* txtFrom;
    QPushButton* cmdSelect;
    QLabel* Label2;
    QLineEdit* txtMaDVHC;
    QPushButton* cmdDone;
    QPushButton* cmdExit;
    QProgressBar* ProgressBar1;
    ui::CommonDialog CommonDialog1;

private:
    // Its export's waits for another program are this window's: a close
    // cancels them until the export writes its set.
    std::unique_ptr<ui::AnsweringWait> m_answering;
};

}  // namespace land::desk
