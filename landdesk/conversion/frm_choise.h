#pragma once
// The import-target chooser ("Phiên bản KORAD"): the KORAD land database in an
// Access file, or on a MySQL server (an option shown greyed: the MySQL import
// is not offered). Accepting opens the chosen import window and closes the
// chooser.

#include <QWidget>

class QLabel;
class QPushButton;
class QRadioButton;

namespace land::conversion {

class FrmChoise : public QWidget {
public:
    explicit FrmChoise(QWidget* parent = nullptr);

    void cmbchapnhan_Click();  // "Chấp nhận"
    void Command1_Click();     // "Thoát"

    QRadioButton* Optkorad;
    QRadioButton* optkoradmysql;
    QPushButton* cmbchapnhan;
    QPushButton* Command1;
    QLabel* Image1;
};

}  // namespace land::conversion
