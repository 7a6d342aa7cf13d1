#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <sstream>
#include <thread>

#include "CommandFixture.h"
#include "DataPackage.h"
#include "Interruption.h"
#include "SweepFolder.h"

namespace kelvane {
namespace {

using ResumeTest = CommandTest;

// 12 runs that take a few seconds together on two threads.
const std::vector<std::string> kPlan = {"--seed",     "9",    "--fish-breed", "3:5", "--runs", "4",
                                        "--chronons", "1000", "--threads",    "2"};
const std::vector<std::string> kFiles = {"-o",     "DIR/t.csv", "--summary", "DIR/s.csv",
                                         "--plot", "DIR/p.svg", "--stats",   "DIR/st.csv"};

// The real program, in its own process, so that it can be interrupted by a signal.
class Program {
public:
    Program(const std::vector<std::string>& arguments, const fs::path& log) {
        pid_ = ::fork();
        if (pid_ == 0) {
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
            ExecProgram(arguments);
        }
    }
    void Signal(int signal) const { ::kill(pid_, signal); }
    // The wait status.
    int Wait() const {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        return status;
    }
    // The wait status, or nothing when the process still runs after `limit`: then it is
    // killed, so that a failing test leaves no process behind.
    std::optional<int> WaitAtMost(std::chrono::seconds limit) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= end) {
                Signal(SIGKILL);
                Wait();
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return status;
    }

private:
    pid_t pid_ = -1;
};

// Waits until the kept folder holds its plan and counts at least `runs` delivered runs
// (or a time limit).
void AwaitCheckpoint(const fs::path& folder, std::int64_t runs) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((!fs::exists(folder / "plan") ||
            SweepFolder::ReadCheckpoint(folder.string()).runs < runs) &&
           std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// SIGTERM at the start, early and late in the sweep, each time followed by the same
// command with --resume: the files end byte-identical to an uninterrupted sweep, and an
// interrupted command leaves nothing under the output names. A table that keeps every
// 5th chronon holds too little for the plot and the statistics: theirs still match. (That
// sweep is longer: its first checkpoint, after a second, must come before its end.) A
// sample's design is resumed the same way, and so are replicates that stop early.
struct InterruptedSweep {
    std::vector<std::string> plan;
    bool replays = false;  // the kept runs run again for the plot and the statistics
};

// Names each case in test listings: "every chronon" or "thinned, kept runs run again", and
// ", a sample's design" for a sample, ", replicates until sure" for --runs-until.
void PrintTo(const InterruptedSweep& sweep, std::ostream* out) {
    *out << (sweep.replays ? "thinned, kept runs run again" : "every chronon")
         << (std::find(sweep.plan.begin(), sweep.plan.end(), "--sample") != sweep.plan.end()
                 ? ", a sample's design"
                 : "")
         << (std::find(sweep.plan.begin(), sweep.plan.end(), "--runs-until") != sweep.plan.end()
                 ? ", replicates until sure"
                 : "");
}

class InterruptedSweepTest : public CommandTest,
                             public ::testing::WithParamInterface<InterruptedSweep> {};

TEST_P(InterruptedSweepTest, ResumesToTheSameFilesWhateverTheMoment) {
    const std::vector<std::string>& plan = GetParam().plan;
    ASSERT_EQ(Run(With(plan, {"-o", "DIR/ref.csv", "--summary", "DIR/ref-s.csv", "--plot",
                              "DIR/ref.svg", "--stats", "DIR/ref-st.csv"}))
                  .exit,
              0);
    const std::vector<std::string> command = With(With(plan, kFiles), {"--resume"});
    std::vector<std::string> expanded;
    for (const std::string& a : command) {
        expanded.push_back(Expand(a));
    }
    const fs::path log = dir_ / "log.txt";
    for (const std::int64_t moment : {0, 3, 9}) {
        const Program program(expanded, log);
        AwaitCheckpoint(dir_ / "t.csv.partial", moment);
        program.Signal(SIGTERM);
        const int status = program.Wait();
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            break;  // a fast machine finished first: the comparison below still holds
        }
        ASSERT_TRUE(WIFSIGNALED(status)) << Read("log.txt");
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
        for (const char* name : {"t.csv", "s.csv", "p.svg", "st.csv", "t.csv.datapackage.json"}) {
            EXPECT_FALSE(fs::exists(dir_ / name)) << name << " after SIGTERM at " << moment;
        }
        EXPECT_TRUE(fs::is_directory(dir_ / "t.csv.partial"));
    }
    const Outcome last = Run(command);
    ASSERT_EQ(last.exit, 0) << last.err << Read("log.txt");
    if (GetParam().replays &&
        (last.err + Read("log.txt")).find("the kept runs run again") == std::string::npos) {
        GTEST_SKIP() << "the sweep finished before it could be interrupted with runs kept";
    }
    EXPECT_EQ(Read("t.csv"), Read("ref.csv"));
    EXPECT_EQ(Read("s.csv"), Read("ref-s.csv"));
    EXPECT_EQ(Read("p.svg"), Read("ref.svg"));
    EXPECT_EQ(Read("st.csv"), Read("ref-st.csv"));
    EXPECT_EQ(Files(),
              (std::vector<std::string>{"log.txt", "p.svg", "ref-s.csv", "ref-st.csv", "ref.csv",
                                        "ref.csv.datapackage.json", "ref.svg", "s.csv", "st.csv",
                                        "t.csv", "t.csv.datapackage.json"}));
}

INSTANTIATE_TEST_SUITE_P(
    Tables, InterruptedSweepTest,
    ::testing::Values(
        InterruptedSweep{kPlan},
        InterruptedSweep{{"--seed", "9", "--fish-breed", "3:5", "--runs", "8", "--chronons", "3000",
                          "--threads", "2", "--every", "5"},
                         true},
        // A design resumes as a grid does (its rows are on record).
        InterruptedSweep{{"--seed", "9", "--sample", "lhs:5", "--fish-breed", "3:9", "--fasting",
                          "2:6", "--runs", "4", "--chronons", "1500", "--threads", "2"}},
        // Replicates until sure resume with the runs the stop skipped and what
        // it knows of the combination under way: the first combination takes its
        // cap of 30 runs, the second stops after 10.
        InterruptedSweep{{"--seed", "9", "--shark-breed", "4,12", "--fish-breed", "3", "--runs",
                          "30", "--runs-until", "0.3", "--chronons", "2000", "--threads", "2"}},
        InterruptedSweep{
            {"--seed", "9", "--shark-breed", "4,12", "--fish-breed", "3", "--runs", "30",
             "--runs-until", "0.3", "--chronons", "3000", "--threads", "2", "--every", "5"},
            true}));

// What kill -9 leaves (runs under way, unfinished files, more rows than the checkpoint
// counts) is taken up or removed by --resume.
TEST_F(ResumeTest, TheLeftoverOfAKilledProcessIsResumed) {
    ASSERT_EQ(Run(With(kPlan, {"-o", "DIR/ref.csv", "--summary", "DIR/ref-s.csv", "--plot",
                               "DIR/ref.svg", "--stats", "DIR/ref-st.csv"}))
                  .exit,
              0);
    std::vector<std::string> command;
    for (const std::string& a : With(kPlan, kFiles)) {
        command.push_back(Expand(a));
    }
    const Program program(command, dir_ / "log.txt");
    AwaitCheckpoint(dir_ / "t.csv.partial", 4);
    program.Signal(SIGKILL);
    const int status = program.Wait();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        // Descheduled past the last run (a busy machine): there is no leftover to take up.
        GTEST_SKIP() << "the sweep finished before it could be killed";
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << Read("log.txt");
    ASSERT_TRUE(fs::exists(dir_ / "t.csv.partial" / "plan"));

    const Outcome again = Run(With(kPlan, kFiles));
    EXPECT_EQ(again.exit, 2) << "without --resume the kept runs are not touched";
    EXPECT_NE(again.err.find("add --resume"), std::string::npos) << again.err;

    // The descriptor records the first start, not the resumption's.
    const std::string started = Read("t.csv.partial/started");
    ASSERT_FALSE(started.empty());
    const Outcome resumed = Run(With(With(kPlan, kFiles), {"--resume"}));
    ASSERT_EQ(resumed.exit, 0) << resumed.err;
    EXPECT_EQ(ReadDataPackage((dir_ / "t.csv.datapackage.json").string()).provenance.started + '\n',
              started);
    EXPECT_NE(resumed.err.find("kelvane-batch: resuming: "), std::string::npos) << resumed.err;
    EXPECT_EQ(Read("t.csv"), Read("ref.csv"));
    EXPECT_EQ(Read("s.csv"), Read("ref-s.csv"));
    EXPECT_EQ(Read("p.svg"), Read("ref.svg"));
    EXPECT_EQ(Read("st.csv"), Read("ref-st.csv"));
    EXPECT_EQ(Files(),
              (std::vector<std::string>{"log.txt", "p.svg", "ref-s.csv", "ref-st.csv", "ref.csv",
                                        "ref.csv.datapackage.json", "ref.svg", "s.csv", "st.csv",
                                        "t.csv", "t.csv.datapackage.json"}));
}

// Opens the FIFO at `path` for writing as soon as a reader has opened it, -1 when none
// has within a generous limit.
int OpenWhenRead(const fs::path& path) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int writer = -1;
    while ((writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
           errno == ENXIO && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return writer;
}

// Where nothing checks for a stop request (a join reading its parts, a plot reading its
// table), the first Ctrl-C ends the command as the signal does and leaves nothing under
// the output names. The input here is a pipe that is never written: without the signal
// the command would wait for ever.
TEST_F(ResumeTest, CtrlCEndsACommandThatRunsNothingAtOnce) {
    ASSERT_EQ(::mkfifo((dir_ / "part.csv").c_str(), 0600), 0);
    const std::vector<std::pair<const char*, std::vector<std::string>>> commands = {
        {"--join",
         With(kSweep, {"--join", "DIR/part.csv", "-o", "DIR/out.csv", "--summary", "DIR/s.csv"})},
        {"--from", {"--from", "DIR/part.csv", "--plot", "DIR/out.svg"}}};
    for (const auto& [what, command] : commands) {
        SCOPED_TRACE(what);
        std::vector<std::string> expanded;
        for (const std::string& a : command) {
            expanded.push_back(Expand(a));
        }
        const Program program(expanded, dir_ / "log.txt");
        // Once the command reads the pipe, its signal handlers are in place.
        const int writer = OpenWhenRead(dir_ / "part.csv");
        if (writer < 0) {
            program.Signal(SIGKILL);
            program.Wait();
            FAIL() << "the command never opened its input: " << Read("log.txt");
        }
        program.Signal(SIGINT);
        const std::optional<int> status = program.WaitAtMost(std::chrono::seconds(60));
        ::close(writer);
        ASSERT_TRUE(status.has_value()) << "Ctrl-C did not end the command";
        ASSERT_TRUE(WIFSIGNALED(*status)) << Read("log.txt");
        EXPECT_EQ(WTERMSIG(*status), SIGINT);
        EXPECT_EQ(Files(), (std::vector<std::string>{"log.txt", "part.csv"}));
    }
}

struct ChangedPlan {
    std::vector<std::string> change;
    std::string named;  // the difference the refusal names
};

// Names the case in test listings.
void PrintTo(const ChangedPlan& c, std::ostream* out) {
    for (std::size_t i = 0; i < c.change.size(); ++i) {
        *out << (i == 0 ? "" : " ") << c.change[i];
    }
}

// A sweep stopped in this process (as the signal handler would ask) keeps its folder.
class ChangedPlanTest : public CommandTest, public ::testing::WithParamInterface<ChangedPlan> {
protected:
    // The command, with the options of `change` given other values or added.
    static std::vector<std::string> Base(const std::vector<std::string>& change) {
        std::vector<std::string> command = {"--seed", "3",         "--fish-breed", "3,6",
                                            "--runs", "3",         "--chronons",   "40",
                                            "-o",     "DIR/t.csv", "--summary",    "DIR/s.csv"};
        const auto at = std::find(command.begin(), command.end(), change.front());
        if (at != command.end()) {
            *(at + 1) = change.back();
        } else {
            command.insert(command.end(), change.begin(), change.end());
        }
        return command;
    }
};

TEST_P(ChangedPlanTest, IsRefusedNamingTheDifference) {
    RequestStop(SIGTERM);
    const Outcome stopped = Run(Base({"--seed", "3"}));
    ClearStopRequest();
    ASSERT_EQ(stopped.exit, 128 + SIGTERM) << stopped.err;
    const std::string plan = Read("t.csv.partial/plan");

    const Outcome changed = Run(With(Base(GetParam().change), {"--resume"}));
    EXPECT_EQ(changed.exit, 2);
    EXPECT_NE(changed.err.find("belong to another plan: " + GetParam().named), std::string::npos)
        << changed.err;
    EXPECT_EQ(Read("t.csv.partial/plan"), plan);

    const Outcome same = Run(With(Base({"--seed", "3"}), {"--resume"}));
    ASSERT_EQ(same.exit, 0) << same.err;
    EXPECT_EQ(Files(), (std::vector<std::string>{"s.csv", "t.csv", "t.csv.datapackage.json"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedPlanTest,
    ::testing::Values(ChangedPlan{{"--seed", "4"}, "--seed 3 there, 4 here"},
                      ChangedPlan{{"--chronons", "41"}, "--chronons 40 there, 41 here"},
                      ChangedPlan{{"--fish-breed", "3:6"}, "--fish-breed 3,6 there, 3,4,5,6 here"},
                      ChangedPlan{{"--runs", "2"}, "--runs 3 there, 2 here"},
                      ChangedPlan{{"--no-stop"}, "--no-stop off there, on here"},
                      ChangedPlan{{"--variant2", "both"}, "--variant2 off there, both here"},
                      // Replicates that stop early take other runs than all of them.
                      ChangedPlan{{"--runs-until", "0.5"},
                                  "--runs-until '' there, 0.5 fish_extinct batch 10 here"}));

// A folder kept by a version whose run seeds could repeat: its plan has no line for the
// seeds' derivation. Going on would mix runs of two derivations in one table.
TEST_F(ResumeTest, ASweepKeptUnderTheOldSeedDerivationIsRefusedSayingWhy) {
    const std::vector<std::string> command = {"--seed",     "3",        "--runs", "3",
                                              "--chronons", "30",       "-o",     "DIR/t.csv",
                                              "--summary",  "DIR/s.csv"};
    RequestStop(SIGTERM);
    ASSERT_EQ(Run(command).exit, 128 + SIGTERM);
    ClearStopRequest();
    std::string plan = Read("t.csv.partial/plan");
    const auto at = plan.find("run-seeds ");
    ASSERT_NE(at, std::string::npos) << plan;
    plan.erase(at, plan.find('\n', at) + 1 - at);
    std::ofstream(dir_ / "t.csv.partial" / "plan") << plan;

    const Outcome resumed = Run(With(command, {"--resume"}));
    EXPECT_EQ(resumed.exit, 2);
    EXPECT_NE(resumed.err.find("were made by an earlier kelvane-batch, whose run seeds could "
                               "repeat within a sweep"),
              std::string::npos)
        << resumed.err;
    EXPECT_EQ(Read("t.csv.partial/plan"), plan);
    EXPECT_FALSE(fs::exists(dir_ / "t.csv"));
}

TEST_F(ResumeTest, WithoutSeedTheResumedSweepKeepsItsDrawnSeed) {
    RequestStop(SIGINT);
    const Outcome stopped = Run({"--runs", "3", "--chronons", "30", "-o", "DIR/t.csv"});
    ClearStopRequest();
    ASSERT_EQ(stopped.exit, 128 + SIGINT);
    const std::string seedLine = stopped.err.substr(0, stopped.err.find('\n') + 1);
    ASSERT_EQ(seedLine.rfind("kelvane-batch: seed ", 0), 0u) << stopped.err;
    const Outcome resumed = Run({"--runs", "3", "--chronons", "30", "-o", "DIR/t.csv", "--resume"});
    ASSERT_EQ(resumed.exit, 0) << resumed.err;
    EXPECT_EQ(resumed.err.rfind(seedLine, 0), 0u) << resumed.err;
    const std::string seed = seedLine.substr(20, seedLine.size() - 21);
    EXPECT_EQ(Read("t.csv"),
              Run({"--runs", "3", "--chronons", "30", "--seed", seed, "-o", "-"}).out);
}

// Kept files shorter than the checkpoint counts (a folder tampered with, a table lost)
// are not trusted: the sweep runs again from its first run.
TEST_F(ResumeTest, KeptFilesShorterThanCountedAreNotTrusted) {
    const std::vector<std::string> command = {"--seed",     "2",        "--runs", "3",
                                              "--chronons", "30",       "-o",     "DIR/t.csv",
                                              "--summary",  "DIR/s.csv"};
    RequestStop(SIGTERM);
    ASSERT_EQ(Run(command).exit, 128 + SIGTERM);
    ClearStopRequest();
    std::ofstream(dir_ / "t.csv.partial" / "done") << "2 100000 100000\n";
    const Outcome resumed = Run(With(command, {"--resume"}));
    ASSERT_EQ(resumed.exit, 0) << resumed.err;
    EXPECT_NE(resumed.err.find("resuming: 0 of 3 runs are done"), std::string::npos) << resumed.err;
    std::vector<std::string> reference = command;
    reference[7] = "-";
    reference[9] = "DIR/ref-s.csv";
    EXPECT_EQ(Read("t.csv"), Run(reference).out);
    EXPECT_EQ(Read("s.csv"), Read("ref-s.csv"));
}

TEST_F(ResumeTest, ResumeNeedsATableFileAndStartsOverWhenNothingIsKept) {
    EXPECT_EQ(Run({"--runs", "2", "--resume"}).exit, 2);
    const Outcome fresh =
        Run({"--seed", "1", "--runs", "2", "--chronons", "5", "-o", "DIR/t.csv", "--resume"});
    EXPECT_EQ(fresh.exit, 0);
    EXPECT_NE(fresh.err.find("nothing to resume"), std::string::npos) << fresh.err;
    EXPECT_EQ(Files(), (std::vector<std::string>{"t.csv", "t.csv.datapackage.json"}));
}

// --dry-run: the figures of a plan, nothing run or written.
// The dry run's plan without its estimates, which depend on this machine's speed: the line
// of processor time (which must be there) goes, and so does each file's size.
std::string WithoutEstimates(const std::string& plan) {
    std::istringstream lines(plan);
    std::string line, kept;
    bool timed = false;
    while (std::getline(lines, line)) {
        if (line.starts_with("processor time: at most about ") &&
            line.find("an estimate") != std::string::npos) {
            timed = true;
            continue;
        }
        if (const std::size_t size = line.find("): at most about "); size != std::string::npos) {
            line = line.substr(0, size + 1);
        }
        kept += line + '\n';
    }
    return timed ? kept : "no processor time in:\n" + plan;
}

TEST_F(ResumeTest, ADryRunPrintsThePlanAndWritesNothing) {
    const Outcome small = Run({"--seed", "1", "--fish-breed", "2:4", "--runs", "2", "--chronons",
                               "100", "-o", "DIR/x.csv", "--summary", "DIR/s.csv", "--dry-run"});
    EXPECT_EQ(small.exit, 0) << small.err;
    EXPECT_EQ(WithoutEstimates(small.out),
              Expand("combinations: 3\n"
                     "runs: 6 (2 replicates of each combination)\n"
                     "cycles: at most 600 (6 runs of at most 100 chronons)\n"
                     "writes: 'DIR/x.csv' (-o)\n") +
                  Expand("writes: 'DIR/s.csv' (--summary)\n") +
                  Expand("writes: 'DIR/x.csv.datapackage.json' (-o's data package)\n") +
                  "nothing was run or written (--dry-run)\n");
    const Outcome huge = Run({"--fish-breed", "2:255", "--shark-breed", "2:255", "--runs", "1000",
                              "--shard", "2/8", "--seed", "5", "--dry-run"});
    EXPECT_EQ(huge.exit, 0) << huge.err;
    EXPECT_EQ(WithoutEstimates(huge.out),
              "combinations: 64516\n"
              "runs: 64516000 (1000 replicates of each combination)\n"
              "this shard: 8064500 runs (shard 2/8)\n"
              "cycles: at most 8064500000 (8064500 runs of at most 1000 chronons)\n"
              "writes: standard output (-o)\n"
              "nothing was run or written (--dry-run)\n");
    EXPECT_EQ(Files(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kelvane
