/*
 * Builds a tree of the bound map's layers: each top-level item's index is the layer index, with a
 * check box mirroring the layer's Visible and either a swatch of the layer's symbol or one child
 * per class of a SymbolRenderer. Swatches are painted by a LayerPainter into a small image. Every
 * change the code itself makes to the tree is wrapped in m_filling, so the tree's signal handlers
 * ignore it. Only user actions move m_active, set Visible or emit signals.
 */
#include "common/map/widgets/legend.h"

#include <QHeaderView>
#include <QPainter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/map/widgets/layer_painter.h"
#include "common/map/widgets/map.h"
#include "common/tcvn.h"

namespace land::map {

namespace {

constexpr int kSwatchW = 24;
constexpr int kSwatchH = 14;

// A small picture of a symbol: a box for fills, a stroke for lines, a marker.
QIcon swatch(const Symbol& symbol, int kind) {
    QImage image(kSwatchW, kSwatchH, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    MapView view;
    view.setSize(kSwatchW, kSwatchH);
    // The extent equals the image's size, so one map unit is one pixel and the shapes below can
    // use pixel coordinates.
    Envelope e;
    e.minX = 0;
    e.minY = 0;
    e.maxX = kSwatchW;
    e.maxY = kSwatchH;
    view.setExtent(e);
    Shape shape;
    // A fill gets a box inset from the edges, a line a horizontal stroke across the middle,
    // anything else a marker at the centre.
    if (kind == moFillSymbol)
        shape = Shape(Rectangle{3, kSwatchW - 3.0, kSwatchH - 2.0, 2, 0, 0});
    else if (kind == moLineSymbol)
        shape = Line({Point{2, kSwatchH / 2.0, 0}, Point{kSwatchW - 2.0, kSwatchH / 2.0, 0}});
    else
        shape = Shape(Point{kSwatchW / 2.0, kSwatchH / 2.0, 0});
    LayerPainter(p, view).drawGeometry(shape.geos(), symbol);
    p.end();
    return QIcon(QPixmap::fromImage(image));
}

// Points, and any other shape type, get a point symbol.
int symbolKind(int shapeType) {
    switch (shapeType) {
    case moShapeTypeLine: return moLineSymbol;
    case moShapeTypePolygon: return moFillSymbol;
    default: return moPointSymbol;
    }
}

// Class labels are TCVN3 bytes, converted to Unicode only for display.
QString shown(const std::string& tcvn) { return QString::fromStdString(tcvnToUtf8(tcvn)); }

}  // namespace

Legend::Legend(QWidget* parent) : QWidget(parent), m_tree(new QTreeWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setIconSize(QSize(kSwatchW, kSwatchH));
    m_tree->setExpandsOnDoubleClick(false);

    // Ignored while filling, so rebuilding the tree does not overwrite m_active; LoadLegend
    // restores it afterwards.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!m_filling) m_active = indexOf(item);
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const int index = indexOf(item);
        if (index < 0) return;
        m_active = index;
        emit LayerDblClick(index);
    });
    // Only top-level items are layers; class children have no check box. When Visible already
    // matches the check, no LegendChange is emitted.
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        if (m_filling || item->parent() || !m_map) return;
        const int index = indexOf(item);
        const auto layer = m_map->Layers().Item(index);
        if (!layer) return;
        const bool checked = item->checkState(0) == Qt::Checked;
        if (layer->Visible == checked) return;
        layer->Visible = checked;
        emit LegendChange();
    });
}

void Legend::BindMap(Map* map) {
    m_map = map;
    // Dropping the pointer when the map is destroyed keeps later calls from using a freed map.
    if (map)
        connect(map, &QObject::destroyed, this, [this] {
            m_map = nullptr;
            ClearLegend();
        });
}

void Legend::InitLegend() {}

void Legend::ClearLegend() {
    m_filling = true;
    m_tree->clear();
    m_filling = false;
    m_active = -1;
}

void Legend::LoadLegend(bool) {
    // Saved before ClearLegend resets it. It is restored only while still in range: active 3 with
    // two layers gives -1.
    const int active = m_active;
    ClearLegend();
    if (!m_map) return;
    m_filling = true;
    const int count = m_map->Layers().Count();
    for (int i = 0; i < count; ++i) {
        auto* item = new QTreeWidgetItem(m_tree);
        fill(item, i);
    }
    m_filling = false;
    setActiveLayerIndex(active < count ? active : -1);
}

// Refills only the existing items; layers added since the last LoadLegend are not listed.
void Legend::RefreshLegend(int) {
    if (!m_map) return;
    m_filling = true;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) fill(m_tree->topLevelItem(i), i);
    m_filling = false;
}

void Legend::fill(QTreeWidgetItem* item, int index) {
    const auto layer = m_map->Layers().Item(index);
    if (!layer) return;
    // The old class children are removed first, so a refresh does not add them twice.
    qDeleteAll(item->takeChildren());
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // A layer's name is its file's title as the file system spells it (UTF-8,
    // as the programs hold paths), not TCVN3 data: "thửa đất 2.shp".
    item->setText(0, QString::fromStdString(layer->Name));
    item->setCheckState(0, layer->Visible ? Qt::Checked : Qt::Unchecked);
    const int kind = symbolKind(layer->shapeType());
    const auto* classes = dynamic_cast<const SymbolRenderer*>(layer->Renderer().get());
    if (!classes) {
        item->setIcon(0, swatch(*layer->Symbol(), kind));
        return;
    }
    // A classified layer shows its classes' swatches under it instead of its own icon.
    item->setIcon(0, QIcon());
    const std::vector<std::string> labels = classes->classLabels();
    for (int c = 0; c < classes->symbolCount(); ++c) {
        auto* child = new QTreeWidgetItem(item);
        child->setFlags(Qt::ItemIsEnabled);
        child->setIcon(0, swatch(classes->Symbol(c), kind));
        // Classes beyond the number of labels get empty text.
        child->setText(0, c < static_cast<int>(labels.size()) ? shown(labels[static_cast<size_t>(c)]) : QString());
    }
    item->setExpanded(true);
}

// Climbs to the top-level item, so a click on a class child counts as its layer.
int Legend::indexOf(QTreeWidgetItem* item) const {
    while (item && item->parent()) item = item->parent();
    return item ? m_tree->indexOfTopLevelItem(item) : -1;
}

void Legend::setActiveLayerIndex(int index) {
    m_filling = true;
    QTreeWidgetItem* item = index >= 0 ? m_tree->topLevelItem(index) : nullptr;
    m_tree->setCurrentItem(item);
    m_filling = false;
    // An index with no item, such as 5 with three entries, leaves the active index at -1.
    m_active = item ? index : -1;
}

int Legend::entryCount() const { return m_tree->topLevelItemCount(); }

bool Legend::LayerChecked(int index) const {
    const QTreeWidgetItem* item = index >= 0 ? m_tree->topLevelItem(index) : nullptr;
    return item && item->checkState(0) == Qt::Checked;
}

void Legend::setLayerChecked(int index, bool checked) {
    QTreeWidgetItem* item = index >= 0 ? m_tree->topLevelItem(index) : nullptr;
    if (!item || !m_map) return;
    // Silences the itemChanged handler: Visible is set directly below and LegendChange is not
    // emitted.
    m_filling = true;
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
    if (const auto layer = m_map->Layers().Item(index)) layer->Visible = checked;
}

}  // namespace land::map
