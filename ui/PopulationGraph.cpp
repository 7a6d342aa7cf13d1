#include "PopulationGraph.h"

#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineF>
#include <QMessageBox>
#include <QPainter>
#include <QPolygonF>
#include <QPushButton>
#include <QSaveFile>
#ifdef KELVANE_GRAPH_SVG
#include <QSvgGenerator>
#endif
#include <QShortcut>
#include <algorithm>
#include <cmath>
#include <vector>

#include "FieldRenderer.h"

namespace kelvane {

namespace {

const QColor FishColour = QColor::fromRgb(FieldRenderer::FishColour);
const QColor SharkColour = QColor::fromRgb(FieldRenderer::SharkColour);
const QColor PathColour(90, 90, 90);
const QColor OldPathColour(200, 200, 200);
const QColor GridColour(225, 225, 225);
constexpr int Gap = 12;         // between the charts and around the window's edge
constexpr int TickLength = 4;   // pixels
constexpr int TargetTicks = 5;  // about as many labelled ticks per axis

// A step of 1, 2 or 5 times a power of ten that cuts `range` into about TargetTicks parts.
double NiceStep(double range) {
    const double rough = std::max(range, 1.0) / TargetTicks;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (rough <= factor * power) {
            return std::max(factor * power, 1.0);
        }
    }
    return std::max(10.0 * power, 1.0);
}

// The top of an axis from zero: the peak rounded up to a whole step (at least one step).
double AxisTop(double peak) {
    const double step = NiceStep(peak);
    return std::max(step, std::ceil(peak / step) * step);
}

// Frame, grid, ticks with their numbers and the two axis titles. The rectangle given is
// the chart's whole place; the plotting area inside it leaves room for the numbers.
PopulationGraph::Chart DrawAxes(QPainter& painter, const QRect& place, double xLow, double xHigh,
                                double yTop, const QString& xTitle, const QString& yTitle,
                                const QColor& yColour) {
    const QFontMetrics metrics = painter.fontMetrics();
    const int numberWidth = metrics.horizontalAdvance(QStringLiteral("00000"));
    const int line = metrics.height();
    // Room on the left for the numbers, on the right for half of the last one, above for
    // the title and below for the numbers and the axis title, each on a line of its own.
    const QRectF area(place.left() + numberWidth + TickLength + 4, place.top() + line,
                      place.width() - numberWidth - TickLength - 4 - numberWidth / 2,
                      place.height() - 3 * line - TickLength - 2);
    const PopulationGraph::Chart chart{area, xLow, xHigh, 0.0, yTop};

    painter.setPen(QPen(GridColour, 0));
    const double yStep = NiceStep(yTop);
    const double xStep = NiceStep(xHigh - xLow);
    const double xFirst = std::ceil(xLow / xStep) * xStep;
    for (double y = 0; y <= yTop + 0.5; y += yStep) {
        painter.drawLine(chart.At(xLow, y), chart.At(xHigh, y));
    }
    for (double x = xFirst; x <= xHigh + 0.5; x += xStep) {
        painter.drawLine(chart.At(x, 0), chart.At(x, yTop));
    }

    painter.setPen(QPen(Qt::black, 0));
    painter.drawRect(area);
    for (double y = 0; y <= yTop + 0.5; y += yStep) {
        const QPointF at = chart.At(xLow, y);
        painter.drawLine(at, at - QPointF(TickLength, 0));
        const QRectF box(place.left(), at.y() - line / 2.0, numberWidth, line);
        painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, QString::number(y, 'f', 0));
    }
    for (double x = xFirst; x <= xHigh + 0.5; x += xStep) {
        const QPointF at = chart.At(x, 0);
        painter.drawLine(at, at + QPointF(0, TickLength));
        const QRectF box(at.x() - numberWidth, at.y() + TickLength, 2 * numberWidth, line);
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop, QString::number(x, 'f', 0));
    }
    painter.drawText(QRectF(area.left(), place.bottom() - line, area.width(), line),
                     Qt::AlignRight | Qt::AlignBottom, xTitle);
    painter.setPen(yColour);
    painter.drawText(QRectF(area.left(), place.top(), area.width(), line),
                     Qt::AlignLeft | Qt::AlignTop, yTitle);
    return chart;
}

// One species over time: a band from the lowest to the highest count of every span that
// covers several chronons, and the line through the spans' last counts.
void DrawTrack(QPainter& painter, const PopulationGraph::Chart& chart,
               const std::vector<PopulationSpan>& spans, std::int32_t PopulationSpan::*lowest,
               std::int32_t PopulationSpan::*highest, std::int32_t PopulationSpan::*last,
               const QColor& colour) {
    QPolygonF line;
    line.reserve(static_cast<qsizetype>(spans.size()));
    std::vector<QLineF> bands;  // drawn in one call: a call per span costs a run its speed
    for (const PopulationSpan& span : spans) {
        if (span.*lowest != span.*highest) {
            bands.emplace_back(chart.At(span.lastChronon, span.*lowest),
                               chart.At(span.lastChronon, span.*highest));
        }
        line << chart.At(span.lastChronon, span.*last);
    }
    QColor band = colour;
    band.setAlpha(90);
    painter.setPen(QPen(band, 0));
    painter.drawLines(bands.data(), static_cast<int>(bands.size()));
    painter.setPen(QPen(colour, 0));
    painter.drawPolyline(line);
}

// The latest `chronons` chronons of the log as at most `most` spans of equal width, or
// empty when the log does not reach the last chronon of the series.
std::vector<PopulationSpan> LatestSpans(const PopulationSeries& series, std::int32_t chronons,
                                        std::int32_t most) {
    const std::vector<ChrononCounts>& log = series.Log();
    if (series.Empty() || log.empty() ||
        static_cast<std::int64_t>(log.size()) != series.Spans().back().lastChronon) {
        return {};
    }
    const auto last = static_cast<std::int32_t>(log.size());
    const std::int32_t first = std::max(1, last - chronons + 1);
    const std::int32_t width = std::max(1, (last - first + most) / most);
    std::vector<PopulationSpan> spans;
    for (std::int32_t c = first; c <= last; ++c) {
        const ChrononCounts& counts = log[static_cast<std::size_t>(c - 1)];
        if (spans.empty() || spans.back().chronons == width) {
            spans.push_back({c, c, 0, counts.fish, counts.fish, counts.fish, counts.sharks,
                             counts.sharks, counts.sharks});
        }
        PopulationSpan& span = spans.back();
        span.lastChronon = c;
        ++span.chronons;
        span.fishLowest = std::min<std::int32_t>(span.fishLowest, counts.fish);
        span.fishHighest = std::max<std::int32_t>(span.fishHighest, counts.fish);
        span.sharksLowest = std::min<std::int32_t>(span.sharksLowest, counts.sharks);
        span.sharksHighest = std::max<std::int32_t>(span.sharksHighest, counts.sharks);
        span.fishLast = counts.fish;
        span.sharksLast = counts.sharks;
    }
    return spans;
}

QPolygonF PhasePath(const PopulationGraph::Chart& phase, const std::vector<PopulationSpan>& spans) {
    QPolygonF path;
    path.reserve(static_cast<qsizetype>(spans.size()));
    for (const PopulationSpan& span : spans) {
        path << phase.At(span.fishLast, span.sharksLast);
    }
    return path;
}

}  // namespace

QPointF PopulationGraph::Chart::At(double x, double y) const {
    const double fx = (x - xLow) / std::max(xHigh - xLow, 1e-9);
    const double fy = (y - yLow) / std::max(yHigh - yLow, 1e-9);
    return {area.left() + fx * area.width(), area.bottom() - fy * area.height()};
}

PopulationGraph::PopulationGraph(const PopulationSeries& series, QWidget* parent)
    : QWidget(parent), series_(series) {
    setWindowTitle(QStringLiteral("Kelvane: population graph"));
    setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel is painted
    setMinimumSize(420, 300);
    resize(FullSize);
    pace_.setSingleShot(true);
    pace_.setInterval(RepaintInterval);
    connect(&pace_, &QTimer::timeout, this, [this] {
        if (waiting_) {
            RequestRepaint();
        }
    });
    const auto bind = [this](Qt::Key key, auto signal) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, signal);
    };
    bind(Qt::Key_F2, &PopulationGraph::RunPressed);
    bind(Qt::Key_Space, &PopulationGraph::StepPressed);
    bind(Qt::Key_Escape, &PopulationGraph::close);

    // The bar's controls take no keyboard focus: Space and F2 stay the main window's keys.
    bar_ = new QWidget(this);
    bar_->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(Gap, 4, Gap, 4);
    seed_ = new QLabel(bar_);
    seed_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(seed_);
    const auto button = [this, row](const QString& text, auto action) {
        auto* pressed = new QPushButton(text, bar_);
        pressed->setFocusPolicy(Qt::NoFocus);
        connect(pressed, &QPushButton::clicked, this, action);
        row->addWidget(pressed);
        return pressed;
    };
    copy_ = button(QStringLiteral("Copy command"),
                   [this] { QGuiApplication::clipboard()->setText(replayCommand_); });
    copy_->setToolTip(QStringLiteral("Copies the command line that places this population again"));
    row->addStretch();
    button(QStringLiteral("Save field…"), &PopulationGraph::SaveFieldPressed);
    button(QStringLiteral("Save graph…"), &PopulationGraph::SaveChartsAs);
    button(QStringLiteral("Save counts…"), &PopulationGraph::SaveCountsPressed);
    shown_ = new QComboBox(bar_);
    shown_->setFocusPolicy(Qt::NoFocus);
    shown_->addItem(QStringLiteral("Whole run"), 0);
    for (const int chronons : {1000, 10000}) {
        shown_->addItem(QStringLiteral("Last %L1 chronons").arg(chronons), chronons);
    }
    connect(shown_, &QComboBox::currentIndexChanged, this,
            [this] { ShowLatest(shown_->currentData().toInt()); });
    row->addWidget(shown_);
    bar_->resize(width(), bar_->sizeHint().height());
    setMinimumWidth(std::max(minimumWidth(), bar_->sizeHint().width()));
}

void PopulationGraph::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int barHeight = bar_->sizeHint().height();
    bar_->setGeometry(0, height() - barHeight, width(), barHeight);
}

void PopulationGraph::ShowReplay(std::optional<std::uint32_t> seed, const QString& command) {
    seed_->setText(seed ? QStringLiteral("Seed %1").arg(*seed) : QStringLiteral("Emptied field"));
    seed_->setToolTip(seed ? command : QString());
    copy_->setEnabled(seed.has_value());
    replayCommand_ = command;
}

void PopulationGraph::ShowLatest(std::int32_t chronons) {
    latest_ = std::max(chronons, 0);
    const int index = shown_->findData(latest_);
    if (index >= 0 && index != shown_->currentIndex()) {
        shown_->setCurrentIndex(index);
    }
    axes_ = QPixmap();
    update();
}

void PopulationGraph::SaveChartsAs() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save the graph"),
                                                      QStringLiteral("kelvane-graph.png"),
                                                      QStringLiteral("PNG picture (*.png)"));
    QString error;
    if (!path.isEmpty() && !SaveCharts(path, error)) {
        QMessageBox::warning(this, QStringLiteral("Kelvane"), error);
    }
}

bool PopulationGraph::SaveCharts(const QString& path, QString& error) {
    const QSize size(width(), height() - bar_->height());
#ifdef KELVANE_GRAPH_SVG
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            QSvgGenerator svg;
            svg.setOutputDevice(&file);
            svg.setSize(size);
            svg.setViewBox(QRect(QPoint(0, 0), size));
            svg.setTitle(windowTitle());
            QPainter painter(&svg);
            painter.setFont(font());
            painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
            PaintCharts(painter, size, false);
            painter.end();
            if (file.commit()) {
                return true;
            }
        }
        error = QStringLiteral("The graph could not be written to '%1': %2.")
                    .arg(path, file.errorString());
        return false;
    }
#else
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        error = QStringLiteral("This build saves the graph as PNG only, not as '%1'.").arg(path);
        return false;
    }
#endif
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setFont(font());
        PaintCharts(painter, size, false);
    }
    if (!picture.save(path, "PNG")) {
        error = QStringLiteral("The graph could not be written to '%1'.").arg(path);
        return false;
    }
    return true;
}

void PopulationGraph::Refresh() {
    if (series_.Revision() == requested_) {
        return;
    }
    if (pace_.isActive()) {
        waiting_ = true;
    } else {
        RequestRepaint();
    }
}

void PopulationGraph::RequestRepaint() {
    requested_ = series_.Revision();
    waiting_ = false;
    update();
    pace_.start();
}

void PopulationGraph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintCharts(painter, QSize(width(), height() - bar_->height()), true);
}

void PopulationGraph::PaintCharts(QPainter& painter, QSize size, bool cachedAxes) {
    // Lines without antialiasing: antialiased paths of a thousand points would cost a run
    // much of its speed even at the graph's pace.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int line = painter.fontMetrics().height();
    const std::vector<PopulationSpan> latest =
        latest_ > 0 ? LatestSpans(series_, latest_, 1024) : std::vector<PopulationSpan>();
    const std::vector<PopulationSpan>& spans = latest.empty() ? series_.Spans() : latest;

    QString heading = QStringLiteral("No population shown yet");
    if (!spans.empty()) {
        const PopulationSpan& now = spans.back();
        heading = QStringLiteral("Chronon %1: %2 fish, %3 sharks")
                      .arg(now.lastChronon)
                      .arg(now.fishLast)
                      .arg(now.sharksLast);
    }

    // Over time on the left, one above the other; the phase plot on the right.
    const QRect body(Gap, Gap / 2 + line + Gap / 2, size.width() - 2 * Gap,
                     size.height() - Gap - line - Gap / 2);
    const int timeWidth = body.width() * 3 / 5;
    const int half = (body.height() - Gap) / 2;
    const QRect fishPlace(body.left(), body.top(), timeWidth, half);
    const QRect sharkPlace(body.left(), body.top() + half + Gap, timeWidth, half);
    const QRect phasePlace(body.left() + timeWidth + Gap, body.top(),
                           body.width() - timeWidth - Gap, body.height());

    // The time axis ends at a whole step, so that the axes change only now and then: they
    // are drawn into a picture of their own and drawn again only when they change.
    const double first = spans.empty() ? 1 : spans.front().firstChronon;
    const double last = spans.empty() ? 1 : spans.back().lastChronon;
    const double xHigh = first + AxisTop(std::max(last - first, 10.0));
    std::int32_t fishPeak = series_.FishPeak();
    std::int32_t sharkPeak = series_.SharkPeak();
    if (!latest.empty()) {
        fishPeak = sharkPeak = 0;
        for (const PopulationSpan& span : latest) {
            fishPeak = std::max(fishPeak, span.fishHighest);
            sharkPeak = std::max(sharkPeak, span.sharksHighest);
        }
    }
    const AxesKey key{size, first, xHigh, AxisTop(fishPeak), AxisTop(sharkPeak)};
    // The phase plot keeps the whole run's scale, on which its older path is drawn.
    const double phaseFishTop = AxisTop(series_.FishPeak());
    const double phaseSharkTop = AxisTop(series_.SharkPeak());
    const auto drawAxes = [&](QPainter& axesPainter) {
        const QString chronon = QStringLiteral("chronon");
        fish_ = DrawAxes(axesPainter, fishPlace, first, xHigh, key.fishTop, chronon,
                         QStringLiteral("fish"), FishColour);
        sharks_ = DrawAxes(axesPainter, sharkPlace, first, xHigh, key.sharkTop, chronon,
                           QStringLiteral("sharks"), SharkColour);
        phase_ = DrawAxes(axesPainter, phasePlace, 0, phaseFishTop, phaseSharkTop,
                          QStringLiteral("fish"), QStringLiteral("sharks against fish"), Qt::black);
    };
    if (!cachedAxes) {
        // A saved picture (an SVG above all) gets its axes as lines and text of its own.
        axes_ = QPixmap();
        drawAxes(painter);
    } else {
        if (axes_.isNull() || !(key == axesKey_)) {
            axesKey_ = key;
            axes_ = QPixmap(size * devicePixelRatio());
            axes_.setDevicePixelRatio(devicePixelRatio());
            axes_.fill(Qt::white);
            QPainter axesPainter(&axes_);
            axesPainter.setFont(painter.font());
            drawAxes(axesPainter);
        }
        painter.drawPixmap(0, 0, axes_);
    }
    painter.setPen(Qt::black);
    painter.drawText(QRect(Gap, Gap / 2, size.width() - 2 * Gap, line), Qt::AlignLeft, heading);
    DrawTrack(painter, fish_, spans, &PopulationSpan::fishLowest, &PopulationSpan::fishHighest,
              &PopulationSpan::fishLast, FishColour);
    DrawTrack(painter, sharks_, spans, &PopulationSpan::sharksLowest,
              &PopulationSpan::sharksHighest, &PopulationSpan::sharksLast, SharkColour);
    const Chart& phase = phase_;

    // The whole run faint, its latest chronons dark: the cycles of a long run stay visible.
    const std::vector<PopulationSpan> recent = LatestSpans(series_, RecentChronons, 1024);
    QPolygonF path = PhasePath(phase, series_.Spans());
    if (!recent.empty() && recent.front().firstChronon > series_.Spans().front().firstChronon) {
        painter.setPen(QPen(OldPathColour, 0));
        painter.drawPolyline(path);
        path = PhasePath(phase, recent);
    }
    painter.setPen(QPen(PathColour, 0));
    painter.drawPolyline(path);
    if (!spans.empty()) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(path.back(), 3.5, 3.5);
    }
}

}  // namespace kelvane
