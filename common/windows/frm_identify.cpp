/*
 * The identify window: built from an IdentifyForm whose flags pick one of two fixed layouts,
 * placed beside the main window by Form_Load, filled by Identify and then by Identify_list for the
 * feature picked. Identify keeps the search result in m_found, and each entry of cboIDList is, by
 * position, an index into m_found.FoundIndex, so a later pick reads records found by the last
 * Identify. The window keeps only a reference to its IdentifyForm, so the form must outlive it;
 * both forms given here are function statics built on first use. clearResults empties m_found
 * together with the lists, so no stale pick can reach closed layers.
 */
#include "common/windows/frm_identify.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QScreen>

#include <cmath>

#include "common/map/widgets/map.h"
#include "common/ui/busy_pointer.h"
#include "common/ui/tcvn_text.h"
#include "common/ui/twips.h"
#include "common/windows/map_tools.h"

namespace land::windows {

// Example: a main frame at left 100, 800 wide, gives left 900; a window 300 wide on a screen 1024
// wide would end at 1200, so left becomes 724. The top is never moved.
QPoint identifyPlacement(const QRect& mainFrame, const QSize& ownFrame, int screenWidth) {
    int left = mainFrame.left() + mainFrame.width();
    if (left + ownFrame.width() > screenWidth) left = screenWidth - ownFrame.width();
    return {left, mainFrame.top()};
}

// Landdesk: theme and shape type shown, only the listed parcel fields, one flash.
const IdentifyForm& landdeskIdentifyForm() {
    static const IdentifyForm form{QStringLiteral("Identify Results"),
                                   QSize(4500, 4950),
                                   QStringLiteral("Location:"),
                                   QStringLiteral("0 features found"),
                                   QStringLiteral("Feature:"),
                                   QStringLiteral("Attributes:"),
                                   QStringLiteral("Searching . . ."),
                                   "Location:  (",
                                   QStringLiteral("1 feature found"),
                                   true,
                                   false,
                                   1};
    return form;
}

// Plotlens: no theme or shape type, every field listed, three flashes.
const IdentifyForm& viewerIdentifyForm() {
    static const IdentifyForm form{QString::fromUtf8("Thông tin thửa"),
                                   QSize(2805, 5205),
                                   QString::fromUtf8("Xác định:"),
                                   QString::fromUtf8("0 tìm thấy"),
                                   QString::fromUtf8("Đối tượng:"),
                                   QString::fromUtf8("Thuộc tính:"),
                                   QString::fromUtf8("Tìm . . ."),
                                   "Định vị:  (",
                                   QString::fromUtf8("1 tìm thấy"),
                                   false,
                                   true,
                                   3};
    return form;
}

// The layout is fixed pixel positions taken once from the client size in twips; inner is the width
// less an 8-pixel margin on each side, and a later resize does not move the controls.
FrmIdentify::FrmIdentify(map::Map* map, QWidget* mainWindow, const IdentifyForm& form, QWidget* parent)
    : QWidget(parent, Qt::Window), m_map(map), m_mainWindow(mainWindow), m_form(form) {
    setWindowTitle(form.caption);
    resize(ui::toPixels(form.clientTwips.width()), ui::toPixels(form.clientTwips.height()));
    const int inner = width() - 16;
    const auto label = [this, inner](const QString& text, int y) {
        auto* l = new QLabel(text, this);
        // Layer names and coordinates are shown as they are, never as markup.
        l->setTextFormat(Qt::PlainText);
        l->setGeometry(8, y, inner, 20);
        return l;
    };
    lblLocation = label(form.location, 8);
    lblFeatFound = label(form.featFound, 30);
    cboIDList = new QComboBox(this);
    lblTheme = label(QStringLiteral("Theme:"), 84);
    lblShapeType = label(QStringLiteral("Shape Type:"), 106);
    // Landdesk's row puts the combo right of a 60-pixel label: it starts at 70 and is inner - 62
    // wide, so it ends at inner + 8, the same right margin as the labels.
    if (form.themeAndShapeType) {
        lblFeature = label(form.feature, 56);
        lblFeature->setGeometry(8, 56, 60, 20);
        cboIDList->setGeometry(70, 54, inner - 62, 24);
        lblAttributes = label(form.attributes, 130);
    } else {
        // The viewer's places: one label under the other, then the list. The
        // location runs to the window's edge: its designed width passes it.
        lblLocation->setGeometry(8, 4, width() - 8, 17);
        lblFeatFound->setGeometry(8, 21, inner, 17);
        lblFeature = label(form.feature, 38);
        cboIDList->setGeometry(8, 56, inner, 24);
        lblTheme->hide();
        lblShapeType->hide();
        lblAttributes = label(form.attributes, 88);
    }
    lstFeatList = new QListWidget(this);
    // The list starts 22 pixels under the attributes label (152 for Landdesk, 110 for Plotlens)
    // and fills the window to 8 pixels above its bottom.
    const int listTop = lblAttributes->y() + 22;
    lstFeatList->setGeometry(8, listTop, inner, height() - listTop - 8);
    // Qt's activated signal comes only from the user's pick, not from setCurrentIndex, so Identify
    // shows the first entry itself.
    connect(cboIDList, &QComboBox::activated, this, [this] { cboIDList_Click(); });
}

void FrmIdentify::Form_Load() {
    const QScreen* screen = m_mainWindow->screen();
    // Without a screen, a width of 1024 is assumed.
    const int screenWidth = screen ? screen->geometry().width() : 1024;
    // Before its first showing the window's frame is not known yet: count the
    // main window's, so that its outer right edge stays on the screen.
    QSize own = frameGeometry().size();
    // The own frame is then estimated as the client size plus the main window's border and title
    // sizes.
    if (!isVisible()) own = size() + (m_mainWindow->frameGeometry().size() - m_mainWindow->size());
    move(identifyPlacement(m_mainWindow->frameGeometry(), own, screenWidth));
}

// Every earlier result is cleared before the search, so a search that finds nothing leaves empty
// lists rather than the last feature.
void FrmIdentify::Identify(double x, double y) {
    ui::BusyPointer busy;
    cboIDList->clear();
    lstFeatList->clear();
    lblFeatFound->setText(m_form.searching);
    lblTheme->setText(QStringLiteral("Theme:"));
    lblShapeType->setText(QStringLiteral("Shape:"));

    const map::Point p = m_map->ToMapPoint(x, y);
    // A map without extent (no layers) has no location to tell.
    const bool located = std::isfinite(p.X) && std::isfinite(p.Y);
    // With no finite location the label shows its design text.
    lblLocation->setText(located ? QString::fromStdString(locationText(p.X, p.Y, m_form.locationPrefix))
                                 : m_form.location);
    // The search radius is three screen pixels, passed as twips and turned into map units by the
    // map.
    const double distance = m_map->ToMapDistance(ui::TwipsPerPixelX() * 3);
    m_found = identifySearch(m_map->Layers(), p, distance);
    for (const auto& entry : m_found.entries) ui::addTcvnItem(*cboIDList, entry);

    show();
    // The count is written after show(); one feature gets the form's own text, any other count " N
    // features found".
    lblFeatFound->setText(featuresFoundText(static_cast<int>(m_found.entries.size()), m_form.oneFound));
    // With entries, the first is chosen and its attributes shown at once; with none, the list
    // stays empty.
    if (!m_found.entries.empty()) {
        cboIDList->setCurrentIndex(0);
        Identify_list();
    }
}

void FrmIdentify::Identify_list() {
    const int i = cboIDList->currentIndex();
    // Guards an empty combo (index -1) and an index past the entries of m_found.
    if (i < 0 || i >= static_cast<int>(m_found.FoundIndex.size())) return;
    const auto [k, r] = m_found.FoundIndex[i];
    const auto& records = m_found.FoundRecords[k];
    // A layer whose search gave no record set has a null slot here.
    if (!records) return;
    if (m_form.everyField) {
        // The lines are read first: reading leaves the record set's cursor on record r, so shape()
        // then gives that feature's shape to flash.
        const std::vector<std::string> lines = allFieldLines(*records, r);
        m_map->FlashShape(records->shape(), m_form.flashes);
        lstFeatList->clear();
        for (const auto& line : lines) lstFeatList->addItem(ui::fromTcvn(line));
        return;
    }
    const FeatureAttributes attributes = featureAttributes(*records, r);
    m_map->FlashShape(records->shape(), m_form.flashes);
    lblTheme->setText(QStringLiteral("Theme:  ") + QString::fromStdString(m_found.FoundLayerNames[k]));
    lstFeatList->clear();
    for (const auto& line : attributes.lines) lstFeatList->addItem(ui::fromTcvn(line));
    // Without a shape field the label keeps the text it had before.
    if (attributes.shapeType) lblShapeType->setText(QString::fromStdString(*attributes.shapeType));
}

void FrmIdentify::cboIDList_Click() { Identify_list(); }

// Replacing m_found makes any later Identify_list find no entry, even before the combo is
// refilled.
void FrmIdentify::clearResults() {
    m_found = IdentifyResults();
    cboIDList->clear();
    lstFeatList->clear();
    lblLocation->setText(QStringLiteral("Location:"));
    lblFeatFound->setText(featuresFoundText(0));
    lblTheme->setText(QStringLiteral("Theme:"));
    lblShapeType->setText(QStringLiteral("Shape Type:"));
}

}  // namespace land::windows
