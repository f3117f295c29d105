// Every menu of a table inserted by valtrove-gen into every page of a table,
// judged by the Nu Html Checker: an insertion adds no error to its page and
// leaves the doctype and the charset declaration where a browser finds them.
// Each page is then updated (--update) to the next menu of the table, which
// adds no error either. The checker (a Java program) starts once for all
// pages.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gumbo.h>

#include "core/project_file.h"

namespace fs = std::filesystem;

namespace valtrove {
namespace {

const fs::path kValidatorJar = fs::path(VALTROVE_JUDGES_DIR) / "node_modules/vnu-jar/build/dist/vnu.jar";
constexpr int kSkipped = 77;  // SKIP_RETURN_CODE of the CTest entry

const std::string kInjectionUrl = "x&#39;+(document.title=&#39;INJECTED&#39;)+&#39;.html";

core::MenuDefinition OrdinaryMenu() {
    core::MenuDefinition menu;
    menu.MenuName = "SiteMenu";
    menu.Entries = {{"[Select Item]", ""}, {"Home", "index.html"}, {"Search", "find.php?q=a=b"}};
    menu.Style = {true, "#FFFFFF", true, "#336699", "180", "bold"};
    return menu;
}

// The special captions and URLs: entities authors type, characters that end
// attributes or scripts, markup, non-ASCII, and a URL that would run script
// if the page's parser turned its entities into quotes. Captions keep "&" as
// typed, so the entities in them are whole ones; URLs hold any "&".
core::MenuDefinition SpecialMenu() {
    core::MenuDefinition menu;
    menu.MenuName = "Menu&amp;\"<1>";
    menu.Entries = {{"[Select Item]", ""},
                    {"Fish & Chips", "shop.php?a=1&b=2"},
                    {"rock&#39;n&#39;roll", "rock&#39;n&#39;roll.html"},
                    {"Section &para; 2", "page.php?x=1&para_id=2"},
                    {"O'Brien \"quoted\"", "o'brien.html"},
                    {"say \"hi\"", "say\"hi\".html"},
                    {"a < b > c", "a<b>.html"},
                    {"back\\slash", "back\\slash.html"},
                    {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9.html"},
                    {"<b>bold</b> &amp; &lt;", "bold.html#a&b"},
                    {"Injection", kInjectionUrl}};
    menu.Style = {true, "red", true, "#FFF url('a&b.png')", "200", "bold"};
    return menu;
}

struct MenuCase {
    const char* name;
    core::MenuDefinition menu;
    std::vector<std::string> options;  // valtrove-gen's menu options
};

const std::vector<MenuCase>& Menus() {
    static const std::vector<MenuCase> menus = {
        {"ordinary", OrdinaryMenu(), {}},
        {"special", SpecialMenu(), {}},
        {"ordinary_label", OrdinaryMenu(), {"--label", "Site navigation"}},
        {"ordinary_go_top", OrdinaryMenu(), {"--label", "Pages", "--go-button", "Go", "--open-in", "top"}},
        {"ordinary_self_prompt", OrdinaryMenu(), {"--open-in", "self", "--show-prompt-again"}},
        {"special_every_option",
         SpecialMenu(),
         {"--label", "Caf\xC3\xA9 & <menu> \"nav\" 'x' \\", "--go-button", "Go & <see> \"it\"", "--open-in", "new",
          "--show-prompt-again"}},
        {"ordinary_label_links", OrdinaryMenu(), {"--label", "Site navigation", "--noscript-links"}},
        {"ordinary_file", OrdinaryMenu(), {"--label", "Pages", "--script", "file"}},
        {"special_file_every_option",
         SpecialMenu(),
         {"--label", "Caf\xC3\xA9 & <menu> \"nav\" 'x' \\", "--go-button", "Go & <see> \"it\"", "--open-in", "new",
          "--show-prompt-again", "--script", "file", "--noscript-links"}},
    };
    return menus;
}

struct PageCase {
    const char* name;
    std::string text;  // lines end in "\n"; written with lineBreak
    std::string lineBreak;
    bool valid = true;  // the page as written has no error
};

const std::vector<PageCase>& Pages() {
    static const std::string html5 =
        "<!DOCTYPE html>\n"
        "<html lang=\"en\">\n"
        "<head>\n"
        "<meta charset=\"utf-8\">\n"
        "<title>Multi-line</title>\n"
        "</head>\n"
        "<body>\n"
        "<p>Caf\xC3\xA9</p>\n"
        "</body>\n"
        "</html>\n";
    static const std::vector<PageCase> pages = {
        {"html5_lf", html5, "\n"},
        {"html5_crlf", html5, "\r\n"},
        {"one_line",
         "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>t</title></head><body><p>x</p></body></html>",
         "\n"},
        {"capitals_crlf",
         "<!DOCTYPE HTML>\n"
         "<HTML LANG=\"en\">\n"
         "<HEAD>\n"
         "<META CHARSET=\"utf-8\">\n"
         "<TITLE>Capitals</TITLE>\n"
         "</HEAD>\n"
         "<BODY CLASS=\"main\">\n"
         "<P>Text</P>\n"
         "</BODY>\n"
         "</HTML>\n",
         "\r\n"},
        {"legacy_no_doctype",
         "<html>\n"
         "<head>\n"
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
         "<title>Legacy</title>\n"
         "</head>\n"
         "<body bgcolor=\"#FFFFFF\">\n"
         "<p>Text</p>\n"
         "</body>\n"
         "</html>\n",
         "\n", false},
        // The declaration ends just short of the 1024 bytes a browser scans
        // for it, so code put anywhere before it pushes it out of reach.
        {"charset_at_1000",
         "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<!--" + std::string(936, '-') +
             "-->\n<meta charset=\"utf-8\">\n<title>Late "
             "charset</title>\n</head>\n<body>\n<p>x</p>\n</body>\n</html>\n",
         "\n"},
        {"header_in_body",
         "<!DOCTYPE html>\n"
         "<html lang=\"en\">\n"
         "<head><meta charset=\"utf-8\"><title>Header</title></head>\n"
         "<body><header><h1>Site</h1></header>\n"
         "<main><p>Text</p></main>\n"
         "</body>\n"
         "</html>\n",
         "\n"},
        {"xhtml_crlf",
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\">\n"
         "<head>\n"
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\n"
         "<title>XHTML</title>\n"
         "</head>\n"
         "<body>\n"
         "<p>Text<br /></p>\n"
         "</body>\n"
         "</html>\n",
         "\r\n", false},
        {"html4",
         "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">\n"
         "<HTML>\n"
         "<HEAD>\n"
         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\n"
         "<TITLE>HTML 4</TITLE>\n"
         "</HEAD>\n"
         "<BODY BGCOLOR=\"#FFFFFF\">\n"
         "<P>Text\n"
         "</BODY>\n"
         "</HTML>\n",
         "\r\n", false},
        {"no_charset",
         "<!DOCTYPE html>\n"
         "<html lang=\"en\">\n"
         "<head>\n"
         "<title>No charset</title>\n"
         "</head>\n"
         "<body>\n"
         "<p>Text</p>\n"
         "</body>\n"
         "</html>\n",
         "\n"},
        {"omitted_tags",
         "<!DOCTYPE html>\n"
         "<html lang=\"en\">\n"
         "<meta charset=\"utf-8\">\n"
         "<title>Omitted tags</title>\n"
         "<p>No head or body tags, as the standard allows.\n"
         "<p>Second paragraph.\n",
         "\n"},
        {"omitted_tags_one_line",
         "<!DOCTYPE html><html lang=\"en\"><meta charset=\"utf-8\"><title>t</title><h1>Title</h1><p>x", "\n"},
    };
    return pages;
}

std::string WithBreaks(const std::string& text, const std::string& lineBreak) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += lineBreak;
        } else {
            out += c;
        }
    }
    return out;
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Runs a program with stdout and stderr going to files; its exit status,
// or -1 when it did not end normally.
int RunProgram(std::vector<std::string> command, const fs::path& out, const fs::path& err) {
    const pid_t child = ::fork();
    if (child == 0) {
        const auto redirect = [](const fs::path& path, int target) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || ::dup2(fd, target) < 0) {
                ::_exit(126);
            }
            ::close(fd);
        };
        const int none = ::open("/dev/null", O_RDONLY);
        if (none < 0 || ::dup2(none, STDIN_FILENO) < 0) {
            ::_exit(126);
        }
        redirect(out, STDOUT_FILENO);
        redirect(err, STDERR_FILENO);
        std::vector<char*> argv;
        for (std::string& argument : command) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

struct Message {
    std::string type;  // "error", "info warning", "info", "fatal error", ...
    std::string text;
};

// The checker's GNU-style report, one message a line:
// "file:/dir/name.html":1.1-1.6: error: Text
std::map<std::string, std::vector<Message>> ParseReport(const std::string& report) {
    std::map<std::string, std::vector<Message>> byFile;
    std::size_t start = 0;
    while (start < report.size()) {
        std::size_t end = report.find('\n', start);
        if (end == std::string::npos) {
            end = report.size();
        }
        const std::string line = report.substr(start, end - start);
        start = end + 1;
        const std::size_t close = line.find("\":");
        if (line.empty() || line[0] != '"' || close == std::string::npos) {
            continue;
        }
        const std::string file = fs::path(line.substr(1, close - 1)).filename().string();
        const std::size_t typeStart = line.find(": ", close + 2);
        const std::size_t typeEnd = typeStart == std::string::npos ? typeStart : line.find(": ", typeStart + 2);
        if (typeEnd == std::string::npos) {
            continue;
        }
        byFile[file].push_back({line.substr(typeStart + 2, typeEnd - typeStart - 2), line.substr(typeEnd + 2)});
    }
    return byFile;
}

// The messages of `after` not matched one for one by a message of `before`
// with the same type and text (their positions move with the insertion).
std::vector<Message> Added(const std::vector<Message>& before, std::vector<Message> after) {
    std::vector<Message> left = before;
    std::vector<Message> added;
    for (const Message& message : after) {
        const auto same = std::find_if(left.begin(), left.end(), [&](const Message& old) {
            return old.type == message.type && old.text == message.text;
        });
        if (same == left.end()) {
            added.push_back(message);
        } else {
            left.erase(same);
        }
    }
    return added;
}

bool IsError(const Message& message) {
    return message.type.find("error") != std::string::npos;
}

// Where a browser's encoding prescan finds the declaration: the end of the
// first "charset=" (of <meta charset> or of the http-equiv content).
std::size_t CharsetEnd(const std::string& page) {
    const std::size_t at = Lower(page).find("charset=");
    return at == std::string::npos ? at : at + 8;
}

struct Placement {
    bool selectInBody = false;
    bool noscriptInBody = false;
    bool scriptFileInHead = false;
};

// Where a parser puts the first select, the first noscript and the first
// script with a src.
Placement PlacementOf(const std::string& page) {
    Placement placement;
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
    const auto within = [](const GumboNode* node, GumboTag tag) {
        for (; node != nullptr; node = node->parent) {
            if (node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == tag) {
                return true;
            }
        }
        return false;
    };
    bool seenSelect = false, seenNoscript = false, seenScript = false;
    std::vector<const GumboNode*> pending{output->root};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT) {
            continue;
        }
        const GumboElement& element = node->v.element;
        if (element.tag == GUMBO_TAG_SELECT && !seenSelect) {
            seenSelect = true;
            placement.selectInBody = within(node, GUMBO_TAG_BODY);
        } else if (element.tag == GUMBO_TAG_NOSCRIPT && !seenNoscript) {
            seenNoscript = true;
            placement.noscriptInBody = within(node, GUMBO_TAG_BODY);
        } else if (element.tag == GUMBO_TAG_SCRIPT && !seenScript &&
                   gumbo_get_attribute(&element.attributes, "src") != nullptr) {
            seenScript = true;
            placement.scriptFileInHead = within(node, GUMBO_TAG_HEAD);
        }
        for (unsigned i = element.children.length; i-- > 0;) {
            pending.push_back(static_cast<const GumboNode*>(element.children.data[i]));
        }
    }
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return placement;
}

class ValidatorTest : public ::testing::TestWithParam<std::tuple<std::size_t, std::size_t>> {
protected:
    struct Row {
        std::string original, inserted;  // page bytes before and after
        int genStatus = -1;
        std::string genErrors;
        std::string updated;  // the inserted page updated to the next menu
        int updateStatus = -1;
        std::string updateErrors;
    };

    static fs::path PagePath(std::size_t page) { return dir_ / ("p" + std::to_string(page) + ".html"); }
    static fs::path InsertedPath(std::size_t menu, std::size_t page) {
        return dir_ / ("m" + std::to_string(menu) + "-p" + std::to_string(page) + ".html");
    }
    static fs::path UpdatedPath(std::size_t menu, std::size_t page) {
        return dir_ / ("u" + std::to_string(menu) + "-p" + std::to_string(page) + ".html");
    }
    static fs::path ProjectPath(std::size_t menu) { return dir_ / ("m" + std::to_string(menu) + ".vtm"); }
    static std::size_t NextMenu(std::size_t menu) { return (menu + 1) % Menus().size(); }

    // Writes every page and project, inserts every menu into every page and
    // checks all files in one run of the checker.
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/valtrove_validator_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::vector<std::string> checked = {"java",     "-jar", kValidatorJar.string(),
                                            "--format", "gnu",  "--exit-zero-always"};
        for (std::size_t p = 0; p < Pages().size(); ++p) {
            WriteBytes(PagePath(p), WithBreaks(Pages()[p].text, Pages()[p].lineBreak));
            checked.push_back(PagePath(p).string());
        }
        for (std::size_t m = 0; m < Menus().size(); ++m) {
            core::SaveProject(Menus()[m].menu, ProjectPath(m));
        }
        for (std::size_t m = 0; m < Menus().size(); ++m) {
            const fs::path project = ProjectPath(m);
            for (std::size_t p = 0; p < Pages().size(); ++p) {
                std::vector<std::string> command = {VALTROVE_GEN};
                command.insert(command.end(), Menus()[m].options.begin(), Menus()[m].options.end());
                command.insert(command.end(),
                               {project.string(), "--insert", PagePath(p).string(), "-o", InsertedPath(m, p).string()});
                Row& row = rows_[{m, p}];
                row.genStatus = RunProgram(command, dir_ / "gen.out", dir_ / "gen.err");
                row.genErrors = ReadBytes(dir_ / "gen.err");
                row.original = ReadBytes(PagePath(p));
                row.inserted = ReadBytes(InsertedPath(m, p));
                if (row.genStatus == 0) {
                    checked.push_back(InsertedPath(m, p).string());
                    // The page updated to the next menu, under that menu's name.
                    fs::copy_file(InsertedPath(m, p), UpdatedPath(m, p), fs::copy_options::overwrite_existing);
                    const std::size_t next = NextMenu(m);
                    std::vector<std::string> update = {VALTROVE_GEN};
                    update.insert(update.end(), Menus()[next].options.begin(), Menus()[next].options.end());
                    update.insert(update.end(), {ProjectPath(next).string(), "--update", UpdatedPath(m, p).string(),
                                                 "--old-name", Menus()[m].menu.MenuName});
                    row.updateStatus = RunProgram(update, dir_ / "gen.out", dir_ / "gen.err");
                    row.updateErrors = ReadBytes(dir_ / "gen.err");
                    row.updated = ReadBytes(UpdatedPath(m, p));
                    checked.push_back(UpdatedPath(m, p).string());
                }
            }
        }
        const int status = RunProgram(checked, dir_ / "vnu.out", dir_ / "vnu.err");
        ASSERT_EQ(status, 0) << ReadBytes(dir_ / "vnu.err");
        // The report goes to standard error.
        report_ = ParseReport(ReadBytes(dir_ / "vnu.err"));
    }

    static void TearDownTestSuite() {
        if (std::getenv("VALTROVE_KEEP_PAGES")) {
            std::printf("pages kept in %s\n", dir_.c_str());
            return;
        }
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    static inline fs::path dir_;
    static inline std::map<std::pair<std::size_t, std::size_t>, Row> rows_;
    static inline std::map<std::string, std::vector<Message>> report_;
};

TEST_P(ValidatorTest, InsertionAddsNoErrorAndKeepsDoctypeAndCharset) {
    const auto [m, p] = GetParam();
    const Row& row = rows_.at({m, p});
    ASSERT_EQ(row.genStatus, 0) << row.genErrors;

    const auto messagesOf = [](const fs::path& file) {
        const auto found = report_.find(file.filename().string());
        return found == report_.end() ? std::vector<Message>{} : found->second;
    };
    const auto errors = [](const std::vector<Message>& messages) {
        return std::count_if(messages.begin(), messages.end(), IsError);
    };
    const std::vector<Message> before = messagesOf(PagePath(p));
    const std::vector<Message> after = messagesOf(InsertedPath(m, p));
    const std::vector<Message> added = Added(before, after);
    std::string summary;
    for (const Message& message : added) {
        summary += "    + " + message.type + ": " + message.text + "\n";
    }
    const std::string original = Lower(row.original), inserted = Lower(row.inserted);
    const bool hadDoctype = original.starts_with("<!doctype");
    std::printf(
        "[checker] %-20s in %-17s errors %td -> %td, added %td errors and %td other; doctype %s, "
        "charset at %td -> %td\n%s",
        Menus()[m].name, Pages()[p].name, errors(before), errors(after), errors(added),
        std::ssize(added) - errors(added),
        hadDoctype ? (inserted.starts_with("<!doctype") ? "kept at 0" : "MOVED") : "none",
        static_cast<std::ptrdiff_t>(CharsetEnd(original)), static_cast<std::ptrdiff_t>(CharsetEnd(inserted)),
        summary.c_str());

    for (const Message& message : added) {
        EXPECT_FALSE(IsError(message)) << message.type << ": " << message.text;
    }
    // The pages valid as written have no error of their own that could
    // stand in for one the insertion adds.
    if (Pages()[p].valid) {
        EXPECT_EQ(errors(before), 0) << row.original;
    }

    // The menu went in, inside the body as a parser builds it, with its
    // noscript list after it; the script file's tag went into the head.
    const Placement placement = PlacementOf(row.inserted);
    EXPECT_TRUE(placement.selectInBody) << row.inserted;
    EXPECT_EQ(placement.noscriptInBody, row.inserted.find("<noscript>") != std::string::npos) << row.inserted;
    EXPECT_EQ(placement.scriptFileInHead, row.inserted.find("<script src=") != std::string::npos) << row.inserted;

    // A doctype at the start stays there; the page's own charset declaration
    // stays where the browser's prescan of the first 1024 bytes finds it. A
    // page without one gets ASCII code.
    if (hadDoctype) {
        EXPECT_TRUE(inserted.starts_with("<!doctype")) << row.inserted.substr(0, 300);
    }
    if (CharsetEnd(original) == std::string::npos) {
        EXPECT_EQ(CharsetEnd(inserted), std::string::npos);
        EXPECT_TRUE(std::all_of(row.inserted.begin(), row.inserted.end(), [](char c) { return c >= 0; }))
            << row.inserted;
        return;
    }
    ASSERT_LT(CharsetEnd(original), 1024U);
    ASSERT_LT(CharsetEnd(inserted), 1024U) << row.inserted.substr(0, 1100);
    EXPECT_EQ(inserted.substr(CharsetEnd(inserted), 6), original.substr(CharsetEnd(original), 6))
        << "the first charset declaration is the page's own";
}

// An inserted menu updated to the next menu of the table (another name, other
// options and texts, and between inline code and the script file): the
// update adds no error to the page and leaves one menu and one head code of
// the menu's form, whose script file is there.
TEST_P(ValidatorTest, UpdateAddsNoError) {
    const auto [m, p] = GetParam();
    const Row& row = rows_.at({m, p});
    ASSERT_EQ(row.genStatus, 0) << row.genErrors;
    ASSERT_EQ(row.updateStatus, 0) << row.updateErrors;
    EXPECT_NE(row.updateErrors.find(" 1 updated,"), std::string::npos) << row.updateErrors;

    const auto messagesOf = [](const fs::path& file) {
        const auto found = report_.find(file.filename().string());
        return found == report_.end() ? std::vector<Message>{} : found->second;
    };
    const std::vector<Message> added = Added(messagesOf(PagePath(p)), messagesOf(UpdatedPath(m, p)));
    std::printf("[checker] %-20s updated to %-20s in %-17s: added %td errors\n", Menus()[m].name,
                Menus()[NextMenu(m)].name, Pages()[p].name, std::count_if(added.begin(), added.end(), IsError));
    for (const Message& message : added) {
        EXPECT_FALSE(IsError(message)) << message.type << ": " << message.text;
    }
    const std::string updated = Lower(row.updated);
    const auto count = [&updated](const std::string& text) {
        std::size_t found = 0;
        for (std::size_t at = updated.find(text); at != std::string::npos; at = updated.find(text, at + 1)) {
            ++found;
        }
        return found;
    };
    const auto& options = Menus()[NextMenu(m)].options;
    const bool inFile = std::find(options.begin(), options.end(), "file") != options.end();
    EXPECT_EQ(count("<select"), 1u) << row.updated;
    EXPECT_EQ(count("function qvl_menu("), inFile ? 0u : 1u) << row.updated;
    // (An XHTML page's tag spells defer="defer".)
    EXPECT_EQ(count("<script src=\"valtrove-menu.js\" defer"), inFile ? 1u : 0u) << row.updated;
    if (inFile) {
        EXPECT_TRUE(fs::exists(dir_ / "valtrove-menu.js"));
    }
    EXPECT_EQ(row.updated.substr(0, 20), row.original.substr(0, 20));
}

INSTANTIATE_TEST_SUITE_P(MenusInPages, ValidatorTest,
                         ::testing::Combine(::testing::Range<std::size_t>(0, Menus().size()),
                                            ::testing::Range<std::size_t>(0, Pages().size())),
                         [](const ::testing::TestParamInfo<ValidatorTest::ParamType>& info) {
                             return std::string(Menus()[std::get<0>(info.param)].name) + "__" +
                                    Pages()[std::get<1>(info.param)].name;
                         });

}  // namespace
}  // namespace valtrove

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string missing;
    if (std::system("java -version >/dev/null 2>&1") != 0) {
        missing = "java (Debian package default-jre-headless)";
    } else if (!fs::exists(valtrove::kValidatorJar)) {
        missing = valtrove::kValidatorJar.string() + " (run scripts/setup.sh)";
    }
    if (!missing.empty()) {
        std::printf("SKIPPED: the Nu Html Checker cannot run without %s\n", missing.c_str());
        return valtrove::kSkipped;
    }
    return RUN_ALL_TESTS();
}
