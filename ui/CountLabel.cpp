#include "CountLabel.h"

#include <QEvent>
#include <algorithm>
#include <charconv>
#include <utility>

namespace kelvane {

namespace {

// The longest number, "-2147483648".
constexpr std::size_t NumberCapacity = 11;

int DecimalDigits(std::int64_t number) {
    int digits = 1;
    for (number = number < 0 ? -number : number; number >= 10; number /= 10) {
        ++digits;
    }
    return digits;
}

}  // namespace

CountLabel::CountLabel(QWidget* parent) : QLabel(parent) {
    // Plain text: a caption is never searched for markup.
    setTextFormat(Qt::PlainText);
}

void CountLabel::SetCaption(std::string prefix, std::int32_t lowest, std::int32_t highest) {
    prefixLength_ = prefix.size();
    text_ = std::move(prefix);
    text_.resize(prefixLength_ + NumberCapacity);
    for (QString& caption : captions_) {
        caption.reserve(static_cast<qsizetype>(text_.size()));
    }
    lowest_ = std::min(lowest, highest);
    highest_ = std::max(lowest, highest);
    if (widthFixed_) {
        FixWidth();
    }
}

void CountLabel::WriteCount(std::int32_t count) {
    // Until its first number the label shows the caption of its layout.
    if (count != written_ || !widthFixed_) {
        written_ = count;
        unpublished_ = true;
    }
}

void CountLabel::Publish() {
    if (unpublished_) {
        unpublished_ = false;
        ShowCount(written_);
    }
}

void CountLabel::ShowEarlierCount(std::int32_t count) {
    const std::int32_t written = written_;
    ShowCount(count);
    written_ = written;
    unpublished_ = written != count;
}

QString CountLabel::WrittenCaption() const {
    if (!unpublished_) {
        return text();
    }
    return QString::fromLatin1(text_.data(), static_cast<qsizetype>(prefixLength_)) +
           QString::number(written_);
}

void CountLabel::ShowCount(std::int32_t count) {
    written_ = count;
    unpublished_ = false;
    char* const number = text_.data() + prefixLength_;
    const char* const end = std::to_chars(number, text_.data() + text_.size(), count).ptr;
    QString& caption = captions_[next_];
    next_ = 1 - next_;
    caption = QLatin1StringView(text_.data(), end);  // in the buffer reserved for it
    if (!widthFixed_) {
        FixWidth();
    }
    setText(caption);
}

void CountLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (widthFixed_ && event->type() == QEvent::FontChange) {
        FixWidth();
    }
}

// Measures the widest caption: the sign when the range has negative numbers, then as many
// of the widest digit as the longest number has. A label of fixed size is also never laid
// out again when its text changes.
void CountLabel::FixWidth() {
    const QFontMetrics metrics = fontMetrics();
    QChar widestDigit = QLatin1Char('0');
    for (char digit = '1'; digit <= '9'; ++digit) {
        if (metrics.horizontalAdvance(QLatin1Char(digit)) >
            metrics.horizontalAdvance(widestDigit)) {
            widestDigit = QLatin1Char(digit);
        }
    }
    QString widest = QString::fromLatin1(text_.data(), static_cast<qsizetype>(prefixLength_));
    if (lowest_ < 0) {
        widest += QLatin1Char('-');
    }
    const int digits = std::max(DecimalDigits(lowest_), DecimalDigits(highest_));
    widest += QString(digits, widestDigit);
    const QString shown = text();
    setText(widest);
    const int width = sizeHint().width();
    setText(shown);
    setFixedSize(width, height());
    widthFixed_ = true;
}

}  // namespace kelvane
