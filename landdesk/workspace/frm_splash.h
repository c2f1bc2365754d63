#pragma once
// The About box: the program's title and version from its own settings (the
// application's name and version), fixed texts of the maker and a logo. It
// closes on its button, on any key and on a click on its frame.

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace land::desk {

class FrmSplash : public QWidget {
public:
    // `bitmapsFolder`: the program folder's bitmaps/ holding logo.png.
    explicit FrmSplash(const QString& bitmapsFolder, QWidget* parent = nullptr);

    void Form_Load();       // fills the product name and the version
    void Command1_Click();  // unloads the window
    void Frame1_Click();    // unloads the window

    QFrame* Frame1;
    QLabel* imgLogo;
    QLabel* lblProductName;
    QLabel* lblVersion;
    QLabel* lblCompany;
    QLabel* lblCopyright;
    QLabel* lblWarning;
    QPushButton* Command1;

protected:
    void keyPressEvent(class QKeyEvent* event) override;
    bool eventFilter(QObject* watched, class QEvent* event) override;
};

// "Version " and the major, minor and revision numbers of `version` joined by
// "." ("1.0" reads as "Version 1.0.0").
QString versionText(const QString& version);

}  // namespace land::desk
