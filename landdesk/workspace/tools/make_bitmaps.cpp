// Build step: draws the pictures of the program folder's bitmaps/ (the seven
// tool buttons of the main window's toolbar, the About box's logo and the
// layer properties dialog's picture of classes) with
// QPainter, so that every picture the program shows is our own.
// Usage: make_bitmaps OUTPUT_FOLDER

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

// The toolbar pictures are 24 by 24 pixels. The logo and the picture of classes give their own
// sizes.
constexpr int kSize = 24;

// The lens is a 12-pixel circle from (3,3) to (15,15). The round-capped handle runs from its lower
// right at (14,14) to (21,21). find, zoomin and zoomout draw their marks inside the circle, around
// its centre at (9,9).
void magnifier(QPainter& p) {
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(QColor(210, 235, 255));
    p.drawEllipse(QRectF(3, 3, 12, 12));
    p.setPen(QPen(QColor(90, 60, 30), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 14), QPointF(21, 21));
}

// The head is a filled closed triangle from the tip to the two base corners. It has no outline, so
// the pen set for the shafts does not change it.
void arrowHead(QPainter& p, QPointF tip, QPointF a, QPointF b) {
    QPainterPath path(tip);
    path.lineTo(a);
    path.lineTo(b);
    path.closeSubpath();
    p.fillPath(path, QColor(30, 30, 30));
}

// Each entry gives an output file name, a width, a drawing function that paints on a blank
// transparent image, and a height in pixels, where 0 means the same as the width.
const struct Picture {
    const char* file;
    int size;
    std::function<void(QPainter&)> draw;
    int height = 0;  // 0: square
} kPictures[] = {
    {"selection.png", kSize,
     [](QPainter& p) {
         // The pointer outline starts at the tip (5,3), goes down the left edge and the tail, and
         // comes back to the tip. It is drawn white with a one-pixel black pen.
         QPainterPath arrow(QPointF(5, 3));
         for (QPointF q :
              {QPointF(5, 19), QPointF(9, 15), QPointF(12, 21), QPointF(15, 20), QPointF(12, 14), QPointF(18, 14)})
             arrow.lineTo(q);
         arrow.closeSubpath();
         p.setPen(QPen(Qt::black, 1));
         p.setBrush(Qt::white);
         p.drawPath(arrow);
     }},
    {"find.png", kSize,
     [](QPainter& p) {
         magnifier(p);
         p.setPen(QPen(QColor(200, 0, 0), 2));
         p.drawPoint(QPointF(9, 9));
     }},
    {"identify.png", kSize,
     [](QPainter& p) {
         p.setPen(QPen(QColor(0, 70, 160), 2));
         p.setBrush(QColor(220, 235, 255));
         p.drawEllipse(QRectF(2, 2, 20, 20));
         p.setPen(QPen(QColor(0, 70, 160), 3, Qt::SolidLine, Qt::RoundCap));
         p.drawPoint(QPointF(12, 7));
         p.drawLine(QPointF(12, 11), QPointF(12, 18));
     }},
    {"pan.png", kSize,
     [](QPainter& p) {
         p.setPen(QPen(QColor(30, 30, 30), 2));
         p.drawLine(QPointF(12, 4), QPointF(12, 20));
         p.drawLine(QPointF(4, 12), QPointF(20, 12));
         // The four heads sit on the ends of the cross: top, bottom, left and right. Each tip lies
         // one pixel inside the 24-pixel edge, and each base lies across the shaft end.
         arrowHead(p, {12, 1}, {8, 6}, {16, 6});
         arrowHead(p, {12, 23}, {8, 18}, {16, 18});
         arrowHead(p, {1, 12}, {6, 8}, {6, 16});
         arrowHead(p, {23, 12}, {18, 8}, {18, 16});
     }},
    {"fullextent.png", kSize,
     [](QPainter& p) {
         // The globe is a blue disc with two green land patches. The pen set here also outlines
         // the patches.
         p.setPen(QPen(QColor(0, 90, 40), 1.5));
         p.setBrush(QColor(150, 210, 255));
         p.drawEllipse(QRectF(2, 2, 20, 20));
         p.setBrush(QColor(90, 180, 90));
         p.drawEllipse(QRectF(6, 6, 7, 9));
         p.drawEllipse(QRectF(13, 12, 6, 5));
     }},
    {"zoomin.png", kSize,
     [](QPainter& p) {
         magnifier(p);
         p.setPen(QPen(Qt::black, 2));
         p.drawLine(QPointF(6, 9), QPointF(12, 9));
         p.drawLine(QPointF(9, 6), QPointF(9, 12));
     }},
    {"zoomout.png", kSize,
     [](QPainter& p) {
         magnifier(p);
         p.setPen(QPen(Qt::black, 2));
         p.drawLine(QPointF(6, 9), QPointF(12, 9));
     }},
    {"logo.png", 96,
     [](QPainter& p) {
         // A few parcels of a map sheet, coloured as land use.
         const QColor colours[] = {QColor(255, 252, 140), QColor(255, 208, 255), QColor(180, 255, 180),
                                   QColor(170, 255, 255), QColor(255, 215, 170), QColor(255, 170, 160)};
         // The parcels form three rows of two, each 40 wide and 27 high. The middle row starts 4
         // pixels further right and is 4 narrower, so every row still ends at x = 88 (8 + 40 + 40,
         // or 12 + 36 + 4 + 36). The six colours are used in order.
         p.setPen(QPen(Qt::black, 1.5));
         int i = 0;
         for (int y = 0; y < 3; ++y)
             for (int x = 0; x < 2; ++x) {
                 p.setBrush(colours[i++]);
                 p.drawRect(QRectF(8 + x * 40 + (y % 2) * 4, 8 + y * 27, 40 - (y % 2) * 4, 27));
             }
     }},
    {"class.png", 201,
     [](QPainter& p) {
         // A class legend: a colour ramp beside bars of growing length.
         p.setPen(QPen(QColor(60, 60, 60), 1));
         // Row i has a swatch whose red falls by 32 and whose green and blue fall by 40, from
         // (255,192,192) down to (127,32,32) at i = 4. Beside it lies a grey bar 30 + 30·i wide.
         // The last row ends at y = 68, inside the 73-pixel height.
         for (int i = 0; i < 5; ++i) {
             p.setBrush(QColor(255 - 32 * i, 192 - 40 * i, 192 - 40 * i));
             p.drawRect(QRectF(8, 6 + i * 13, 14, 10));
             p.setBrush(QColor(200, 200, 200));
             p.drawRect(QRectF(30, 8 + i * 13, 30 + 30 * i, 6));
         }
     },
     73},
};

}  // namespace

// The program needs exactly one argument, the output folder. A wrong count prints the usage and
// returns 2.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_bitmaps OUTPUT_FOLDER\n");
        return 2;
    }
    // The offscreen platform lets the tool run where no display exists. It must be set before
    // QGuiApplication is created.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (const auto& picture : kPictures) {
        // A zero height makes the image square. class.png is therefore 201 by 73 and logo.png 96
        // by 96.
        QImage image(picture.size, picture.height ? picture.height : picture.size, QImage::Format_ARGB32);
        // A new ARGB32 image holds undefined pixels, so it is cleared to transparent before any
        // drawing.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        picture.draw(painter);
        // The painter is ended before the save, so that all drawing has reached the image.
        painter.end();
        const QString path = QString::fromLocal8Bit(argv[1]) + "/" + picture.file;
        // The first picture that cannot be written stops the run with code 1. Pictures saved
        // before it stay in the folder.
        if (!image.save(path)) {
            std::fprintf(stderr, "make_bitmaps: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
