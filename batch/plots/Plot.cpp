/*
 * Gathers a stream of runs and draws them as one page. For each run BeginRun finds or adds the
 * track for its parameter values and picks the series it feeds, Cycle adds every cycle's counts to
 * them, and EndRun folds the outcome into the track and clears the per-run pointers, so the calls
 * must come in that order. Draw then picks the run page for at most one run and the sweep page
 * otherwise.
 */
#include "Plot.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <set>

#include "PlotPages.h"

namespace kelvane {

Plot::Plot(PlotContext context) : context_(std::move(context)) {}

Plot::~Plot() = default;

void Plot::BeginRun(const PlotRun& run) {
    ++runs_;
    numbers_.Add(run.number);
    statistics_.BeginRun(run);
    summary_ = RunSummary{};
    cycles_ = 0;
    // try_emplace keeps the settings of the first run with a key, and std::map nodes never move,
    // so combination_ stays valid while later keys are added.
    auto [found, added] = combinations_.try_emplace(ValuesOf(run.settings), run.settings);
    combination_ = &found->second;
    // Only the insertion that passes kPanelLimit, the 101st combination, switches panels off, and
    // nothing turns them back on.
    if (added && combinations_.size() > kPanelLimit && panels_) {
        // Too many combinations for panels: only the maps are drawn, which need no series.
        panels_ = false;
        for (auto& [values, track] : combinations_) {
            track.mean.reset();
            track.band.reset();
            track.replicates.clear();
            track.replicates.shrink_to_fit();
        }
    }
    replicate_ = nullptr;
    if (panels_) {
        if (!combination_->mean) {
            combination_->mean = std::make_unique<OngoingMean>(CombinationTrack::kResolution);
            // The band needs its buckets before the runs: only where the length is known.
            if (context_.chronons) {
                combination_->band =
                    std::make_unique<MeanBand>(*context_.chronons, CombinationTrack::kResolution);
            }
        }
        // Only the first kShownReplicates runs of a combination get a series of their own; later
        // runs still feed its mean and band.
        if (combination_->replicates.size() < CombinationTrack::kShownReplicates) {
            replicate_ = &combination_->replicates.emplace_back(CombinationTrack::kResolution);
        }
    }
    // The second BeginRun drops the first run's details, so Single() is non-null only while
    // exactly one run has begun.
    if (runs_ == 1) {
        single_ = std::make_unique<RunDetail>();
        single_->run = run;
    } else {
        single_.reset();  // a sweep: the details of its first run are not drawn
    }
}

// Needs a BeginRun first, as combination_ is dereferenced; cycles_ is this cycle's index within
// the run, counting from 0.
void Plot::Cycle(const CycleCounts& counts) {
    summary_.Add(counts);
    statistics_.Cycle(counts);
    if (combination_->mean) {
        combination_->mean->Add(cycles_, counts);
    }
    if (combination_->band) {
        combination_->band->Add(cycles_, counts);
    }
    if (replicate_ != nullptr) {
        replicate_->Add(counts);
    }
    if (single_) {
        single_->series.Add(counts);
        single_->density.Add(counts.fish, counts.sharks);
        single_->recent.Add(counts);
        // The path grows to kPathLimit cycles and the next cycle clears it for good, e.g. at cycle
        // 4001 of a 5000-cycle run.
        if (single_->pathComplete) {
            if (single_->path.size() < RunDetail::kPathLimit) {
                single_->path.push_back(counts);
            } else {
                single_->pathComplete = false;
                single_->path.clear();
                single_->path.shrink_to_fit();
            }
        }
    }
    ++cycles_;
}

void Plot::EndRun(const std::optional<RunOutcome>& known) {
    CombinationTrack& track = *combination_;
    ++track.runs;
    longest_ = std::max(longest_, cycles_);
    const RunOutcome outcome = known ? *known : OutcomeOf(summary_);
    statistics_.EndRun(known);
    ++track.ends[static_cast<std::size_t>(outcome.end)];
    // Only runs that have a mean are counted, so the average is the sum over fishMeanRuns, not
    // over all runs.
    if (outcome.fishMean) {
        track.fishMeanSum += *outcome.fishMean;
        ++track.fishMeanRuns;
    }
    if (outcome.sharksMean) {
        track.sharksMeanSum += *outcome.sharksMean;
        ++track.sharksMeanRuns;
    }
    // A run that ended adds nothing after its last cycle: what it would have shown is not
    // known (with the fish gone its sharks may live on, as breeders do).
    if (track.mean) {
        track.mean->EndRun(cycles_);
    }
    if (track.band) {
        track.band->EndRun(cycles_);
    }
    if (runs_ == 1) {
        singleSummary_ = summary_;
    }
    combination_ = nullptr;
    replicate_ = nullptr;
}

// e.g. a requested length of 1000 and a 1200-cycle run give 1200; no requested length and no run
// give 0.
std::int64_t Plot::Horizon() const {
    return std::max(longest_, context_.chronons.value_or(0));
}

std::vector<Parameter> Plot::Swept() const {
    std::vector<Parameter> swept;
    // A parameter is swept when the combination keys hold two or more values at its index: keys
    // (3, 5) and (3, 6) sweep only the second.
    for (std::size_t p = 0; p < kParameters.size(); ++p) {
        std::set<std::int32_t> values;
        for (const auto& [key, track] : combinations_) {
            values.insert(key[p]);
        }
        if (values.size() > 1) {
            swept.push_back(kParameters[p]);
        }
    }
    return swept;
}

const stats::CombinationStatistics* Plot::StatisticsOf(const ParameterValues& key) const {
    return statistics_.Statistics().Find({key.begin(), key.end()});
}

DrawnPlot Plot::Draw(std::ostream& out, PlotFormat format) const {
    const bool single = runs_ <= 1;
    const PageSize size = single ? RunPageSize() : SweepPageSize(*this);
    // PNG pages are kept to a few million pixels, whatever the sweep.
    const double pixels = std::min(1.5, 4200 / std::max(size.width, size.height));
    PlotCanvas canvas(size.width, size.height, format, out, pixels);
    canvas.SetMetadata(context_.metadata);
    if (single) {
        DrawRunPage(canvas, *this, context_);
    } else {
        DrawSweepPage(canvas, *this, context_);
    }
    DrawnPlot drawn;
    drawn.width = size.width;
    drawn.height = size.height;
    drawn.textBoxes = canvas.TextBoxes();
    drawn.texts = canvas.Texts();
    drawn.ok = canvas.Finish();
    return drawn;
}

// Draws a centred title, then each non-empty line below it, and returns the y just under the last
// line drawn.
double DrawHeading(PlotCanvas& canvas, double top, const std::string& title,
                   const std::vector<std::string>& lines) {
    const double width = canvas.Width() - 2 * kPageMargin;
    const Font titleFont{17, true};
    canvas.Text(title, kPageMargin, top, width, titleFont, Align::Centre, kTextColour, 9);
    double y = top + canvas.LineHeight(titleFont) + 4;
    const Font lineFont{12.5, false};
    for (const std::string& line : lines) {
        if (!line.empty()) {
            canvas.Text(line, kPageMargin, y, width, lineFont, Align::Centre, kNoteColour, 7);
            y += canvas.LineHeight(lineFont) + 2;
        }
    }
    return y;
}

double DrawLegend(PlotCanvas& canvas, double x, double top, double width,
                  const std::vector<LegendEntry>& entries, Font font) {
    const double line = canvas.LineHeight(font);
    const double mark = line * 1.8;
    const double gap = line * 0.4;
    const double spacing = line * 1.2;
    // Shrink the font until the row fits, keeping every entry.
    double total = 0;
    // Only the text widths shrink here: mark, gap and spacing keep the sizes of the font passed
    // in. Stops after 12 tries or at size 6.
    for (int attempt = 0; attempt < 12; ++attempt) {
        total = 0;
        for (const LegendEntry& e : entries) {
            total += mark + gap + canvas.TextWidth(e.text, font) + spacing;
        }
        total -= spacing;
        if (total <= width || font.size <= 6) {
            break;
        }
        font.size = std::max(6.0, font.size * 0.92);
    }
    // Needs a smallest text set by UseUnits and two or more entries; a lone entry that still does
    // not fit is drawn clipped, which ends the recursion.
    if (total > width && canvas.SmallestText() > 0 && entries.size() > 1) {
        // On paper the type keeps its size: the entries take as many rows as they need.
        std::vector<LegendEntry> row;
        double used = 0;
        for (const LegendEntry& e : entries) {
            const double entryWidth = mark + gap + canvas.TextWidth(e.text, font) + spacing;
            // Greedy rows, each taking at least one entry; each recursive call draws one row and
            // returns the top of the next.
            if (!row.empty() && used + entryWidth - spacing > width) {
                top = DrawLegend(canvas, x, top, width, row, font);
                row.clear();
                used = 0;
            }
            row.push_back(e);
            used += entryWidth;
        }
        return DrawLegend(canvas, x, top, width, row, font);
    }
    // Centred when the row fits; otherwise it starts at x and each text is cut to the room left.
    double at = x + std::max(0.0, (width - total) / 2);
    const double middle = top + canvas.LineHeight(font) / 2;
    for (const LegendEntry& e : entries) {
        switch (e.mark) {
            case LegendEntry::Mark::BoldLine:
            case LegendEntry::Mark::ThinLine:
                canvas.SetColour(e.colour, e.alpha);
                cairo_set_line_width(canvas.Context(),
                                     e.mark == LegendEntry::Mark::BoldLine ? 2.2 : 0.8);
                cairo_move_to(canvas.Context(), at, middle);
                cairo_line_to(canvas.Context(), at + mark, middle);
                cairo_stroke(canvas.Context());
                break;
            case LegendEntry::Mark::Swatch:
                canvas.FillRect({at, middle - line * 0.35, mark, line * 0.7}, e.colour, e.alpha);
                break;
            case LegendEntry::Mark::Dot:
                canvas.SetColour(e.colour, e.alpha);
                cairo_new_path(canvas.Context());
                cairo_arc(canvas.Context(), at + mark / 2, middle, line * 0.3, 0, 2 * M_PI);
                cairo_fill(canvas.Context());
                break;
        }
        at += mark + gap;
        const double textWidth = std::min(canvas.TextWidth(e.text, font), x + width - at);
        canvas.Text(e.text, at, top, textWidth, font, Align::Left, kTextColour, 6);
        at += textWidth + spacing;
    }
    return top + canvas.LineHeight(font);
}

std::string Describe(const BatchSettings& settings, const std::vector<Parameter>& which) {
    const ParameterValues values = ValuesOf(settings);
    std::string text;
    for (const Parameter p : which) {
        text += (text.empty() ? "" : ", ") + ParameterText(p, values[static_cast<std::size_t>(p)]);
    }
    return text;
}

}  // namespace kelvane
