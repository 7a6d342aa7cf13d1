// Draws the application icon: an orange, shaded, three-dimensional eight-pointed star on a
// transparent background in 256 colours, SIZE x SIZE pixels, written as PNG to the path
// given. The window shows the 64 x 64 one; the desktop's icon theme gets every size from
// 16 to 256, all drawn from the same geometry scaled to the size.
//
// The star is a fan of sixteen triangles around the centre, each between a point tip and
// the notch beside it. Each triangle is lit as a facet of a low pyramid by a light from
// the upper left, so the two sides of every point get different shades.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QVector3D>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace {

// The geometry at 64 x 64; other sizes scale it.
constexpr int DesignSize = 64;
constexpr int Points = 8;
constexpr double OuterRadius = 30.0;
constexpr double InnerRadius = 13.0;
constexpr double Height = 14.0;  // of the pyramid's apex over the star's plane
constexpr int MinSize = 16;
constexpr int MaxSize = 1024;

QPointF Rim(int k, QPointF centre, double scale) {
    const double angle = -std::numbers::pi / 2 + k * std::numbers::pi / Points;
    const double radius = scale * ((k % 2 == 0) ? OuterRadius : InnerRadius);
    return centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
}

QColor Shade(const QVector3D& normal) {
    const QVector3D light = QVector3D(-0.5f, -0.7f, 0.9f).normalized();
    const float lit = std::max(0.0f, QVector3D::dotProduct(normal.normalized(), light));
    const QColor base(255, 140, 0);
    const float factor = 0.35f + 0.75f * lit;
    return QColor(std::min(255, static_cast<int>(static_cast<float>(base.red()) * factor)),
                  std::min(255, static_cast<int>(static_cast<float>(base.green()) * factor)),
                  std::min(255, static_cast<int>(static_cast<float>(base.blue()) * factor)));
}

}  // namespace

int main(int argc, char* argv[]) {
    char* end = nullptr;
    const long size = argc == 3 ? std::strtol(argv[1], &end, 10) : 0;
    if (argc != 3 || *end != '\0' || size < MinSize || size > MaxSize) {
        std::fprintf(stderr, "usage: %s SIZE OUTPUT.png  (SIZE in pixels, %d..%d)\n", argv[0],
                     MinSize, MaxSize);
        return 2;
    }
    const int pixels = static_cast<int>(size);
    const double scale = static_cast<double>(pixels) / DesignSize;
    QImage picture(pixels, pixels, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    const QPointF centre(pixels / 2.0 - 0.5, pixels / 2.0 - 0.5);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int k = 0; k < 2 * Points; ++k) {
            const QPointF a = Rim(k, centre, scale);
            const QPointF b = Rim(k + 1, centre, scale);
            const QVector3D apex(static_cast<float>(centre.x()), static_cast<float>(centre.y()),
                                 static_cast<float>(scale * Height));
            const QVector3D pa(static_cast<float>(a.x()), static_cast<float>(a.y()), 0);
            const QVector3D pb(static_cast<float>(b.x()), static_cast<float>(b.y()), 0);
            QVector3D normal = QVector3D::crossProduct(pa - apex, pb - apex);
            if (normal.z() < 0) {
                normal = -normal;
            }
            QPainterPath facet;
            facet.moveTo(centre);
            facet.lineTo(a);
            facet.lineTo(b);
            facet.closeSubpath();
            painter.setPen(Qt::NoPen);
            painter.setBrush(Shade(normal));
            painter.drawPath(facet);
        }
        // A dark rim gives the star its edge against any background.
        QPainterPath outline;
        outline.moveTo(Rim(0, centre, scale));
        for (int k = 1; k <= 2 * Points; ++k) {
            outline.lineTo(Rim(k, centre, scale));
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(150, 70, 0), std::max(1.0, scale)));
        painter.drawPath(outline);
    }
    // 256 colours, the transparent background being one of them.
    const QImage indexed = picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    if (!indexed.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
