/*
 * Keeps the wanted extent and the shown extent. setSize and setExtent both refit, so the shown
 * extent is the wanted one widened to the window's shape around the same centre. centerAt and
 * panPixels shift both extents without refitting.
 */
#include "common/map/draw/map_view.h"

#include <algorithm>
#include <cmath>

namespace land::map {

void MapView::setSize(int widthPixels, int heightPixels) {
    m_width = std::max(widthPixels, 1);
    m_height = std::max(heightPixels, 1);
    fit();
}

bool MapView::setExtent(const Envelope& wanted) {
    // NaN sizes fail the `> 0` tests and are refused.
    if (wanted.isEmpty() || !(wanted.width() > 0) || !(wanted.height() > 0) || !std::isfinite(wanted.width()) ||
        !std::isfinite(wanted.height()))
        return false;
    m_wanted = wanted;
    fit();
    return true;
}

void MapView::fit() {
    // Before any extent is set, a resize only stores the size.
    if (m_wanted.isEmpty()) return;
    // The larger ratio makes the whole wanted box fit. A 100 by 50 box in a 200 by 200 window
    // gives max(0.5, 0.25) = 0.5, so the window shows 100 by 100, centred.
    m_unitsPerPixel = std::max(m_wanted.width() / m_width, m_wanted.height() / m_height);
    const double cx = (m_wanted.minX + m_wanted.maxX) / 2;
    const double cy = (m_wanted.minY + m_wanted.maxY) / 2;
    const double halfW = m_unitsPerPixel * m_width / 2;
    const double halfH = m_unitsPerPixel * m_height / 2;
    m_extent.minX = cx - halfW;
    m_extent.maxX = cx + halfW;
    m_extent.minY = cy - halfH;
    m_extent.maxY = cy + halfH;
}

void MapView::centerAt(double x, double y) {
    if (!hasExtent()) return;
    const double dx = x - (m_extent.minX + m_extent.maxX) / 2;
    const double dy = y - (m_extent.minY + m_extent.maxY) / 2;
    // The wanted extent moves too, so a later resize keeps the new centre.
    for (Envelope* e : {&m_wanted, &m_extent}) {
        e->minX += dx;
        e->maxX += dx;
        e->minY += dy;
        e->maxY += dy;
    }
}

void MapView::panPixels(double dx, double dy) {
    if (!hasExtent()) return;
    const Envelope& e = m_extent;
    // Pixel y grows downwards and map y upwards, hence +dy. A drag of 10 pixels right moves the
    // centre 10 * unitsPerPixel to the left.
    centerAt((e.minX + e.maxX) / 2 - dx * m_unitsPerPixel, (e.minY + e.maxY) / 2 + dy * m_unitsPerPixel);
}

}  // namespace land::map
