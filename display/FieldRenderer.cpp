#include "FieldRenderer.h"

#include <algorithm>
#include <cstring>

#include "Grid.h"
#include "RuleArithmetic.h"

namespace kelvane {

namespace {

// The field edge as drawn: the grid holds at most 73 live columns.
// Truncating division, as the field is centred: a negative difference gives a negative
// position (-79 / 2 = -39).
int Centred(int area, int field) {
    return (area - field) / 2;
}

}  // namespace

void FieldRenderer::MakePicture(QSize size) {
    fieldBitmap_.emplace(size, QImage::Format_RGB32);
    fieldBitmap_->fill(BackgroundColour);
    guideLinesIntact_ = false;
}

void FieldRenderer::ReleasePicture() {
    fieldBitmap_.reset();
}

void FieldRenderer::ClearBitmap() {
    if (HasPicture()) {
        fieldBitmap_->fill(BackgroundColour);
    }
    guideLinesIntact_ = false;
}

void FieldRenderer::FillSpan(int row, int from, int to, QRgb colour) {
    QImage& picture = *fieldBitmap_;
    if (row < 0 || row >= picture.height()) {
        return;
    }
    from = std::max(from, 0);
    to = std::min(to, picture.width());
    if (from >= to) {
        return;
    }
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(row));
    std::fill(line + from, line + to, colour);
}

void FieldRenderer::PreparePicture(const DrawingSettings& settings, int fieldEdge,
                                   QSize drawingArea) {
    const int n = ClampedFieldEdge(fieldEdge);
    const int cellSize = settings.CellSize;
    fieldLeft_ = Centred(drawingArea.width(), n * cellSize);
    fieldTop_ = Centred(drawingArea.height(), n * cellSize);
    if (!HasPicture()) {
        return;
    }
    if (!settings.GuideLines) {
        pen_ = EmptyColour;
        return;
    }
    pen_ = GuideColour;
    // The lines are drawn again only when something may have covered them: a clear, a new
    // picture, another geometry, or cells drawn with white outlines. Cells drawn with grey
    // outlines write the same pixels as the lines.
    const GuideGeometry geometry{fieldLeft_, fieldTop_, cellSize, n};
    if (guideLinesIntact_ && geometry == guideGeometry_) {
        return;
    }
    const int extent = n * cellSize;  // a line stops one pixel short of this
    for (int i = 0; i <= n; ++i) {
        FillSpan(fieldTop_ + i * cellSize, fieldLeft_, fieldLeft_ + extent, pen_);
    }
    // The vertical lines row by row, over the lines that fall inside the picture.
    QImage& picture = *fieldBitmap_;
    if (cellSize > 0) {
        const int firstLine = fieldLeft_ < 0 ? (-fieldLeft_ + cellSize - 1) / cellSize : 0;
        const int room = picture.width() - 1 - fieldLeft_;  // columns right of the first line
        const int lastLine = room < 0 ? -1 : std::min(n, room / cellSize);
        const int endRow = std::min(fieldTop_ + extent, picture.height());
        for (int row = std::max(fieldTop_, 0); row < endRow; ++row) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(row));
            for (int i = firstLine; i <= lastLine; ++i) {
                line[fieldLeft_ + i * cellSize] = pen_;
            }
        }
    }
    guideGeometry_ = geometry;
    guideLinesIntact_ = true;
}

// All outlines of one picture share the pen colour and no fill touches another square,
// so the field can be written row by row: an outline row is one span of pen colour, and
// the inner rows of one row of cells are the same pattern, built once and copied.
void FieldRenderer::DrawCells(const World& world, int fieldEdge, const DrawingSettings& settings) {
    if (!HasPicture() || !settings.DrawThisChronon) {
        return;
    }
    const int n = ClampedFieldEdge(fieldEdge);
    const int cellSize = settings.CellSize;
    if (n <= 0 || cellSize < 0) {
        return;
    }
    QImage& picture = *fieldBitmap_;
    guideLinesIntact_ = guideLinesIntact_ && pen_ == GuideColour;
    const int span = n * cellSize + 1;  // pixels across the field, both outer outlines included
    const int firstColumn = std::max(0, -fieldLeft_);  // clipped, relative to FieldLeft
    const int endColumn = std::min(span, picture.width() - fieldLeft_);
    if (firstColumn >= endColumn) {
        return;
    }

    std::vector<QRgb>& pattern = rowPattern_;  // kept between calls: no allocation per picture
    pattern.assign(static_cast<std::size_t>(span), pen_);
    const auto copied = static_cast<std::size_t>(endColumn - firstColumn) * sizeof(QRgb);
    for (int y = 1; y <= n; ++y) {
        const int top = fieldTop_ + (y - 1) * cellSize;
        FillSpan(top, fieldLeft_ + firstColumn, fieldLeft_ + endColumn, pen_);
        if (cellSize < 2) {
            continue;  // no inside to fill
        }
        for (int x = 1; x <= n; ++x) {
            const int i = CellIndex(x, y);
            const QRgb fill = world.FishNow[static_cast<std::size_t>(i)] != 0    ? FishColour
                              : world.SharkNow[static_cast<std::size_t>(i)] != 0 ? SharkColour
                                                                                 : EmptyColour;
            auto* square = pattern.data() + (x - 1) * cellSize;
            square[0] = pen_;
            std::fill(square + 1, square + cellSize, fill);
        }
        pattern[static_cast<std::size_t>(span - 1)] = pen_;
        const int firstRow = std::max(top + 1, 0);
        const int endRow = std::min(top + cellSize, picture.height());
        for (int row = firstRow; row < endRow; ++row) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(row));
            std::memcpy(line + fieldLeft_ + firstColumn, pattern.data() + firstColumn, copied);
        }
    }
    FillSpan(fieldTop_ + n * cellSize, fieldLeft_ + firstColumn, fieldLeft_ + endColumn, pen_);
}

}  // namespace kelvane
