/*
 * Checks how CountLabel turns a number into its caption. SetCaption is called first with a prefix
 * and the range the counts will come from, and ShowCount then writes the prefix followed by the
 * number in decimal. The first ShowCount fixes the label's width to one that fits every number of
 * that range. Later counts keep that width and the label's position and height. Captions are
 * written into two buffers in turn, so a repeated rewrite needs no allocation.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "CountLabel.h"

namespace kelvane::testing {
namespace {

// The whole 32-bit range, used for the chronon caption, puts the longest texts to the test, up to
// the minus sign of -2147483648.
constexpr std::int32_t Lowest = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Highest = std::numeric_limits<std::int32_t>::max();

// The prefix and the range go to SetCaption, the count goes to ShowCount, and the caption is the
// text the label must then hold.
struct CaptionCase {
    const char* prefix;
    std::int32_t lowest;
    std::int32_t highest;
    std::int32_t count;
    const char* caption;
};

TEST(CountLabelTest, ShowsThePrefixAndTheNumberInDecimal) {
    const std::vector<CaptionCase> cases = {
        {"Chronons ", Lowest, Highest, 1, "Chronons 1"},
        {"Game field ", 0, 73, 72, "Game field 72"},
        {"Fish ", 0, 5329, 2592, "Fish 2592"},
        {"Sharks ", 0, 5329, 155, "Sharks 155"},
        {"Chronons ", Lowest, Highest, 123456, "Chronons 123456"},
        {"Fish ", 0, 5329, 0, "Fish 0"},
        {"Chronons ", Lowest, Highest, Highest, "Chronons 2147483647"},
        {"Chronons ", Lowest, Highest, Lowest, "Chronons -2147483648"},
        {"Chronons ", Lowest, Highest, -1, "Chronons -1"},
    };
    for (const CaptionCase& c : cases) {
        CountLabel label;
        label.SetCaption(c.prefix, c.lowest, c.highest);
        label.ShowCount(c.count);
        EXPECT_EQ(label.text(), QString::fromLatin1(c.caption));
    }
}

// Each caption needs at most the label's width, which is set once, by the first number.
TEST(CountLabelTest, TheFirstNumberFixesAWidthThatHoldsEveryNumberOfTheRange) {
    struct RangeCase {
        std::int32_t lowest;
        std::int32_t highest;
        std::vector<std::int32_t> counts;
    };
    const std::vector<RangeCase> cases = {
        {Lowest, Highest, {1, 9, 10, 88888888, Highest, Lowest, -1, 0}},
        {0, 5329, {0, 5329, 4444, 888, 1}},
        {0, 73, {72, 0, 73, 8}},
    };
    for (const RangeCase& c : cases) {
        CountLabel label;
        // Geometry as a layout would set it: the width of 25 must survive SetCaption and change
        // only with the first number.
        label.setGeometry(16, 16, 25, 14);
        label.SetCaption("Sharks ", c.lowest, c.highest);
        EXPECT_EQ(label.width(), 25) << "the layout's width holds until the first number";
        // The first count sets the width, for example 72 in the range 0 to 73, and 73 must still
        // fit later.
        label.ShowCount(c.counts.front());
        const int width = label.width();
        for (std::int32_t count : c.counts) {
            label.ShowCount(count);
            EXPECT_EQ(label.width(), width) << count;
            // Equal minimum and maximum widths mean the width is fixed, not merely unchanged so
            // far.
            EXPECT_EQ(label.minimumWidth(), label.maximumWidth());
            // A plain QLabel with the same font measures the room the caption needs, which must
            // not exceed the fixed width.
            QLabel measured(label.text());
            measured.setFont(label.font());
            EXPECT_LE(measured.sizeHint().width(), width) << count;
        }
        EXPECT_EQ(label.height(), 14);
        EXPECT_EQ(label.pos(), QPoint(16, 16));
    }
}

// Rewritten on every cycle of a run, a caption must not cost an allocation: the label
// writes its captions into two buffers in turn.
TEST(CountLabelTest, CaptionsAreWrittenIntoTwoBuffersInTurn) {
    CountLabel label;
    label.SetCaption("Chronons ", Lowest, Highest);
    QSet<const QChar*> buffers;
    for (std::int32_t count : {1, 2, 1000, Lowest, 5, Highest, 77, 0}) {
        label.ShowCount(count);
        // The pointer to the text's characters identifies the buffer behind it, so eight counts
        // that leave exactly two distinct pointers show the buffers alternating.
        buffers.insert(label.text().constData());
    }
    EXPECT_EQ(buffers.size(), 2);
}

}  // namespace
}  // namespace kelvane::testing
