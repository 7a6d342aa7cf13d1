#pragma once

#include <QLabel>
#include <QString>
#include <array>
#include <cstdint>
#include <string>

namespace kelvane {

// A status label that shows a fixed prefix and a number, "Fish 2592", written on every
// cycle of a run. Writing a number and showing it are two steps: a run writes far more
// often than the screen refreshes, and a label whose text changes is repainted, so a run
// writes on every cycle and shows at the screen's pace. The label itself stays an ordinary
// label throughout: whenever the window system exposes it, it paints the caption shown
// last. A caption allocates nothing and measures no text: from its first number on, the
// label is as wide as the widest caption its range of numbers can give, so that no number
// ever needs a new width. Until then it keeps the size and caption of its layout.
class CountLabel : public QLabel {
    Q_OBJECT

public:
    explicit CountLabel(QWidget* parent = nullptr);

    // The prefix, ending in its space, and the numbers the label can be given.
    void SetCaption(std::string prefix, std::int32_t lowest, std::int32_t highest);
    // The caption becomes the prefix and the number in decimal (no leading zeros, no
    // separators); it is repainted as any label's text is.
    void ShowCount(std::int32_t count);
    // Shows a number written earlier (the count of the chronon whose picture is shown) and
    // keeps the number written last for the next Publish.
    void ShowEarlierCount(std::int32_t count);
    // Keeps the number for the next Publish, without touching the caption.
    void WriteCount(std::int32_t count);
    // Shows the number written last, if the caption does not show it yet.
    void Publish();
    // The caption the next Publish shows.
    QString WrittenCaption() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void FixWidth();

    std::string text_;  // the prefix, then room for the number
    std::size_t prefixLength_ = 0;
    std::int32_t lowest_ = 0;
    std::int32_t highest_ = 0;
    std::int32_t written_ = 0;
    bool unpublished_ = false;  // written_ is not in the caption yet
    bool widthFixed_ = false;
    // Written in turn: the label holds the one written last, so the other one is not
    // shared and takes the next caption in its own buffer.
    std::array<QString, 2> captions_;
    std::size_t next_ = 0;
};

}  // namespace kelvane
