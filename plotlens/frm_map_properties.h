#pragma once
// The map properties window "Mở file": adds a shapefile layer as the main
// window's add-layer command does, and sets the map's back colour through the
// colour chooser. It holds no data of its own.

#include <QWidget>

#include "common/ui/common_dialog.h"

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

namespace land::lens {

class FrmMain;

class FrmMapProperties : public QWidget {
public:
    // `main`: the viewer's main window, whose map and add command it uses (not owned).
    explicit FrmMapProperties(FrmMain& main, QWidget* parent = nullptr);

    // The swatch takes the map's back colour.
    void Form_Load();
    // The colour chooser; a chosen colour goes to the swatch and the map,
    // Cancel changes nothing.
    void picMapBackColor_Click();
    // The add-layer dialog, then the map-tip lists when map tips are on.
    void CmdAddLayer_Click();
    // Unloads the window.
    void cmdOK_Click();

    // The swatch's colour (red + 256 * green + 65536 * blue).
    int32_t swatchColor() const { return m_swatch; }

    QGroupBox* Frame3;
    QPushButton* CmdAddLayer;
    QPushButton* cmdOK;
    QFrame* picMapBackColor;
    QLabel* lblMapBackColor;
    ui::CommonDialog CommonDialog1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setSwatch(int32_t color);

    FrmMain& m_main;
    int32_t m_swatch = 0;
};

}  // namespace land::lens
