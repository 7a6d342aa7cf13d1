#include "FieldRenderer.h"

#include <algorithm>
#include <cstring>

#include "Grid.h"

namespace kelvane {

namespace {

// The field edge as drawn: the grid holds at most 73 live columns.
int DrawnEdge(const Parameters& parameters) {
    return std::min<int>(parameters.FieldSize, MaxFieldSize);
}

// Truncating division, as the field is centred: a negative difference gives a negative
// position (-79 / 2 = -39).
int Centred(int area, int field) {
    return (area - field) / 2;
}

}  // namespace

void FieldRenderer::MakePicture(QSize size) {
    fieldBitmap_.emplace(size, QImage::Format_RGB32);
    fieldBitmap_->fill(BackgroundColour);
}

void FieldRenderer::ReleasePicture() {
    fieldBitmap_.reset();
}

void FieldRenderer::ClearBitmap() {
    if (HasPicture()) {
        fieldBitmap_->fill(BackgroundColour);
    }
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

void FieldRenderer::PreparePicture(const Parameters& parameters, QSize drawingArea) {
    const int n = DrawnEdge(parameters);
    const int cellSize = parameters.CellSize;
    fieldLeft_ = Centred(drawingArea.width(), n * cellSize);
    fieldTop_ = Centred(drawingArea.height(), n * cellSize);
    if (!HasPicture()) {
        return;
    }
    if (!parameters.GuideLines) {
        pen_ = EmptyColour;
        return;
    }
    pen_ = GuideColour;
    const int extent = n * cellSize;  // a line stops one pixel short of this
    for (int i = 0; i <= n; ++i) {
        FillSpan(fieldTop_ + i * cellSize, fieldLeft_, fieldLeft_ + extent, pen_);
        const int column = fieldLeft_ + i * cellSize;
        if (column < 0 || column >= fieldBitmap_->width()) {
            continue;
        }
        const int first = std::max(fieldTop_, 0);
        const int last = std::min(fieldTop_ + extent, fieldBitmap_->height());
        for (int row = first; row < last; ++row) {
            reinterpret_cast<QRgb*>(fieldBitmap_->scanLine(row))[column] = pen_;
        }
    }
}

// All outlines of one picture share the pen colour and no fill touches another square,
// so the field can be written row by row: an outline row is one span of pen colour, and
// the inner rows of one row of cells are the same pattern, built once and copied.
void FieldRenderer::DrawCells(const World& world, const Parameters& parameters) {
    if (!HasPicture() || !parameters.DrawThisChronon) {
        return;
    }
    const int n = DrawnEdge(parameters);
    const int cellSize = parameters.CellSize;
    if (n <= 0 || cellSize < 0) {
        return;
    }
    QImage& picture = *fieldBitmap_;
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
            const QRgb fill = world.FishNext[static_cast<std::size_t>(i)] != 0    ? FishColour
                              : world.SharkNext[static_cast<std::size_t>(i)] != 0 ? SharkColour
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

std::array<QString, 4> CountTexts(const World& world, const Parameters& parameters) {
    return {QStringLiteral("Chronons %1").arg(world.Chronon),
            QStringLiteral("Game field %1").arg(parameters.FieldSize),
            QStringLiteral("Fish %1").arg(world.FishCount),
            QStringLiteral("Sharks %1").arg(world.SharkCount)};
}

}  // namespace kelvane
