#pragma once
// The identify window, shared by Landdesk and Plotlens: the click's map
// location, every feature of the visible feature layers within three screen
// pixels of it, and the attributes of the feature picked from the list. It
// opens beside its main window. Landdesk's form ("Identify Results") lists the
// parcel fields with the layer and shape type; Plotlens's ("Thông tin thửa")
// has Vietnamese texts and lists every field.

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <string>

#include "common/windows/identify_search.h"

class QComboBox;
class QLabel;
class QListWidget;

namespace land::map {
class Map;
}

namespace land::windows {

// What tells the two forms of the window apart. Texts are shown as plain text.
struct IdentifyForm {
    QString caption;
    QSize clientTwips;           // the client area, twips
    QString location;            // design text of lblLocation
    QString featFound;           // design text of lblFeatFound
    QString feature;             // lblFeature
    QString attributes;          // lblAttributes
    QString searching;           // lblFeatFound while searching
    std::string locationPrefix;  // before "x,y)" (UTF-8)
    QString oneFound;            // lblFeatFound for one feature
    bool themeAndShapeType;      // lblTheme and lblShapeType shown and filled
    bool everyField;             // every field listed, not only the parcel fields
    int flashes;                 // times the chosen feature flashes
};
// Landdesk's form.
const IdentifyForm& landdeskIdentifyForm();
// Plotlens's form.
const IdentifyForm& viewerIdentifyForm();

class FrmIdentify : public QWidget {
public:
    // `map`: the main window's map, searched and flashed; `mainWindow`: the
    // window it is placed beside. Neither is owned.
    FrmIdentify(map::Map* map, QWidget* mainWindow, const IdentifyForm& form = landdeskIdentifyForm(),
                QWidget* parent = nullptr);

    // Places the window beside the main window, kept on the screen.
    void Form_Load();
    // Searches at the map control position (x, y), in twips, and shows the result.
    void Identify(double x, double y);
    // Shows the attributes of the feature chosen in cboIDList.
    void Identify_list();
    void cboIDList_Click();
    // Empties the lists and labels, as before any search (the features found
    // may be on layers that were closed).
    void clearResults();

    QLabel* lblLocation;
    QLabel* lblFeatFound;
    QLabel* lblFeature;
    QComboBox* cboIDList;
    QLabel* lblTheme;
    QLabel* lblShapeType;
    QLabel* lblAttributes;
    QListWidget* lstFeatList;

    const IdentifyResults& found() const { return m_found; }

private:
    map::Map* m_map;
    QWidget* m_mainWindow;
    const IdentifyForm& m_form;
    IdentifyResults m_found;
};

// Where the identify window goes (outer frames, pixels): its left edge at the
// main window's right edge, its top at the main window's top, moved left so its
// right edge meets the screen's when it would pass it.
QPoint identifyPlacement(const QRect& mainFrame, const QSize& ownFrame, int screenWidth);

}  // namespace land::windows
