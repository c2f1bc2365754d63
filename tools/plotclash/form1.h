#pragma once
// Plotclash's window: the two communes' parcel pickers, the permitted overlap
// area and the overlap report "Kiểm tra thửa trùng" (Command9).

#include "tools/shell/tool_form.h"

namespace land::plotclash {

class Form1 : public tools::OverlapForm {
public:
    explicit Form1(QWidget* parent = nullptr);
};

}  // namespace land::plotclash
