#include "ukelvane_eng.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <limits>
#include <string_view>
#include <thread>

#include "EditSettings.h"
#include "Grid.h"
#include "IntegerText.h"
#include "MenuFocus.h"
#include "PopulationGraph.h"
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
    frames_ = std::make_unique<ScreenFrames>(ui_->Label7, [this] { PublishCounts(); });

    ui_->UpDown1->Bind(ui_->Edit1);
    ui_->UpDown2->Bind(ui_->Edit2);
    ui_->Panel1->installEventFilter(this);
    shortcutPrecedence_ = std::make_unique<ShortcutPrecedence>(this);
    qApp->installEventFilter(shortcutPrecedence_.get());
    ui_->Edit3->setFocus();
    menuFocus_ = std::make_unique<MenuFocus>(this, ui_->MM1);

    FormCreate();
}

Tfkelvane::~Tfkelvane() {
    FormDestroy();
}

void Tfkelvane::Reseed(std::uint32_t seed) {
    random_ = MersenneRandom(seed);
}

// --- the cycle and the cycle's view --------------------------------------------------

bool Tfkelvane::PictureExists() const {
    return renderer_.HasPicture();
}

void Tfkelvane::ClearBitmap() {
    renderer_.ClearBitmap();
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
    if (graph_ != nullptr) {
        series_.Record(shown_.chronon, shown_.fish, shown_.sharks);
    }
    frames_->Written();
}

void Tfkelvane::PublishCounts() {
    ui_->Label7->Publish();
    ui_->Label5->Publish();
    ui_->Label1->Publish();
    ui_->Label2->Publish();
    if (graph_ != nullptr) {
        graph_->Refresh();
    }
}

// Beside the window's frame: on the right where the screen has room for the graph, else on
// the left, else as far right as the screen allows.
void Tfkelvane::OpenPopulationGraph() {
    if (graph_ != nullptr) {
        graph_->show();
        return;
    }
    graph_ = std::make_unique<PopulationGraph>(series_);
    if (shown_.chronon != 0) {
        series_.Record(shown_.chronon, shown_.fish, shown_.sharks);
    }
    // The main window alone keeps the program alive: closing it ends the program.
    graph_->setAttribute(Qt::WA_QuitOnClose, false);
    // The keys F2, Space and Esc stay with the main window.
    graph_->setAttribute(Qt::WA_ShowWithoutActivating);
    constexpr int Gap = 8;
    const QRect frame = frameGeometry();
    const QRect screen = this->screen()->availableGeometry();
    const int width = graph_->width();
    int left = frame.right() + 1 + Gap;
    if (left + width > screen.right() + 1) {
        left = frame.left() - Gap - width >= screen.left() ? frame.left() - Gap - width
                                                           : screen.right() + 1 - width;
    }
    graph_->move(std::max(left, screen.left()), frame.top());
    graph_->show();
}

void Tfkelvane::DrawCells(const Ocean& ocean, bool drawThisChronon) {
    drawing_.DrawThisChronon = drawThisChronon;
    renderer_.DrawCells(ocean.world(), ocean.FieldEdge(), drawing_);
}

void Tfkelvane::ShowPicture(bool drawThisChronon) {
    if (drawThisChronon && renderer_.HasPicture()) {
        ui_->PB1->ShowPicture(renderer_.FieldBitmap());
    }
}

void Tfkelvane::ClearSimulationMark() {
    ui_->M15->setChecked(false);
}

// --- start-up and shutdown --------------------------------------------------------------

void Tfkelvane::FormCreate() {
    random_ = MersenneRandom(seed_ ? *seed_ : SeedFromClock());
    drawing_.GuideLines = true;
    init();  // chronon 1; no picture yet: the population is placed but not shown
}

void Tfkelvane::FormActivate() {
    renderer_.MakePicture(ui_->PB1->size());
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
    if (seed_) {
        random_ = MersenneRandom(*seed_);  // the same start as the first one
    }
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
