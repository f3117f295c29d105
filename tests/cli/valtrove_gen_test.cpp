// Runs the built valtrove-gen as a separate process and checks its output
// bytes, messages and exit status.

#include <gtest/gtest.h>

#include "../core/file_bytes.h"

#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/code_generator.h"
#include "core/menu_check.h"
#include "core/menu_script.h"
#include "core/page_insert.h"
#include "core/page_policy.h"
#include "core/project_file.h"
#include "core/xml_check.h"

namespace fs = std::filesystem;

namespace valtrove {
namespace {

using test::NamesIn;
using test::ReadBytes;
using test::WriteBytes;

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// The menu every case starts from: all style fields set, an "=" in a URL.
core::MenuDefinition SampleMenu() {
    core::MenuDefinition menu;
    menu.MenuName = "SiteMenu";
    menu.Entries = {{"[Select Item]", ""}, {"Home", "index.html"}, {"Search", "find.php?q=a=b"}};
    menu.Style = {true, "#FFFFFF", true, "#336699", "180", "bold"};
    return menu;
}

std::string WithBreak(std::string text, const std::string& lineBreak) {
    std::string out;
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos; text.erase(0, at + 2)) {
        out += text.substr(0, at) + lineBreak;
    }
    return out + text + lineBreak;
}

// The place of a page in `folder` below the site root.
core::PagePlace PlaceBelow(std::vector<std::string> folder) {
    core::PagePlace place;
    if (!folder.empty()) {
        place.Folder = core::SiteFolder{0, std::move(folder), {}};
    }
    return place;
}

class ValtroveGenTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/valtrove_gen_test_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // An unprivileged account must reach the folder for the permission cases.
        fs::permissions(dir_, fs::perms(0755));
        menuPath_ = dir_ / "menu.vtm";
        core::SaveProject(SampleMenu(), menuPath_);
        fs::permissions(menuPath_, fs::perms(0644));
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Runs valtrove-gen in the test folder with the given arguments; stdin
    // reads `input` (nothing when empty). Output goes through files, so a
    // large output cannot block the child.
    Result Run(const std::vector<std::string>& args, const std::string& input = {}, bool unprivileged = false,
               const fs::path& inputFile = {}) {
        const fs::path out = dir_ / ".stdout", err = dir_ / ".stderr";
        const fs::path in = inputFile.empty() ? dir_ / ".stdin" : inputFile;
        if (inputFile.empty()) {
            WriteBytes(in, input);
        }
        std::vector<std::string> command;
        if (unprivileged) {
            // The build folder may be out of reach for the account: run a copy.
            const fs::path copy = dir_ / ".valtrove-gen";
            if (!fs::exists(copy)) {
                fs::copy_file(VALTROVE_GEN, copy);
                fs::permissions(copy, fs::perms(0755));
            }
            command = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", copy.string()};
        } else {
            command = {VALTROVE_GEN};
        }
        command.insert(command.end(), args.begin(), args.end());

        const pid_t child = ::fork();
        if (child == 0) {
            const auto redirect = [](const fs::path& path, int flags, int target) {
                const int fd = ::open(path.c_str(), flags, 0666);
                if (fd < 0 || ::dup2(fd, target) < 0) {
                    ::_exit(126);
                }
                ::close(fd);
            };
            if (::chdir(dir_.c_str()) != 0) {
                ::_exit(126);
            }
            // A run that waits for ever fails the test instead of hanging it.
            ::alarm(120);
            // As a shell starts it, whatever this process does with the
            // signal: a file over the size limit ends it unless it says
            // otherwise.
            ::signal(SIGXFSZ, SIG_DFL);
            if (fileSizeCap_ != RLIM_INFINITY) {
                const ::rlimit cap{fileSizeCap_, fileSizeCap_};
                if (::setrlimit(RLIMIT_FSIZE, &cap) != 0) {
                    ::_exit(126);
                }
            }
            redirect(in, O_RDONLY, STDIN_FILENO);
            redirect(out, O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
            redirect(err, O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO);
            std::vector<char*> argv;
            for (std::string& arg : command) {
                argv.push_back(arg.data());
            }
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        Result result;
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
            ADD_FAILURE() << "valtrove-gen did not end normally";
            return result;
        }
        result.status = WEXITSTATUS(status);
        result.out = ReadBytes(out);
        result.err = ReadBytes(err);
        for (const fs::path& path : {out, err}) {
            fs::remove(path);
        }
        if (inputFile.empty()) {
            fs::remove(in);
        }
        return result;
    }

    // The folder's visible files, without the runner's own.
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const std::string& name : NamesIn(dir_)) {
            if (name.front() != '.') {
                names.insert(name);
            }
        }
        return names;
    }

    fs::path dir_;
    fs::path menuPath_;
    // The largest file the next runs may write (RLIMIT_FSIZE), as a full
    // disk would put it.
    rlim_t fileSizeCap_ = RLIM_INFINITY;
};

TEST_F(ValtroveGenTest, OutputsAreTheGeneratorsBytes) {
    const core::MenuDefinition menu = SampleMenu();
    const std::string page = core::BuildPreviewPage(menu);
    // Copied from the code page: every line followed by CR LF, the last too.
    const std::string head = core::BuildHeadCode() + "\r\n";
    const std::string body = core::BuildBodyCode(menu) + "\r\n";
    const std::string project = ReadBytes(menuPath_);

    struct Case {
        std::vector<std::string> args;
        std::string input;
        const std::string& expected;
    };
    const Case cases[] = {
        {{"menu.vtm"}, "", page},
        {{"--page", "menu.vtm"}, "", page},
        {{"menu.vtm", "--head"}, "", head},
        {{"--body", "menu.vtm"}, "", body},
        {{"-"}, project, page},
        {{"--body", "-"}, project, body},
        {{"--", "menu.vtm"}, "", page},
    };
    for (const Case& c : cases) {
        const Result result = Run(c.args, c.input);
        EXPECT_EQ(result.status, 0) << c.args.front() << ": " << result.err;
        EXPECT_EQ(result.out, c.expected) << c.args.front();
        EXPECT_EQ(result.err, "");
    }
    // The style attribute really carries the loaded fields.
    EXPECT_NE(body.find(" style=\"width: 180px; color:#FFFFFF; background:#336699; font-weight:bold;\" >"),
              std::string::npos);
}

TEST_F(ValtroveGenTest, BlankColoursAddNoStyleAttribute) {
    // Blank colour texts are not ticked: the menu has no style attribute at
    // all, as in the builder after loading the same file.
    WriteBytes(dir_ / "plain.vtm", "Valtrove Project File. Do Not Edit!\r\n  \r\n\t\r\n0\r\n\r\nM\r\nA=a.html\r\n\r\n");
    const Result result = Run({"--body", "plain.vtm"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "<select name=\"M\" onChange=\"QVL_Menu('parent',this)\" >\r\n"
              "<option value=\"a.html\" selected>A</option>\r\n"
              "  </select>\r\n");
}

TEST_F(ValtroveGenTest, InsertPutsHeadCodeBeforeClosingHeadAndBodyCodeInsideBody) {
    const std::string headCrLf = WithBreak(core::BuildHeadCode(), "\r\n");
    const std::string bodyCrLf = WithBreak(core::BuildBodyCode(SampleMenu()), "\r\n");
    const std::string headLf = WithBreak(core::BuildHeadCode(), "\n");
    const std::string bodyLf = WithBreak(core::BuildBodyCode(SampleMenu()), "\n");

    struct Case {
        const char* name;
        std::string page;
        std::string expected;
    };
    const Case cases[] = {
        {"LF", "<html>\n<head>\n<title>x</title>\n</head>\n<body>\n<p>x</p>\n</body>\n</html>\n",
         "<html>\n<head>\n<title>x</title>\n" + headLf + "</head>\n<body>\n" + bodyLf + "<p>x</p>\n</body>\n</html>\n"},
        {"CR LF, capitals", "<HTML><HEAD>\r\n<TITLE>x</TITLE></HEAD>\r\n  <BODY>\r\n</BODY></HTML>",
         "<HTML><HEAD>\r\n<TITLE>x</TITLE>\r\n" + headCrLf + "</HEAD>\r\n  <BODY>\r\n" + bodyCrLf + "</BODY></HTML>"},
        {"a header element before the head", "<header>top</header>\n<html><head>\n</head>\n<body>\n",
         "<header>top</header>\n<html><head>\n" + headLf + "</head>\n<body>\n" + bodyLf},
        {"one-line HTML5 page",
         "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>x</title></head>"
         "<body><p>x</p></body></html>\n",
         "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>x</title>\n" + headLf +
             "</head><body>\n" + bodyLf + "<p>x</p></body></html>\n"},
        {"no line break at all", "<head></head><body></body>",
         "<head>\r\n" + headCrLf + "</head><body>\r\n" + bodyCrLf + "</body>"},
    };
    for (const Case& c : cases) {
        WriteBytes(dir_ / "page.html", c.page);
        const Result result = Run({"menu.vtm", "--insert", "page.html"});
        EXPECT_EQ(result.status, 0) << c.name << ": " << result.err;
        EXPECT_EQ(result.out, c.expected) << c.name;
        EXPECT_EQ(ReadBytes(dir_ / "page.html"), c.page) << c.name << ": the page itself is untouched";
    }
}

TEST_F(ValtroveGenTest, InsertWritesTheOutputFileAtomically) {
    const std::string page = "<head>\n</head>\n<body>\n";
    WriteBytes(dir_ / "page.html", page);
    const Result toStdout = Run({"menu.vtm", "--insert", "page.html"});
    ASSERT_EQ(toStdout.status, 0) << toStdout.err;

    // A new file, then the page updated in place with the -o spelled otherwise.
    Result result = Run({"menu.vtm", "--insert=page.html", "-o", "out.html"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadBytes(dir_ / "out.html"), toStdout.out);

    fs::permissions(dir_ / "page.html", fs::perms(0640));
    result = Run({"menu.vtm", "--insert", "page.html", "--output=page.html"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadBytes(dir_ / "page.html"), toStdout.out);
    EXPECT_EQ(fs::status(dir_ / "page.html").permissions(), fs::perms(0640));
    EXPECT_EQ(Files(), (std::set<std::string>{"menu.vtm", "out.html", "page.html"}));

    // The project from standard input, the output into a file.
    result = Run({"-", "--head", "-oout.html"}, ReadBytes(menuPath_));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadBytes(dir_ / "out.html"), core::BuildHeadCode() + "\r\n");
}

TEST_F(ValtroveGenTest, FailuresNameTheFileAndLeaveNoOutput) {
    WriteBytes(dir_ / "frames.html", "<html><head></head>\n<frameset><frame src=\"a.html\"></frameset>\n");
    WriteBytes(dir_ / "out.html", "old");
    WriteBytes(dir_ / "binary.vtm", std::string("Valtrove Project File. Do Not Edit!\r\n\0\r\n", 40));
    fs::create_directory(dir_ / "folder.html");
    // Larger than the size limit of the rows that set one.
    const std::string big = "<html><head></head><body>\n<p>" + std::string(30000, 'x') + "</p>\n</body></html>\n";
    WriteBytes(dir_ / "big.html", big);
    fs::create_directory(dir_ / "site");
    core::MenuDefinition old = SampleMenu();
    old.Entries.pop_back();
    const std::string bigWithMenu = core::InsertCodeIntoPage(big, core::BuildHeadCode(old), core::BuildBodyCode(old));
    WriteBytes(dir_ / "site/big.html", bigWithMenu);

    struct Case {
        std::vector<std::string> args;
        std::string err;
        rlim_t fileSizeCap = RLIM_INFINITY;
    };
    const Case cases[] = {
        {{"missing.vtm"}, "missing.vtm: cannot open: No such file or directory\n"},
        {{"menu.vtm", "--insert", "missing.html", "-o", "out.html"},
         "missing.html: cannot open: No such file or directory\n"},
        {{"menu.vtm", "--insert", "frames.html", "-o", "out.html"},
         "frames.html: " + std::string(core::kFramesetPage) + "\n"},
        {{"menu.vtm", "--script", "file", "--insert", "frames.html", "-o", "out.html"},
         "frames.html: " + std::string(core::kFramesetPage) + "\n"},
        {{"menu.vtm", "--insert", "folder.html"}, "folder.html: cannot open: Is a directory\n"},
        {{"menu.vtm", "-o", "no/such/folder/out.html"},
         "no/such/folder/out.html: cannot write: No such file or directory\n"},
        {{"menu.vtm", "-o", "folder.html"}, "folder.html: cannot write: Is a directory\n"},
        {{"binary.vtm"}, "Not a menu project file: binary.vtm\n"},
        // Over the file size limit: a write error like any other, not the
        // end of the process, and no cut file left.
        {{"menu.vtm", "--insert", "big.html", "-o", "out.html"}, "out.html: cannot write: File too large\n", 20000},
        {{"menu.vtm", "--update", "site"},
         "site/big.html: File too large\n"
         "valtrove-gen: 0 updated, 0 already current, 0 without the menu, 1 failed\n",
         20000},
    };
    for (const Case& c : cases) {
        fileSizeCap_ = c.fileSizeCap;
        const Result result = Run(c.args);
        EXPECT_EQ(result.status, 1) << c.err;
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "") << c.err;
    }
    fileSizeCap_ = RLIM_INFINITY;
    EXPECT_EQ(ReadBytes(dir_ / "out.html"), "old");
    EXPECT_EQ(ReadBytes(dir_ / "site/big.html"), bigWithMenu);
    EXPECT_EQ(NamesIn(dir_ / "site"), std::set<std::string>{"big.html"});
    EXPECT_EQ(Files(), (std::set<std::string>{"big.html", "binary.vtm", "folder.html", "frames.html", "menu.vtm",
                                              "out.html", "site"}));

    const Result binary = Run({"-"}, ReadBytes(dir_ / "binary.vtm"));
    EXPECT_EQ(binary.status, 1);
    EXPECT_EQ(binary.err, "Not a menu project file: <stdin>\n");
    EXPECT_EQ(binary.out, "");
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The code goes into a page in the page's encoding, whichever encoding the
// project was written in; what the page cannot hold becomes a character
// reference. A page that declares no charset gets ASCII: references in
// texts, percent codes in URLs. Every other byte of the page stays.
TEST_F(ValtroveGenTest, InsertWritesTheCodeInThePagesEncoding) {
    const std::string header = "Valtrove Project File. Do Not Edit!\r\n";
    const auto project = [&](const std::string& name, const std::string& entry) {
        return header + "#FFFFFF\r\n\r\n0\r\nbold\r\n" + name + "\r\n" + entry + "\r\n\r\n";
    };
    const std::string cp1252 = project("Caf\xE9", "\x80 5 Preis=pr\xE9is.html");
    const std::string utf8 = project("Caf\xC3\xA9", "\xE2\x82\xAC 5 Preis=pr\xC3\xA9is.html");
    const std::string omega = project("\xCE\xA9mega", "\xE2\x82\xAC 5 Preis=pr\xC3\xA9is.html");
    WriteBytes(dir_ / "cp1252.vtm", cp1252);
    WriteBytes(dir_ / "utf8.vtm", utf8);
    WriteBytes(dir_ / "omega.vtm", omega);
    const std::string declared1252 =
        "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
        "charset=windows-1252\">\r\n</head>\r\n<body>\r\n<p>Gr\xFC\xDF"
        "e</p>\r\n</body>\r\n</html>\r\n";
    const std::string undeclaredUtf8 =
        "<html><head>\n</head>\n<body>\n<p>Gr\xC3\xBC\xC3\x9F"
        "e</p>\n";
    WriteBytes(dir_ / "cp1252.html", declared1252);
    WriteBytes(dir_ / "utf8.html", undeclaredUtf8);

    // The expected page: the generator's code from a project in the page's
    // own encoding.
    const auto expected = [](const std::string& page, const std::string& projectText) {
        const core::MenuDefinition menu = core::DefinitionFromProject(core::ParseProject(projectText));
        return core::InsertCodeIntoPage(page, core::BuildHeadCode(), core::BuildBodyCode(menu));
    };
    // A page without a declared charset: the name's and the caption's
    // characters as references, the URL's as percent-encoded UTF-8.
    std::string undeclared = expected(undeclaredUtf8, utf8);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"Caf\xC3\xA9", "Caf&#233;"},
                                   {"\xE2\x82\xAC 5", "&#8364; 5"},
                                   {"pr\xC3\xA9is", "pr%C3%A9is"}}) {
        ASSERT_NE(undeclared.find(from), std::string::npos) << from;
        undeclared = Replaced(undeclared, from, to);
    }
    struct Case {
        const char* project;
        const char* page;
        std::string output;
    };
    const Case cases[] = {
        {"cp1252.vtm", "cp1252.html", expected(declared1252, cp1252)},
        {"utf8.vtm", "cp1252.html", expected(declared1252, cp1252)},
        // The name's reference is the page's own way of writing the omega,
        // not a text typed with "&" (which the generator writes as &amp;).
        {"omega.vtm", "cp1252.html",
         Replaced(expected(declared1252, project("&#937;mega", "\x80 5 Preis=pr\xE9is.html")), "&amp;#937;", "&#937;")},
        {"cp1252.vtm", "utf8.html", undeclared},
        {"utf8.vtm", "utf8.html", undeclared},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.project) + " into " + c.page);
        const Result result = Run({c.project, "--insert", c.page});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.output);
    }
}

// Standard input that never ends, or a file over the limit, is refused with
// the file's name once the limit is passed (a file by its size, before it is
// read), not when memory runs out.
TEST_F(ValtroveGenTest, InputOverTheLimitIsRefused) {
    const fs::path huge = dir_ / "huge.html";
    { std::ofstream create(huge); }
    fs::resize_file(huge, (std::uintmax_t{256} << 20) + 1);  // sparse
    fs::copy_file(huge, dir_ / "huge.vtm");
    const std::string tooLarge = "File too large (over 256 MB): ";

    struct Case {
        std::vector<std::string> args;
        fs::path input;
        std::string err;
    };
    const Case cases[] = {
        {{"-"}, "/dev/zero", "<stdin>: cannot read: too large (over 256 MB)\n"},
        {{"huge.vtm"}, {}, tooLarge + "huge.vtm\n"},
        {{"menu.vtm", "--insert", "huge.html", "-o", "out.html"}, {}, tooLarge + "huge.html\n"},
    };
    for (const Case& c : cases) {
        const Result result = Run(c.args, {}, false, c.input);
        EXPECT_EQ(result.status, 1) << c.err;
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
    EXPECT_FALSE(fs::exists(dir_ / "out.html"));
}

// A pipe or a device named as the project or the page is refused at once,
// and the output file is not touched; standard input ("-") is still read.
TEST_F(ValtroveGenTest, InputThatIsNotARegularFileIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo((dir_ / "pipe.vtm").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir_ / "pipe.html").c_str(), 0600), 0);
    WriteBytes(dir_ / "out.html", "old");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"pipe.vtm"}, "pipe.vtm: cannot open: Is a pipe, not a regular file\n"},
        {{"menu.vtm", "--insert", "pipe.html", "-o", "out.html"},
         "pipe.html: cannot open: Is a pipe, not a regular file\n"},
        {{"/dev/zero", "-o", "out.html"}, "/dev/zero: cannot open: Is a device, not a regular file\n"},
        {{"menu.vtm", "--insert", "/dev/zero"}, "/dev/zero: cannot open: Is a device, not a regular file\n"},
    };
    for (const auto& c : cases) {
        const Result result = Run(c.args);
        EXPECT_EQ(result.status, 1) << c.err;
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(ReadBytes(dir_ / "out.html"), "old");

    const Result piped = Run({"-", "--head"}, ReadBytes(menuPath_));
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, core::CodeLines(core::BuildHeadCode(SampleMenu())));
}

// -o into a folder everybody may write (/tmp) does not follow a link another
// account planted there to the user's own file.
TEST_F(ValtroveGenTest, OutputFollowsNoLinkPlantedByAnotherAccount) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to plant a link as another account";
    }
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    WriteBytes(dir_ / "mine.html", "my own page");
    fs::create_directory(dir_ / "shared");
    fs::permissions(dir_ / "shared", fs::perms(01777));
    fs::create_symlink("../mine.html", dir_ / "shared" / "out.html");
    ASSERT_EQ(::lchown((dir_ / "shared" / "out.html").c_str(), nobody->pw_uid, nobody->pw_gid), 0);

    const Result result = Run({"menu.vtm", "-o", "shared/out.html"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "shared/out.html: cannot write: Is another account's link in a shared folder\n");
    EXPECT_EQ(ReadBytes(dir_ / "mine.html"), "my own page");
    EXPECT_TRUE(fs::is_symlink(dir_ / "shared" / "out.html"));
    EXPECT_EQ(NamesIn(dir_ / "shared"), std::set<std::string>{"out.html"});

    // The user's own link there is followed.
    ASSERT_EQ(::lchown((dir_ / "shared" / "out.html").c_str(), 0, 0), 0);
    const Result own = Run({"menu.vtm", "-o", "shared/out.html"});
    EXPECT_EQ(own.status, 0) << own.err;
    EXPECT_EQ(ReadBytes(dir_ / "mine.html"), core::BuildPreviewPage(SampleMenu()));
}

TEST_F(ValtroveGenTest, WhatTheUserMayNotReadOrWriteFailsCleanly) {
    // Run as an unprivileged account: as root every permission is granted.
    const bool root = ::geteuid() == 0;
    if (root && std::system("setpriv --reuid=nobody --regid=nogroup --clear-groups true >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "running as root without setpriv to drop to nobody";
    }
    WriteBytes(dir_ / "page.html", "<head>\n</head>\n<body>\n");
    fs::permissions(dir_ / "page.html", fs::perms(0644));
    fs::copy_file(menuPath_, dir_ / "secret.vtm");
    fs::permissions(dir_ / "secret.vtm", fs::perms::none);
    const fs::path locked = dir_ / "locked";
    fs::create_directory(locked);
    WriteBytes(locked / "readonly.html", "old");
    fs::permissions(locked / "readonly.html", fs::perms(0444));
    WriteBytes(locked / "shared.html", "old");
    fs::permissions(locked / "shared.html", fs::perms(0666));
    fs::permissions(locked, fs::perms(0555));

    Result result = Run({"secret.vtm"}, "", root);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "secret.vtm: cannot open: Permission denied\n");
    EXPECT_EQ(result.out, "");

    // A file the user may not write, and a new file in a folder the user may
    // not write: refused, nothing changed.
    for (const char* out : {"locked/readonly.html", "locked/new.html"}) {
        result = Run({"menu.vtm", "--insert", "page.html", "-o", out}, "", root);
        EXPECT_EQ(result.status, 1) << out;
        EXPECT_EQ(result.err, std::string(out) + ": cannot write: Permission denied\n");
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(ReadBytes(locked / "readonly.html"), "old");
    EXPECT_EQ(NamesIn(locked), (std::set<std::string>{"readonly.html", "shared.html"}));

    // A file the user may write in such a folder is not rewritten in place,
    // which a kill could leave torn: refused, with the reason.
    result = Run({"menu.vtm", "--insert", "page.html", "-o", "locked/shared.html"}, "", root);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "locked/shared.html: cannot write: No new file may be made in its folder (Permission denied), so it "
              "cannot be replaced safely\n");
    EXPECT_EQ(ReadBytes(locked / "shared.html"), "old");
    EXPECT_EQ(NamesIn(locked), (std::set<std::string>{"readonly.html", "shared.html"}));
    fs::permissions(locked, fs::perms(0755));
}

TEST_F(ValtroveGenTest, CheckReportsEveryProblemAndStillWritesTheOutput) {
    // Entry 2 leads to a script, the width is no width: one problem of an
    // entry and one of the menu.
    const std::string bad =
        "Valtrove Project File. Do Not Edit!\r\n\r\n\r\nwide\r\n\r\nM\r\n"
        "[Select Item]=\r\nRun=javascript:alert(1)\r\nHome=index.html\r\n\r\n";
    WriteBytes(dir_ / "bad.vtm", bad);
    WriteBytes(dir_ / "page.html", "<head>\n</head>\n<body>\n");

    const std::vector<core::MenuProblem> problems =
        core::CheckMenu(core::DefinitionFromProject(core::ParseProject(bad)));
    ASSERT_GE(problems.size(), 2u);
    const auto report = [&problems](const std::string& name) {
        std::string lines;
        for (const core::MenuProblem& problem : problems) {
            const char* level = problem.Level == core::ProblemLevel::Error     ? "error"
                                : problem.Level == core::ProblemLevel::Warning ? "warning"
                                                                               : "note";
            lines += name + ": " + (problem.Entry >= 0 ? "entry " + std::to_string(problem.Entry + 1) + ": " : "") +
                     std::string(core::FieldName(problem.Field)) + ": " + level + ": " + problem.Message + "\n";
        }
        return lines;
    };

    Result result = Run({"--check", "bad.vtm"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");  // alone, --check writes no output
    EXPECT_EQ(result.err, report("bad.vtm"));
    // Entries are counted from 1, as the rows of the builder's grid.
    EXPECT_NE(result.err.find("bad.vtm: entry 2: URL: error: "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("bad.vtm: Width: warning: "), std::string::npos) << result.err;

    result = Run({"-", "--check"}, bad);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, report("<stdin>"));

    // Combined: the problems are reported and the output is written all the same.
    result = Run({"bad.vtm", "--check", "--insert", "page.html", "-o", "out.html"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, report("bad.vtm"));
    const std::string inserted = Run({"bad.vtm", "--insert", "page.html"}).out;
    EXPECT_NE(inserted, "");
    EXPECT_EQ(ReadBytes(dir_ / "out.html"), inserted);

    // A sound menu passes, alone and with an output; its notes are printed.
    result = Run({"--check", "menu.vtm"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("menu.vtm: Label: note: "), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    result = Run({"--check", "--label", "Pages", "--go-button", "Go", "menu.vtm"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    result = Run({"--check", "--page", "menu.vtm"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, core::BuildPreviewPage(SampleMenu()));
}

TEST_F(ValtroveGenTest, CheckFailsOnErrorsAndWarningsNotOnNotes) {
    struct Case {
        const char* name;
        const char* entries;
        int status;
        const char* line;  // found in the report
    };
    const Case cases[] = {
        {"a rewritten apostrophe is a note", "O'Brien=o'brien.html\r\n", 0,
         "m.vtm: entry 1: URL: note: The URL will be written as o%27brien.html"},
        {"a character reference is a warning", "Rock=rock&#39;n&#39;roll.html\r\n", 1,
         "m.vtm: entry 1: URL: warning: The URL contains \"&#39;\""},
        {"a script URL is an error", "Run=javascript:alert(1)\r\n", 1, "m.vtm: entry 1: URL: error: "},
        // The file's last line is never read as an entry: said, not an error.
        {"an entry on the last line is a note", "Home=index.html\r\nContact=contact.html", 0,
         "m.vtm: note: The file's last line \"Contact=contact.html\" was not read as an entry: the last line of a "
         "project file never is. To keep the entry, add an empty line after it in the file and load the file "
         "again.\n"},
    };
    for (const Case& c : cases) {
        WriteBytes(dir_ / "m.vtm", std::string("Valtrove Project File. Do Not Edit! label=L&go-button=Go\r\n"
                                               "\r\n\r\n0\r\n\r\nM\r\n") +
                                       c.entries + "\r\n");
        const Result result = Run({"--check", "m.vtm"});
        EXPECT_EQ(result.status, c.status) << c.name << ": " << result.err;
        EXPECT_NE(result.err.find(c.line), std::string::npos) << c.name << ": " << result.err;
    }
}

TEST_F(ValtroveGenTest, OptionsOnTheCommandLineOverrideTheProject) {
    core::MenuDefinition saved = SampleMenu();
    saved.Options = core::MenuOptions{"Saved", "Go", core::OpenIn::Top, false};
    core::SaveProject(saved, dir_ / "opts.vtm");

    struct Case {
        std::vector<std::string> args;
        core::MenuOptions options;
    };
    const Case cases[] = {
        {{}, saved.Options},
        {{"--label", "New & <label>"}, {"New & <label>", "Go", core::OpenIn::Top, false}},
        {{"--label="}, {"", "Go", core::OpenIn::Top, false}},
        {{"--go-button", ""}, {"Saved", "", core::OpenIn::Top, false}},
        {{"--go-button=Open"}, {"Saved", "Open", core::OpenIn::Top, false}},
        {{"--open-in", "parent"}, {"Saved", "Go", core::OpenIn::Parent, false}},
        {{"--open-in=self"}, {"Saved", "Go", core::OpenIn::Self, false}},
        {{"--open-in", "new", "--show-prompt-again"}, {"Saved", "Go", core::OpenIn::NewWindow, true}},
        {{"--script", "file", "--noscript-links"},
         {"Saved", "Go", core::OpenIn::Top, false, core::ScriptStyle::SeparateFile, true}},
        {{"--script=file", "--script=page"}, saved.Options},
    };
    for (const Case& c : cases) {
        core::MenuDefinition menu = saved;
        menu.Options = c.options;
        std::vector<std::string> args{"opts.vtm", "--body"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result result = Run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, WithBreak(core::BuildBodyCode(menu), "\r\n")) << args.back();
        args[1] = "--head";
        result = Run(args);
        EXPECT_EQ(result.out, WithBreak(core::BuildHeadCode(menu), "\r\n")) << args.back();
    }
}

// With the script file, --insert writes valtrove-menu.js beside the page it
// writes (or into --script-dir) and the head code names it by a relative
// address; --head and --body write it only into --script-dir.
TEST_F(ValtroveGenTest, ScriptFileGoesWhereTheHeadCodeNamesIt) {
    core::MenuDefinition inFile = SampleMenu();
    inFile.Options.Script = core::ScriptStyle::SeparateFile;
    core::SaveProject(inFile, dir_ / "file.vtm");
    WriteBytes(dir_ / "page.html", "<head>\n</head>\n<body>\n");
    fs::create_directories(dir_ / "site" / "sub");

    struct Case {
        std::vector<std::string> args;
        std::string output;  // the file the code goes to; empty: standard output
        std::string script;  // where the script file is written; empty: nowhere
        std::string src;
    };
    const Case cases[] = {
        {{"file.vtm", "--insert", "page.html", "-o", "site/sub/out.html"},
         "site/sub/out.html",
         "site/sub/valtrove-menu.js",
         "valtrove-menu.js"},
        {{"menu.vtm", "--script", "file", "--insert", "page.html", "-o", "site/sub/out.html", "--script-dir",
          "site/js"},
         "site/sub/out.html",
         "site/js/valtrove-menu.js",
         "../js/valtrove-menu.js"},
        {{"file.vtm", "--insert", "page.html"}, "", "valtrove-menu.js", "valtrove-menu.js"},
        {{"file.vtm", "--head", "--script-dir", "my js"}, "", "my js/valtrove-menu.js", "my%20js/valtrove-menu.js"},
        {{"file.vtm", "--head", "-o", "site/head.txt", "--script-dir=site/sub"},
         "site/head.txt",
         "site/sub/valtrove-menu.js",
         "sub/valtrove-menu.js"},
        {{"file.vtm", "--head"}, "", "", "valtrove-menu.js"},
        {{"file.vtm", "--script", "page", "--insert", "page.html", "-o", "out.html"}, "out.html", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args.back());
        const Result result = Run(c.args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        const std::string code = c.output.empty() ? result.out : ReadBytes(dir_ / c.output);
        if (c.src.empty()) {
            EXPECT_EQ(code.find("<script src="), std::string::npos) << code;
        } else {
            EXPECT_NE(code.find(core::BuildScriptTag(c.src) + (c.args[1] == "--head" ? "\r\n" : "\n")),
                      std::string::npos)
                << code;
        }
        std::set<std::string> scripts;
        for (const auto& item : fs::recursive_directory_iterator(dir_)) {
            if (item.path().filename() == "valtrove-menu.js") {
                scripts.insert(item.path().lexically_relative(dir_).string());
                EXPECT_EQ(ReadBytes(item.path()), core::MenuScriptText());
                fs::remove(item.path());
            }
        }
        EXPECT_EQ(scripts, c.script.empty() ? std::set<std::string>{} : std::set<std::string>{c.script});
    }

    // A script file that cannot be written fails the run before the page
    // is written.
    WriteBytes(dir_ / "not-a-folder", "x");
    const Result result = Run({"file.vtm", "--insert", "page.html", "-o", "new.html", "--script-dir", "not-a-folder"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "not-a-folder/valtrove-menu.js: cannot write: Not a directory\n");
    EXPECT_FALSE(fs::exists(dir_ / "new.html"));
}

TEST_F(ValtroveGenTest, InsertWarnsWhereThePagesPolicyStopsInlineCode) {
    WriteBytes(dir_ / "csp.html",
               "<!DOCTYPE html><html><head><meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'self'\">"
               "<title>t</title></head><body></body></html>");
    WriteBytes(dir_ / "open.html", "<!DOCTYPE html><html><head><title>t</title></head><body></body></html>");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"menu.vtm", "--insert", "csp.html", "-o", "out.html"},
         "csp.html: " + std::string(core::kPolicyStopsMenuWarning) + "\n"},
        {{"menu.vtm", "--script", "file", "--insert", "csp.html", "-o", "out.html"}, ""},
        {{"menu.vtm", "--insert", "open.html", "-o", "out.html"}, ""},
    };
    for (const Case& c : cases) {
        fs::remove(dir_ / "out.html");
        const Result result = Run(c.args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, c.err);
        EXPECT_TRUE(fs::exists(dir_ / "out.html")) << "the page is written all the same";
    }
    EXPECT_NE(core::kPolicyStopsMenuWarning.find("--script file"), std::string::npos);
}

TEST_F(ValtroveGenTest, UsageErrorsExitTwo) {
    const std::vector<std::string> cases[] = {
        {},
        {"--frobnicate", "menu.vtm"},
        {"menu.vtm", "other.vtm"},
        {"--head", "--body", "menu.vtm"},
        {"menu.vtm", "--insert"},
        {"menu.vtm", "--insert="},
        {"menu.vtm", "-o"},
        {"--check", "-o", "out.html", "menu.vtm"},
        {"-", "--insert", "-"},
        {"menu.vtm", "--open-in", "window"},
        {"menu.vtm", "--label"},
        {"menu.vtm", "--script", "inline"},
        {"menu.vtm", "--script-dir="},
        {"menu.vtm", "--script-dir"},
        {"menu.vtm", "--site-root="},
        {"menu.vtm", "--page", "--site-root", "site"},
        {"menu.vtm", "--check", "--site-root", "site"},
        {"menu.vtm", "--insert", "page.html", "--for", "other.html"},
        {"menu.vtm", "--body", "--for="},
    };
    for (const std::vector<std::string>& args : cases) {
        const Result result = Run(args);
        std::string shown;
        for (const std::string& arg : args) {
            shown += arg + " ";
        }
        EXPECT_EQ(result.status, 2) << shown;
        EXPECT_EQ(result.out, "") << shown;
        EXPECT_TRUE(result.err.starts_with("valtrove-gen: ")) << shown << result.err;
        EXPECT_NE(result.err.find("valtrove-gen --help"), std::string::npos) << shown;
    }
    EXPECT_EQ(Files(), std::set<std::string>{"menu.vtm"});
}

TEST_F(ValtroveGenTest, HelpAndVersion) {
    Result result = Run({"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.starts_with("Usage: valtrove-gen ")) << result.out;
    EXPECT_EQ(result.err, "");

    result = Run({"--version"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, std::string("valtrove-gen ") + VALTROVE_VERSION + "\n");
}

// --update: a site's pages updated where they hold the menu, the pages that
// would change listed by a dry run, failures named with their reasons, and
// the exit status 1 when any page failed.
TEST_F(ValtroveGenTest, UpdateBringsTheMenuUpToDateInEveryPageThatHoldsIt) {
    core::MenuDefinition old = SampleMenu();
    old.MenuName = "OldName";
    const auto withMenu = [](const std::string& title, const core::MenuDefinition& menu,
                             std::vector<std::string> folder = {}) {
        const std::string page = "<html>\n<head>\n<title>" + title + "</title>\n</head>\n<body>\n</body>\n</html>\n";
        return core::InsertCodeIntoPage(page, core::BuildHeadCode(menu),
                                        core::BuildBodyCode(menu, PlaceBelow(std::move(folder))));
    };
    fs::create_directories(dir_ / "site/sub");
    WriteBytes(dir_ / "site/a.html", withMenu("a", old));
    WriteBytes(dir_ / "site/sub/b.htm", withMenu("b", old));
    WriteBytes(dir_ / "site/current.html", withMenu("current", SampleMenu()));
    WriteBytes(dir_ / "site/plain.html", "<html><body>no menu</body></html>\n");
    WriteBytes(dir_ / "one.html", withMenu("one", old));

    // Without the old name, the renamed menu is not found.
    Result result = Run({"menu.vtm", "--update", "site", "--dry-run"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "valtrove-gen: 0 would change, 1 already current, 3 without the menu, 0 failed\n");

    result = Run({"--dry-run", "menu.vtm", "--update=site", "one.html", "--old-name", "OldName"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "one.html\nsite/a.html\nsite/sub/b.htm\n");
    EXPECT_EQ(result.err, "valtrove-gen: 3 would change, 1 already current, 1 without the menu, 0 failed\n");
    EXPECT_EQ(ReadBytes(dir_ / "site/a.html"), withMenu("a", old));

    result = Run({"menu.vtm", "--update", "site", "one.html", "--old-name=OldName"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "valtrove-gen: 3 updated, 1 already current, 1 without the menu, 0 failed\n");
    // The folder is the root of its pages; a page named on its own keeps
    // the addresses as typed.
    EXPECT_EQ(ReadBytes(dir_ / "site/a.html"), withMenu("a", SampleMenu()));
    EXPECT_EQ(ReadBytes(dir_ / "site/sub/b.htm"), withMenu("b", SampleMenu(), {"sub"}));
    EXPECT_EQ(ReadBytes(dir_ / "one.html"), withMenu("one", SampleMenu()));
    EXPECT_EQ(Files(), (std::set<std::string>{"menu.vtm", "one.html", "site"}));

    // A folder named like a page is searched; a missing path fails.
    fs::create_directory(dir_ / "site/folder.html");
    WriteBytes(dir_ / "site/folder.html/c.html", withMenu("c", SampleMenu(), {"folder.html"}));
    result = Run({"menu.vtm", "--update", "site", "missing"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "missing: No such file or directory\n"
              "valtrove-gen: 0 updated, 4 already current, 1 without the menu, 1 failed\n");
}

TEST_F(ValtroveGenTest, UpdateRefusesWhatItCannotDo) {
    const std::vector<std::string> usage[] = {
        {"menu.vtm", "--update"},
        {"menu.vtm", "--update", "site", "-o", "out.html"},
        {"menu.vtm", "--update", "site", "--insert", "page.html"},
        {"menu.vtm", "--dry-run"},
        {"menu.vtm", "--body", "--old-name", "X"},
        {"menu.vtm", "--insert", "page.html", "--include", "*.php"},
        {"menu.vtm", "--update", "site", "--null"},
        {"menu.vtm", "-0"},
    };
    for (const std::vector<std::string>& args : usage) {
        const Result result = Run(args);
        EXPECT_EQ(result.status, 2) << args.back();
        EXPECT_TRUE(result.err.starts_with("valtrove-gen: ")) << result.err;
    }
    // A page the account may not write, and another account's page it may
    // write (which a new file would take from its owner, and which is never
    // rewritten in place): reported, the others still updated.
    const std::string page = core::BuildHtml5Page([] {
        core::MenuDefinition menu = SampleMenu();
        menu.Entries.pop_back();
        return menu;
    }());
    fs::create_directory(dir_ / "site");
    fs::permissions(dir_ / "site", fs::perms(0777));
    for (const char* name : {"site/locked.html", "site/open.html", "site/theirs.html"}) {
        WriteBytes(dir_ / name, page);
        fs::permissions(dir_ / name, fs::perms(0666));
    }
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        ASSERT_EQ(::chown((dir_ / "site/open.html").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    fs::permissions(dir_ / "site/locked.html", fs::perms(0444));
    fs::create_directory(dir_ / "site/private");
    fs::permissions(dir_ / "site/private", fs::perms(0700));
    const Result result = Run({"menu.vtm", "--update", "site"}, "", /*unprivileged=*/true);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "site/locked.html: Permission denied\n"
              "site/private: Permission denied\n"
              "site/theirs.html: A new file would not keep its owner, so it cannot be replaced safely\n"
              "valtrove-gen: 1 updated, 0 already current, 0 without the menu, 3 failed\n");
    EXPECT_EQ(ReadBytes(dir_ / "site/locked.html"), page);
    EXPECT_EQ(ReadBytes(dir_ / "site/theirs.html"), page);
    EXPECT_EQ(ReadBytes(dir_ / "site/open.html"), core::BuildHtml5Page(SampleMenu()));
    EXPECT_EQ(NamesIn(dir_ / "site"), (std::set<std::string>{"locked.html", "open.html", "private", "theirs.html"}));
}

// --update with the script file: the pages that change get the file's form
// and the file beside them (or once in --script-dir, named by a relative
// address); a dry run writes nothing; a link planted in the file's place is
// replaced, never written through; a file that cannot be written fails its
// pages, which stay as they were.
TEST_F(ValtroveGenTest, UpdateWritesTheScriptFileWhereTheHeadCodeNamesIt) {
    core::MenuDefinition old = SampleMenu();
    old.Entries.pop_back();
    const std::string plain = "<html>\n<head>\n<title>t</title>\n</head>\n<body>\n</body>\n</html>\n";
    core::MenuDefinition inFile = SampleMenu();
    inFile.Options.Script = core::ScriptStyle::SeparateFile;
    inFile.Options.NoScriptLinks = true;
    const auto inserted = [&plain](const core::MenuDefinition& menu, const std::string& src,
                                   std::vector<std::string> folder = {}) {
        return core::InsertCodeIntoPage(plain, core::BuildHeadCode(menu, src),
                                        core::BuildBodyCode(menu, PlaceBelow(std::move(folder))));
    };
    const auto reset = [&] {
        fs::remove_all(dir_ / "site");
        fs::remove_all(dir_ / "js");
        fs::create_directories(dir_ / "site/sub");
        WriteBytes(dir_ / "site/a.html", inserted(old, ""));
        WriteBytes(dir_ / "site/sub/b.html", inserted(old, ""));
        WriteBytes(dir_ / "site/sub/none.html", plain);
        fs::create_directory(dir_ / "site/empty");
        WriteBytes(dir_ / "site/empty/none.html", plain);
    };
    const auto scripts = [this] {
        std::set<std::string> found;
        for (const auto& item : fs::recursive_directory_iterator(dir_)) {
            if (item.path().filename() == core::kMenuScriptFileName) {
                found.insert(item.path().lexically_relative(dir_).string());
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(item.path()))) << item.path();
                EXPECT_EQ(ReadBytes(item.path()), core::MenuScriptText()) << item.path();
            }
        }
        return found;
    };

    reset();
    Result result = Run({"menu.vtm", "--script", "file", "--noscript-links", "--update", "site", "--dry-run"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "site/a.html\nsite/sub/b.html\n");
    EXPECT_EQ(scripts(), std::set<std::string>{});

    // Once at the site's root, where a link another program planted points
    // elsewhere.
    WriteBytes(dir_ / "elsewhere.txt", "not a script");
    fs::create_symlink(dir_ / "elsewhere.txt", dir_ / "site" / core::kMenuScriptFileName);
    result = Run({"menu.vtm", "--script", "file", "--noscript-links", "--update", "site"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "valtrove-gen: 2 updated, 0 already current, 2 without the menu, 0 failed\n");
    EXPECT_EQ(ReadBytes(dir_ / "site/a.html"), inserted(inFile, "valtrove-menu.js"));
    EXPECT_EQ(ReadBytes(dir_ / "site/sub/b.html"), inserted(inFile, "../valtrove-menu.js", {"sub"}));
    EXPECT_EQ(scripts(), (std::set<std::string>{"site/valtrove-menu.js"}));
    EXPECT_EQ(ReadBytes(dir_ / "elsewhere.txt"), "not a script");

    // Once in --script-dir; the pages already in the file's form get the
    // new address.
    result = Run({"menu.vtm", "--script", "file", "--noscript-links", "--script-dir", "js", "--update", "site"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadBytes(dir_ / "site/a.html"), inserted(inFile, "../js/valtrove-menu.js"));
    EXPECT_EQ(ReadBytes(dir_ / "site/sub/b.html"), inserted(inFile, "../../js/valtrove-menu.js", {"sub"}));
    EXPECT_EQ(scripts(), (std::set<std::string>{"js/valtrove-menu.js", "site/valtrove-menu.js"}));
    result = Run({"menu.vtm", "--script", "file", "--noscript-links", "--script-dir", "js", "--update", "site"});
    EXPECT_EQ(result.err, "valtrove-gen: 0 updated, 2 already current, 2 without the menu, 0 failed\n");

    // Back to inline code: the tag goes, the inline script comes.
    result = Run({"menu.vtm", "--update", "site"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadBytes(dir_ / "site/a.html"), inserted(SampleMenu(), ""));

    // A script file that cannot be written: its pages fail and stay.
    reset();
    WriteBytes(dir_ / "js", "a file where the folder should be");
    result = Run({"menu.vtm", "--script", "file", "--script-dir", "js", "--update", "site"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "site/a.html: cannot write js/valtrove-menu.js: Not a directory\n"
              "site/sub/b.html: cannot write js/valtrove-menu.js: Not a directory\n"
              "valtrove-gen: 0 updated, 0 already current, 2 without the menu, 2 failed\n");
    EXPECT_EQ(ReadBytes(dir_ / "site/a.html"), inserted(old, ""));
}

// --update warns where a page's policy stops the menu's inline code, as
// --insert does, and refuses a frameset page that holds the menu's name.
TEST_F(ValtroveGenTest, UpdateWarnsAndRefusesAsInsertDoes) {
    core::MenuDefinition old = SampleMenu();
    old.Entries.pop_back();
    const std::string csp =
        "<html><head><meta http-equiv=\"Content-Security-Policy\" content=\"script-src "
        "'self'\">\n</head>\n<body>\n</body></html>\n";
    fs::create_directory(dir_ / "site");
    WriteBytes(dir_ / "site/csp.html",
               core::InsertCodeIntoPage(csp, core::BuildHeadCode(old), core::BuildBodyCode(old)));
    WriteBytes(dir_ / "site/csp-current.html",
               core::InsertCodeIntoPage(csp, core::BuildHeadCode(SampleMenu()), core::BuildBodyCode(SampleMenu())));
    const std::string frames =
        "<html><head><title>f</title></head><frameset cols=\"20%,*\"><frame src=\"nav.html\">"
        "<noframes><body>\n";
    WriteBytes(dir_ / "site/frames.html",
               frames + core::BuildBodyCode(old) + "\n</body></noframes></frameset></html>\n");
    WriteBytes(dir_ / "site/other-frames.html", frames + "</body></noframes></frameset></html>\n");

    Result result = Run({"menu.vtm", "--update", "site"});
    EXPECT_EQ(result.status, 1);
    const std::string warning = std::string(core::kPolicyStopsMenuWarning) + "\n";
    EXPECT_EQ(result.err, "site/csp-current.html: " + warning + "site/csp.html: " + warning +
                              "site/frames.html: " + std::string(core::kFramesetPage) +
                              "\nvaltrove-gen: 1 updated, 1 already current, 1 without the menu, 1 failed\n");
    result = Run({"menu.vtm", "--script", "file", "--update", "site"});
    EXPECT_EQ(result.err.find("warning"), std::string::npos) << result.err;
}

// Names with control characters are quoted as ls quotes them, so no name
// breaks a line or reaches the terminal raw; --null lists them as they are
// for xargs -0. What the search passes by is listed as skipped, with why.
TEST_F(ValtroveGenTest, UpdateQuotesNamesAndListsWhatItSkips) {
    core::MenuDefinition old = SampleMenu();
    old.Entries.pop_back();
    const std::string plain = "<html>\n<head>\n</head>\n<body>\n</body>\n</html>\n";
    const std::string withOld = core::InsertCodeIntoPage(plain, core::BuildHeadCode(old), core::BuildBodyCode(old));
    std::string byHand = withOld;
    byHand.replace(byHand.find("<select "), 8, "<select class=\"mine\" ");
    fs::create_directory(dir_ / "site");
    WriteBytes(dir_ / "site/a\nb.html", withOld);
    WriteBytes(dir_ / "site/esc\x1b[31m.html", byHand);
    WriteBytes(dir_ / "site/plain.html", withOld);
    WriteBytes(dir_ / "outside.html", withOld);
    ASSERT_EQ(::mkfifo((dir_ / "site/fifo.html").c_str(), 0644), 0);
    fs::create_symlink("loop.html", dir_ / "site/loop.html");
    fs::create_symlink("../outside.html", dir_ / "site/out.html");

    const std::string failedAndSkipped =
        "'site/esc'$'\\033''[31m.html': its menu SiteMenu was changed by hand; left alone\n"
        "site/fifo.html: skipped: not a regular file: a pipe\n"
        "site/loop.html: skipped: a link that leads to no file: Too many levels of symbolic links\n"
        "site/out.html: skipped: a link to a page outside the folder being updated\n";
    Result result = Run({"menu.vtm", "--update", "site", "--dry-run"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "'site/a'$'\\n''b.html'\nsite/plain.html\n");
    EXPECT_EQ(result.err, failedAndSkipped +
                              "valtrove-gen: 2 would change, 0 already current, 0 without the menu, 1 failed, 3 "
                              "skipped\n");
    result = Run({"menu.vtm", "--update", "site", "--dry-run", "-0"});
    EXPECT_EQ(result.out, std::string("site/a\nb.html") + '\0' + "site/plain.html" + '\0');

    result = Run({"menu.vtm", "--update", "site"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, failedAndSkipped +
                              "valtrove-gen: 2 updated, 0 already current, 0 without the menu, 1 failed, 3 skipped\n");
    const std::string withNew =
        core::InsertCodeIntoPage(plain, core::BuildHeadCode(SampleMenu()), core::BuildBodyCode(SampleMenu()));
    EXPECT_EQ(ReadBytes(dir_ / "site/a\nb.html"), withNew);
    EXPECT_EQ(ReadBytes(dir_ / "outside.html"), withOld) << "a page outside the folder is not written";
    EXPECT_TRUE(fs::is_symlink(dir_ / "site/out.html"));

    // A file given by a name with control characters is named so too.
    result = Run({"menu.vtm", "-o", "no\nsuch/out.html"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "'no'$'\\n''such/out.html': cannot write: No such file or directory\n");
}

// On a disk that fills up, the update stops once a page written alone finds
// no room, with the pages not reached left as they were; with the room the
// site grows by freed (and room for one page more, since every page is
// replaced by a whole new copy before the old one goes), the next update
// finishes, however many pages the threads would write at once.
TEST_F(ValtroveGenTest, UpdateOnAFullDiskStopsEarlyAndFinishesOnceThereIsRoom) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to mount a small file system of its own";
    }
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        GTEST_SKIP() << "no mount namespace of its own: " << std::strerror(errno);
    }
    const fs::path disk = dir_ / "disk";
    fs::create_directory(disk);
    ASSERT_EQ(::mount("valtrove-test", disk.c_str(), "tmpfs", 0, "size=4m,mode=0755"), 0) << std::strerror(errno);
    struct Unmount {
        fs::path path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{disk};

    // Pages of exactly two blocks of 4 KB that grow into a third.
    constexpr std::size_t kBlock = 4096;
    core::MenuDefinition old = SampleMenu();
    old.Entries.pop_back();
    const auto page = [](const core::MenuDefinition& menu, std::size_t filler) {
        const std::string plain =
            "<html>\n<head>\n</head>\n<body>\n<p>" + std::string(filler, 'x') + "</p>\n</body>\n</html>\n";
        return core::InsertCodeIntoPage(plain, core::BuildHeadCode(menu), core::BuildBodyCode(menu));
    };
    const std::size_t filler = 2 * kBlock - page(old, 0).size();
    const std::string oldPage = page(old, filler);
    const std::string newPage = page(SampleMenu(), filler);
    ASSERT_EQ(oldPage.size(), 2 * kBlock);
    ASSERT_GT(newPage.size(), 2 * kBlock);
    ASSERT_LE(newPage.size(), 3 * kBlock);
    constexpr int kPages = 120;
    for (int i = 0; i < kPages; ++i) {
        // At the site's root, where the menu's addresses stay as typed.
        const fs::path path = disk / "site" / ("p" + std::to_string(i) + ".html");
        fs::create_directories(path.parent_path());
        WriteBytes(path, oldPage);
    }
    // The rest of the disk taken.
    const fs::path fill = disk / "fill";
    {
        const int fd = ::open(fill.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(kBlock, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ASSERT_EQ(errno, ENOSPC);
        ::close(fd);
    }
    const auto pagesHolding = [&](const std::string& bytes) {
        int count = 0;
        for (const auto& entry : fs::recursive_directory_iterator(disk / "site")) {
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
            count += entry.is_regular_file() && ReadBytes(entry.path()) == bytes;
        }
        return count;
    };

    Result result = Run({"menu.vtm", "--update", "disk/site"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(": No space left on device\nvaltrove-gen: stopped early: No space left on device\n"
                              "valtrove-gen: 0 updated, 0 already current, 0 without the menu, 1 failed, " +
                              std::to_string(kPages - 1) + " not reached\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(pagesHolding(oldPage), kPages);

    // The growth: one block a page; and the room of one page in flight.
    fs::resize_file(fill, fs::file_size(fill) - kPages * kBlock - 3 * kBlock);
    result = Run({"menu.vtm", "--update", "disk/site"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "valtrove-gen: " + std::to_string(kPages) +
                              " updated, 0 already current, 0 without the menu, 0 failed\n");
    EXPECT_EQ(pagesHolding(newPage), kPages);
}

// --insert into a page that holds the menu replaces it: one select of the
// name and one head script, however often it runs.
TEST_F(ValtroveGenTest, InsertIntoAPageThatHoldsTheMenuReplacesIt) {
    WriteBytes(dir_ / "page.html", "<html>\n<head>\n</head>\n<body>\n</body>\n</html>\n");
    ASSERT_EQ(Run({"menu.vtm", "--insert", "page.html", "-o", "page.html"}).status, 0);
    const std::string once = ReadBytes(dir_ / "page.html");
    const Result again = Run({"menu.vtm", "--go-button", "Go", "--insert", "page.html"});
    EXPECT_EQ(again.status, 0) << again.err;
    core::MenuDefinition withButton = SampleMenu();
    withButton.Options.GoButtonText = "Go";
    EXPECT_EQ(again.out, Replaced(once, WithBreak(core::BuildBodyCode(SampleMenu()), "\n"),
                                  WithBreak(core::BuildBodyCode(withButton), "\n")));
    const Result unchanged = Run({"menu.vtm", "--insert", "page.html"});
    EXPECT_EQ(unchanged.out, once);

    // In the script file's form with the file in --script-dir, the head code
    // keeps naming it there.
    fs::create_directory(dir_ / "sub");
    WriteBytes(dir_ / "sub/file.html", "<html>\n<head>\n</head>\n<body>\n</body>\n</html>\n");
    const std::vector<std::string> inFile = {"menu.vtm", "--script",      "file", "--script-dir", "js",
                                             "--insert", "sub/file.html", "-o",   "sub/file.html"};
    ASSERT_EQ(Run(inFile).status, 0);
    std::vector<std::string> changed = inFile;
    changed.insert(changed.begin() + 1, {"--go-button", "Go"});
    EXPECT_EQ(Run(changed).status, 0);
    const std::string page = ReadBytes(dir_ / "sub/file.html");
    EXPECT_NE(page.find(core::BuildScriptTag("../js/valtrove-menu.js") + "\n</head>"), std::string::npos) << page;
    EXPECT_EQ(page.find("<select"), page.rfind("<select")) << page;
    EXPECT_NE(page.find("data-menu-go"), std::string::npos) << page;
}

// A kill -9 at any moment of an update leaves every page with its old bytes
// or its new ones, never a mix; the next update finishes the work and
// removes what the killed one left.
TEST_F(ValtroveGenTest, KilledUpdateLeavesEveryPageOldOrNew) {
    core::MenuDefinition old = SampleMenu();
    old.Entries.pop_back();
    const std::string filler(2000, 'x');
    std::vector<fs::path> pages;
    std::vector<std::string> olds, news;
    for (int i = 0; i < 400; ++i) {
        const std::string page = "<html>\n<head>\n<title>" + std::to_string(i) + "</title>\n</head>\n<body>\n<p>" +
                                 filler + "</p>\n</body>\n</html>\n";
        pages.push_back(dir_ / "site" / std::to_string(i % 7) / (std::to_string(i) + ".html"));
        olds.push_back(core::InsertCodeIntoPage(page, core::BuildHeadCode(old), core::BuildBodyCode(old)));
        news.push_back(
            core::InsertCodeIntoPage(page, core::BuildHeadCode(SampleMenu()),
                                     core::BuildBodyCode(SampleMenu(), PlaceBelow({std::to_string(i % 7)}))));
    }
    const auto reset = [&] {
        for (std::size_t i = 0; i < pages.size(); ++i) {
            fs::create_directories(pages[i].parent_path());
            // A new file: ext4 writes a truncated file out when it is closed.
            fs::remove(pages[i]);
            WriteBytes(pages[i], olds[i]);
        }
    };
    const auto temporaries = [&] {
        std::size_t count = 0;
        for (const auto& entry : fs::recursive_directory_iterator(dir_ / "site")) {
            count += entry.path().filename().string().find(".tmp-") != std::string::npos;
        }
        return count;
    };

    // Kills at growing delays until one comes while pages are being
    // written, then more at random moments around that one.
    std::mt19937 random(std::random_device{}());
    int firstHalfWay = 0;
    int halfWay = 0;
    int delayMs = 2;
    for (int round = 0; round < 40 && halfWay < 6; ++round) {
        if (firstHalfWay == 0) {
            delayMs = round == 0 ? 2 : delayMs * 2;
        } else {
            delayMs = std::uniform_int_distribution<int>(firstHalfWay / 2, firstHalfWay * 2)(random);
        }
        SCOPED_TRACE(testing::Message() << "killed after " << delayMs << " ms");
        reset();
        const pid_t child = ::fork();
        if (child == 0) {
            // Few open files: many small batches, so renames happen all along.
            const ::rlimit files{256, 256};
            ::setrlimit(RLIMIT_NOFILE, &files);
            const int none = ::open("/dev/null", O_RDWR);
            ::dup2(none, STDOUT_FILENO);
            ::dup2(none, STDERR_FILENO);
            const std::string site = (dir_ / "site").string();
            ::execl(VALTROVE_GEN, VALTROVE_GEN, menuPath_.c_str(), "--update", site.c_str(), nullptr);
            ::_exit(127);
        }
        ASSERT_GT(child, 0);
        ::usleep(static_cast<useconds_t>(delayMs) * 1000);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        std::size_t updated = 0;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const std::string now = ReadBytes(pages[i]);
            ASSERT_TRUE(now == olds[i] || now == news[i]) << pages[i] << " is torn";
            updated += now == news[i];
        }
        if (WIFSIGNALED(status) && updated > 0 && updated < pages.size()) {
            ++halfWay;
            firstHalfWay = firstHalfWay == 0 ? delayMs : firstHalfWay;
        }
    }
    EXPECT_GE(halfWay, 3) << "too few kills came while pages were being written";

    const Result finish = Run({"menu.vtm", "--update", "site"});
    EXPECT_EQ(finish.status, 0) << finish.err;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        ASSERT_EQ(ReadBytes(pages[i]), news[i]) << pages[i];
    }
    EXPECT_EQ(temporaries(), 0u) << "what the killed update left is removed";
}

// With a site root each page gets the addresses for its folder, and with
// --mark-current its own entry chosen; --head and --body write the code for
// the page --for names. Without a root the addresses are as typed.
TEST_F(ValtroveGenTest, EachPageGetsTheCodeForItsPlaceInTheSite) {
    core::MenuDefinition menu = SampleMenu();
    menu.Entries = {{"[Select Item]", ""}, {"Home", "index.html"}, {"Guide", "guide/"}, {"Step", "guide/step.html"}};
    core::SaveProject(menu, dir_ / "site.vtm");
    const std::string plain = "<html>\n<head>\n<title>t</title>\n</head>\n<body>\n</body>\n</html>\n";
    WriteBytes(dir_ / "page.html", plain);
    fs::create_directories(dir_ / "site/guide");
    core::MenuDefinition marked = menu;
    marked.Options.MarkCurrent = true;
    const auto placed = [](std::vector<std::string> folder, std::optional<std::size_t> own) {
        core::PagePlace place = PlaceBelow(std::move(folder));
        place.OwnEntry = own;
        return place;
    };
    struct Case {
        std::vector<std::string> args;
        std::string output;  // empty: standard output
        std::string expected;
    };
    const Case cases[] = {
        {{"--insert", "page.html", "-o", "site/guide/step.html", "--site-root", "site", "--mark-current"},
         "site/guide/step.html",
         core::InsertCodeIntoPage(plain, core::BuildHeadCode(marked),
                                  core::BuildBodyCode(marked, placed({"guide"}, 3)))},
        {{"--insert", "page.html", "-o", "site/guide/step.html"},
         "site/guide/step.html",
         core::InsertCodeIntoPage(plain, core::BuildHeadCode(menu), core::BuildBodyCode(menu))},
        {{"--body", "--site-root=site", "--for", "site/guide/index.html", "--mark-current"},
         "",
         WithBreak(core::BuildBodyCode(marked, placed({"guide"}, 2)), "\r\n")},
        {{"--body", "--for", "site/guide/step.html"}, "", WithBreak(core::BuildBodyCode(menu), "\r\n")},
        {{"--body", "--site-root", "site"}, "", WithBreak(core::BuildBodyCode(menu), "\r\n")},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"site.vtm"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(args[1] + " " + args[3]);
        const Result result = Run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(c.output.empty() ? result.out : ReadBytes(dir_ / c.output), c.expected);
    }

    // The script file once at the root, named from the page's folder; an
    // XHTML page gets XHTML's spelling.
    Result result =
        Run({"site.vtm", "--script", "file", "--head", "--site-root", "site", "--for", "site/guide/x.xhtml"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, core::BuildScriptTag("../valtrove-menu.js", true) + "\r\n");
    EXPECT_EQ(ReadBytes(dir_ / "site/valtrove-menu.js"), core::MenuScriptText());

    // --update: the folder is the root unless --site-root names another.
    WriteBytes(dir_ / "site/guide/step.html",
               core::InsertCodeIntoPage(plain, core::BuildHeadCode(menu), core::BuildBodyCode(menu)));
    result = Run({"site.vtm", "--mark-current", "--update", "site/guide", "--site-root", "site"});
    EXPECT_EQ(result.err, "valtrove-gen: 1 updated, 0 already current, 0 without the menu, 0 failed\n");
    EXPECT_EQ(ReadBytes(dir_ / "site/guide/step.html"),
              core::InsertCodeIntoPage(plain, core::BuildHeadCode(marked),
                                       core::BuildBodyCode(marked, placed({"guide"}, 3))));
    result = Run({"site.vtm", "--mark-current", "--update", "site"});
    EXPECT_EQ(result.err, "valtrove-gen: 0 updated, 1 already current, 0 without the menu, 0 failed\n");
    result = Run({"site.vtm", "--update", "site/guide"});
    EXPECT_EQ(result.err, "valtrove-gen: 1 updated, 0 already current, 0 without the menu, 0 failed\n");
    EXPECT_EQ(ReadBytes(dir_ / "site/guide/step.html"),
              core::InsertCodeIntoPage(plain, core::BuildHeadCode(menu), core::BuildBodyCode(menu)));
}

// A page that holds the menu without its head code is not current: --update
// and --insert add the head code, in the page's line breaks.
TEST_F(ValtroveGenTest, TheHeadCodeAPageLacksIsAdded) {
    const std::string plain = "<html>\r\n<head>\r\n<title>t</title>\r\n</head>\r\n<body>\r\n</body>\r\n</html>\r\n";
    const std::string bodyOnly = core::InsertCodeIntoPage(plain, "", core::BuildBodyCode(SampleMenu()));
    const std::string whole =
        core::InsertCodeIntoPage(plain, core::BuildHeadCode(SampleMenu()), core::BuildBodyCode(SampleMenu()));
    fs::create_directory(dir_ / "site");
    WriteBytes(dir_ / "site/a.html", bodyOnly);
    Result result = Run({"menu.vtm", "--update", "site"});
    EXPECT_EQ(result.err, "valtrove-gen: 1 updated, 0 already current, 0 without the menu, 0 failed\n");
    EXPECT_EQ(ReadBytes(dir_ / "site/a.html"), whole);
    result = Run({"menu.vtm", "--update", "site"});
    EXPECT_EQ(result.err, "valtrove-gen: 0 updated, 1 already current, 0 without the menu, 0 failed\n");

    WriteBytes(dir_ / "b.html", bodyOnly);
    result = Run({"menu.vtm", "--insert", "b.html"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, whole);
}

// An XHTML page whose menu XML cannot hold is refused and stays as it was;
// a page whose base names another host refuses the script file.
TEST_F(ValtroveGenTest, PagesTheCodeCannotGoIntoAreRefused) {
    const std::string xhtml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
        "<title>x</title>\n</head>\n<body>\n</body>\n</html>\n";
    fs::create_directory(dir_ / "site");
    WriteBytes(dir_ / "site/a.xhtml", xhtml);
    Result result = Run({"menu.vtm", "--insert", "site/a.xhtml", "-o", "site/a.xhtml"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string written = ReadBytes(dir_ / "site/a.xhtml");
    EXPECT_EQ(core::XmlProblem(written), "");
    EXPECT_NE(written.find(" selected=\"selected\">"), std::string::npos) << written;
    EXPECT_NE(written.find(" onchange=\"QVL_Menu("), std::string::npos) << written;

    core::MenuDefinition control = SampleMenu();
    control.Entries[1].Item = "Home\x01";
    core::SaveProject(control, dir_ / "control.vtm");
    result = Run({"control.vtm", "--update", "site"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "site/a.xhtml: the page is XHTML, and with the menu it would not be well-formed XML (line 13: "
              "character U+0001 is not allowed in XML); not written\n"
              "valtrove-gen: 0 updated, 0 already current, 0 without the menu, 1 failed\n");
    EXPECT_EQ(ReadBytes(dir_ / "site/a.xhtml"), written);

    WriteBytes(dir_ / "based.html", "<html><head><base href=\"https://cdn.example/\"></head><body></body></html>");
    result = Run({"menu.vtm", "--script", "file", "--insert", "based.html", "-o", "out.html"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "based.html: its base address \"https://cdn.example/\" names another host, from which a "
              "browser would load the menu's script file; the menu with its script in the page works "
              "there\n");
    EXPECT_FALSE(fs::exists(dir_ / "out.html"));
    EXPECT_FALSE(fs::exists(dir_ / "valtrove-menu.js"));
    EXPECT_EQ(Run({"menu.vtm", "--insert", "based.html", "-o", "out.html"}).status, 0) << "the script in the page";
}

}  // namespace
}  // namespace valtrove
