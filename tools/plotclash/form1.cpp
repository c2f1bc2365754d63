/*
 * Builds the plotclash window and wires its Command9 button to a batch that reports overlapping
 * parcels of the two picked communes in the work folder.
 */
#include "tools/plotclash/form1.h"

#include <QPushButton>

#include "tools/plotclash/batches.h"

namespace land::plotclash {

using tools::Slot;

Form1::Form1(QWidget* parent)
    : tools::OverlapForm(QStringLiteral("Xử lý polygon"), QStringLiteral("Chọn file Xã 1"),
                         QStringLiteral("Chọn file Xã 2"), parent) {
    addRunAndExit(QStringLiteral("Kiểm tra thửa trùng"), 600, 2400, 1935, 495, 3000, 2400);
    connect(Command9, &QPushButton::clicked, this, [this] {
        // The tolerance is read once, when the button is clicked, and captured by value, so the
        // whole batch measures against that one figure.
        const double permitted = tolerance();
        runBatch({Slot::Layer1, Slot::Layer2}, {}, [this, permitted](tools::BatchProgress& p) {
            return reportOverlaps(*layer(Slot::Layer1), *layer(Slot::Layer2), permitted, WorkFolder(), p);
        });
    });
}

}  // namespace land::plotclash
