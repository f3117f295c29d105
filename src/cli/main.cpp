// valtrove-gen: generates a menu's code from a .vtm project without a
// desktop, for build scripts and static-site pipelines.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/heap.h"
#include "cli/streams.h"
#include "core/code_generator.h"
#include "core/files.h"
#include "core/menu_check.h"
#include "core/menu_script.h"
#include "core/page_insert.h"
#include "core/page_menu.h"
#include "core/page_place.h"
#include "core/page_policy.h"
#include "core/project_file.h"
#include "core/site_update.h"
#include "core/stamped_save.h"
#include "core/text_encoding.h"

namespace {

using namespace valtrove;

// Heads the messages that concern the run as a whole and no single file: usage errors, the
// progress line, the summary of --update and whatever main() catches. Messages about a file begin
// with that file's name instead.
constexpr std::string_view kProgram = "valtrove-gen";
// For messages only. The options keep "-" for standard input, and the code that chooses what to
// read compares with "-", never with this text.
constexpr std::string_view kStdinName = "<stdin>";

constexpr int kSuccess = 0;
// Also the result of a --check that found an error or a warning, even when the same run went on to
// write its output in full.
constexpr int kFailure = 1;
constexpr int kUsage = 2;

// Nothing ties this text to ParseArguments: a new option, a new value or a changed rule on
// combinations there has to be written in here by hand.
constexpr std::string_view kUsageText =
    "Usage: valtrove-gen [OPTION]... MENU.vtm\n"
    "Generate the code of a drop-down menu from a Valtrove project file.\n"
    "MENU.vtm may be - to read the project from standard input.\n"
    "\n"
    "Output (one of them; the preview page when none is given):\n"
    "      --page            the preview page: a complete HTML page with the menu\n"
    "      --head            the head code (script block), lines ending in CR LF\n"
    "      --body            the body code (select element, then the Go button and\n"
    "                        the noscript links when the menu has them), lines\n"
    "                        ending in CR LF\n"
    "      --insert PAGE     PAGE with the head code on lines of its own just\n"
    "                        before its </head> tag and the body code just inside\n"
    "                        its <body> tag (first of each, any case, outside\n"
    "                        comments and scripts); where the page leaves a tag\n"
    "                        out, where a browser ends the head or starts the\n"
    "                        body. A page that declares no charset gets ASCII\n"
    "                        code: characters as references, URLs percent-encoded.\n"
    "                        Warns when the page's Content-Security-Policy meta\n"
    "                        tag blocks inline code; refuses a frameset page.\n"
    "                        A page that holds the menu already gets it\n"
    "                        replaced, not a second copy, and the head code\n"
    "                        it lacks. An XHTML page gets XHTML's spelling\n"
    "                        and is refused where it would not be well-formed\n"
    "  -o, --output OUT      write the output to OUT atomically instead of to\n"
    "                        standard output\n"
    "      --site-root DIR   the site's root folder, which the menu's relative\n"
    "                        addresses are relative to: each page gets them\n"
    "                        rewritten for its own folder (or its base's), and\n"
    "                        --script file names one valtrove-menu.js at DIR\n"
    "                        (with --insert, --update, --head and --body);\n"
    "                        without it --insert writes addresses as typed\n"
    "      --for PAGE        with --head or --body: write the code for PAGE\n"
    "                        (its folder below --site-root, its own entry, an\n"
    "                        XHTML page, its base); without it, as typed\n"
    "\n"
    "Updating a site (instead of an output):\n"
    "      --update PATH     bring the menu up to date in every page that holds\n"
    "                        it; PATH is a page or a folder, searched with its\n"
    "                        subfolders for *.html, *.htm, *.xhtml and *.shtml\n"
    "                        (links to folders are not followed); further\n"
    "                        operands after MENU.vtm are more paths. The menu\n"
    "                        is found in every form Valtrove writes; each page\n"
    "                        keeps one head code serving all its menus. PATH\n"
    "                        as a folder is the site root of the pages found\n"
    "                        in it, unless --site-root names one. Pages\n"
    "                        already current are not written; a summary goes\n"
    "                        to standard error. The menu options below apply,\n"
    "                        --script and --script-dir as for --insert (the\n"
    "                        file once at the root, or in DIR)\n"
    "      --old-name NAME   update also the menu where it still has this name\n"
    "                        (a renamed menu); may be repeated\n"
    "      --include GLOB    search folders also for file names matching GLOB;\n"
    "                        may be repeated\n"
    "      --dry-run         list the pages that would change on standard\n"
    "                        output and write nothing\n"
    "  -0, --null            with --dry-run, end each page's name with a NUL\n"
    "                        byte instead of a line break, for xargs -0\n"
    "\n"
    "Menu options (they override the project's):\n"
    "      --label TEXT      name the menu for screen readers (aria-label)\n"
    "      --go-button TEXT  add a Go button with this caption; the menu then\n"
    "                        opens a page only when the button is pressed\n"
    "      --open-in WHERE   where a chosen page opens: parent (the parent frame,\n"
    "                        the default), top (the whole window), self (this\n"
    "                        frame) or new (a new window or tab)\n"
    "      --show-prompt-again  show the first entry again after a choice\n"
    "      --script WHERE    where the menu's script goes: page (in the page, the\n"
    "                        default) or file (the shared file valtrove-menu.js,\n"
    "                        for pages with a Content-Security-Policy); with file,\n"
    "                        --insert writes the file beside the output page,\n"
    "                        --update beside each page it changes\n"
    "      --script-dir DIR  write valtrove-menu.js into DIR instead, and name it\n"
    "                        by a relative address (also for --head and --body)\n"
    "      --noscript-links  add a list of links after the menu for visitors\n"
    "                        without script\n"
    "      --mark-current    in each page, show the entry that leads to the\n"
    "                        page itself as chosen (and choose it again with\n"
    "                        --show-prompt-again), its link marked as the\n"
    "                        current page\n"
    "\n"
    "Checks:\n"
    "      --check           report problems of the menu on standard error, each\n"
    "                        as an error, a warning or a note, and exit 1 when\n"
    "                        there are errors or warnings; alone it writes no\n"
    "                        output\n"
    "\n"
    "      --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "\n"
    "Exit status: 0 success, 1 a failure or errors or warnings found, 2 a usage\n"
    "error.\n";

// While the arguments are being read, None means that no output was chosen yet. After
// ParseArguments it remains only for --check on its own; otherwise it has become Page by then. Run
// takes Update down a separate path, so Generate has bytes to build only for the other four.
enum class Output { None, Page, Head, Body, Insert, Update };

// Filled by ParseArguments and only read afterwards. The optional members keep "not given" apart
// from "given but empty", which ApplyOptions depends on: without --label the project's label
// stays, while "--label=" replaces it with an empty one.
struct Options {
    std::string menu;  // "-" for standard input
    Output output = Output::None;
    std::string page;                   // for --insert; "-" for standard input
    // The values of --update come first, in the order given, then the operands that follow the
    // project file.
    std::vector<std::string> paths;     // for --update
    std::vector<std::string> oldNames;  // --old-name
    std::vector<std::string> include;   // --include
    bool dryRun = false;
    bool null = false;               // --null
    std::optional<std::string> out;  // -o; unset or "-" for standard output
    bool check = false;
    std::optional<std::string> label;     // --label
    std::optional<std::string> goButton;  // --go-button
    std::optional<core::OpenIn> openIn;   // --open-in
    bool showPromptAgain = false;
    std::optional<core::ScriptStyle> script;  // --script
    std::optional<std::string> scriptDir;     // --script-dir
    bool noScriptLinks = false;
    bool markCurrent = false;
    std::optional<std::string> siteRoot;  // --site-root
    std::optional<std::string> forPage;   // --for
    bool help = false;
    bool version = false;
};

// Not derived from std::exception, so the handlers in main() would not catch it. Code that throws
// it has to run inside the try block of Run, which turns it into the message, the hint at --help
// and exit status 2.
struct UsageError {
    std::string message;
};

// Writes by length, so the text needs no closing NUL and may contain one. A short or failed write
// goes unnoticed here; where the exit status depends on it, as for --help and --version, the
// caller flushes the stream and checks that.
void Print(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

// A file name and what became of it, on a line of its own: a name (or a
// text) that holds control characters is quoted, so it can neither break
// the line nor act on the terminal.
void Report(std::string_view file, std::string_view what) {
    std::string line = cli::ShownName(file);
    line.append(": ").append(cli::ShownName(what)).append("\n");
    Print(stderr, line);
}

// A message of the core that ends with the file's name, as "Not a menu
// project file: <path>", with the name shown as Report shows names.
void ReportNamed(const std::string& message, const std::string& path) {
    std::string line = message;
    // Only the tail is replaced, so the words of the message stay as they are and a path that also
    // occurs earlier in the text is left alone there.
    if (line.ends_with(path)) {
        line.replace(line.size() - path.size(), path.size(), cli::ShownName(path));
    } else {
        // The message does not end with the path, so it is unknown where a name might stand in it:
        // the whole text is passed through ShownName.
        line = cli::ShownName(line);
    }
    Print(stderr, line + "\n");
}

// Used for messages only; the reading code needs the "-" itself.
std::string DisplayName(const std::string& path) {
    return path == "-" ? std::string(kStdinName) : path;
}

// Naming the same output twice is accepted, since --update may be repeated; only a different one
// is refused. "--head --body" therefore throws, while "--update a --update b" passes and collects
// both paths.
void SetOutput(Options& options, Output output, std::string_view option) {
    if (options.output != Output::None && options.output != output) {
        throw UsageError{std::string(option) + " cannot be combined with another output option"};
    }
    options.output = output;
}

// Works in two passes: the loop records options and collects operands in any order, then the
// checks below it look at combinations, which cannot be judged before the last argument is known.
// Running the checks earlier would make the result depend on the order of the arguments. Throws
// UsageError for the first problem met and reads no file.
Options ParseArguments(int argc, char** argv) {
    Options options;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // A lone "-" is an operand, because it means standard input, and so is an empty argument.
        // After "--" everything is one, which allows a project file named "-menu.vtm".
        if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
            operands.push_back(argument);
            continue;
        }
        // The text of --label or --go-button: "--name=TEXT" or the next
        // argument, which may be empty.
        const auto text = [&](std::string_view option) -> std::optional<std::string> {
            // The character after the name must be "=", which keeps options with a common
            // beginning apart: "--script-dir=js" starts with "--script", but "-" follows there, so
            // it does not match --script. The size test comes first so that this character exists.
            if (argument.size() > option.size() && argument.compare(0, option.size(), option) == 0 &&
                argument[option.size()] == '=') {
                return argument.substr(option.size() + 1);
            }
            // No match leaves i untouched, so the chain of branches below can try one option name
            // after another on the same argument.
            if (argument != option) {
                return std::nullopt;
            }
            // The next argument is taken whatever it looks like: "--label --check" sets the label
            // to "--check" and requests no check. Only the end of the command line counts as a
            // missing text.
            if (i + 1 >= argc) {
                throw UsageError{"option " + std::string(option) + " needs a text"};
            }
            // Advancing i here makes the loop skip the text, which would otherwise be read again
            // as an option or an operand.
            return std::string(argv[++i]);
        };
        // The value of --insert or -o: the rest of the argument or the next one.
        const auto value = [&](std::string_view option, std::optional<std::string_view> attached) {
            std::string name;
            // An attached value counts even when it is empty: "--insert=" ends in the error below
            // instead of taking the next argument as its file.
            if (attached) {
                name = *attached;
            } else if (i + 1 < argc) {
                name = argv[++i];
            }
            if (name.empty()) {
                throw UsageError{"option " + std::string(option) + " needs a file name"};
            }
            return name;
        };
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "--check") {
            options.check = true;
        } else if (std::optional<std::string> label = text("--label")) {
            options.label = std::move(label);
        } else if (std::optional<std::string> caption = text("--go-button")) {
            options.goButton = std::move(caption);
        } else if (std::optional<std::string> where = text("--open-in")) {
            if (*where == "parent") {
                options.openIn = core::OpenIn::Parent;
            } else if (*where == "top") {
                options.openIn = core::OpenIn::Top;
            } else if (*where == "self") {
                options.openIn = core::OpenIn::Self;
            } else if (*where == "new") {
                options.openIn = core::OpenIn::NewWindow;
            } else {
                throw UsageError{"--open-in takes parent, top, self or new, not '" + *where + "'"};
            }
        } else if (std::optional<std::string> oldName = text("--old-name")) {
            options.oldNames.push_back(std::move(*oldName));
        } else if (std::optional<std::string> pattern = text("--include")) {
            options.include.push_back(std::move(*pattern));
        } else if (argument == "--dry-run") {
            options.dryRun = true;
        } else if (argument == "--null" || argument == "-0") {
            options.null = true;
        } else if (argument == "--update" || argument.starts_with("--update=")) {
            // Comes before the value is read, so a clash with another output is reported ahead of
            // a missing path.
            SetOutput(options, Output::Update, "--update");
            std::optional<std::string_view> attached;
            if (argument != "--update") {
                // Nine is the length of "--update=", so "--update=site" leaves "site". The view
                // points into `argument`, which lives until the end of this turn of the loop;
                // value() copies it before then.
                attached = std::string_view(argument).substr(9);
            }
            options.paths.push_back(value("--update", attached));
        } else if (argument == "--show-prompt-again") {
            options.showPromptAgain = true;
        } else if (std::optional<std::string> where = text("--script")) {
            if (*where == "page") {
                options.script = core::ScriptStyle::InPage;
            } else if (*where == "file") {
                options.script = core::ScriptStyle::SeparateFile;
            } else {
                throw UsageError{"--script takes page or file, not '" + *where + "'"};
            }
        } else if (std::optional<std::string> folder = text("--script-dir")) {
            // text() lets an empty value pass, as it may for a label. A folder name has to be
            // refused here, or an empty path would reach the code that places the script file.
            if (folder->empty()) {
                throw UsageError{"option --script-dir needs a folder name"};
            }
            options.scriptDir = std::move(folder);
        } else if (argument == "--noscript-links") {
            options.noScriptLinks = true;
        } else if (argument == "--mark-current") {
            options.markCurrent = true;
        } else if (std::optional<std::string> root = text("--site-root")) {
            if (root->empty()) {
                throw UsageError{"option --site-root needs a folder name"};
            }
            options.siteRoot = std::move(root);
        } else if (std::optional<std::string> page = text("--for")) {
            if (page->empty()) {
                throw UsageError{"option --for needs a file name"};
            }
            options.forPage = std::move(page);
        } else if (argument == "--page") {
            SetOutput(options, Output::Page, argument);
        } else if (argument == "--head") {
            SetOutput(options, Output::Head, argument);
        } else if (argument == "--body") {
            SetOutput(options, Output::Body, argument);
        } else if (argument == "--insert" || argument.starts_with("--insert=")) {
            // SetOutput accepts a repeated output, so without this test the page of a second
            // --insert would quietly replace the first one.
            if (options.output == Output::Insert) {
                throw UsageError{"--insert given twice"};
            }
            SetOutput(options, Output::Insert, "--insert");
            std::optional<std::string_view> attached;
            if (argument != "--insert") {
                attached = std::string_view(argument).substr(9);
            }
            options.page = value("--insert", attached);
        } else if (argument == "-o" || argument == "--output" || argument.starts_with("--output=") ||
                   (argument.starts_with("-o") && !argument.starts_with("--"))) {
            // Since `out` is unset until the first -o, a repeat is noticed even when both name the
            // same file.
            if (options.out) {
                throw UsageError{"-o given twice"};
            }
            std::optional<std::string_view> attached;
            if (argument.starts_with("--output=")) {
                attached = std::string_view(argument).substr(9);
            } else if (argument != "-o" && argument != "--output") {
                // The short form with the name joined on: "-oout.html" gives "out.html". No "=" is
                // expected in it, so "-o=out.html" names a file "=out.html".
                attached = std::string_view(argument).substr(2);
            }
            options.out = value("-o", attached);
        } else {
            throw UsageError{"unknown option " + argument};
        }
    }
    // Returns before the checks on combinations, so --help works without a project file. An error
    // met while reading the arguments, such as an unknown option, has already been thrown by then
    // and wins over --help.
    if (options.help || options.version) {
        return options;
    }
    if (operands.empty()) {
        throw UsageError{"no project file given"};
    }
    // Only --update has a use for further operands. For the other outputs a second name is refused
    // rather than ignored, as in "a.vtm b.vtm".
    if (operands.size() > 1 && options.output != Output::Update) {
        throw UsageError{"more than one project file given: " + operands[1]};
    }
    options.menu = operands.front();
    // "--update=site menu.vtm blog" makes menu.vtm the project and gives the paths site and blog.
    // The operands are known not to be empty at this point, which begin() + 1 relies on.
    options.paths.insert(options.paths.end(), operands.begin() + 1, operands.end());
    if (options.output != Output::Update && (options.dryRun || !options.oldNames.empty() || !options.include.empty())) {
        throw UsageError{"--dry-run, --old-name and --include go with --update"};
    }
    if (options.null && !options.dryRun) {
        throw UsageError{"--null goes with --dry-run"};
    }
    if (options.output == Output::Update && options.out) {
        throw UsageError{"-o cannot be combined with --update: pages are updated where they are"};
    }
    // The preview page is the default only without --check; a check alone keeps None and writes no
    // output.
    if (options.output == Output::None && !options.check) {
        options.output = Output::Page;
    }
    // Has to follow the default above: "-o out.html menu.vtm" has become Page by now and is fine,
    // so only --check with -o and no output is refused.
    if (options.output == Output::None && options.out) {
        throw UsageError{"-o needs an output: --page, --head, --body or --insert"};
    }
    // Standard input can be read to its end only once, so the second reader would find nothing.
    if (options.menu == "-" && options.output == Output::Insert && options.page == "-") {
        throw UsageError{"the project and the page cannot both come from standard input"};
    }
    // The outputs whose code ends up in a page of the site. The preview page is not among them,
    // whether asked for or chosen by default, so --site-root with it is refused.
    const bool placed = options.output == Output::Insert || options.output == Output::Update ||
                        options.output == Output::Head || options.output == Output::Body;
    if (options.siteRoot && !placed) {
        throw UsageError{"--site-root goes with --insert, --update, --head and --body"};
    }
    if (options.forPage && options.output != Output::Head && options.output != Output::Body) {
        throw UsageError{"--for goes with --head and --body"};
    }
    return options;
}

// The project's definition, or nothing after the cause has been reported;
// `notes` gets what the loader has to say of the file (core::LoadNotes).
std::optional<core::MenuDefinition> LoadDefinition(const std::string& path, std::vector<core::MenuProblem>& notes) {
    if (path == "-") {
        std::string text;
        std::string cause;
        // The same size limit as for a page read from standard input. On failure `cause` holds the
        // reason, and the text read so far is dropped.
        if (!cli::ReadWholeStream(STDIN_FILENO, text, cause, core::kMaxInputFile)) {
            Report(kStdinName, "cannot read: " + cause);
            return std::nullopt;
        }
        // The same refusal, in the same words, as for a file.
        if (!core::CanBeProjectText(text)) {
            Print(stderr, "Not a menu project file: " + std::string(kStdinName) + "\n");
            return std::nullopt;
        }
        core::ProjectData data = core::ParseProject(text);
        // The notes have to be taken before the next line, which moves the contents of `data` into
        // the definition.
        notes = core::LoadNotes(data);
        return core::DefinitionFromProject(std::move(data));
    }
    // The strings of a loaded project take about eight times its size.
    struct ::stat info {};
    // Only a guide for the memory, so a failing stat is not reported: LoadProject opens the file
    // itself and reports the cause. Pipes and devices have no useful size, and a file over the
    // limit reserves nothing. A 2 MiB project asks for 16 MiB; below 1 MiB the request stays under
    // the 8 MiB from which ReserveHeap acts.
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uintmax_t>(info.st_size) <= core::kMaxInputFile) {
        cli::ReserveHeap(static_cast<std::size_t>(info.st_size) * 8);
    }
    try {
        core::ProjectData data = core::LoadProject(path);
        notes = core::LoadNotes(data);
        return core::DefinitionFromProject(std::move(data));
    } catch (const core::FileTooLarge& error) {
        ReportNamed(error.what(), path);
        return std::nullopt;
    } catch (const core::FileError& error) {
        // A file that cannot be read is reported with the reason; a file the
        // loader refuses is reported in the loader's words, which name it.
        if (const std::string reason = error.Reason(); !reason.empty()) {
            Report(path, "cannot open: " + reason);
        } else {
            ReportNamed(error.what(), path);
        }
        return std::nullopt;
    }
}

// The page; `stamp` gets the version read when it is a file.
bool ReadPage(const std::string& path, std::string& page, std::optional<core::FileStamp>& stamp) {
    std::string cause;
    // `stamp` stays unset for standard input, so Deliver has no version to compare with and saves
    // without that check.
    if (path == "-") {
        if (!cli::ReadWholeStream(STDIN_FILENO, page, cause, core::kMaxInputFile)) {
            Report(kStdinName, "cannot read: " + cause);
            return false;
        }
        return true;
    }
    try {
        core::StampedBytes read = core::ReadWholeFileStamped(path);
        page = std::move(read.Bytes);
        stamp = read.Stamp;
        return true;
    } catch (const core::FileTooLarge& error) {
        ReportNamed(error.what(), path);
        return false;
    } catch (const core::FileError& error) {
        const std::string reason = error.Reason();
        Report(path, reason.empty() ? std::string(error.what()) : "cannot open: " + reason);
        return false;
    }
}

// The page the code is written for: the page --insert writes (or reads,
// writing to standard output), the page --for names; empty for none.
std::filesystem::path PlacePage(const Options& options) {
    if (options.output == Output::Insert) {
        // The output file goes before the page read, because addresses have to be right where the
        // page will lie: "--insert src/a.html -o out/b/a.html" is placed as out/b/a.html.
        if (options.out && *options.out != "-") {
            return *options.out;
        }
        // A page that comes from standard input and goes to standard output has no place, and the
        // empty path says so.
        return options.page != "-" ? std::filesystem::path(options.page) : std::filesystem::path();
    }
    return options.forPage ? std::filesystem::path(*options.forPage) : std::filesystem::path();
}

// The folder of the page the code goes into: the page it is written for,
// else the output file's, else the current folder.
std::filesystem::path PageFolder(const Options& options) {
    std::filesystem::path file = PlacePage(options);
    // Reached with an empty path by --head and --body without --for, where "-o parts/menu.txt"
    // gives the folder parts, and by a page piped from standard input to standard output, which
    // gives the current folder.
    if (file.empty() && options.out && *options.out != "-") {
        file = *options.out;
    }
    const std::filesystem::path folder = file.parent_path();
    // parent_path() of a bare name such as "page.html" is empty; "." gives the current folder a
    // name that relative addresses can be worked out from.
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// Keeps "no root given" as an unset value for PlaceInSite, which an empty path would not express
// as clearly.
std::optional<std::filesystem::path> SiteRoot(const Options& options) {
    if (options.siteRoot) {
        return std::filesystem::path(*options.siteRoot);
    }
    return std::nullopt;
}

// Where the script file goes for this run, or nothing when none is written:
// with --script-dir or --site-root (there) for any code output, else beside
// the page for --insert.
std::optional<std::filesystem::path> ScriptFolder(const Options& options, const core::MenuDefinition& menu) {
    // Depends on the menu's script option, so ApplyOptions must have run before: otherwise
    // --script file on the command line would be overlooked and no file written.
    if (!core::NeedsScriptFile(menu) || options.output == Output::Page || options.output == Output::None) {
        return std::nullopt;
    }
    // --script-dir goes first when both are given: "--site-root www --script-dir www/js" puts the
    // file into www/js.
    if (options.scriptDir) {
        return std::filesystem::path(*options.scriptDir);
    }
    if (options.siteRoot) {
        return std::filesystem::path(*options.siteRoot);
    }
    if (options.output == Output::Insert) {
        return PageFolder(options);
    }
    // --head and --body with neither folder: the code may still name the script file, but this run
    // writes none.
    return std::nullopt;
}

// The page --for names, as far as it can be read: a page not written yet is
// placed by its name alone. False after the cause has been reported.
bool ReadPageFor(const std::string& path, std::string& page) {
    try {
        page = core::ReadWholeFile(path);
        return true;
    } catch (const core::FileError& error) {
        // The page stays empty here and the result is still true. Any other failure, such as a
        // refused permission, means the page exists but cannot be examined, and that ends the run.
        if (error.Code() == ENOENT) {
            return true;
        }
        const std::string reason = error.Reason();
        Report(path, reason.empty() ? std::string(error.what()) : "cannot open: " + reason);
        return false;
    }
}

// What the code is written for: the page's place in the site and the
// script file's address. Without a page to place (--head or --body without
// --for), the addresses as typed.
core::CodePlace PlaceOf(const Options& options, const core::MenuDefinition& menu, std::string_view page) {
    // Without a folder for the script file, its address is worked out as if it lay beside the
    // page. The code then names it correctly even when this run does not write it.
    const std::filesystem::path scriptFolder = ScriptFolder(options, menu).value_or(PageFolder(options));
    const std::filesystem::path placePage = PlacePage(options);
    // --insert goes on to PlaceInSite even with an empty path, because the text of the page is at
    // hand there. For --head and --body an empty path means there is no page at all.
    if (placePage.empty() && options.output != Output::Insert) {
        core::CodePlace placed;
        // A relative address from the page's folder to the script's. The rest of `placed` keeps
        // its defaults, which leaves the menu's addresses as typed.
        placed.ScriptSrc = core::ScriptSrc(PageFolder(options), scriptFolder);
        return placed;
    }
    return core::PlaceInSite(menu, page, placePage, SiteRoot(options), scriptFolder);
}

// The bytes the chosen output asks for, or nothing after the cause has been
// reported.
std::optional<std::string> Generate(const Options& options, const core::MenuDefinition& menu,
                                    std::optional<core::FileStamp>& pageStamp) {
    switch (options.output) {
    case Output::Page:
        return core::BuildPreviewPage(menu);
    case Output::Head:
    case Output::Body: {
        std::string page;
        if (options.forPage && !ReadPageFor(*options.forPage, page)) {
            return std::nullopt;
        }
        const core::CodePlace placed = PlaceOf(options, menu, page);
        // For these two outputs a refusal can come only from PlaceInSite, which PlaceOf calls for
        // them only when --for was given. That is why forPage can be dereferenced without a test.
        if (!placed.Refusal.empty()) {
            Report(*options.forPage, placed.Refusal);
            return std::nullopt;
        }
        return core::CodeLines(options.output == Output::Head
                                   ? core::BuildHeadCode(menu, placed.ScriptSrc, placed.Place.Xhtml)
                                   : core::BuildBodyCode(menu, placed.Place));
    }
    case Output::Insert: {
        std::string page;
        if (!ReadPage(options.page, page, pageStamp)) {
            return std::nullopt;
        }
        try {
            const core::CodePlace placed = PlaceOf(options, menu, page);
            if (!placed.Refusal.empty()) {
                Report(DisplayName(options.page), placed.Refusal);
                return std::nullopt;
            }
            std::string warning;
            std::string inserted = core::PutMenuIntoPage(page, menu, placed.Place, placed.ScriptSrc, &warning);
            // Looks at the page as it was read, and only after the insertion succeeded, so a page
            // that is refused gets the refusal alone. Neither this warning nor the next one stops
            // the output or changes the exit status.
            if (core::PolicyStopsMenu(page, menu)) {
                Report(DisplayName(options.page), core::kPolicyStopsMenuWarning);
            }
            if (!warning.empty()) {
                Report(DisplayName(options.page), warning);
            }
            return inserted;
        } catch (const core::CannotInsert& error) {
            Report(DisplayName(options.page), error.what());
            return std::nullopt;
        }
    }
    case Output::None:
    case Output::Update:
        break;
    }
    // Run sends neither None nor Update here; the value only completes the function.
    return std::string();
}

// Writes the script file where this run's code names it; false after the
// cause has been reported.
bool WriteScriptFile(const Options& options, const core::MenuDefinition& menu) {
    // The same call that PlaceOf makes, with the same arguments. Both have to keep using
    // ScriptFolder, or the file would land somewhere other than where the code just generated
    // points.
    const std::optional<std::filesystem::path> folder = ScriptFolder(options, menu);
    if (!folder) {
        return true;
    }
    try {
        core::WriteMenuScript(*folder);
    } catch (const core::FileError& error) {
        const std::filesystem::path file = *folder / std::string(core::kMenuScriptFileName);
        // An error code of 0 has no text worth showing, as strerror would describe it as a
        // success, so a general sentence takes its place.
        Report(file.string(), std::string("cannot write: ") +
                                  (error.Code() != 0 ? std::strerror(error.Code()) : "the system refused the write"));
        return false;
    }
    return true;
}

// The words stand in the lines of --check. Note is handled after the switch, so each path returns
// a text.
std::string_view LevelName(core::ProblemLevel level) {
    switch (level) {
    case core::ProblemLevel::Error:
        return "error";
    case core::ProblemLevel::Warning:
        return "warning";
    case core::ProblemLevel::Note:
        break;
    }
    return "note";
}

// Reports every problem CheckMenu finds, and then the loader's notes, one
// line each, with its level; entries are counted from 1, as the rows of the
// builder's grid. True when there was no error or warning (notes only
// inform).
bool ReportProblems(const std::string& menuPath, const core::MenuDefinition& menu,
                    const std::vector<core::MenuProblem>& notes) {
    std::vector<core::MenuProblem> problems = core::CheckMenu(menu);
    problems.insert(problems.end(), notes.begin(), notes.end());
    std::string lines;
    bool passed = true;
    for (const core::MenuProblem& problem : problems) {
        lines += cli::ShownName(DisplayName(menuPath));
        lines += ": ";
        // A negative entry belongs to the menu as a whole and gets no number. Entry 2 of a project
        // menu.vtm begins its line with "menu.vtm: entry 3: ".
        if (problem.Entry >= 0) {
            lines += "entry " + std::to_string(problem.Entry + 1) + ": ";
        }
        if (const std::string_view field = core::FieldName(problem.Field); !field.empty()) {
            lines.append(field).append(": ");
        }
        lines += LevelName(problem.Level);
        lines += ": ";
        lines += cli::ShownName(problem.Message);
        lines += '\n';
        // One error or warning turns this false for good, yet the loop goes on so that the
        // remaining problems are reported too.
        passed = passed && problem.Level == core::ProblemLevel::Note;
    }
    Print(stderr, lines);
    return passed;
}

// The options given on the command line take the place of the project's.
void ApplyOptions(const Options& options, core::MenuDefinition& menu) {
    if (options.label) {
        menu.Options.Label = *options.label;
    }
    if (options.goButton) {
        menu.Options.GoButtonText = *options.goButton;
    }
    if (options.openIn) {
        menu.Options.Target = *options.openIn;
    }
    if (options.showPromptAgain) {
        menu.Options.ShowPromptAgain = true;
    }
    if (options.script) {
        menu.Options.Script = *options.script;
    }
    if (options.noScriptLinks) {
        menu.Options.NoScriptLinks = true;
    }
    if (options.markCurrent) {
        menu.Options.MarkCurrent = true;
    }
}

// `pageStamp`: the version of the page read for --insert; when OUT is that
// page, it is written only while it still is that version.
bool Deliver(const Options& options, const std::string& bytes, const std::optional<core::FileStamp>& pageStamp) {
    std::string cause;
    // The bytes go to the descriptor and not through stdio's stdout. Text printed to stdout
    // earlier in the same run would need a flush first, or it could come out after them.
    if (!options.out || *options.out == "-") {
        if (!cli::WriteWholeStream(STDOUT_FILENO, bytes, cause)) {
            Report("<stdout>", "cannot write: " + cause);
            return false;
        }
        return true;
    }
    try {
        const std::optional<core::FileStamp> out = core::StampOf(*options.out);
        // Compares the files themselves and not their names, so "page.html" and "./page.html"
        // count as one. An output file that does not exist has no stamp and is saved without a
        // comparison.
        if (pageStamp && out && out->Device == pageStamp->Device && out->Inode == pageStamp->Inode) {
            core::SaveFileIfUnchanged(*options.out, bytes, *pageStamp);
        } else {
            core::SaveFile(*options.out, bytes);
        }
    } catch (const core::FileChanged&) {
        Report(*options.out, "cannot write: changed on disk since it was read");
        return false;
    } catch (const core::FileError& error) {
        Report(*options.out, "cannot write: " + cli::SaveFailureCause(*options.out, error));
        return false;
    }
    return true;
}

// Each page being written holds an open file until its batch is synced:
// the more the process may open, the fewer the syncs.
void RaiseOpenFileLimit() {
    struct ::rlimit files {};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max == RLIM_INFINITY ? 65536 : std::min<rlim_t>(files.rlim_max, 65536);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

// "3 of 10 pages, 120 a second" on one line of the terminal, redrawn at most
// ten times a second.
class ProgressLine {
public:
    // Without a terminal on standard error nothing is drawn, which keeps the control codes out of
    // log files. Because last_ begins at the start time, a run that is over within a tenth of a
    // second draws only its final count.
    ProgressLine() : shown_(isatty(STDERR_FILENO) == 1), start_(Clock::now()), last_(start_) {}
    ~ProgressLine() {
        // Removes the line from the terminal, so that what is printed next starts on an empty one.
        // When nothing was drawn, no control codes are sent.
        if (drawn_) {
            Print(stderr, "\r\x1b[K");
        }
    }
    void Show(std::size_t done, std::size_t total) {
        const Clock::time_point now = Clock::now();
        // The last page is drawn whatever the time since the line before, so the count does not
        // stop short of the total.
        if (!shown_ || (now - last_ < std::chrono::milliseconds(100) && done != total)) {
            return;
        }
        last_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        // The average since the start, not the current speed: 30 pages after a quarter of a second
        // give 120. The test for zero avoids a division by zero when the clock has not moved yet.
        const auto rate = static_cast<unsigned long long>(seconds > 0 ? static_cast<double>(done) / seconds : 0);
        std::string text = "\r";
        text.append(kProgram).append(": ").append(std::to_string(done)).append(" of ");
        // The code at the end erases what is left of a longer line before it, for instance when
        // the rate falls from 1000 to 999.
        text.append(std::to_string(total)).append(" pages, ").append(std::to_string(rate)).append(" a second\x1b[K");
        Print(stderr, text);
        drawn_ = true;
    }

private:
    using Clock = std::chrono::steady_clock;
    bool shown_;
    bool drawn_ = false;
    // Has to stay declared before last_: members are initialised in the order of their
    // declaration, and the constructor copies start_ into last_.
    Clock::time_point start_;
    Clock::time_point last_;
};

// --update: the pages brought up to date, failures and a summary on standard
// error, and with --dry-run the pages that would change on standard output.
// True when no page failed.
bool UpdatePages(const Options& options, const core::MenuDefinition& menu) {
    RaiseOpenFileLimit();
    core::SiteUpdateRequest request;
    request.Menu = menu;
    request.OldNames = options.oldNames;
    request.Paths.assign(options.paths.begin(), options.paths.end());
    request.Include = options.include;
    request.DryRun = options.dryRun;
    if (options.scriptDir) {
        request.ScriptDir = *options.scriptDir;
    }
    if (options.siteRoot) {
        request.SiteRoot = *options.siteRoot;
    }

    core::SiteUpdate update;
    {
        // The block ends the progress line before anything else is printed; otherwise its
        // destructor would run after the summary. It is declared before `progress`, whose callback
        // holds a reference to it, so it outlives that callback.
        ProgressLine line;
        core::SiteProgress progress;
        progress.PageDone = [&line](std::size_t, const core::PageReport&, std::size_t done, std::size_t total) {
            line.Show(done, total);
        };
        update = core::UpdateSite(request, progress);
    }
    // Names are quoted where they hold control characters, so that each
    // line is one page; with --null they go out as they are, each ended by a
    // NUL byte.
    std::string changing;
    std::string failures;  // and warnings and skipped entries, in the order of the pages
    for (const core::PageReport& page : update.Pages()) {
        const std::string& path = page.Path.native();
        if (page.State == core::PageState::WillChange) {
            // A NUL cannot occur in a path, so a reader can split at it without any quoting. A
            // line break can occur in one, which is why the other form needs ShownName.
            if (options.null) {
                changing.append(path).push_back('\0');
            } else {
                changing.append(cli::ShownName(path)).push_back('\n');
            }
        }
        // Puts the page's name before each line of the warning. For "a\nb" the first turn takes
        // "a" and moves to 2, the second finds no line break, so min() gives the size 3, and takes
        // "b". An empty warning, or a line break at the very end, adds no line.
        for (std::size_t at = 0; at < page.Warning.size();) {
            const std::size_t end = std::min(page.Warning.find('\n', at), page.Warning.size());
            failures += cli::ShownName(path) + ": " + cli::ShownName(page.Warning.substr(at, end - at)) + "\n";
            at = end + 1;
        }
        if (page.State == core::PageState::Failed) {
            failures += cli::ShownName(path) + ": " + cli::ShownName(page.Reason) + "\n";
        }
        if (page.State == core::PageState::Skipped) {
            failures += cli::ShownName(path) + ": skipped: " + cli::ShownName(page.Reason) + "\n";
        }
    }
    std::string cause;
    // The list goes out before the report on standard error. If writing it fails, the run still
    // prints the summary, and the result is false.
    const bool listed = cli::WriteWholeStream(STDOUT_FILENO, changing, cause);
    if (!listed) {
        Report("<stdout>", "cannot write: " + cause);
    }
    // The counts below are added in a fixed order; skipped and unreached pages appear only when
    // there are some, so an ordinary run ends in one short line.
    const core::SiteSummary summary = update.Summary();
    std::string line = failures;
    if (!update.StoppedEarly().empty()) {
        line += std::string(kProgram) + ": stopped early: " + update.StoppedEarly() + "\n";
    }
    line += std::string(kProgram) + ": ";
    if (options.dryRun) {
        line += std::to_string(summary.WillChange) + " would change";
    } else {
        line += std::to_string(summary.Updated) + " updated";
    }
    line += ", " + std::to_string(summary.Current) + " already current, " + std::to_string(summary.WithoutMenu) +
            " without the menu, " + std::to_string(summary.Failed) + " failed";
    if (summary.Skipped > 0) {
        line += ", " + std::to_string(summary.Skipped) + " skipped";
    }
    if (summary.Waiting > 0) {
        line += ", " + std::to_string(summary.Waiting) + " not reached";
    }
    Print(stderr, line + "\n");
    // Pages not reached count against the run as failed ones do, so a script can rely on status 0
    // meaning that no page was left waiting. Skipped entries and warnings do not change the
    // result.
    return listed && summary.Failed == 0 && summary.Waiting == 0;
}

// Runs the steps in a fixed order: parse, load the project, lay the options over it, check, then
// either update a site or generate, write the script file and deliver. The check and the output
// both see the menu with the options applied. Problems found by --check do not stop the output;
// they only make the status 1.
int Run(int argc, char** argv) {
    Options options;
    try {
        options = ParseArguments(argc, argv);
    } catch (const UsageError& error) {
        Report(kProgram, error.message);
        Print(stderr, "Try 'valtrove-gen --help' for more information.\n");
        return kUsage;
    }
    if (options.help) {
        Print(stdout, kUsageText);
        // Print does not look at what fwrite returns, and text may still sit in the stream's
        // buffer. Flushing here lets an error at that point become status 1 instead of passing
        // unseen at exit.
        return std::fflush(stdout) == 0 ? kSuccess : kFailure;
    }
    if (options.version) {
        Print(stdout, std::string(kProgram) + " " + VALTROVE_VERSION + "\n");
        return std::fflush(stdout) == 0 ? kSuccess : kFailure;
    }

    // The definition and the output stay until the process ends, and the
    // system takes their memory back at once: freeing the strings of a large
    // project one by one would cost about as much as building them.
    std::vector<core::MenuProblem> notes;
    // A static pointer whose object is never deleted, so no destructor runs at exit either. This
    // suits a function called once per process; a second call would get the first menu back
    // instead of loading another.
    static std::optional<core::MenuDefinition>* const menu =
        new std::optional<core::MenuDefinition>(LoadDefinition(options.menu, notes));
    if (!*menu) {
        return kFailure;
    }
    // Has to come before the check and the output, because both the problems found and the need
    // for a script file depend on the final options.
    ApplyOptions(options, **menu);
    int status = kSuccess;
    if (options.check && !ReportProblems(options.menu, **menu, notes)) {
        status = kFailure;
    }
    if (options.output == Output::Update) {
        if (!UpdatePages(options, **menu)) {
            status = kFailure;
        }
    } else if (options.output != Output::None) {
        std::optional<core::FileStamp> pageStamp;
        static std::optional<std::string>* const bytes =
            new std::optional<std::string>(Generate(options, **menu, pageStamp));
        // The order counts. When generating fails, nothing is written, and the script file goes
        // before the page, so a page is not delivered when the script it names could not be
        // written. If the delivery itself fails, the script file stays behind.
        if (!*bytes || !WriteScriptFile(options, **menu) || !Deliver(options, **bytes, pageStamp)) {
            status = kFailure;
        }
    }
    return status;
}

}  // namespace

// Turns exceptions that escape Run into a message and status 1. Usage errors do not come this far,
// as Run handles them and returns 2.
int main(int argc, char** argv) {
    // A file that would grow past the size limit (RLIMIT_FSIZE) then fails
    // its write with "File too large", which is reported and cleaned up as
    // any write error, instead of ending the process without a word and
    // with a cut temporary beside the file.
    std::signal(SIGXFSZ, SIG_IGN);
    // The handler for bad_alloc has to stand first: it derives from std::exception, and the second
    // handler would otherwise take it and print the library's wording.
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        Report(kProgram, "out of memory");
    } catch (const std::exception& error) {
        Report(kProgram, error.what());
    }
    return kFailure;
}
