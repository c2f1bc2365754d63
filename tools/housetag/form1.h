#pragma once
// Housetag's window: the parcel, house (or text) and map-sheet pickers and the
// five batch buttons, of which only "Housetag point" is enabled.

#include "tools/shell/tool_form.h"

class QLabel;
class QPushButton;

namespace land::housetag {

class Form1 : public tools::ToolForm {
public:
    explicit Form1(QWidget* parent = nullptr);

    QPushButton* Command1;   // "Gan Text" (disabled)
    QPushButton* Command2;   // "Thoát"
    QPushButton* Command3;   // "Chọn file thửa đất"
    QPushButton* Command4;   // "Chọn file shape chứa Text" (disabled)
    QPushButton* Command5;   // "File Nha"
    QPushButton* Command6;   // "Gan SHBD" (disabled)
    QPushButton* Command7;   // "Chon file Phan Manh" (disabled)
    QPushButton* Command8;   // "Housetag point"
    QPushButton* Command9;   // "Housetag Polygon" (disabled)
    QPushButton* Command10;  // "Housetag Text" (disabled)
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
};

}  // namespace land::housetag
