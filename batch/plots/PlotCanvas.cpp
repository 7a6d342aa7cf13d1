/*
 * Draws text and shapes through cairo on a PNG, PDF or SVG page and writes the file to a stream.
 * The constructor makes the surface for the format and paints the page white. Text calls fit each
 * string to its width by shrinking the font or cutting it with an ellipsis, then record its box
 * and shown text for layout checks. Finish, called after drawing, encodes the page and adds its
 * metadata; SVG output is buffered so its ids can be renumbered and any text elements inserted.
 */
#include "PlotCanvas.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <ostream>
#include <regex>

namespace kelvane {

namespace {

constexpr const char* kFontFamily = "DejaVu Sans";
constexpr const char* kEllipsis = "\u2026";

// cairo's write callback: a failing stream is reported as a write error, so the surface's status
// carries it into Finish.
cairo_status_t WriteToStream(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::ostream*>(closure);
    out->write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
    return *out ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// Removes the last UTF-8 character of text.
void DropLastCharacter(std::string& text) {
    // Pops continuation bytes, those whose top two bits are 10, until it pops a lead or single
    // byte, so a two-byte character loses both bytes.
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((byte & 0xC0) != 0x80) {
            return;
        }
    }
}

// cairo names an SVG's images and surfaces after counters that run for the whole process,
// so the same plot drawn twice would differ in its ids. Renumbers them in the order they
// appear, so that a plot's SVG depends on the plot alone.
std::string NumberedInOrder(const std::string& svg) {
    // Each id is keyed by its kind and old number and gets the next number in order of first
    // sight, one count for all kinds: surface7, then image12, then surface7 again become surface1,
    // image2, surface1. The leading quote or # is kept.
    static const std::regex kId(R"((["#])(image|surface|source)(\d+)\b)");
    std::map<std::string, int> numbers;
    std::string out;
    out.reserve(svg.size());
    auto last = svg.cbegin();
    for (std::sregex_iterator it(svg.begin(), svg.end(), kId), end; it != end; ++it) {
        const std::smatch& m = *it;
        out.append(last, m[0].first);
        const std::string key = m[2].str() + m[3].str();
        const auto [found, added] = numbers.try_emplace(key, static_cast<int>(numbers.size()) + 1);
        out += m[1].str() + m[2].str() + std::to_string(found->second);
        last = m[0].second;
    }
    out.append(last, svg.cend());
    return out;
}

}  // namespace

// Strict: boxes that only share an edge do not intersect, while Contains allows equal edges.
bool Box::Intersects(const Box& other) const {
    return x < other.Right() && other.x < Right() && y < other.Bottom() && other.y < Bottom();
}

bool Box::Contains(const Box& other) const {
    return other.x >= x && other.y >= y && other.Right() <= Right() && other.Bottom() <= Bottom();
}

// Takes 0xRRGGBB and maps each channel from 0..255 to 0..1.
Colour Colour::Hex(unsigned rgb) {
    return {static_cast<double>((rgb >> 16) & 0xFF) / 255.0,
            static_cast<double>((rgb >> 8) & 0xFF) / 255.0,
            static_cast<double>(rgb & 0xFF) / 255.0};
}

PlotCanvas::PlotCanvas(double width, double height, PlotFormat format, std::ostream& out,
                       double pixelsPerUnit)
    : width_(width), height_(height), format_(format), out_(out) {
    // A PNG surface is sized in pixels, e.g. 800 by 600 at 1.5 gives 1200 by 900, and is scaled
    // below so drawing uses page units; PDF and SVG take the page size as is.
    switch (format) {
        case PlotFormat::Png:
            surface_ = cairo_image_surface_create(
                CAIRO_FORMAT_RGB24, static_cast<int>(std::ceil(width * pixelsPerUnit)),
                static_cast<int>(std::ceil(height * pixelsPerUnit)));
            break;
        case PlotFormat::Pdf:
            surface_ = cairo_pdf_surface_create_for_stream(WriteToStream, &out_, width, height);
            break;
        case PlotFormat::Svg:
            // Kept until Finish, which numbers its images in document order.
            surface_ = cairo_svg_surface_create_for_stream(WriteToStream, &svgOut_, width, height);
            cairo_svg_surface_restrict_to_version(surface_, CAIRO_SVG_VERSION_1_1);
            break;
    }
    cairo_ = cairo_create(surface_);
    if (format == PlotFormat::Png) {
        cairo_scale(cairo_, pixelsPerUnit, pixelsPerUnit);
    }
    // A white page: PNG has no page colour of its own, viewers differ for the others.
    cairo_set_source_rgb(cairo_, 1, 1, 1);
    cairo_paint(cairo_);
    cairo_select_font_face(cairo_, kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
}

PlotCanvas::~PlotCanvas() {
    cairo_destroy(cairo_);
    cairo_surface_destroy(surface_);
}

// Scales the current transform, so width and height are restated in the new units: a 400-point
// page at 2 points per unit is 200 wide. From then on no font is smaller than smallestText.
void PlotCanvas::UseUnits(double pointsPerUnit, double smallestText) {
    cairo_scale(cairo_, pointsPerUnit, pointsPerUnit);
    width_ /= pointsPerUnit;
    height_ /= pointsPerUnit;
    smallestText_ = smallestText;
}

void PlotCanvas::UseFont(Font font) const {
    cairo_select_font_face(cairo_, kFontFamily, CAIRO_FONT_SLANT_NORMAL,
                           font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cairo_, std::max(font.size, smallestText_));
}

double PlotCanvas::TextWidth(const std::string& text, Font font) const {
    UseFont(font);
    cairo_text_extents_t extents;
    cairo_text_extents(cairo_, text.c_str(), &extents);
    // The advance covers the glyphs' side bearings; the ink may reach a little further.
    return std::max(extents.x_advance, extents.x_bearing + extents.width);
}

// Ascent plus descent, with no line gap.
double PlotCanvas::LineHeight(Font font) const {
    UseFont(font);
    cairo_font_extents_t extents;
    cairo_font_extents(cairo_, &extents);
    return extents.ascent + extents.descent;
}

// Returns the text to draw and leaves in font the size to draw it at. e.g. natural width 200, room
// 150, size 12: first 9, then 5% steps while still too wide and above minSize; failing that,
// characters are dropped before an ellipsis, down to an empty string. smallestText raises both the
// size and the floor.
std::string PlotCanvas::Fit(const std::string& text, double width, Font& font,
                            double minSize) const {
    font.size = std::max(font.size, smallestText_);
    minSize = std::max(minSize, smallestText_);
    const double natural = TextWidth(text, font);
    if (natural <= width) {
        return text;
    }
    // Width grows in proportion to the size; shrink, then check with the real metrics
    // (hinting is off in vector output but not for PNG) and step down until it fits.
    font.size = std::max(minSize, font.size * width / natural);
    while (TextWidth(text, font) > width && font.size > minSize) {
        font.size = std::max(minSize, font.size * 0.95);
    }
    if (TextWidth(text, font) <= width) {
        return text;
    }
    std::string cut = text;
    while (!cut.empty() && TextWidth(cut + kEllipsis, font) > width) {
        DropLastCharacter(cut);
    }
    return cut.empty() ? std::string() : cut + kEllipsis;
}

// y is the top of the box and the baseline sits at y plus the ascent. A text that fits nowhere
// draws and records nothing and returns an empty box at (x, y).
Box PlotCanvas::Text(const std::string& text, double x, double y, double width, Font font,
                     Align align, Colour colour, double minSize) {
    const std::string shown = Fit(text, width, font, minSize);
    if (shown.empty()) {
        return {x, y, 0, 0};
    }
    UseFont(font);
    cairo_font_extents_t fontExtents;
    cairo_font_extents(cairo_, &fontExtents);
    const double textWidth = TextWidth(shown, font);
    double left = x;
    if (align == Align::Centre) {
        left = x + (width - textWidth) / 2;
    } else if (align == Align::Right) {
        left = x + width - textWidth;
    }
    SetColour(colour);
    cairo_move_to(cairo_, left, y + fontExtents.ascent);
    ShowText(shown, font, false);
    cairo_new_path(cairo_);  // no current point left behind for the next shape to join
    const Box box{left, y, textWidth, fontExtents.ascent + fontExtents.descent};
    textBoxes_.push_back(box);
    texts_.push_back(shown);
    return box;
}

// Breaks at single spaces, greedily: a word starts a new line when it would widen the current one
// past width. minSize is the size itself, so a word too long alone is cut with an ellipsis.
// Returns the y under the last line; empty text draws nothing.
double PlotCanvas::WrappedText(const std::string& text, double x, double y, double width, Font font,
                               Align align, Colour colour) {
    font.size = std::max(font.size, smallestText_);
    std::string line;
    std::size_t at = 0;
    // at moves one past each space, so the last word is read once and the loop then ends at
    // text.size() + 1.
    while (at <= text.size()) {
        std::size_t space = text.find(' ', at);
        if (space == std::string::npos) {
            space = text.size();
        }
        const std::string word = text.substr(at, space - at);
        const std::string longer = line.empty() ? word : line + ' ' + word;
        if (!line.empty() && TextWidth(longer, font) > width) {
            Text(line, x, y, width, font, align, colour, font.size);
            y += LineHeight(font);
            line = word;
        } else {
            line = longer;
        }
        at = space + 1;
    }
    if (!line.empty()) {
        Text(line, x, y, width, font, align, colour, font.size);
        y += LineHeight(font);
    }
    return y;
}

// Draws the text a quarter turn anticlockwise, centred on (centreX, centreY) and fitted to length
// with a floor of 6; its recorded box swaps width and height.
Box PlotCanvas::UpwardText(const std::string& text, double centreX, double centreY, double length,
                           Font font, Colour colour) {
    const std::string shown = Fit(text, length, font, 6);
    if (shown.empty()) {
        return {centreX, centreY, 0, 0};
    }
    UseFont(font);
    cairo_font_extents_t fontExtents;
    cairo_font_extents(cairo_, &fontExtents);
    const double textWidth = TextWidth(shown, font);
    const double height = fontExtents.ascent + fontExtents.descent;
    SetColour(colour);
    cairo_save(cairo_);
    cairo_translate(cairo_, centreX, centreY);
    cairo_rotate(cairo_, -M_PI / 2);
    cairo_move_to(cairo_, -textWidth / 2, -height / 2 + fontExtents.ascent);
    ShowText(shown, font, true);
    cairo_new_path(cairo_);
    cairo_restore(cairo_);
    const Box box{centreX - height / 2, centreY - textWidth / 2, height, textWidth};
    textBoxes_.push_back(box);
    texts_.push_back(shown);
    return box;
}

// Without svgText_, glyphs go through cairo. With it, the text becomes a text element at device
// coordinates, kept in svgElements_ and put before </svg> by Finish; turned text adds rotate(-90)
// about its start.
void PlotCanvas::ShowText(const std::string& text, Font font, bool upward) {
    if (!svgText_) {
        cairo_show_text(cairo_, text.c_str());
        return;
    }
    double x = 0;
    double y = 0;
    cairo_get_current_point(cairo_, &x, &y);
    cairo_user_to_device(cairo_, &x, &y);
    double unit = 1;
    double ignored = 0;
    cairo_user_to_device_distance(cairo_, &unit, &ignored);
    double red = 0, green = 0, blue = 0, alpha = 1;
    cairo_pattern_get_rgba(cairo_get_source(cairo_), &red, &green, &blue, &alpha);
    // Each channel goes from 0..1 to two hex digits: 0.5 rounds to 128, written 80.
    const auto hex = [](double part) {
        static const char* kDigits = "0123456789abcdef";
        const auto value = static_cast<int>(std::lround(std::clamp(part, 0.0, 1.0) * 255));
        return std::string{kDigits[value / 16], kDigits[value % 16]};
    };
    std::ostringstream element;
    element.setf(std::ios::fixed);
    element.precision(3);
    // The size along the text's own direction: a quarter turn keeps it.
    const double size = std::max(font.size, smallestText_) * std::hypot(unit, ignored);
    element << "<text x=\"" << x << "\" y=\"" << y
            << "\" font-family=\"'DejaVu Sans', sans-serif\" font-size=\"" << size << '"'
            << (font.bold ? " font-weight=\"bold\"" : "") << " fill=\"#" << hex(red) << hex(green)
            << hex(blue) << '"';
    if (upward) {
        element << " transform=\"rotate(-90 " << x << ' ' << y << ")\"";
    }
    element << '>';
    // Escapes the characters that would end or break the element's content.
    for (const char c : text) {
        element << (c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c));
    }
    element << "</text>\n";
    svgElements_ += element.str();
}

void PlotCanvas::SetColour(Colour colour, double alpha) {
    cairo_set_source_rgba(cairo_, colour.red, colour.green, colour.blue, alpha);
}

void PlotCanvas::FillRect(const Box& box, Colour colour, double alpha) {
    SetColour(colour, alpha);
    cairo_rectangle(cairo_, box.x, box.y, box.width, box.height);
    cairo_fill(cairo_);
}

void PlotCanvas::StrokeRect(const Box& box, Colour colour, double lineWidth) {
    SetColour(colour);
    cairo_set_line_width(cairo_, lineWidth);
    cairo_rectangle(cairo_, box.x, box.y, box.width, box.height);
    cairo_stroke(cairo_);
}

void PlotCanvas::Line(double x1, double y1, double x2, double y2, Colour colour, double lineWidth) {
    SetColour(colour);
    cairo_set_line_width(cairo_, lineWidth);
    cairo_move_to(cairo_, x1, y1);
    cairo_line_to(cairo_, x2, y2);
    cairo_stroke(cairo_);
}

// Only the first call writes; a later one returns true without checking anything.
bool PlotCanvas::Finish() {
    if (finished_) {
        return true;
    }
    finished_ = true;
    cairo_surface_flush(surface_);
    if (format_ == PlotFormat::Png) {
        // Written whole first: the metadata's chunks go right after the header chunk.
        std::ostringstream png;
        if (cairo_surface_write_to_png_stream(surface_, WriteToStream, &png) !=
            CAIRO_STATUS_SUCCESS) {
            return false;
        }
        out_ << (metadata_.Empty() ? png.str() : PngWithMetadata(png.str(), metadata_));
    } else {
        // PDF metadata is set before cairo_surface_finish, which writes the document out.
        if (format_ == PlotFormat::Pdf && !metadata_.Empty()) {
            SetPdfMetadata(surface_, metadata_);
        }
        cairo_surface_finish(surface_);
        if (format_ == PlotFormat::Svg) {
            // Finishing wrote the whole SVG into svgOut_; its ids are renumbered, then the text
            // elements go before the last </svg>, or at the end if there is none.
            std::string svg = NumberedInOrder(svgOut_.str());
            if (!svgElements_.empty()) {
                const std::size_t end = svg.rfind("</svg>");
                svg.insert(end == std::string::npos ? svg.size() : end, svgElements_);
            }
            out_ << (metadata_.Empty() ? svg : SvgWithMetadata(svg, metadata_));
        }
    }
    // True only when the surface, the context and the output stream all report no error.
    return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS &&
           cairo_status(cairo_) == CAIRO_STATUS_SUCCESS && static_cast<bool>(out_);
}

}  // namespace kelvane
