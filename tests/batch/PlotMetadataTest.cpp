/*
 * Checks that plot metadata gets into each output format without spoiling the file.
 * PngWithMetadata rewrites a PNG made by cairo, SvgWithMetadata rewrites a finished SVG, and
 * SetPdfMetadata is applied to a PDF surface before it is drawn and finished. Cairo's stream
 * callbacks collect each file into a string through Append. The checks then read the bytes back:
 * PNG chunks are walked and their CRCs recomputed with zlib, the SVG is parsed by XmlCheck, and
 * the PDF's document information is found as text. One Example value feeds all three formats.
 */
#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>

#include "PlotMetadata.h"
#include "XmlCheck.h"

namespace kelvane {
namespace {

// Cairo write callback: the closure is the std::string being filled, and each block is appended in
// the order cairo writes it; always reporting success keeps cairo writing.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The multiplication sign makes the title non-ASCII, and the Options value holds a line break, an
// ampersand and angle brackets, so each format's escaping and text encoding is exercised.
PlotMetadata Example() {
    PlotMetadata m;
    m.title = "Kelvane sweep: 35 combinations \u00d7 3 runs";
    m.software = "kelvane-batch 0.1.0";
    m.items = {{"Base seed", "42"},
               {"Stop rule", "stops when the fish die out or fill the field"},
               {"Options", "seed = 42\nfish-breed = 2,3 & <4>\n"}};
    return m;
}

// Reads the four bytes starting at at as an unsigned big-endian number, the byte order of PNG
// lengths and CRCs: bytes 00 00 00 0D give 13.
std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + k]);
    }
    return value;
}

// The chunks of a PNG file with sound checksums, and the texts of its iTXt chunks.
std::map<std::string, std::string> PngTexts(const std::string& png,
                                            std::vector<std::string>& order) {
    std::map<std::string, std::string> texts;
    // Chunks start after the 8-byte signature; each is a 4-byte length, a 4-byte type, length
    // bytes of data and a 4-byte CRC, hence the step of 12 + length.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = BigEndian(png, at);
        const std::string type = png.substr(at + 4, 4);
        const std::string data = png.substr(at + 8, length);
        // The CRC covers the type and the data, length + 4 bytes from at + 4, started from zlib's
        // initial value.
        const auto crc = ::crc32(::crc32(0, nullptr, 0),
                                 reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
        EXPECT_EQ(BigEndian(png, at + 8 + length), crc) << type;
        order.push_back(type);
        if (type == "iTXt") {
            const auto keyEnd = data.find('\0');
            // keyword \0, two flag bytes, empty language \0, empty translation \0, text
            texts[data.substr(0, keyEnd)] = data.substr(keyEnd + 5);
        }
        at += 12 + length;
    }
    return texts;
}

TEST(PlotMetadata, APngCarriesItInTextChunksAndStaysReadable) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 3, 2);
    std::string png;
    ASSERT_EQ(cairo_surface_write_to_png_stream(surface, Append, &png), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);

    // The marked file must still open with IHDR and close with IEND, so the text chunks must have
    // gone between them.
    const std::string marked = PngWithMetadata(png, Example());
    std::vector<std::string> order;
    const auto texts = PngTexts(marked, order);
    EXPECT_EQ(order.front(), "IHDR");
    EXPECT_EQ(order.back(), "IEND");
    EXPECT_EQ(texts.at("Title"), Example().title);
    EXPECT_EQ(texts.at("Software"), "kelvane-batch 0.1.0");
    EXPECT_EQ(texts.at("Base seed"), "42");
    EXPECT_EQ(texts.at("Options"), "seed = 42\nfish-breed = 2,3 & <4>\n");

    struct Reading {
        const std::string* bytes;
        std::size_t at;
    } reading{&marked, 0};
    // Decoding the marked bytes through cairo shows the inserted chunks leave the file readable.
    // The lambda captures nothing, so it converts to the plain function pointer cairo's C
    // interface takes, and it reports a read error instead of reading past the end.
    cairo_surface_t* back = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
            auto* r = static_cast<Reading*>(closure);
            if (r->at + length > r->bytes->size()) {
                return CAIRO_STATUS_READ_ERROR;
            }
            std::copy_n(r->bytes->data() + r->at, length, data);
            r->at += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &reading);
    EXPECT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(back), 3);
    cairo_surface_destroy(back);
}

TEST(PlotMetadata, AnSvgCarriesItInTitleDescAndMetadata) {
    std::string svg;
    // Destroying the only reference finishes the SVG, so svg holds a complete, empty document
    // before the metadata goes in.
    cairo_surface_t* surface = cairo_svg_surface_create_for_stream(Append, &svg, 20, 10);
    cairo_surface_destroy(surface);
    const std::string marked = SvgWithMetadata(svg, Example());
    const testing::XmlCheck xml(marked);
    ASSERT_TRUE(xml.Ok()) << xml.Problem();
    std::vector<std::string> names;
    for (const auto& element : xml.Elements()) {
        names.push_back(element.name);
    }
    // In document order the root must come first, then title, desc and metadata, all ahead of the
    // drawing.
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names[0], "svg");
    EXPECT_EQ(names[1], "title");
    EXPECT_EQ(names[2], "desc");
    EXPECT_EQ(names[3], "metadata");
    EXPECT_NE(marked.find("fish-breed = 2,3 &amp; &lt;4&gt;"), std::string::npos);
    EXPECT_NE(marked.find("key=\"Base seed\">42<"), std::string::npos);
}

TEST(PlotMetadata, APdfCarriesItInItsDocumentInformation) {
    std::string pdf;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(Append, &pdf, 20, 10);
    // The metadata is set before any page is drawn; cairo_surface_finish then writes the whole
    // document, its information included, through Append.
    SetPdfMetadata(surface, Example());
    cairo_t* cr = cairo_create(surface);
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    EXPECT_NE(pdf.find("/Creator (kelvane-batch 0.1.0)"), std::string::npos);
    // A text with line breaks is written as UTF-16 in hexadecimal.
    std::string subject = "/Subject <FEFF";
    // Every character here is ASCII, so its UTF-16 code unit is 00 followed by its two hex digits:
    // 'B' becomes 0042. The eight-byte buffer holds those four digits and the terminator. Only
    // this prefix of the subject is looked for.
    for (const char c : std::string("Base seed: 42\nStop rule: stops when the fish die out")) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "00%02X", static_cast<unsigned>(c));
        subject += hex;
    }
    EXPECT_NE(pdf.find(subject), std::string::npos);
}

}  // namespace
}  // namespace kelvane
