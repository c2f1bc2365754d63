#pragma once
// The arithmetic of a map window: which part of the map it shows, and how
// window pixels, twips and map units convert. The window shows the whole
// extent asked for, widened in one direction to the window's shape, centred.
// Pixel (0, 0) is the window's top left corner; map y grows upwards.

#include "common/map/data/feature_table.h"

namespace land::map {

class MapView {
public:
    // The window's size in pixels (at least 1 by 1) and its twips per pixel
    // (15 at 96 dpi).
    void setSize(int widthPixels, int heightPixels);
    void setTwipsPerPixel(double twips) { m_twipsPerPixel = twips > 0 ? twips : 15.0; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    double twipsPerPixel() const { return m_twipsPerPixel; }

    // Shows `wanted`, widened to the window's shape. An empty box, or one
    // without width or height (a click instead of a drag), is refused: false,
    // and the view stays as it was.
    bool setExtent(const Envelope& wanted);
    // What the window shows; empty until an extent is set.
    const Envelope& extent() const { return m_extent; }
    // The extent last asked for, before widening; kept across resizes.
    const Envelope& wanted() const { return m_wanted; }
    bool hasExtent() const { return !m_extent.isEmpty(); }
    // Forgets the extent: the view shows nothing until one is set.
    void clearExtent() { m_wanted = m_extent = Envelope{}; }
    double unitsPerPixel() const { return m_unitsPerPixel; }

    // Map units and window pixels.
    double toPixelX(double x) const { return (x - m_extent.minX) / m_unitsPerPixel; }
    double toPixelY(double y) const { return (m_extent.maxY - y) / m_unitsPerPixel; }
    double toMapX(double px) const { return m_extent.minX + px * m_unitsPerPixel; }
    double toMapY(double py) const { return m_extent.maxY - py * m_unitsPerPixel; }

    // Twips from the window's top left corner to map units.
    double toMapXTwips(double twips) const { return toMapX(twips / m_twipsPerPixel); }
    double toMapYTwips(double twips) const { return toMapY(twips / m_twipsPerPixel); }
    double toMapDistance(double twips) const { return twips / m_twipsPerPixel * m_unitsPerPixel; }
    double toTwips(double pixels) const { return pixels * m_twipsPerPixel; }

    // Moves the view so that (x, y) is at the window's centre; scale kept.
    void centerAt(double x, double y);
    // Moves the view by a drag of dx, dy pixels (the map follows the mouse).
    void panPixels(double dx, double dy);

private:
    void fit();

    int m_width = 1;
    int m_height = 1;
    double m_twipsPerPixel = 15.0;
    Envelope m_wanted;
    Envelope m_extent;
    double m_unitsPerPixel = 1.0;
};

}  // namespace land::map
