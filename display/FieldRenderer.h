#pragma once

#include <QImage>
#include <QSize>
#include <optional>
#include <vector>

#include "FieldColours.h"
#include "FieldPainter.h"
#include "Grid.h"
#include "World.h"

namespace kelvane {

// How the window draws the field; the renderer reads it, the model never does.
struct DrawingSettings {
    std::int32_t CellSize = 9;     // edge of one drawn cell in pixels
    bool GuideLines = false;       // grey lines between the cells
    bool DrawThisChronon = false;  // the picture of the current cycle is drawn
};

// Draws the live field into the off-screen picture FieldBitmap, through the field painter
// (FieldPainter.h, whose FieldPlacement states the geometry: FieldLeft and FieldTop are its
// left and top, and may be negative). Before a picture has been made every drawing
// operation does nothing.
class FieldRenderer {
public:
    static constexpr QRgb FishColour = FieldColours::Fish;
    static constexpr QRgb SharkColour = FieldColours::Shark;
    static constexpr QRgb EmptyColour = FieldColours::Empty;
    static constexpr QRgb GuideColour = FieldColours::Guide;
    static constexpr QRgb BackgroundColour = FieldColours::Background;

    // Replaces any earlier picture by a new white one of the given size.
    void MakePicture(QSize size);
    void ReleasePicture();
    bool HasPicture() const { return fieldBitmap_.has_value(); }
    // The picture; only valid while HasPicture().
    const QImage& FieldBitmap() const { return *fieldBitmap_; }

    // Paints the whole picture white.
    void ClearBitmap();
    // Places the field centred in a drawing area of the given size, chooses the outline
    // colour and draws the guide lines (a line covers its start pixel, not its end pixel).
    // The field has fieldEdge x fieldEdge cells (at most MaxFieldSize are drawn).
    void PreparePicture(const DrawingSettings& settings, int fieldEdge, QSize drawingArea);
    // Draws every live cell of the settled world (its current layers) when DrawThisChronon
    // is set. A cell with a fish is blue, one with a shark and no fish dark red, an empty
    // one white.
    void DrawCells(const World& world, int fieldEdge, const DrawingSettings& settings);

    int FieldLeft() const { return fieldLeft_; }
    int FieldTop() const { return fieldTop_; }

private:
    PixelRows<QRgb> Pixels();  // the picture's rows; only while HasPicture()

    std::optional<QImage> fieldBitmap_;
    int fieldLeft_ = 0;
    int fieldTop_ = 0;
    QRgb pen_ = EmptyColour;
    std::vector<QRgb> rowPattern_;  // one row of cell insides, outlines included

    // Where the guide lines were last drawn, and whether they are still all there.
    struct GuideGeometry {
        int left, top, cellSize, edge;
        friend bool operator==(const GuideGeometry&, const GuideGeometry&) = default;
    };
    GuideGeometry guideGeometry_{};
    bool guideLinesIntact_ = false;
};

}  // namespace kelvane
