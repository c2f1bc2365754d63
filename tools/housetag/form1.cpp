/*
 * Builds the housetag window on tools::ToolForm. Four file pickers fill three layer slots, and the
 * Exit button closes the dialog. Each batch button passes runBatch three things: the slots the
 * batch reads, the slot whose layer it edits, and a call to one batch from batches.h over those
 * slots' layers.
 */
#include "tools/housetag/form1.h"

#include <QLabel>
#include <QPushButton>

#include "tools/housetag/batches.h"

namespace land::housetag {

using tools::Slot;

Form1::Form1(QWidget* parent) : tools::ToolForm(QStringLiteral("Xử lý polygon"), 6270, 4125, parent) {
    Command3 = addButton("Command3", QStringLiteral("Chọn file thửa đất"), 90, 90, 2265, 375);
    // The trailing false leaves the button disabled, as for Command7, Command1, Command6,
    // Command10 and Command9.
    Command4 = addButton("Command4", QStringLiteral("Chọn file shape chứa Text"), 90, 495, 2265, 375, false);
    Command7 = addButton("Command7", QStringLiteral("Chon file Phan Manh"), 90, 930, 2295, 465, false);
    Command5 = addButton("Command5", QStringLiteral("File Nha"), 90, 1440, 2295, 375);
    addProgressBar(-15, 2265, 6495, 420);
    Command8 = addButton("Command8", QStringLiteral("Housetag point"), 30, 2790, 1365, 495);
    Command1 = addButton("Command1", QStringLiteral("Gan Text"), 1500, 2820, 1230, 465, false);
    Command6 = addButton("Command6", QStringLiteral("Gan SHBD"), 2850, 2850, 1305, 435, false);
    Command2 = addButton("Command2", QStringLiteral("Thoát"), 4950, 2820, 1230, 465);
    Command10 = addButton("Command10", QStringLiteral("Housetag Text"), 30, 3360, 1455, 495, false);
    Command9 = addButton("Command9", QStringLiteral("Housetag Polygon"), 1530, 3360, 1575, 495, false);
    Label1 = addPathLabel("Label1", "red", 2565, 135);
    Label2 = addPathLabel("Label2", "blue", 2550, 510);
    Label3 = addPathLabel("Label3", "magenta", 2550, 960, 3495, 315);
    Label4 = addPathLabel("Label4", "blue", 0, 0);
    // Slot names come from the picker captions, so a batch run with an empty slot names the
    // missing file, for example "File Nha".
    nameSlot(Slot::Layer1, Command3->text());
    nameSlot(Slot::Layer2, Command5->text());
    nameSlot(Slot::Layer3, Command7->text());

    // Layer1 and Layer3 accept only polygon files.
    connect(Command3, &QPushButton::clicked, this,
            [this] { PickShapeLayer(Slot::Layer1, Label1, map::moShapeTypePolygon, true); });
    // Both this picker and "File Nha" fill Layer2 and Label2, so the slot holds whichever file was
    // picked last.
    connect(Command4, &QPushButton::clicked, this,
            [this] { PickShapeLayer(Slot::Layer2, Label2, map::moShapeTypePoint, false); });
    connect(Command7, &QPushButton::clicked, this,
            [this] { PickShapeLayer(Slot::Layer3, Label3, map::moShapeTypePolygon, true); });
    // A shape type of 0 lets "File Nha" accept a file of any shape type.
    connect(Command5, &QPushButton::clicked, this, [this] { PickShapeLayer(Slot::Layer2, Label2, 0, false); });
    connect(Command2, &QPushButton::clicked, this, &QDialog::close);

    // Reads the parcels (Layer1) and houses (Layer2) and edits only the houses.
    connect(Command8, &QPushButton::clicked, this, [this] {
        runBatch({Slot::Layer1, Slot::Layer2}, {Slot::Layer2}, [this](tools::BatchProgress& p) {
            return housetagPoint(*layer(Slot::Layer1), *layer(Slot::Layer2), p);
        });
    });
    connect(Command1, &QPushButton::clicked, this, [this] {
        runBatch({Slot::Layer1, Slot::Layer2}, {Slot::Layer1},
                 [this](tools::BatchProgress& p) { return ganText(*layer(Slot::Layer1), *layer(Slot::Layer2), p); });
    });
    // The map sheets in Layer3 are walked and the parcels in Layer1 are edited.
    connect(Command6, &QPushButton::clicked, this, [this] {
        runBatch({Slot::Layer3, Slot::Layer1}, {Slot::Layer1},
                 [this](tools::BatchProgress& p) { return ganShbd(*layer(Slot::Layer3), *layer(Slot::Layer1), p); });
    });
    // The houses come first here; the walk is over houses, and their centroids are looked up in
    // the parcels.
    connect(Command9, &QPushButton::clicked, this, [this] {
        runBatch({Slot::Layer2, Slot::Layer1}, {Slot::Layer2}, [this](tools::BatchProgress& p) {
            return housetagPolygon(*layer(Slot::Layer2), *layer(Slot::Layer1), p);
        });
    });
    // Reads the parcels and houses and edits the parcels, reversing the edited slot of "Housetag
    // point".
    connect(Command10, &QPushButton::clicked, this, [this] {
        runBatch({Slot::Layer1, Slot::Layer2}, {Slot::Layer1}, [this](tools::BatchProgress& p) {
            return housetagText(*layer(Slot::Layer1), *layer(Slot::Layer2), p);
        });
    });
}

}  // namespace land::housetag
