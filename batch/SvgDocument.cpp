/*
 * Builds an SVG page as text in memory. Each element method formats its geometry, appends the
 * caller's attributes, and adds one indented line to the body; groups deepen the indent until they
 * are closed. WriteTo wraps the body in the root element over a white background the size of the
 * page.
 */
#include "SvgDocument.h"

#include <array>
#include <charconv>
#include <cmath>
#include <ostream>

namespace kelvane {

SvgDocument::SvgDocument(double width, double height) : width_(width), height_(height) {}

std::string SvgDocument::Number(double value) {
    // Rounds to hundredths, and to_chars then gives the shortest form, so 3.14159 becomes 3.14 and
    // 2.0 becomes 2.
    const double rounded = std::round(value * 100) / 100;
    std::array<char, 48> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), rounded == 0 ? 0.0 : rounded);
    return std::string(buffer.data(), result.ptr);
}

std::string SvgDocument::Escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // These four characters could end a double-quoted attribute or start markup. An apostrophe
        // passes through because Open always quotes values with double quotes.
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

void SvgDocument::Open(const char* name, const Attributes& attributes) {
    // Indents two spaces per level, one level deeper than the root element. The tag is left open
    // for the caller to end with > or />.
    body_.append(static_cast<std::size_t>(depth_ + 1) * 2, ' ');
    body_ += '<';
    body_ += name;
    for (const auto& [key, value] : attributes) {
        body_ += ' ' + key + "=\"" + Escape(value) + '"';
    }
}

void SvgDocument::OpenGroup(const Attributes& attributes) {
    Open("g", attributes);
    body_ += ">\n";
    ++depth_;
}

void SvgDocument::CloseGroup() {
    // Decrements first so the closing tag lines up with its opening tag.
    --depth_;
    body_.append(static_cast<std::size_t>(depth_ + 1) * 2, ' ');
    body_ += "</g>\n";
}

void SvgDocument::Rect(double x, double y, double width, double height,
                       const Attributes& attributes) {
    // Geometry comes first, then the caller's attributes in their given order.
    Attributes all = {
        {"x", Number(x)}, {"y", Number(y)}, {"width", Number(width)}, {"height", Number(height)}};
    all.insert(all.end(), attributes.begin(), attributes.end());
    Open("rect", all);
    body_ += "/>\n";
}

void SvgDocument::Line(double x1, double y1, double x2, double y2, const Attributes& attributes) {
    Attributes all = {
        {"x1", Number(x1)}, {"y1", Number(y1)}, {"x2", Number(x2)}, {"y2", Number(y2)}};
    all.insert(all.end(), attributes.begin(), attributes.end());
    Open("line", all);
    body_ += "/>\n";
}

void SvgDocument::Circle(double cx, double cy, double r, const Attributes& attributes) {
    Attributes all = {{"cx", Number(cx)}, {"cy", Number(cy)}, {"r", Number(r)}};
    all.insert(all.end(), attributes.begin(), attributes.end());
    Open("circle", all);
    body_ += "/>\n";
}

void SvgDocument::Polyline(const Points& points, const Attributes& attributes) {
    std::string list;
    for (const auto& [x, y] : points) {
        // Points are written as x,y pairs separated by spaces, for example 1,2 3.5,4.
        if (!list.empty()) {
            list += ' ';
        }
        list += Number(x) + ',' + Number(y);
    }
    // fill none comes before the caller's attributes, so a polyline is not filled by default.
    Attributes all = {{"points", list}, {"fill", "none"}};
    all.insert(all.end(), attributes.begin(), attributes.end());
    Open("polyline", all);
    body_ += "/>\n";
}

void SvgDocument::Text(double x, double y, const std::string& text, const Attributes& attributes) {
    Attributes all = {{"x", Number(x)}, {"y", Number(y)}};
    all.insert(all.end(), attributes.begin(), attributes.end());
    Open("text", all);
    body_ += '>' + Escape(text) + "</text>\n";
}

void SvgDocument::WriteTo(std::ostream& out) const {
    // The viewBox matches the width and height, so drawing coordinates map one to one onto the
    // page size.
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Number(width_) << "\" height=\""
        << Number(height_) << "\" viewBox=\"0 0 " << Number(width_) << ' ' << Number(height_)
        << "\" font-family=\"DejaVu Sans, Arial, sans-serif\">\n"
        << "  <rect x=\"0\" y=\"0\" width=\"" << Number(width_) << "\" height=\"" << Number(height_)
        << "\" fill=\"white\"/>\n"
        << body_ << "</svg>\n";
}

}  // namespace kelvane
