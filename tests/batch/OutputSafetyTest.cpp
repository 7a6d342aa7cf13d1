#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>

#include "CommandFixture.h"

namespace kelvane {
namespace {

using OutputSafetyTest = CommandTest;

// A name for --plot, whose format follows the extension: "keep.csv" becomes "keep.svg".
std::string AsPlot(const std::string& name) {
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".csv") == 0
               ? name.substr(0, name.size() - 4) + ".svg"
               : name;
}

// Two flags naming one existing file, in every spelling that reaches it: the command is
// refused before any run and the file keeps its data.
TEST_F(OutputSafetyTest, TwoOutputsThatAreOneFileAreRefusedAndTheFileIsKept) {
    std::ofstream(dir_ / "keep.csv") << "earlier data\n";
    std::ofstream(dir_ / "keep.svg") << "earlier plot\n";
    fs::create_symlink(dir_ / "keep.svg", dir_ / "link.svg");
    fs::create_hard_link(dir_ / "keep.svg", dir_ / "hard.svg");
    fs::create_symlink(dir_ / "keep.csv", dir_ / "link.csv");
    fs::create_hard_link(dir_ / "keep.csv", dir_ / "hard.csv");
    fs::create_directories(dir_ / "sub");
    const fs::path before = fs::current_path();
    fs::current_path(dir_);  // for the relative spellings
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"keep.csv", "./keep.csv"},      {"keep.csv", "DIR/keep.csv"},
        {"sub/../keep.csv", "keep.csv"}, {"link.csv", "keep.csv"},
        {"hard.csv", "DIR/keep.csv"},    {"new.csv", "./new.csv"},
        {"new.csv", "sub/../new.csv"},   {"/dev/stdout", "/dev/stdout"}};
    for (const auto& [table, name] : pairs) {
        for (const std::string other : {"--summary", "--plot"}) {
            // A plot needs an extension it can be drawn in, so its pairs are .svg files.
            const std::string first = other == "--plot" ? AsPlot(table) : table;
            const std::string second = other == "--plot" ? AsPlot(name) : name;
            if (other == "--plot" && second == "/dev/stdout") {
                continue;
            }
            const Outcome o =
                Run({"--seed", "1", "--chronons", "50", "--runs", "2", "-o", first, other, second});
            EXPECT_EQ(o.exit, 2) << first << " " << second;
            EXPECT_NE(o.err.find("-o '" + Expand(first) + "' and " + other + " '" + Expand(second) +
                                 "' name the same file"),
                      std::string::npos)
                << o.err;
            EXPECT_EQ(o.out, "");
        }
    }
    const Outcome o = Run({"--seed", "1", "--summary", "/dev/stdout", "--plot", "DIR/p.svg"});
    EXPECT_EQ(o.exit, 2) << "standard output is already the table";
    EXPECT_NE(o.err.find("-o standard output and --summary '/dev/stdout'"), std::string::npos)
        << o.err;
    fs::current_path(before);
    EXPECT_EQ(Read("keep.csv"), "earlier data\n");
    EXPECT_EQ(Read("keep.svg"), "earlier plot\n");
    EXPECT_EQ(Files(), (std::vector<std::string>{"hard.csv", "hard.svg", "keep.csv", "keep.svg",
                                                 "link.csv", "link.svg", "sub"}));
}

TEST_F(OutputSafetyTest, AReplacedFileKeepsItsPermissionBits) {
    std::ofstream(dir_ / "table.csv") << "old\n";
    fs::permissions(dir_ / "table.csv",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(Run({"--seed", "1", "--chronons", "3", "-o", "DIR/table.csv"}).exit, 0);
    EXPECT_EQ(fs::status(dir_ / "table.csv").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Lines(Read("table.csv")).size(), 4u);
}

// A file the user may not write is refused before any run. The superuser may write any
// file, so as the superuser the command runs as an ordinary user in a child process.
TEST_F(OutputSafetyTest, AnExistingFileTheUserMayNotWriteIsRefused) {
    const uid_t nobody = 65534;
    std::ofstream(dir_ / "locked.csv") << "kept\n";
    fs::permissions(dir_ / "locked.csv",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::vector<std::string> arguments = {"--seed", "1",  "--chronons",
                                                "3",      "-o", (dir_ / "locked.csv").string()};
    std::ostringstream out, err;
    if (::geteuid() != 0) {
        EXPECT_EQ(BatchMain(arguments, out, err, false), 2);
        EXPECT_NE(err.str().find("-o: cannot write '" + (dir_ / "locked.csv").string() +
                                 "': Permission denied"),
                  std::string::npos)
            << err.str();
    } else {
        ASSERT_EQ(::chown(dir_.c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chown((dir_ / "locked.csv").c_str(), nobody, nobody), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
                std::_Exit(100);
            }
            const int exit = BatchMain(arguments, out, err, false);
            const bool named =
                err.str().find("-o: cannot write '" + (dir_ / "locked.csv").string() +
                               "': Permission denied") != std::string::npos;
            std::_Exit(named ? exit : 101);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2) << "100: no user to switch to, 101: message";
    }
    EXPECT_EQ(Read("locked.csv"), "kept\n");
    EXPECT_EQ(Files(), std::vector<std::string>{"locked.csv"});
}

TEST_F(OutputSafetyTest, AFailedWriteNamesTheFileAndTheCause) {
    // The plot's format follows its extension: a link with one leads to the full device.
    fs::create_symlink("/dev/full", dir_ / "full.svg");
    for (const char* flag : {"-o", "--summary", "--plot"}) {
        const std::string f = flag;
        std::vector<std::string> arguments = {"--seed", "1", "--chronons", "5", "--runs", "2"};
        if (f != "-o") {
            arguments.insert(arguments.end(), {"-o", "DIR/t.csv"});
        }
        const std::string full = f == "--plot" ? "DIR/full.svg" : "/dev/full";
        const Outcome o = Run(With(arguments, {flag, full}));
        EXPECT_EQ(o.exit, 1) << flag;
        EXPECT_NE(o.err.find(f + ": cannot write '" + Expand(full) + "': No space left on device"),
                  std::string::npos)
            << o.err;
        EXPECT_FALSE(fs::exists(dir_ / "t.csv")) << "an incomplete table under its name";
        if (f != "-o") {
            // The finished runs stay for --resume, once there is room.
            EXPECT_NE(o.err.find("of 2 runs are kept in '" + (dir_ / "t.csv.partial").string() +
                                 "' for --resume"),
                      std::string::npos)
                << o.err;
            fs::remove_all(dir_ / "t.csv.partial");
        }
    }
}

// The real program with its standard output on `out` and its standard error into `log`,
// $TMPDIR set to `temporary`; returns the wait status.
int RunProgram(const std::vector<std::string>& arguments, int out, const fs::path& log,
               const fs::path& temporary, const std::function<void()>& whileRunning = {}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::setenv("TMPDIR", temporary.c_str(), 1);
        ExecProgram(arguments);
    }
    if (whileRunning) {
        whileRunning();
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// `kelvane-batch ... | head -1`: the reader closes the pipe after the first line. The
// command ends with one line naming the cause and exit code 1, not killed by SIGPIPE, and
// leaves neither an unfinished summary beside its name nor spill files in $TMPDIR.
TEST_F(OutputSafetyTest, AClosedPipeEndsTheCommandCleanly) {
    fs::create_directories(dir_ / "tmp");
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);  // only the copy made standard output is inherited
    const int status =
        RunProgram({"--seed", "1", "--runs", "20", "--chronons", "2000", "-o", "-", "--summary",
                    Expand("DIR/s.csv")},
                   pipe[1], dir_ / "err.txt", dir_ / "tmp", [&] {
                       ::close(pipe[1]);
                       char first[64];
                       EXPECT_GT(::read(pipe[0], first, sizeof first), 0);  // what `head -1` reads
                       ::close(pipe[0]);
                   });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(Read("err.txt"), "kelvane-batch: -o: cannot write standard output: Broken pipe\n");
    EXPECT_EQ(Files(), (std::vector<std::string>{"err.txt", "tmp"}));
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
}

TEST_F(OutputSafetyTest, AFullStandardOutputNamesTheCause) {
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    const int status = RunProgram({"--seed", "2", "--chronons", "5"}, full, dir_ / "err.txt",
                                  fs::temp_directory_path());
    ::close(full);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(Read("err.txt"),
              "kelvane-batch: -o: cannot write standard output: No space left on device\n");
}

TEST_F(OutputSafetyTest, AskingForMoreAnimalsThanCellsWarnsWithTheNumbersPlaced) {
    const Outcome o = Run({"--seed", "5", "--chronons", "1", "--fish-percent", "80",
                           "--shark-percent", "30", "--quiet"});
    EXPECT_EQ(o.exit, 0);
    EXPECT_EQ(o.err,
              "kelvane-batch: warning: --fish-percent 80 and --shark-percent 30 ask for 4147 fish "
              "and 1555 sharks on 5184 cells: 4147 fish and 1037 sharks are placed\n");
    EXPECT_EQ(o.out, "chronon,fish,sharks\n1,4147,1037\n");
    const Outcome sweep = Run({"--seed", "5", "--chronons", "1", "--fish-percent", "50,120",
                               "--shark-percent", "3,60", "-o", "-"});
    EXPECT_EQ(std::count(sweep.err.begin(), sweep.err.end(), '\n'), 1) << sweep.err;
    EXPECT_NE(sweep.err.find("(2 more of the 4 percentage pairs"), std::string::npos) << sweep.err;
    EXPECT_EQ(
        Run({"--seed", "5", "--chronons", "1", "--fish-percent", "97", "--shark-percent", "3"}).err,
        "");
}

// The seed without --seed: one line on standard error, also with --quiet, and the seed
// the rows carry.
TEST_F(OutputSafetyTest, ADrawnSeedIsReportedAndIsTheSeedOfTheRun) {
    const Outcome o = Run({"--chronons", "5", "--quiet", "--long"});
    ASSERT_EQ(o.exit, 0);
    ASSERT_EQ(o.err.rfind("kelvane-batch: seed ", 0), 0u) << o.err;
    const std::string seed = o.err.substr(20, o.err.size() - 21);
    EXPECT_EQ(Fields(Lines(o.out)[1])[1], seed);
    EXPECT_EQ(Run({"--chronons", "5", "--long", "--seed", seed}).out, o.out);
}

// Processes started in the same moment draw different seeds.
TEST(Seeds, TwoProcessesStartedTogetherDrawDifferentSeeds) {
    const std::string program = KELVANE_BATCH_PROGRAM;
    const std::string one = program + " --chronons 1 --quiet 2>&1 >/dev/null";
    FILE* pipe = ::popen(("(" + one + " & " + one + " & wait)").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> seeds;
    char line[128];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        seeds.insert(line);
    }
    ASSERT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(seeds.size(), 2u);
    for (const std::string& seed : seeds) {
        EXPECT_EQ(seed.rfind("kelvane-batch: seed ", 0), 0u) << seed;
    }
}

}  // namespace
}  // namespace kelvane
