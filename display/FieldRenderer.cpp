#include "FieldRenderer.h"

#include <cstddef>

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

PixelRows<QRgb> FieldRenderer::Pixels() {
    QImage& picture = *fieldBitmap_;
    return {reinterpret_cast<QRgb*>(picture.bits()), picture.width(), picture.height(),
            picture.bytesPerLine() / static_cast<std::ptrdiff_t>(sizeof(QRgb))};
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
    PaintGuideLines(Pixels(), FieldPlacement{fieldLeft_, fieldTop_, cellSize, n}, pen_);
    guideGeometry_ = geometry;
    guideLinesIntact_ = true;
}

void FieldRenderer::DrawCells(const World& world, int fieldEdge, const DrawingSettings& settings) {
    if (!HasPicture() || !settings.DrawThisChronon) {
        return;
    }
    guideLinesIntact_ = guideLinesIntact_ && pen_ == GuideColour;
    const FieldInks<QRgb> inks{FishColour, SharkColour, EmptyColour, pen_};
    PaintCells(
        Pixels(),
        FieldPlacement{fieldLeft_, fieldTop_, settings.CellSize, ClampedFieldEdge(fieldEdge)}, inks,
        [&world](int x, int y) { return ShownKind(world, x, y); }, rowPattern_);
}

}  // namespace kelvane
