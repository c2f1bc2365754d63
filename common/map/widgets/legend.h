#pragma once
// The legend of a map: one entry per layer, index 0 first, with a check box
// for the layer's visibility, the layer's symbol, or the classes of its
// renderer under it. Reports the active (selected) layer and the user's
// double clicks and check-box changes.

#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

namespace land::map {

class Map;

class Legend : public QWidget {
    Q_OBJECT

public:
    explicit Legend(QWidget* parent = nullptr);

    // The map whose layers the legend lists (not owned; may go before the legend).
    void BindMap(Map* map);
    // Prepares the legend for use; the entries come with LoadLegend.
    void InitLegend();
    // Rebuilds the entries from the map's layers; the check boxes show each
    // layer's Visible. The flag is accepted for the callers and changes nothing.
    void LoadLegend(bool flag = false);
    // Removes every entry; the active index becomes -1.
    void ClearLegend();
    // Redraws the entries' names, symbols and check boxes from the layers.
    void RefreshLegend(int = 0);

    // The map layer index of the selected entry, -1 for none.
    int ActiveLayerIndex() const { return m_active; }
    void setActiveLayerIndex(int index);
    // An entry's check box; out-of-range indexes give false and set nothing.
    // Setting it sets the layer's Visible.
    bool LayerChecked(int index) const;
    void setLayerChecked(int index, bool checked);

    int entryCount() const;
    QTreeWidget* tree() const { return m_tree; }

signals:
    // An entry was double-clicked: the layer's index.
    void LayerDblClick(int index);
    // A check box was changed by the user (the layer's Visible changed).
    void LegendChange();

private:
    void fill(QTreeWidgetItem* item, int index);
    int indexOf(QTreeWidgetItem* item) const;

    QTreeWidget* m_tree;
    Map* m_map = nullptr;  // cleared when the map goes (QPointer semantics via destroyed())
    int m_active = -1;
    bool m_filling = false;
};

}  // namespace land::map
