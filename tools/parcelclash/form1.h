#pragma once
// Parcelclash's window: the agricultural and residential parcel pickers, the
// permitted overlap area, the overlap batch "Chồng xếp Đất NN" (Command9) and
// the merge "Ghép đất NN vào TCNT" (Command1).

#include "tools/shell/tool_form.h"

namespace land::parcelclash {

class Form1 : public tools::OverlapForm {
public:
    explicit Form1(QWidget* parent = nullptr);

    QPushButton* Command1;
};

}  // namespace land::parcelclash
