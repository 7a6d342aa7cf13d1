#pragma once

#include <QImage>
#include <QPainter>
#include <algorithm>

#include "FieldRenderer.h"
#include "Grid.h"
#include "World.h"

namespace kelvane::testing {

// The field drawn the plain way: one painter line per guide line and one painter
// rectangle per cell square, as the geometry is stated. The renderer writes pixels
// directly; this drawing is what it must equal, and the baseline its speed is compared
// with.
//
// Draws what one cycle draws after a ClearBitmap: the guide lines, then (when
// DrawThisChronon is set) every cell square of the current layers. Painter lines include their end
// pixel, so each line stops one pixel short of the stated end.
inline void PaintReference(QImage& picture, const World& world, int fieldEdge,
                           const DrawingSettings& settings) {
    const int n = std::clamp(fieldEdge, 0, MaxFieldSize);
    const int cellSize = settings.CellSize;
    const int left = (picture.width() - n * cellSize) / 2;
    const int top = (picture.height() - n * cellSize) / 2;
    const QColor pen = settings.GuideLines ? QColor(128, 128, 128) : QColor(Qt::white);

    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(pen, 1));
    if (settings.GuideLines && n * cellSize > 0) {
        for (int i = 0; i <= n; ++i) {
            const int across = i * cellSize;
            painter.drawLine(left, top + across, left + n * cellSize - 1, top + across);
            painter.drawLine(left + across, top, left + across, top + n * cellSize - 1);
        }
    }
    if (!settings.DrawThisChronon) {
        return;
    }
    for (int x = 1; x <= n; ++x) {
        for (int y = 1; y <= n; ++y) {
            const auto i = static_cast<std::size_t>(CellIndex(x, y));
            const QColor fill = world.FishNow[i] != 0    ? QColor(64, 64, 255)
                                : world.SharkNow[i] != 0 ? QColor(208, 0, 0)
                                                         : QColor(Qt::white);
            painter.setBrush(fill);
            painter.drawRect(
                QRect(left + (x - 1) * cellSize, top + (y - 1) * cellSize, cellSize, cellSize));
        }
    }
}

}  // namespace kelvane::testing
