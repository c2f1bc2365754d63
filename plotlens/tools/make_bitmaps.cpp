// Build step: draws the pictures of Plotlens's program folder bitmaps/ with
// QPainter (the toolbar buttons, the intro window's prodc.bmp and Korad.bmp,
// the symbology dialog's class.bmp), so that every picture shown is our own.
// Usage: make_plotlens_bitmaps OUTPUT_FOLDER

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <array>
#include <functional>

namespace {

// Colours shared by the drawing helpers and the picture lambdas below.
const QColor kInk(40, 40, 40);
const QColor kRed(200, 30, 30);
const QColor kBlue(20, 80, 170);

// Draws a lens circle at 3..15 with a handle from (14, 14) to (20, 20), sized for a 20-pixel icon.
// The bar is drawn for plus or minus and the upright stroke only for plus, so (false, false) gives
// a plain lens.
void magnifier(QPainter& p, bool plus, bool minus) {
    p.setPen(QPen(kInk, 2));
    p.setBrush(QColor(220, 238, 255));
    p.drawEllipse(QRectF(3, 3, 12, 12));
    p.setPen(QPen(QColor(110, 70, 30), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 14), QPointF(20, 20));
    p.setPen(QPen(kInk, 2));
    if (plus || minus) p.drawLine(QPointF(6, 9), QPointF(12, 9));
    if (plus) p.drawLine(QPointF(9, 6), QPointF(9, 12));
}

void frameCorners(QPainter& p) {
    p.setPen(QPen(kBlue, 2));
    // Each entry is {x, y, dx, dy}: a corner point and the inward direction. For example, {18, 2,
    // -1, 1} draws strokes to (13, 2) and to (18, 7).
    const std::array<std::array<int, 4>, 4> corners{{{2, 2, 1, 1}, {18, 2, -1, 1}, {2, 18, 1, -1}, {18, 18, -1, -1}}};
    for (const auto& [x, y, dx, dy] : corners) {
        p.drawLine(QPointF(x, y), QPointF(x + 5 * dx, y));
        p.drawLine(QPointF(x, y), QPointF(x, y + 5 * dy));
    }
}

// A rectangle cut into four plots by two lines, each slanted by 2 pixels.
void parcels(QPainter& p, const QRectF& r) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(255, 240, 170));
    p.drawRect(r);
    p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y() - 2));
    p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x() + 2, r.bottom()));
}

// Fills its own white background, because the class pictures are written opaque. The five
// swatches, 32 wide and 37 apart, end at x = 10 + 4 * 37 + 32 = 190, inside the 201 width. The
// green channel steps from 230 down to 70.
void classes(QPainter& p) {
    p.fillRect(QRectF(0, 0, 201, 73), Qt::white);
    for (int i = 0; i < 5; ++i) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(255, 230 - i * 40, 180 - i * 35));
        p.drawRect(QRectF(10 + i * 37, 12, 32, 48));
    }
}

// `file` decides the output format (by the extension QImage::save reads) and whether main makes
// the picture transparent. Width and height are in pixels.
struct Picture {
    const char* file;
    int width, height;
    std::function<void(QPainter&)> draw;
};

// Written in this order; main stops at the first failed save, so the files after it are not
// written.
const Picture kPictures[] = {
    {"print.png", 20, 20,
     [](QPainter& p) {
         p.setPen(QPen(kInk, 1));
         p.setBrush(Qt::white);
         p.drawRect(QRectF(5, 2, 10, 7));
         p.setBrush(QColor(170, 170, 170));
         p.drawRect(QRectF(2, 8, 16, 7));
         p.setBrush(Qt::white);
         p.drawRect(QRectF(5, 13, 10, 5));
     }},
    {"properties.png", 20, 20,
     [](QPainter& p) {
         parcels(p, QRectF(2, 2, 13, 13));
         p.setPen(QPen(kBlue, 2));
         p.setBrush(QColor(200, 220, 255));
         p.drawEllipse(QRectF(10, 10, 8, 8));
     }},
    {"find.png", 20, 20,
     [](QPainter& p) {
         magnifier(p, false, false);
         p.setPen(QPen(kRed, 2));
         p.drawPoint(QPointF(9, 9));
     }},
    {"address.png", 20, 20,
     [](QPainter& p) {
         p.setPen(QPen(kInk, 1));
         p.setBrush(QColor(240, 220, 180));
         // The roof triangle is drawn first, then the walls over its base, then the door.
         QPainterPath house(QPointF(3, 10));
         house.lineTo(10, 3);
         house.lineTo(17, 10);
         house.closeSubpath();
         p.drawPath(house);
         p.drawRect(QRectF(5, 10, 10, 8));
         p.setBrush(kBlue);
         p.drawRect(QRectF(9, 13, 3, 5));
     }},
    {"fullextent.png", 20, 20,
     [](QPainter& p) {
         p.setPen(QPen(kInk, 1));
         p.setBrush(QColor(120, 190, 120));
         p.drawEllipse(QRectF(4, 4, 12, 12));
         frameCorners(p);
     }},
    {"layerextent.png", 20, 20,
     [](QPainter& p) {
         parcels(p, QRectF(5, 5, 10, 10));
         frameCorners(p);
     }},
    {"zoomin.png", 20, 20, [](QPainter& p) { magnifier(p, true, false); }},
    {"zoomout.png", 20, 20, [](QPainter& p) { magnifier(p, false, true); }},
    {"pan.png", 20, 20,
     [](QPainter& p) {
         p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
         p.drawLine(QPointF(10, 2), QPointF(10, 18));
         p.drawLine(QPointF(2, 10), QPointF(18, 10));
         // Each head has a tip at 1 or 19, beyond the line's end, and two base corners 3 pixels
         // back toward the centre.
         const std::array<std::array<QPointF, 3>, 4> heads{{{QPointF(10, 1), QPointF(7, 4), QPointF(13, 4)},
                                                            {QPointF(10, 19), QPointF(7, 16), QPointF(13, 16)},
                                                            {QPointF(1, 10), QPointF(4, 7), QPointF(4, 13)},
                                                            {QPointF(19, 10), QPointF(16, 7), QPointF(16, 13)}}};
         for (const auto& [a, b, c] : heads) {
             QPainterPath head(a);
             head.lineTo(b);
             head.lineTo(c);
             head.closeSubpath();
             p.fillPath(head, kInk);
         }
     }},
    {"identify.png", 20, 20,
     [](QPainter& p) {
         p.setPen(QPen(kBlue, 2));
         p.setBrush(QColor(220, 235, 255));
         p.drawEllipse(QRectF(2, 2, 16, 16));
         p.setPen(QPen(kBlue, 3, Qt::SolidLine, Qt::RoundCap));
         p.drawPoint(QPointF(10, 6));
         p.drawLine(QPointF(10, 9), QPointF(10, 14));
     }},
    {"spatialselect.png", 20, 20,
     [](QPainter& p) {
         p.setPen(QPen(kBlue, 1, Qt::DashLine));
         p.drawRect(QRectF(2, 2, 12, 12));
         // A mouse pointer as one closed outline starting at its tip (9, 8), drawn over the dashed
         // selection box.
         QPainterPath arrow(QPointF(9, 8));
         for (QPointF q :
              {QPointF(9, 19), QPointF(12, 16), QPointF(14, 20), QPointF(16, 19), QPointF(14, 15), QPointF(18, 15)})
             arrow.lineTo(q);
         arrow.closeSubpath();
         p.setPen(QPen(Qt::black, 1));
         p.setBrush(Qt::white);
         p.drawPath(arrow);
     }},
    {"graphics.png", 20, 20,
     [](QPainter& p) {
         p.setPen(QPen(kRed, 2));
         p.setBrush(Qt::NoBrush);
         p.drawEllipse(QRectF(2, 8, 10, 10));
         p.drawRect(QRectF(8, 2, 10, 9));
     }},
    {"addtext.png", 20, 20,
     [](QPainter& p) {
         // Qt substitutes another font when this family is absent, so the glyph can differ from
         // machine to machine.
         QFont font(QStringLiteral("DejaVu Serif"));
         font.setPixelSize(17);
         font.setBold(true);
         p.setFont(font);
         p.setPen(kRed);
         p.drawText(QRectF(0, 0, 20, 20), Qt::AlignCenter, QStringLiteral("A"));
     }},
    {"addpoint.png", 20, 20,
     [](QPainter& p) {
         QPainterPath triangle(QPointF(10, 4));
         triangle.lineTo(16, 15);
         triangle.lineTo(4, 15);
         triangle.closeSubpath();
         p.fillPath(triangle, kRed);
     }},
    {"addline.png", 20, 20,
     [](QPainter& p) {
         p.setPen(QPen(kRed, 2));
         p.drawPolyline(QPolygonF({QPointF(2, 16), QPointF(8, 6), QPointF(13, 13), QPointF(18, 3)}));
     }},
    {"addrectangle.png", 20, 20,
     [](QPainter& p) {
         p.setPen(QPen(kRed, 2));
         p.drawRect(QRectF(3, 5, 14, 10));
     }},
    {"addpolygon.png", 20, 20,
     [](QPainter& p) {
         p.setPen(QPen(kRed, 2));
         p.drawPolygon(QPolygonF({QPointF(3, 8), QPointF(10, 3), QPointF(17, 7), QPointF(14, 17), QPointF(5, 16)}));
     }},
    {"addellipse.png", 20, 20,
     [](QPainter& p) {
         p.setPen(QPen(kRed, 2));
         p.drawEllipse(QRectF(2, 5, 16, 10));
     }},
    // The intro window's pictures: a commune's parcels, and the KORAD globe.
    {"prodc.bmp", 70, 92,
     [](QPainter& p) {
         p.fillRect(QRectF(0, 0, 70, 92), QColor(235, 242, 250));
         p.setRenderHint(QPainter::Antialiasing);
         const QColor fills[] = {{255, 240, 170}, {200, 230, 160}, {250, 200, 180}, {190, 215, 245}};
         int k = 0;
         // A 4 by 3 grid whose fills cycle through the four colours via k. Widths alternate
         // between 18 and 19 by (row + col) % 2. The last column ends at 46 + 19 = 65 and the last
         // row at 68 + 18 = 86, above the red line at 88.
         for (int row = 0; row < 4; ++row)
             for (int col = 0; col < 3; ++col) {
                 p.setPen(QPen(kInk, 1));
                 p.setBrush(fills[k++ % 4]);
                 p.drawRect(QRectF(6 + col * 20, 8 + row * 20, 18 + (row + col) % 2, 18));
             }
         p.setPen(QPen(kRed, 2));
         p.drawLine(QPointF(4, 88), QPointF(66, 88));
     }},
    {"Korad.bmp", 106, 87,
     [](QPainter& p) {
         p.fillRect(QRectF(0, 0, 106, 87), Qt::white);
         p.setRenderHint(QPainter::Antialiasing);
         p.setPen(QPen(kBlue, 2));
         p.setBrush(QColor(200, 225, 250));
         // The outer ellipse is the globe, the narrower one a meridian, and the line at y = 35 (4
         // + 62 / 2) its equator.
         p.drawEllipse(QRectF(18, 4, 70, 62));
         p.drawEllipse(QRectF(38, 4, 30, 62));
         p.drawLine(QPointF(18, 35), QPointF(88, 35));
         QFont font(QStringLiteral("DejaVu Sans"));
         font.setPixelSize(15);
         font.setBold(true);
         p.setFont(font);
         p.setPen(kRed);
         // The name goes in the strip from y = 66 to 86, under the globe.
         p.drawText(QRectF(0, 66, 106, 20), Qt::AlignCenter, QStringLiteral("KORAD"));
     }},
    // The symbology dialog's picture, as .bmp and as the .png the dialog reads.
    {"class.bmp", 201, 73, classes},
    {"class.png", 201, 73, classes},
};

}  // namespace

int main(int argc, char** argv) {
    // Set before QGuiApplication exists, so no display is needed. qputenv overrides any platform
    // already set in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after construction: QGuiApplication takes argc by reference and removes the Qt
    // options it recognises, so only the folder argument is counted.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_plotlens_bitmaps OUTPUT_FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (const Picture& picture : kPictures) {
        // Every picture that is not a .png is opaque, since .bmp holds no alpha. The class .png is
        // opaque too, matching its .bmp twin.
        const bool opaque = !QString::fromLatin1(picture.file).endsWith(QLatin1String(".png")) ||
                            QString::fromLatin1(picture.file).startsWith(QLatin1String("class"));
        QImage image(picture.width, picture.height, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
        // Icons start transparent so that only their strokes show on the toolbar; opaque pictures
        // start white.
        image.fill(opaque ? Qt::white : Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        picture.draw(painter);
        // The painter must end before saving, so that all drawing is in the image.
        painter.end();
        const QString path = folder + QLatin1Char('/') + QLatin1String(picture.file);
        // Exit code 1 means a write failed; 2 means wrong usage.
        if (!image.save(path)) {
            std::fprintf(stderr, "make_plotlens_bitmaps: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
