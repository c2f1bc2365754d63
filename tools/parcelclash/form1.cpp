/*
 * Builds the parcel window on OverlapForm and connects its two buttons to the batches. Command9
 * runs clipOverlaps, which edits Layer1; Command1 runs mergeInto, which edits Layer2. runBatch
 * receives both slots and then the slot the batch changes.
 */
#include "tools/parcelclash/form1.h"

#include <QPushButton>

#include "common/ui/dialogs.h"
#include "tools/parcelclash/batches.h"

namespace land::parcelclash {

using tools::Slot;

Form1::Form1(QWidget* parent)
    : tools::OverlapForm(QStringLiteral("Xử lý Thửa đất Kha Brin"), QStringLiteral("Chọn file đất nông nghiệp"),
                         QStringLiteral("Chọn file thổ cư nông thôn"), parent) {
    addRunAndExit(QStringLiteral("Chồng xếp Đất NN"), 270, 2430, 1935, 495, 5070, 2430);
    Command1 = addButton("Command1", QStringLiteral("Ghép đất NN vào TCNT"), 2490, 2460, 2295, 465);
    connect(Command9, &QPushButton::clicked, this, [this] {
        // The tolerance is read once, when the button is clicked, and the batch lambda holds that
        // copy.
        const double permitted = tolerance();
        runBatch({Slot::Layer1, Slot::Layer2}, {Slot::Layer1}, [this, permitted](tools::BatchProgress& p) {
            return clipOverlaps(*layer(Slot::Layer1), *layer(Slot::Layer2), permitted, WorkFolder(), p);
        });
    });
    connect(Command1, &QPushButton::clicked, this, [this] {
        // When both layers are chosen, merging a file into itself is refused with a message before
        // any batch starts; if either is missing, the check is skipped and runBatch receives both
        // slots.
        if (layer(Slot::Layer1) && layer(Slot::Layer2) &&
            layer(Slot::Layer1)->GeoDataset() == layer(Slot::Layer2)->GeoDataset()) {
            ui::MsgBox(QStringLiteral("File đất nông nghiệp và file thổ cư nông thôn là cùng một file: không ghép."));
            return;
        }
        runBatch({Slot::Layer1, Slot::Layer2}, {Slot::Layer2},
                 [this](tools::BatchProgress& p) { return mergeInto(*layer(Slot::Layer1), *layer(Slot::Layer2), p); });
    });
}

}  // namespace land::parcelclash
