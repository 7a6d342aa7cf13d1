#pragma once

#include <cairo.h>

#include <iosfwd>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "PlotMetadata.h"

#include "PlotFormat.h"

namespace kelvane {

// A rectangle in page units (points in PDF and SVG), y growing downwards.
struct Box {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double Right() const { return x + width; }
    double Bottom() const { return y + height; }
    bool Intersects(const Box& other) const;
    bool Contains(const Box& other) const;
};

// An RGB colour, each part 0 .. 1.
struct Colour {
    double red = 0;
    double green = 0;
    double blue = 0;
    static Colour Hex(unsigned rgb);
};

enum class Align { Left, Centre, Right };

struct Font {
    double size = 12;
    bool bold = false;
};

// A page to draw on through cairo, in page units, with text set in DejaVu Sans and measured
// with the same font before it is placed. The canvas keeps every text it drew with its box,
// so that a layout can be checked: no text may overlap another or leave the page.
// The page is written to `out` by Finish (PNG at `pixelsPerUnit` pixels per unit).
class PlotCanvas {
public:
    PlotCanvas(double width, double height, PlotFormat format, std::ostream& out,
               double pixelsPerUnit = 1.5);
    ~PlotCanvas();
    PlotCanvas(const PlotCanvas&) = delete;
    PlotCanvas& operator=(const PlotCanvas&) = delete;

    // Draws in units of `pointsPerUnit` points from here on (a chart laid out for a paper's
    // column): Width() and Height() count those units, and no text is set smaller than
    // `smallestText` units, whatever a layout asks; texts that do not fit at that size are
    // cut, or wrapped by WrappedText. Called before anything is drawn.
    void UseUnits(double pointsPerUnit, double smallestText);
    // SVG only: every text is written as an SVG <text> element (in DejaVu Sans, on top of
    // the drawing) instead of cairo's outlined glyphs, so that it stays text a reader can
    // search and edit. Called before anything is drawn.
    void WriteSvgText() { svgText_ = format_ == PlotFormat::Svg; }
    // The smallest text size UseUnits set; 0 for a page for the screen, whose texts shrink
    // to fit.
    double SmallestText() const { return smallestText_; }

    double Width() const { return width_; }
    double Height() const { return height_; }
    cairo_t* Context() const { return cairo_; }

    // Width of `text` and the line's height (ascent + descent) in `font`.
    double TextWidth(const std::string& text, Font font) const;
    double LineHeight(Font font) const;

    // The largest size <= font.size, but not below minSize, at which text fits in width;
    // if even minSize is too wide, the text is cut with an ellipsis at minSize. Returns the
    // text as it will be drawn and sets font.size.
    std::string Fit(const std::string& text, double width, Font& font, double minSize) const;

    // Draws one line of text whose box is `width` wide starting at x (the text aligned in
    // it) with its top at y; the text is fitted to the width first. Returns the box drawn.
    Box Text(const std::string& text, double x, double y, double width, Font font,
             Align align = Align::Centre, Colour colour = {}, double minSize = 6);
    // Text broken at its spaces into lines of at most `width` at font's size (at least
    // SmallestText()), each aligned in the width, the first with its top at y. Returns the y
    // below the last line.
    double WrappedText(const std::string& text, double x, double y, double width, Font font,
                       Align align = Align::Centre, Colour colour = {});
    // Text turned a quarter anticlockwise, centred on (centreX, centreY), fitted to
    // `length` along its line.
    Box UpwardText(const std::string& text, double centreX, double centreY, double length,
                   Font font, Colour colour = {});

    void SetColour(Colour colour, double alpha = 1);
    void FillRect(const Box& box, Colour colour, double alpha = 1);
    void StrokeRect(const Box& box, Colour colour, double lineWidth);
    void Line(double x1, double y1, double x2, double y2, Colour colour, double lineWidth);

    const std::vector<Box>& TextBoxes() const { return textBoxes_; }
    // The texts as drawn (fitted, perhaps cut), in the order of their boxes.
    const std::vector<std::string>& Texts() const { return texts_; }

    // Where the plot came from, written into the file by Finish (see PlotMetadata.h).
    void SetMetadata(const PlotMetadata& metadata) { metadata_ = metadata; }

    // Completes the page and writes it to the stream; false when cairo or the stream failed.
    bool Finish();

private:
    void UseFont(Font font) const;
    // Shows `text` with its baseline's start at the current point (cairo's glyphs, or an
    // SVG <text> element with WriteSvgText), turned a quarter anticlockwise when `upward`.
    void ShowText(const std::string& text, Font font, bool upward);

    double width_;
    double height_;
    PlotFormat format_;
    std::ostream& out_;
    std::ostringstream svgOut_;
    bool svgText_ = false;
    std::string svgElements_;  // the <text> elements, added before the SVG's end
    bool finished_ = false;
    cairo_surface_t* surface_;
    cairo_t* cairo_;
    std::vector<Box> textBoxes_;
    std::vector<std::string> texts_;
    PlotMetadata metadata_;
    double smallestText_ = 0;
};

}  // namespace kelvane
