#pragma once

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace kelvane {

// A small writer of standalone SVG: the elements the charts need, attribute values and
// text escaped, coordinates with at most two decimals.
class SvgDocument {
public:
    using Attributes = std::vector<std::pair<std::string, std::string>>;
    using Points = std::vector<std::pair<double, double>>;

    SvgDocument(double width, double height);

    void OpenGroup(const Attributes& attributes);
    void CloseGroup();
    void Rect(double x, double y, double width, double height, const Attributes& attributes);
    void Line(double x1, double y1, double x2, double y2, const Attributes& attributes);
    void Circle(double cx, double cy, double r, const Attributes& attributes);
    void Polyline(const Points& points, const Attributes& attributes);
    void Text(double x, double y, const std::string& text, const Attributes& attributes);

    // The finished document; every group opened must have been closed.
    void WriteTo(std::ostream& out) const;

    static std::string Number(double value);
    static std::string Escape(const std::string& text);

private:
    void Open(const char* name, const Attributes& attributes);

    std::string body_;
    double width_;
    double height_;
    int depth_ = 0;
};

}  // namespace kelvane
