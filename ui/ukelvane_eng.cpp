#include "ukelvane_eng.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QSaveFile>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QTextStream>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <limits>
#include <string_view>
#include <thread>

#include "CompanionPlace.h"
#include "EditSettings.h"
#include "Grid.h"
#include "IntegerText.h"
#include "MenuFocus.h"
#include "PopulationGraph.h"
#include "RuleParameters.h"
#include "ScreenFrames.h"
#include "ShortcutPrecedence.h"
#include "ui_ukelvane_eng.h"

namespace kelvane {

namespace {

// The window's frame opens where it was laid out.
const QPoint DesignedPosition(241, 47);
// Pixels of the drawing panel's height that are kept free around the field.
constexpr int PanelMargin = 30;
// The longest stretch the run loop sleeps without handling events.
constexpr std::int64_t PauseSliceMs = 400;

const QString IdleCaption = QStringLiteral("Simulation (F2)");
const QString RunningCaption = QStringLiteral("Stop (F2)");

}  // namespace

Tfkelvane::Tfkelvane(std::optional<std::uint32_t> seed, QWidget* parent)
    : QMainWindow(parent), ui_(new Ui::Tfkelvane), seed_(seed) {
    ui_->setupUi(this);

    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(12);
    setFont(font);
    // Fixed single border: title bar with the system menu and close button only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    move(DesignedPosition);

    // The two check boxes are rules of the ocean: a change acts from the next chronon on.
    const auto tickRule = [this](QCheckBox* box, bool Rules::*rule) {
        ocean_.rules().*rule = box->isChecked();
        connect(box, &QCheckBox::toggled, this,
                [this, rule](bool on) { ocean_.rules().*rule = on; });
    };
    tickRule(ui_->C2, &Rules::variant2);
    tickRule(ui_->C3, &Rules::stopAtExtinction);

    constexpr std::int32_t MaxAnimals = MaxFieldSize * MaxFieldSize;
    ui_->Label7->SetCaption("Chronons ", std::numeric_limits<std::int32_t>::min(),
                            std::numeric_limits<std::int32_t>::max());
    ui_->Label5->SetCaption("Game field ", 0, MaxFieldSize);
    ui_->Label1->SetCaption("Fish ", 0, MaxAnimals);
    ui_->Label2->SetCaption("Sharks ", 0, MaxAnimals);
    frames_ =
        std::make_unique<ScreenFrames>(ui_->Label7, [this](bool latest) { PublishCounts(latest); });

    ui_->UpDown1->Bind(ui_->Edit1);
    ui_->UpDown2->Bind(ui_->Edit2);
    ui_->Panel1->installEventFilter(this);
    shortcutPrecedence_ = std::make_unique<ShortcutPrecedence>(this);
    qApp->installEventFilter(shortcutPrecedence_.get());
    ui_->Edit3->setFocus();
    menuFocus_ = std::make_unique<MenuFocus>(this, ui_->MM1);
    // A key the menu does not use: the graph beside the window, opened again or raised.
    auto* graphKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this);
    connect(graphKey, &QShortcut::activated, this, &Tfkelvane::OpenPopulationGraph);

    FormCreate();
}

Tfkelvane::~Tfkelvane() {
    FormDestroy();
}

void Tfkelvane::Reseed(std::uint32_t seed) {
    random_ = MersenneRandom(seed);
    nextSeed_ = seed;
}

void Tfkelvane::PlaceFrom(std::uint32_t seed) {
    random_ = MersenneRandom(seed);
    populationSeed_ = seed;
    emptied_ = false;
    nextSeed_.reset();
    if (graph_ != nullptr) {
        graph_->ShowReplay(populationSeed_, ReplayCommand());
    }
}

bool Tfkelvane::SaveField(const QString& path, QString& error) const {
    const QImage& shown = ui_->PB1->Picture();
    if (shown.isNull() || !shown.save(path, "PNG")) {
        error = shown.isNull()
                    ? QStringLiteral("No field is shown to be saved.")
                    : QStringLiteral("The field could not be written to '%1'.").arg(path);
        return false;
    }
    return true;
}

// The lines before the table say what replays it; the table after them is the one
// kelvane-batch writes for the same seed and settings: its header, then chronon,fish,sharks.
bool Tfkelvane::SaveCounts(const QString& path, QString& error) const {
    const std::vector<ChrononCounts>& log = series_.Log();
    QString text;
    QTextStream out(&text);
    if (emptied_) {
        out << "# an emptied field, " << log.size() << " chronons: no seed places it again\n";
    } else {
        out << "# kelvane --seed " << populationSeed_ << ", " << log.size()
            << " chronons; with the same settings throughout, the rows below are those of:\n"
            << "# kelvane-batch --seed " << populationSeed_ << " --chronons " << log.size();
        for (const RuleParameter& parameter : kRuleParameters) {
            const std::int32_t value = parameter.get(ocean_.rules());
            if (parameter.variation == Variation::Switch) {
                if (value != 0) {
                    out << " --"
                        << QString::fromUtf8(parameter.flag.data(),
                                             static_cast<qsizetype>(parameter.flag.size()));
                }
            } else {
                out << " --"
                    << QString::fromUtf8(parameter.flag.data(),
                                         static_cast<qsizetype>(parameter.flag.size()))
                    << " " << value;
            }
        }
        if (!ocean_.rules().stopAtExtinction) {
            out << " --no-stop";
        }
        out << "\n";
    }
    out << "chronon,fish,sharks\n";
    for (std::size_t i = 0; i < log.size(); ++i) {
        out << i + 1 << ',' << log[i].fish << ',' << log[i].sharks << '\n';
    }
    out.flush();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        error = QStringLiteral("The counts could not be written to '%1': %2.")
                    .arg(path, file.errorString());
        return false;
    }
    return true;
}

void Tfkelvane::SaveAs(const QString& title, const QString& name, const QString& filter,
                       bool (Tfkelvane::*save)(const QString&, QString&) const) {
    const QString path = QFileDialog::getSaveFileName(graph_.get(), title, name, filter);
    QString error;
    if (!path.isEmpty() && !(this->*save)(path, error)) {
        QMessageBox::warning(graph_.get(), QStringLiteral("Kelvane"), error);
    }
}

QString Tfkelvane::ReplayCommand() const {
    return QStringLiteral("kelvane --seed %1").arg(populationSeed_);
}

// --- the cycle and the cycle's view --------------------------------------------------

bool Tfkelvane::PictureExists() const {
    return renderer_.HasPicture();
}

void Tfkelvane::ClearBitmap() {
    renderer_.ClearBitmap();
    pictureWaiting_ = false;  // the picture waiting is gone
}

void Tfkelvane::PreparePicture(int fieldEdge) {
    renderer_.PreparePicture(drawing_, fieldEdge, ui_->PB1->size());
}

// Written on every call; shown at once outside a run and at the screen's pace in one.
void Tfkelvane::ShowCounts(const Ocean& ocean) {
    ui_->Label7->WriteCount(ocean.world().Chronon);
    ui_->Label5->WriteCount(ocean.FieldEdge());
    ui_->Label1->WriteCount(ocean.world().FishCount);
    ui_->Label2->WriteCount(ocean.world().SharkCount);
    shown_ = {ocean.world().Chronon, ocean.world().FishCount, ocean.world().SharkCount};
    // Kept also while the graph is closed: opened again, or saved, it has the whole run.
    series_.Record(shown_.chronon, shown_.fish, shown_.sharks);
    frames_->Written();
}

void Tfkelvane::PublishCounts(bool latest) {
    const bool picture = pictureWaiting_ && renderer_.HasPicture();
    pictureWaiting_ = false;
    if (picture) {
        ui_->PB1->ShowPicture(renderer_.FieldBitmap());
    }
    if (latest) {
        ui_->Label7->Publish();
        ui_->Label1->Publish();
        ui_->Label2->Publish();
    } else if (picture) {
        ui_->Label7->ShowEarlierCount(drawn_.chronon);
        ui_->Label1->ShowEarlierCount(drawn_.fish);
        ui_->Label2->ShowEarlierCount(drawn_.sharks);
    }
    ui_->Label5->Publish();
    if (graph_ != nullptr) {
        graph_->Refresh();
    }
}

void Tfkelvane::OpenPopulationGraph() {
    if (graph_ == nullptr) {
        graph_ = std::make_unique<PopulationGraph>(series_);
        // The main window alone keeps the program alive: closing it ends the program.
        graph_->setAttribute(Qt::WA_QuitOnClose, false);
        // Opening it leaves the keyboard with the main window.
        graph_->setAttribute(Qt::WA_ShowWithoutActivating);
        // Its keys act on the main window as they would there.
        connect(graph_.get(), &PopulationGraph::RunPressed, this, &Tfkelvane::button1click);
        connect(graph_.get(), &PopulationGraph::StepPressed, this, &Tfkelvane::button2click);
        connect(graph_.get(), &PopulationGraph::SaveFieldPressed, this, [this] {
            SaveAs(QStringLiteral("Save the field"), QStringLiteral("kelvane-field.png"),
                   QStringLiteral("PNG picture (*.png)"), &Tfkelvane::SaveField);
        });
        connect(graph_.get(), &PopulationGraph::SaveCountsPressed, this, [this] {
            SaveAs(QStringLiteral("Save the counts"),
                   QStringLiteral("kelvane-seed-%1.csv").arg(populationSeed_),
                   QStringLiteral("CSV table (*.csv)"), &Tfkelvane::SaveCounts);
        });
        graph_->ShowReplay(emptied_ ? std::nullopt : std::optional(populationSeed_),
                           ReplayCommand());
    }
    if (!graph_->isVisible()) {
        graphPlaceChecks_ = 0;
        PlaceGraph();
        graph_->show();
    }
    graph_->raise();
}

// Placed again once the main window's frame is at its place: until then neither frame is
// known (PlaceFrame).
void Tfkelvane::PlaceGraph() {
    constexpr int Gap = 8;
    // The graph's border and title bar, once the window manager has framed it; before, the
    // main window's under the same window manager are the best guess.
    QMargins margins =
        graph_->windowHandle() != nullptr ? graph_->windowHandle()->frameMargins() : QMargins();
    const bool framed = !margins.isNull();
    if (!framed && windowHandle() != nullptr) {
        margins = windowHandle()->frameMargins();
    }
    const auto box = [](const QRect& rect) {
        return ScreenBox{rect.left(), rect.top(), rect.width(), rect.height()};
    };
    const QRect frame = frameGeometry();
    const int panelLeft = ui_->Panel3->mapToGlobal(QPoint(0, 0)).x();
    const QRect panel(panelLeft, frame.top(), frame.right() + 1 - panelLeft, frame.height());
    const QSize wanted = PopulationGraph::FullSize.grownBy(margins);
    const QSize least = graph_->minimumSize().grownBy(margins);
    const ScreenBox place =
        PlaceCompanion({box(frame), box(panel), box(screen()->availableGeometry()), wanted.width(),
                        wanted.height(), least.width(), least.height(), Gap});
    const QRect target(place.left, place.top, place.width, place.height);
    if (framed && graph_->frameGeometry() == target) {
        return;
    }
    graph_->setGeometry(target - margins);
    // As with the main window's frame, no event tells when the window manager has framed
    // the graph and carried out the move: the place is checked again a few times.
    if (graphPlaceChecks_ < GraphPlaceChecks) {
        ++graphPlaceChecks_;
        QTimer::singleShot(50, graph_.get(), [this] {
            if (graph_->isVisible()) {
                PlaceGraph();
            }
        });
    }
}

void Tfkelvane::DrawCells(const Ocean& ocean, bool drawThisChronon) {
    drawing_.DrawThisChronon = drawThisChronon;
    renderer_.DrawCells(ocean.world(), ocean.FieldEdge(), drawing_);
}

// Outside a run at once; during a run at the next refresh of the screen, with the counts
// of this chronon (PublishCounts). Between two drawn chronons FieldBitmap changes only by
// ClearBitmap, which drops the waiting picture.
void Tfkelvane::ShowPicture(bool drawThisChronon) {
    if (!drawThisChronon || !renderer_.HasPicture()) {
        return;
    }
    if (runLoops_ > 0) {
        pictureWaiting_ = true;
        drawn_ = shown_;
    } else {
        ui_->PB1->ShowPicture(renderer_.FieldBitmap());
    }
}

void Tfkelvane::ClearSimulationMark() {
    ui_->M15->setChecked(false);
}

// --- start-up and shutdown --------------------------------------------------------------

void Tfkelvane::FormCreate() {
    PlaceFrom(seed_ ? *seed_ : SeedFromClock());
    drawing_.GuideLines = true;
    init();  // chronon 1; no picture yet: the population is placed but not shown
}

void Tfkelvane::FormActivate() {
    renderer_.MakePicture(ui_->PB1->size());
    pictureWaiting_ = false;  // the new picture is white
    ocean_.SetFieldEdge(StandardFieldEdge);
}

void Tfkelvane::FormClose() {
    flags_.Halted = true;
    closed_ = true;
}

void Tfkelvane::FormDestroy() {
    if (renderer_.HasPicture()) {
        renderer_.ReleasePicture();
        emit PictureReleased();
    }
}

void Tfkelvane::init() {
    cycle_.init();
}

// The shown picture is dropped first: when the current chronon is not a drawn one the
// drawing area stays white until the next drawn chronon. The counts are shown at once, also
// during a run: the window was just exposed and is repainted now.
void Tfkelvane::PB1P() {
    ui_->PB1->ForgetPicture();
    ClearBitmap();
    RunCycle();
    PublishCounts();
}

bool Tfkelvane::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        FormActivate();
    }
    return QMainWindow::event(event);
}

// Under an X server without a window manager the window is exposed before it is
// activated, if ever; the picture must exist before the first exposure.
void Tfkelvane::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!exposureWatched_ && windowHandle() != nullptr) {
        windowHandle()->installEventFilter(this);
        exposureWatched_ = true;
        FormActivate();
    }
}

// The designed place is that of the window's frame. Until a window manager has framed the
// window the toolkit places its client area there; once the frame is known the client area
// moves once, by the frame's border and title bar. A busy window manager may frame the
// window after its first exposure, or carry out the move before it has framed it, and no
// event tells of either, so the place is checked again a few times after each exposure
// until the frame is where it belongs. Without a window manager there never is a frame and
// the checking ends after FrameChecks tries.
void Tfkelvane::PlaceFrame() {
    constexpr int FrameChecks = 40;
    constexpr int FrameCheckGapMs = 50;
    if (framePlaced_ || closed_) {
        return;
    }
    const QMargins margins = windowHandle()->frameMargins();
    if (!margins.isNull()) {
        const QPoint client = DesignedPosition + QPoint(margins.left(), margins.top());
        if (geometry().topLeft() == client) {
            framePlaced_ = true;
            if (graph_ != nullptr && graph_->isVisible()) {
                PlaceGraph();
            }
            return;
        }
        setGeometry(QRect(client, size()));
    }
    if (!frameCheckPending_ && frameChecks_ < FrameChecks) {
        frameCheckPending_ = true;
        ++frameChecks_;
        QTimer::singleShot(FrameCheckGapMs, this, [this] {
            frameCheckPending_ = false;
            PlaceFrame();
        });
    }
}

void Tfkelvane::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

// The repaint answers the window system's exposure of the window, never the widgets' own
// paint events: a paint caused by handing over a picture must not run a cycle again.
bool Tfkelvane::eventFilter(QObject* watched, QEvent* event) {
    if (exposureWatched_ && watched == windowHandle() && event->type() == QEvent::Expose) {
        if (windowHandle()->isExposed()) {
            PlaceFrame();
            PB1P();
        }
    } else if (watched == ui_->Panel1 && event->type() == QEvent::Resize) {
        Panel1Resize();
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- settings ---------------------------------------------------------------------------

std::int32_t Tfkelvane::EditValue(const QLineEdit* edit) const {
    const QByteArray text = edit->text().toUtf8();
    return LenientInteger(
        std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

void Tfkelvane::E10C() {
    ApplyEditValues({EditValue(ui_->Edit3), EditValue(ui_->Edit4), EditValue(ui_->Edit5),
                     EditValue(ui_->Edit6), EditValue(ui_->Edit7), EditValue(ui_->Edit2)},
                    ocean_.rules(), flags_);
}

void Tfkelvane::T2Change() {
    const QString text = ui_->Edit1->text();
    const QByteArray utf8 = text.toUtf8();
    const auto value =
        StrictInteger(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    if (value) {
        flags_.DelayLevel = *value;
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Kelvane"),
                    QStringLiteral("'%1' is not a valid integer value.").arg(text), QMessageBox::Ok,
                    this);
    // The text stands in the box as typed, even when it looks like markup ("<b>5").
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// Cells are sized for the standard field the layout was made for, whatever the ocean's edge.
void Tfkelvane::Panel1Resize() {
    drawing_.CellSize = (ui_->Panel1->height() - PanelMargin) / StandardFieldEdge;
}

// --- run control ------------------------------------------------------------------------

void Tfkelvane::ShowIdle() {
    ui_->M15->setChecked(false);
    ui_->Button1->setText(IdleCaption);
}

void Tfkelvane::button1click() {
    if (!flags_.Halted) {
        // Called from the message processing of a running loop: end it.
        flags_.Halted = true;
        ShowIdle();
        return;
    }
    // Input queued before the close (a click on the start button just after Esc, during
    // a pause) still arrives after it. A run started then would keep the application
    // alive with its window gone and nothing left to stop the run.
    if (closed_) {
        return;
    }
    flags_.Halted = false;
    ui_->Button1->setText(RunningCaption);
    ui_->M15->setChecked(true);
    ++runLoops_;
    frames_->BeginRun();
    do {
        flags_.StepRequested = true;
        RunCycle();
        frames_->AfterCycle();
        Pause();
        QCoreApplication::processEvents();
        HoldWhileMenuOpen();
    } while (!flags_.Halted);
    frames_->EndRun();
    --runLoops_;
    ShowIdle();
}

void Tfkelvane::Pause() {
    if (flags_.DelayLevel <= 0) {
        return;
    }
    // The screen shows the cycle just run while the loop sleeps.
    frames_->PaintNow();
    std::int64_t remaining = static_cast<std::int64_t>(flags_.DelayLevel) * flags_.DelayLevel;
    while (remaining > 0) {
        const std::int64_t slice = std::min(remaining, PauseSliceMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(slice));
        remaining -= slice;
        if (remaining > 0) {
            QCoreApplication::processEvents();
            if (flags_.Halted) {
                return;
            }
        }
    }
}

bool Tfkelvane::MenuOpen() const {
    const QWidget* menu = qobject_cast<const QMenu*>(QApplication::activePopupWidget());
    for (const QWidget* owner = menu; owner != nullptr; owner = owner->parentWidget()) {
        if (owner == this) {
            return true;
        }
    }
    return false;
}

// A user who opens a menu during a run looks at the state in which they opened it: the
// run waits, handling events (the screen shows the last cycle meanwhile), until the menu
// closes or something ends the run.
void Tfkelvane::HoldWhileMenuOpen() {
    while (!flags_.Halted && MenuOpen()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void Tfkelvane::button2click() {
    if (!flags_.Halted) {
        flags_.Halted = true;
        return;
    }
    flags_.StepRequested = true;
    RunCycle();
}

void Tfkelvane::button3click() {
    if (!flags_.Halted) {
        flags_.Halted = true;
        return;
    }
    // The command is this sequence as it was designed: init resets and shows the new
    // population itself, and the clear and the cycle after it show the same state once
    // more. The repeat is kept on purpose: a cycle without a step changes nothing further,
    // so the picture, the labels and the extinction rule come out as after init alone, and
    // the command keeps its designed order of effects.
    // Every population is placed from a seed of its own, so that it can be replayed: the
    // seed given (the same start as the first one), the one Reseed set, or else one drawn
    // from the generator, so that the same first seed still gives the same course.
    PlaceFrom(seed_ ? *seed_ : nextSeed_ ? *nextSeed_ : random_.NextWord());
    ResetWorld();  // no step requested, chronon 1
    init();
    ClearBitmap();
    RunCycle();
}

void Tfkelvane::S8Click() {
    if (!flags_.Halted) {
        flags_.Halted = true;
        return;
    }
    DeleteField();
    emptied_ = true;
    if (graph_ != nullptr) {
        graph_->ShowReplay(std::nullopt, ReplayCommand());
    }
}

void Tfkelvane::S2C() {
    drawing_.GuideLines = !drawing_.GuideLines;
    ui_->M18->setChecked(drawing_.GuideLines);
    ClearBitmap();
    RunCycle();
}

void Tfkelvane::S7Click() {
    flags_.Halted = true;
    close();
}

}  // namespace kelvane
