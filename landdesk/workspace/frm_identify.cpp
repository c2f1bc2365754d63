/*
 * Implements the identify results window. Identify converts a click to map coordinates, searches
 * the map's layers within a three-pixel tolerance, fills the combo with one entry per hit, and
 * shows the first hit's attributes. Choosing another combo entry maps its index through FoundIndex
 * to a layer's record set and record, flashes that shape and lists its attributes. Form_Load
 * places the window beside the main window. clearResults empties everything when the features it
 * refers to may have gone.
 */
#include "landdesk/workspace/frm_identify.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QScreen>

#include "common/map/map.h"
#include "common/ui/busy_pointer.h"
#include "common/ui/tcvn_text.h"
#include "common/ui/twips.h"
#include "landdesk/workspace/map_tools.h"

namespace land::desk {

// Places the window just right of the main window's outer frame, top-aligned. If it would pass the
// screen's right edge, it is pulled left until its right edge meets the edge. For example, a main
// frame at left 100 with width 800, own width 300 and screen 1024: 900 + 300 > 1024, so left
// becomes 724.
QPoint identifyPlacement(const QRect& mainFrame, const QSize& ownFrame, int screenWidth) {
    int left = mainFrame.left() + mainFrame.width();
    if (left + ownFrame.width() > screenWidth) left = screenWidth - ownFrame.width();
    return {left, mainFrame.top()};
}

FrmIdentify::FrmIdentify(map::Map* map, QWidget* mainWindow, QWidget* parent)
    : QWidget(parent, Qt::Window), m_map(map), m_mainWindow(mainWindow) {
    setWindowTitle(QStringLiteral("Identify Results"));
    resize(300, 330);
    const auto label = [this](const char* text, int y) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setGeometry(8, y, 284, 20);
        return l;
    };
    lblLocation = label("Location:", 8);
    lblFeatFound = label("0 features found", 30);
    lblFeature = label("Feature:", 56);
    lblFeature->setGeometry(8, 56, 60, 20);
    cboIDList = new QComboBox(this);
    cboIDList->setGeometry(70, 54, 222, 24);
    lblTheme = label("Theme:", 84);
    lblShapeType = label("Shape Type:", 106);
    lblAttributes = label("Attributes:", 130);
    lstFeatList = new QListWidget(this);
    lstFeatList->setGeometry(8, 152, 284, 170);
    connect(cboIDList, &QComboBox::activated, this, [this] { cboIDList_Click(); });
}

void FrmIdentify::Form_Load() {
    const QScreen* screen = m_mainWindow->screen();
    // With no screen known, a width of 1024 pixels is assumed.
    const int screenWidth = screen ? screen->geometry().width() : 1024;
    // Before its first showing the window's frame is not known yet: count the
    // main window's, so that its outer right edge stays on the screen.
    QSize own = frameGeometry().size();
    if (!isVisible()) own = size() + (m_mainWindow->frameGeometry().size() - m_mainWindow->size());
    move(identifyPlacement(m_mainWindow->frameGeometry(), own, screenWidth));
}

void FrmIdentify::Identify(double x, double y) {
    ui::BusyPointer busy;
    cboIDList->clear();
    lstFeatList->clear();
    lblFeatFound->setText(QStringLiteral("Searching . . ."));
    lblTheme->setText(QStringLiteral("Theme:"));
    lblShapeType->setText(QStringLiteral("Shape:"));

    const map::Point p = m_map->ToMapPoint(x, y);
    lblLocation->setText(QString::fromStdString(locationText(p.X, p.Y)));
    // Three pixels, converted to twips and then to map units, set the search tolerance around the
    // clicked point.
    const double distance = m_map->ToMapDistance(ui::TwipsPerPixelX() * 3);
    m_found = identifySearch(m_map->Layers(), p, distance);
    for (const auto& entry : m_found.entries) ui::addTcvnItem(*cboIDList, entry);

    show();
    // The window is shown even with zero hits, and the count label then gets featuresFoundText(0).
    lblFeatFound->setText(featuresFoundText(static_cast<int>(m_found.entries.size())));
    if (!m_found.entries.empty()) {
        cboIDList->setCurrentIndex(0);
        Identify_list();
    }
}

void FrmIdentify::Identify_list() {
    const int i = cboIDList->currentIndex();
    // Guards against an empty combo (index -1) and an index past the stored hits.
    if (i < 0 || i >= static_cast<int>(m_found.FoundIndex.size())) return;
    const auto [k, r] = m_found.FoundIndex[i];
    const auto& records = m_found.FoundRecords[k];
    // A hit whose record set is null changes nothing, so the previous theme and attributes stay
    // shown.
    if (!records) return;
    const FeatureAttributes attributes = featureAttributes(*records, r);
    m_map->FlashShape(records->shape(), 1);
    lblTheme->setText(QStringLiteral("Theme:  ") + QString::fromStdString(m_found.FoundLayerNames[k]));
    lstFeatList->clear();
    for (const auto& line : attributes.lines) lstFeatList->addItem(ui::fromTcvn(line));
    // Without a shape type the label keeps its previous text, which Identify has reset to
    // "Shape:".
    if (attributes.shapeType) lblShapeType->setText(QString::fromStdString(*attributes.shapeType));
}

void FrmIdentify::cboIDList_Click() { Identify_list(); }

void FrmIdentify::clearResults() {
    m_found = IdentifyResults();
    cboIDList->clear();
    lstFeatList->clear();
    lblLocation->setText(QStringLiteral("Location:"));
    lblFeatFound->setText(featuresFoundText(0));
    lblTheme->setText(QStringLiteral("Theme:"));
    lblShapeType->setText(QStringLiteral("Shape Type:"));
}

}  // namespace land::desk
