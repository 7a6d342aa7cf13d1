/*
 * Writes a plot's provenance into its file once cairo has drawn it. A PNG gets iTXt chunks spliced
 * in right after its header chunk, an SVG gets title, desc and metadata elements right after its
 * opening svg tag, and a PDF surface gets its document information set before it is finished.
 * Lines folds the items into one text for the places that hold a single string: the SVG's desc and
 * the PDF's Subject.
 */
#include "PlotMetadata.h"

#include <cairo-pdf.h>
#include <zlib.h>

#include <cstdint>
#include <string_view>

namespace kelvane {

namespace {

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
// 33 bytes: the 8-byte signature, then IHDR's length, type, 13 data bytes and CRC. The PNG
// standard puts IHDR first, so the new chunks are inserted at this offset.
constexpr std::size_t kHeaderChunkEnd = 8 + 4 + 4 + 13 + 4;  // signature, then IHDR

void AppendBigEndian(std::string& out, std::uint32_t value) {
    for (const int shift : {24, 16, 8, 0}) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

// One iTXt chunk: keyword, no compression, no language, the text in UTF-8.
std::string TextChunk(const std::string& keyword, const std::string& text) {
    // The type is kept with the data because the chunk's CRC covers both, while the length field,
    // data.size() - 4, counts the data alone.
    std::string data = "iTXt" + keyword;
    data += '\0';  // end of the keyword
    data += '\0';  // not compressed
    data += '\0';  // compression method
    data += '\0';  // no language tag
    data += '\0';  // no translated keyword
    data += text;
    std::string chunk;
    AppendBigEndian(chunk, static_cast<std::uint32_t>(data.size() - 4));
    chunk += data;
    // crc32(0, nullptr, 0) is zlib's starting value for a new CRC.
    const auto crc = ::crc32(::crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()),
                             static_cast<uInt>(data.size()));
    AppendBigEndian(chunk, static_cast<std::uint32_t>(crc));
    return chunk;
}

// Escapes the characters that would break element text or a double-quoted attribute; the
// apostrophe is left as it is, since every attribute written here uses double quotes.
std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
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

}  // namespace

std::string PlotMetadata::Lines() const {
    std::string lines;
    for (const auto& [key, value] : items) {
        // A value that already ends in a newline gets no second one.
        lines += key + ": " + value + (value.ends_with('\n') ? "" : "\n");
    }
    return lines;
}

std::string PngWithMetadata(const std::string& png, const PlotMetadata& metadata) {
    // Anything without the signature, shorter than the header chunk, or with a first chunk not
    // named IHDR at bytes 12 to 15 is returned unchanged.
    if (!png.starts_with(kPngSignature) || png.size() < kHeaderChunkEnd ||
        png.compare(12, 4, "IHDR") != 0) {
        return png;
    }
    std::string chunks;
    if (!metadata.title.empty()) {
        chunks += TextChunk("Title", metadata.title);
    }
    if (!metadata.software.empty()) {
        chunks += TextChunk("Software", metadata.software);
    }
    for (const auto& [key, value] : metadata.items) {
        chunks += TextChunk(key, value);
    }
    std::string out = png.substr(0, kHeaderChunkEnd);
    out += chunks;
    out.append(png, kHeaderChunkEnd);
    return out;
}

std::string SvgWithMetadata(const std::string& svg, const PlotMetadata& metadata) {
    const auto open = svg.find("<svg");
    // '>' is searched for only when "<svg" was found, so npos carries through to the early return.
    const auto end = open == std::string::npos ? open : svg.find('>', open);
    if (end == std::string::npos) {
        return svg;
    }
    std::string block = "\n<title>" + Escaped(metadata.title) + "</title>\n<desc>" +
                        Escaped(metadata.software + "\n" + metadata.Lines()) +
                        "</desc>\n<metadata>\n";
    for (const auto& [key, value] : metadata.items) {
        block += "<kelvane:item xmlns:kelvane=\"urn:kelvane:batch\" key=\"" + Escaped(key) + "\">" +
                 Escaped(value) + "</kelvane:item>\n";
    }
    block += "</metadata>";
    // The block goes right after the opening tag's '>', making it the first child of svg.
    return svg.substr(0, end + 1) + block + svg.substr(end + 1);
}

void SetPdfMetadata(cairo_surface_t* surface, const PlotMetadata& metadata) {
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, metadata.title.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, metadata.software.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_SUBJECT, metadata.Lines().c_str());
    // cairo dates a document by the clock unless told otherwise; a text that is no date
    // leaves the entries out, so that the same plot is the same bytes whenever it is made.
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, "");
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_MOD_DATE, "");
}

}  // namespace kelvane
