#pragma once
// The placeholder window of the present land-use map ("Tạo bản đồ hiện
// trạng sử dụng đất"), opened by Done of the land-use map dialog: the map is
// not built yet, so the window can only be closed.

#include <QWidget>

class QProgressBar;
class QPushButton;

namespace land::desk {

class FrmTaoBanDoHienTrang : public QWidget {
public:
    explicit FrmTaoBanDoHienTrang(QWidget* parent = nullptr);

    void Command2_Click();  // unloads the window

    QPushButton* Command1;  // "Tạo bản đồ HT": does nothing
    QPushButton* Command2;  // "Thoát"
    QProgressBar* ProgressBar1;
};

}  // namespace land::desk
