// The host's output files as a set: what is refused before anything is written, all or none
// when a later file fails, the file replaced put back, long names, several processes making one
// results sheet at once, and standard output that does not take the text.

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "experiment.h"
#include "io/output_files.h"
#include "platform_io.h"

namespace fs = std::filesystem;
using oa::Existing;
using oa::InputError;
using oa::OutputSet;
using oa::OutputTarget;

namespace {

const std::string kReportMark = "<meta name=\"generator\" content=\"oa ";

bool isEarlierReport(const std::string& start) { return start.find(kReportMark) != std::string::npos; }

OutputTarget sheet(const std::string& path, bool force = false) {
    return {path, "the results sheet", Existing::Refuse, force, {}, "--template", "sheet.csv",
            "the file exists and may hold results typed into it; give another name for the new sheet, or add "
            "--force to replace it"};
}

OutputTarget report(const std::string& path) {
    return {path, "the report", Existing::ReplaceIf, false, isEarlierReport, "--report", "report.html",
            "exists and is not a report oa wrote; give the report another name or remove that file first"};
}

OutputTarget plot(const std::string& path) { return {path, "a plot", Existing::Replace}; }

class OutputFiles : public ::testing::Test {
public:
    void SetUp() override {
        dir = oa::platform::makeTemporaryFolder("oa-output-files-");
        experiment = at("e.toml");
        put("e.toml", "title = \"x\"\n");
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string at(const std::string& name) const { return (dir / name).string(); }
    void put(const std::string& name, const std::string& text) const { std::ofstream(dir / name, std::ios::binary) << text; }
    std::string read(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Everything in the folder, folders marked with a trailing '/', sorted.
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            names.push_back(fs::relative(e.path(), dir).string() + (e.is_directory() && !e.is_symlink() ? "/" : ""));
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
    std::string experiment;
};

// Each refusal comes from add(), names the file first, is one line, and leaves the folder as it was.
TEST_F(OutputFiles, RefusesBeforeWritingAnything) {
    struct Case {
        const char* label;
        std::function<void(OutputFiles&, OutputSet&)> before;  // what stands in the way
        std::function<OutputTarget(const OutputFiles&)> target;
        std::string starts, says;  // the message's start ("" for the target's name) and a part of it
    };
    const std::vector<Case> cases = {
        {"empty name", {}, [](auto&) { return report(""); }, "--report: ", "the name is empty; give the report a file name"},
        {"a folder", [](auto& f, auto&) { fs::create_directory(f.at("out.html")); },
         [](auto& f) { return report(f.at("out.html")); }, "",
         "is a folder; give the report a file name, like "},
        {"a folder where oa names the file", [](auto& f, auto&) { fs::create_directory(f.at("main.svg")); },
         [](auto& f) { return plot(f.at("main.svg")); }, "", "move the folder away"},
        {"a name ending in a separator", {}, [](auto& f) { return sheet(f.at("new") + "/"); }, "", "is a folder"},
        {"a named pipe, never opened", [](auto& f, auto&) { ASSERT_EQ(mkfifo(f.at("pipe.html").c_str(), 0600), 0); },
         [](auto& f) { return report(f.at("pipe.html")); }, "", "is a named pipe"},
        {"a socket",
         [](auto& f, auto&) {
             const int s = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un a{};
             a.sun_family = AF_UNIX;
             std::snprintf(a.sun_path, sizeof a.sun_path, "%s", f.at("sock").c_str());
             ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
             close(s);
         },
         [](auto& f) { return plot(f.at("sock")); }, "", "is a socket"},
        {"a device", {}, [](auto&) { return sheet("/dev/null", true); }, "", "is a device"},
        {"an input, forced", {}, [](auto& f) { return sheet(f.experiment, true); }, "", "is one of the input files"},
        {"an input by another spelling", [](auto& f, auto&) { fs::create_directory(f.at("sub")); },
         [](auto& f) { return plot(f.at("sub/../e.toml")); }, "", "is one of the input files"},
        {"an input through a link", [](auto& f, auto&) { fs::create_symlink(f.experiment, f.at("link.html")); },
         [](auto& f) { return report(f.at("link.html")); }, "", "is one of the input files"},
        {"an existing sheet", [](auto& f, auto&) { f.put("s.csv", "run,y1\n1,12.5\n"); },
         [](auto& f) { return sheet(f.at("s.csv")); }, "", "or add --force to replace it"},
        {"a dangling link as the sheet", [](auto& f, auto&) { fs::create_symlink(f.at("nowhere"), f.at("s.csv")); },
         [](auto& f) { return sheet(f.at("s.csv")); }, "", "or add --force to replace it"},
        {"a file oa did not write", [](auto& f, auto&) { f.put("notes.html", "<p>mine</p>\n"); },
         [](auto& f) { return report(f.at("notes.html")); }, "", "is not a report oa wrote"},
        {"the same name twice", [](auto& f, auto& set) { set.add(plot(f.at("a.svg"))); },
         [](auto& f) { return report(f.at("./a.svg")); }, "", "is also the name of a plot"},
        {"a missing folder", {}, [](auto& f) { return sheet(f.at("no/such/s.csv")); }, "", "there is no folder"},
        {"a file as the folder", {}, [](auto& f) { return sheet(f.experiment + "/s.csv"); }, "", "is not a folder"},
        {"a name too long", {}, [](auto& f) { return sheet(f.at(std::string(256, 'x'))); }, "",
         "cannot be a file's name here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(dir);
        fs::create_directory(dir);
        put("e.toml", "title = \"x\"\n");
        OutputSet set({experiment});
        if (c.before) c.before(*this, set);
        const OutputTarget t = c.target(*this);
        const auto before = listing();
        try {
            set.add(t);
            ADD_FAILURE() << "accepted";
        } catch (const InputError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind(c.starts.empty() ? t.path + ": " : c.starts, 0), 0u) << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
        EXPECT_EQ(listing(), before);
    }
}

TEST_F(OutputFiles, ReplacesWhatItMayAndWritesNewFiles) {
    put("r.html", "<html>" + kReportMark + "0.9\">old</html>\n");
    put("main.svg", "old plot");
    put("s.csv", "typed");
    OutputSet set({experiment});
    set.folder(at("plots/deep"), "the plot folder");
    set.add(report(at("r.html")));
    set.add(plot(at("main.svg")));
    set.add(sheet(at("s.csv"), true));
    set.add(plot(at("plots/deep/a.svg")));
    set.add(sheet(at("new.csv")));
    set.write({"report", "plot", "sheet", "a", "new"});
    EXPECT_EQ(read("r.html"), "report");
    EXPECT_EQ(read("main.svg"), "plot");
    EXPECT_EQ(read("s.csv"), "sheet");
    EXPECT_EQ(read("plots/deep/a.svg"), "a");
    EXPECT_EQ(read("new.csv"), "new");
    EXPECT_EQ(listing(), (std::vector<std::string>{"e.toml", "main.svg", "new.csv", "plots/", "plots/deep/",
                                                   "plots/deep/a.svg", "r.html", "s.csv"}));
}

// A later target fails after earlier ones are in place: those are taken back, the files they
// replaced come back, folders made go, and no temporary file stays.
TEST_F(OutputFiles, AllOrNoneWhenALaterTargetFails) {
    struct Case {
        const char* label;
        std::function<void(OutputFiles&)> inTheWay;  // done just before the third target is placed
        std::string says;
        std::vector<std::string> after;
    };
    const std::vector<Case> cases = {
        {"a folder takes the last plot's name",
         [](auto& f) { fs::create_directory(f.at("c.svg")); }, "c.svg: a folder has taken this name",
         {"a.svg", "c.svg/", "e.toml"}},
        {"another process writes the sheet first", [](auto& f) { f.put("c.svg", "typed"); },
         "c.svg: the file exists and may hold results typed into it", {"a.svg", "c.svg", "e.toml"}},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.label);
        fs::remove_all(dir);
        fs::create_directory(dir);
        put("e.toml", "");
        put("a.svg", "old a");
        OutputSet set({experiment});
        set.folder(at("made/deeper"), "the plot folder");
        set.add(plot(at("a.svg")));
        set.add(plot(at("made/deeper/b.svg")));
        set.add(k == 0 ? plot(at("c.svg")) : sheet(at("c.svg")));
        set.beforePlacing([&](std::size_t i) {
            if (i == 2) c.inTheWay(*this);
        });
        try {
            set.write({"new a", "new b", "new c"});
            ADD_FAILURE() << "written";
        } catch (const InputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("none of the files was changed"), std::string::npos) << e.what();
        }
        EXPECT_EQ(read("a.svg"), "old a");
        EXPECT_EQ(listing(), c.after);
        if (k == 1) EXPECT_EQ(read("c.svg"), "typed");
    }
}

// What changes between add() and write() is checked again before anything is written; a
// refusal in add() leaves no folder behind either.
TEST_F(OutputFiles, WriteChecksAgainAndRefusalsMakeNoFolder) {
    put("a.svg", "old a");
    OutputSet set({experiment});
    set.folder(at("plots"), "the plot folder");
    set.add(plot(at("a.svg")));
    set.add(plot(at("plots/b.svg")));
    EXPECT_THROW(set.add(report(experiment)), InputError);
    fs::create_directory(at("a.svg.d"));
    fs::remove(at("a.svg"));
    fs::rename(at("a.svg.d"), at("a.svg"));
    EXPECT_THROW(set.write({"a", "b"}), InputError);
    EXPECT_EQ(listing(), (std::vector<std::string>{"a.svg/", "e.toml"}));
}

TEST_F(OutputFiles, LongNamesTakeNoLongerTemporaryNames) {
    for (const std::size_t length : {240u, 255u}) {
        const std::string name(length, 'n');
        OutputSet first({experiment});
        first.add(sheet(at(name)));
        first.write({"first"});
        OutputSet second({experiment});
        second.add(sheet(at(name), true));
        second.write({"second"});
        EXPECT_EQ(read(name), "second");
        EXPECT_EQ(listing(), (std::vector<std::string>{"e.toml", name}));
        fs::remove(at(name));
    }
}

// A write killed between making its temporary file and putting it in place leaves the
// temporary behind. The next write into that folder removes exactly those: its own name, a
// regular file, old enough to belong to no running write. Everything else stays.
TEST_F(OutputFiles, RemovesStaleTemporariesOfKilledWritesOnly) {
    const auto old = fs::file_time_type::clock::now() - OutputSet::staleTemporaryAge - std::chrono::minutes(5);
    auto age = [&](const std::string& name) { fs::last_write_time(at(name), old); };
    fs::create_directory(at("plots"));
    fs::create_directory(at("elsewhere"));
    struct Case {
        const char* label;
        std::string name;
        std::function<void(OutputFiles&)> make;
        bool removed;
    };
    const std::vector<Case> cases = {
        {"a stale temporary", ".oa-0123456789ab.tmp", [&](auto& f) { f.put(".oa-0123456789ab.tmp", "cut"); age(".oa-0123456789ab.tmp"); }, true},
        {"a stale temporary in the plot folder", "plots/.oa-00000000beef.tmp",
         [&](auto& f) { f.put("plots/.oa-00000000beef.tmp", "cut"); age("plots/.oa-00000000beef.tmp"); }, true},
        {"a fresh temporary: a running write's", ".oa-fedcba987654.tmp", [](auto& f) { f.put(".oa-fedcba987654.tmp", "now"); }, false},
        {"upper-case digits", ".oa-0123456789AB.tmp", [&](auto& f) { f.put(".oa-0123456789AB.tmp", "x"); age(".oa-0123456789AB.tmp"); }, false},
        {"eleven digits", ".oa-0123456789a.tmp", [&](auto& f) { f.put(".oa-0123456789a.tmp", "x"); age(".oa-0123456789a.tmp"); }, false},
        {"no leading dot", "oa-0123456789ab.tmp", [&](auto& f) { f.put("oa-0123456789ab.tmp", "x"); age("oa-0123456789ab.tmp"); }, false},
        {"a longer ending", ".oa-0123456789ab.tmp~", [&](auto& f) { f.put(".oa-0123456789ab.tmp~", "x"); age(".oa-0123456789ab.tmp~"); }, false},
        {"a file kept aside", ".oa-0123456789ab.old", [&](auto& f) { f.put(".oa-0123456789ab.old", "x"); age(".oa-0123456789ab.old"); }, false},
        {"a link of the name to an old file", ".oa-aaaaaaaaaaaa.tmp",
         [&](auto& f) {
             f.put("kept.txt", "mine");
             age("kept.txt");
             fs::create_symlink(f.at("kept.txt"), f.at(".oa-aaaaaaaaaaaa.tmp"));
             const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
             ASSERT_EQ(utimensat(AT_FDCWD, f.at(".oa-aaaaaaaaaaaa.tmp").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
         },
         false},
        {"a folder of the name", ".oa-bbbbbbbbbbbb.tmp",
         [&](auto& f) { fs::create_directory(f.at(".oa-bbbbbbbbbbbb.tmp")); age(".oa-bbbbbbbbbbbb.tmp"); }, false},
        {"a folder not written into", "elsewhere/.oa-cccccccccccc.tmp",
         [&](auto& f) { f.put("elsewhere/.oa-cccccccccccc.tmp", "x"); age("elsewhere/.oa-cccccccccccc.tmp"); }, false},
    };
    for (const Case& c : cases) c.make(*this);
    OutputSet set({experiment});
    set.add(sheet(at("s.csv")));
    set.add(plot(at("plots/a.svg")));
    set.write({"sheet", "plot"});
    EXPECT_EQ(read("s.csv"), "sheet");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::error_code error;
        EXPECT_EQ(!fs::exists(fs::symlink_status(at(c.name), error)), c.removed);
    }
    EXPECT_EQ(read("kept.txt"), "mine");
}

// Eight processes have all checked that the sheet does not exist; let go at once, exactly one
// writes it and the others are told it exists.
TEST_F(OutputFiles, OneOfSeveralProcessesMakesTheSheet) {
    constexpr int kProcesses = 8;
    for (int round = 0; round < 5; ++round) {
        const std::string path = at("s.csv");
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        std::fflush(stdout);
        std::map<pid_t, int> children;
        for (int k = 0; k < kProcesses; ++k) {
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                close(gate[1]);
                int code = 5;
                try {
                    OutputSet set;
                    set.add(sheet(path));
                    char c;
                    while (::read(gate[0], &c, 1) > 0) {
                    }
                    set.write({"sheet from process " + std::to_string(k) + "\n"});
                    code = 0;
                } catch (const InputError& e) {
                    code = std::string(e.what()).find("the file exists") != std::string::npos ? 3 : 4;
                } catch (...) {
                }
                _exit(code);
            }
            children[pid] = k;
        }
        close(gate[0]);
        usleep(20000);  // every one past its check
        close(gate[1]);
        std::vector<int> winners;
        int refused = 0;
        for (int k = 0; k < kProcesses; ++k) {
            int status = 0;
            const pid_t pid = wait(&status);
            ASSERT_TRUE(WIFEXITED(status));
            if (WEXITSTATUS(status) == 0) winners.push_back(children[pid]);
            refused += WEXITSTATUS(status) == 3;
        }
        ASSERT_EQ(winners.size(), 1u) << "round " << round;
        EXPECT_EQ(refused, kProcesses - 1);
        EXPECT_EQ(read("s.csv"), "sheet from process " + std::to_string(winners[0]) + "\n");
        EXPECT_EQ(listing(), (std::vector<std::string>{"e.toml", "s.csv"}));
        fs::remove(path);
    }
}

// Standard output that does not take the text is an error, not a quiet exit 0.
TEST_F(OutputFiles, StandardOutputThatFailsIsAnError) {
    struct Case {
        const char* label;
        std::function<int()> output;  // the descriptor to write to, in the child
        int exit;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"a full device", [] { return open("/dev/full", O_WRONLY); }, 3, "No space left on device"},
        {"a pipe nobody reads",
         [] {
             int p[2];
             if (pipe(p) != 0) return -1;
             close(p[0]);
             signal(SIGPIPE, SIG_IGN);
             return p[1];
         },
         3, "Broken pipe"},
        {"a file", [this] { return open(at("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644); }, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string messages = at("message.txt");
        std::fflush(stdout);
        std::cout.flush();
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int fd = c.output();
            if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(5);
            try {
                std::cout << "first part, ";
                oa::writeStandardOutput(std::string(100000, 'y') + "\n");
                _exit(0);
            } catch (const InputError& e) {
                std::ofstream(messages) << e.what();
                _exit(3);
            }
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.exit);
        if (c.exit != 0) {
            const std::string message = read("message.txt");
            EXPECT_EQ(message.rfind("standard output: writing failed (" + c.says, 0), 0u) << message;
        } else {
            EXPECT_EQ(read("out.txt"), "first part, " + std::string(100000, 'y') + "\n");
        }
    }
}

}  // namespace
