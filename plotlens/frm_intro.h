#pragma once
// The intro window: the program's purpose, two pictures with drop shadows and
// the start button "Bắt đầu". Shown modally at start and modeless from About;
// every showing loads it anew.

#include <QDialog>

#include <vector>

class QFrame;
class QLabel;
class QPushButton;

namespace land::lens {

class FrmIntro : public QDialog {
public:
    explicit FrmIntro(QWidget* parent = nullptr);

    // Loads the pictures of the program folder's bitmaps/, centres the window
    // on the screen and lays a shadow under each caption and picture.
    void Form_Load();
    // Unloads the window.
    void cmdOK_Click();
    // While the program waits for another program (a layer added from the
    // main window): the note in place of the line at the bottom, so that the
    // window in front says what the program waits for and why it does not
    // answer clicks; an empty note puts the line back.
    void showWaitNote(const QString& note);

    QLabel* lblWelcome;
    QLabel* lblExamine;
    QLabel* picESRI;
    QLabel* picMO;
    QPushButton* cmdOK;
    QLabel* lblReadMe;
    // Member 0 designed, 1 to 3 made by Form_Load: the shadows of lblWelcome,
    // lblExamine, picESRI and picMO.
    std::vector<QFrame*> shpShadow;
};

// Where a window of `outer` size (twips) stands centred on a screen of
// `screen` size (twips): each room halved with truncation toward zero.
QPoint centredTwips(const QSize& screen, const QSize& outer);

}  // namespace land::lens
