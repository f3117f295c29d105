#include "core/project_file.h"

#include <gtest/gtest.h>

#include "file_bytes.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#include <sys/stat.h>
#define VALTROVE_TEST_POSIX 1
#endif

namespace fs = std::filesystem;

namespace valtrove::core {
namespace {

using test::NamesIn;
using test::ReadBytes;
using test::WriteBytes;

std::string ErrorMessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const FileError& error) {
        return error.what();
    }
    return "<no FileError>";
}

class ProjectFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        dir_ =
            fs::temp_directory_path() / ("valtrove_core_test_" + std::to_string(random()) + std::to_string(random()));
        ASSERT_TRUE(fs::create_directory(dir_));
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir_, ignored);
    }
    fs::path dir_;
};

MenuDefinition SampleMenu() {
    MenuDefinition menu;
    menu.MenuName = "Nav";
    menu.Entries = {{"[Select Item]", ""}, {"Home", "index.html"}, {"Search", "find.php?q=x"}};
    menu.Style = MenuStyle{true, "#FF0000", false, "#FFFFFF", "150", "bold"};
    return menu;
}

TEST_F(ProjectFileTest, SaveWritesTheLayoutAndLoadReadsItBack) {
    const fs::path file = dir_ / "menu.vtm";
    SaveProject(SampleMenu(), file);

    EXPECT_EQ(ReadBytes(file),
              "Valtrove Project File. Do Not Edit!\r\n"
              "#FF0000\r\n#FFFFFF\r\n150\r\nbold\r\nNav\r\n"
              "[Select Item]=\r\nHome=index.html\r\nSearch=find.php?q=x\r\n"
              "\r\n");

    const ProjectData data = LoadProject(file);
    EXPECT_EQ(data.Color, "#FF0000");
    EXPECT_EQ(data.Background, "#FFFFFF");
    EXPECT_EQ(data.Width, "150");
    EXPECT_EQ(data.FontWeight, "bold");
    EXPECT_EQ(data.MenuName, "Nav");
    EXPECT_EQ(data.EntryLines, (std::vector<std::string>{"[Select Item]=", "Home=index.html", "Search=find.php?q=x"}));
}

TEST(ProjectOptionsTest, OptionsGoOnTheHeaderLineAndComeBack) {
    struct Case {
        const char* name;
        MenuOptions options;
        const char* header;
    };
    const Case cases[] = {
        {"none", MenuOptions{}, "Valtrove Project File. Do Not Edit!"},
        {"label", MenuOptions{"Main pages", "", OpenIn::Parent, false},
         "Valtrove Project File. Do Not Edit! label=Main%20pages"},
        {"everything", MenuOptions{"L", "Go", OpenIn::NewWindow, true},
         "Valtrove Project File. Do Not Edit! label=L&go-button=Go&open-in=new&prompt-again=1"},
        {"top", MenuOptions{"", "", OpenIn::Top, false}, "Valtrove Project File. Do Not Edit! open-in=top"},
        {"self", MenuOptions{"", "", OpenIn::Self, false}, "Valtrove Project File. Do Not Edit! open-in=self"},
        {"script file", MenuOptions{"", "", OpenIn::Parent, false, ScriptStyle::SeparateFile, false},
         "Valtrove Project File. Do Not Edit! script=file"},
        {"noscript links", MenuOptions{"L", "", OpenIn::Top, false, ScriptStyle::InPage, true},
         "Valtrove Project File. Do Not Edit! label=L&open-in=top&noscript-links=1"},
        {"current page marked", MenuOptions{"", "", OpenIn::Parent, false, ScriptStyle::InPage, true, true},
         "Valtrove Project File. Do Not Edit! noscript-links=1&mark-current=1"},
        {"escaped bytes", MenuOptions{"a&b=c%d e\r\n\xC3\xA9", "'\"<>", OpenIn::Parent, false},
         "Valtrove Project File. Do Not Edit! label=a%26b%3Dc%25d%20e%0D%0A%C3%A9&go-button='\"<>"},
    };
    for (const Case& c : cases) {
        MenuDefinition menu;
        menu.Options = c.options;
        const std::string text = ProjectText(menu);
        EXPECT_EQ(text.substr(0, text.find("\r\n")), c.header) << c.name;
        EXPECT_EQ(text.substr(text.find("\r\n")), ProjectText(MenuDefinition{}).substr(35)) << c.name;
        EXPECT_EQ(DefinitionFromProject(ParseProject(text)), menu) << c.name;
        EXPECT_EQ(ProjectFieldProblem(menu), "") << c.name;
    }
}

TEST(ProjectOptionsTest, HeaderReadingIgnoresWhatItDoesNotKnow) {
    EXPECT_EQ(OptionsFromHeader("Valtrove Project File. Do Not Edit!"), MenuOptions{});
    EXPECT_EQ(OptionsFromHeader("Some other header label=x"), MenuOptions{});
    EXPECT_EQ(OptionsFromHeader("Valtrove Project File. Do Not Edit!label=x"), MenuOptions{});
    EXPECT_EQ(OptionsFromHeader("Valtrove Project File. Do Not Edit! colour=red&label=a%2&&=&open-in=sideways"
                                "&prompt-again=yes&go-button=%zz%41"),
              (MenuOptions{"a%2", "%zzA", OpenIn::Parent, false}));
    // The fields below the header load as before.
    const ProjectData data =
        ParseProject("Valtrove Project File. Do Not Edit! label=L\r\nred\r\n\r\n0\r\n\r\nM\r\nA=a\r\n\r\n");
    EXPECT_EQ(data.Color, "red");
    EXPECT_EQ(data.MenuName, "M");
    EXPECT_EQ(data.EntryLines, std::vector<std::string>{"A=a"});
    EXPECT_EQ(data.Options.Label, "L");
}

TEST(ProjectOptionsTest, AnOptionsLineTooLongIsRefused) {
    MenuDefinition menu;
    menu.Options.Label = std::string(kMaxProjectLine / 3, ' ');
    EXPECT_EQ(ProjectFieldProblem(menu), "Options line is longer than 65536 bytes");
    menu.Options.Label = std::string(kMaxProjectLine / 3 - 20, ' ');
    EXPECT_EQ(ProjectFieldProblem(menu), "");
    EXPECT_TRUE(CanBeProjectText(ProjectText(menu)));
}

TEST_F(ProjectFileTest, SaveReplacesALongerFileCompletely) {
    const fs::path file = dir_ / "menu.vtm";
    MenuDefinition big = SampleMenu();
    big.Entries.assign(500, MenuEntry{"Long item text", "a/long/url/that/fills/the/file.html"});
    SaveProject(big, file);
    SaveProject(SampleMenu(), file);
    EXPECT_EQ(ReadBytes(file), ProjectText(SampleMenu()));
    EXPECT_EQ(LoadProject(file).EntryLines.size(), 3u);
}

TEST_F(ProjectFileTest, EveryByteButLineBreaksAndNulSurvivesInFieldsAndEntries) {
    std::string bytes;
    for (int b = 1; b < 256; ++b) {
        if (b != '\r' && b != '\n') {
            bytes += static_cast<char>(b);
        }
    }
    std::string item = bytes;
    item.erase(std::remove(item.begin(), item.end(), '='), item.end());

    MenuDefinition menu;
    menu.MenuName = bytes;
    menu.Style = MenuStyle{false, bytes, false, bytes, bytes, bytes};
    menu.Entries = {{item, bytes}, {"", bytes}};

    const fs::path file = dir_ / "bytes.vtm";
    SaveProject(menu, file);
    const ProjectData data = LoadProject(file);
    EXPECT_EQ(data.Color, bytes);
    EXPECT_EQ(data.Background, bytes);
    EXPECT_EQ(data.Width, bytes);
    EXPECT_EQ(data.FontWeight, bytes);
    EXPECT_EQ(data.MenuName, bytes);
    ASSERT_EQ(data.EntryLines.size(), 2u);
    EXPECT_EQ(data.EntryLines[0], item + "=" + bytes);
    EXPECT_EQ(EntryFromLine(data.EntryLines[0]).Item, item);
    EXPECT_EQ(EntryFromLine(data.EntryLines[0]).URL, bytes);
    EXPECT_EQ(data.EntryLines[1], "=" + bytes);
}

TEST_F(ProjectFileTest, SavedFileWithoutEntriesHasSevenLines) {
    MenuDefinition menu = SampleMenu();
    menu.Entries.clear();
    const fs::path file = dir_ / "empty.vtm";
    SaveProject(menu, file);

    const std::string text = ReadBytes(file);
    EXPECT_EQ(text,
              "Valtrove Project File. Do Not Edit!\r\n#FF0000\r\n#FFFFFF\r\n150\r\nbold\r\n"
              "Nav\r\n\r\n");
    const ProjectData data = LoadProject(file);
    EXPECT_EQ(data.MenuName, "Nav");
    EXPECT_TRUE(data.EntryLines.empty());
}

struct ReadCase {
    const char* name;
    std::string text;
    ProjectData expected;
};

TEST_F(ProjectFileTest, ReadsHandMadeFiles) {
    const ReadCase cases[] = {
        {"LF breaks", "H\nc\nb\nw\nf\nn\nA=1\nB=2\n\n", {"c", "b", "w", "f", "n", {"A=1", "B=2"}, {}, {}}},
        {"lone CR breaks", "H\rc\rb\rw\rf\rn\rA=1\r\r", {"c", "b", "w", "f", "n", {"A=1"}, {}, {}}},
        {"LF CR is two breaks", "H\n\rX\r\n", {"", "X", "", "", "", {}, {}, {}}},
        {"mixed breaks", "H\r\nc\rb\nw\r\nf\rn\nA\r\n\r", {"c", "b", "w", "f", "n", {"A"}, {}, {}}},
        {"exactly seven lines", "H\r\nc\r\nb\r\nw\r\nf\r\nn\r\n\r\n", {"c", "b", "w", "f", "n", {}, {}, {}}},
        // The last line is never an entry; one with text is kept apart.
        {"seventh line unterminated", "H\r\nc\r\nb\r\nw\r\nf\r\nn\r\nA=1", {"c", "b", "w", "f", "n", {}, {}, "A=1"}},
        {"empty file", "", {"", "", "", "", "", {}, {}, {}}},
        {"short file", "H\r\nred\r\nblue\r\n", {"red", "blue", "", "", "", {}, {}, {}}},
        {"last entry without break is lost",
         "H\r\nc\r\nb\r\nw\r\nf\r\nn\r\nA=1\r\nB=2",
         {"c", "b", "w", "f", "n", {"A=1"}, {}, "B=2"}},
        {"entries kept verbatim",
         "other header\r\nc\r\nb\r\nw\r\nf\r\nn\r\n\r\n x = y \r\n\r\n\r\n",
         {"c", "b", "w", "f", "n", {"", " x = y ", ""}, {}, {}}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir_ / "hand.vtm";
        WriteBytes(file, c.text);
        const ProjectData data = LoadProject(file);
        EXPECT_EQ(data.Color, c.expected.Color);
        EXPECT_EQ(data.Background, c.expected.Background);
        EXPECT_EQ(data.Width, c.expected.Width);
        EXPECT_EQ(data.FontWeight, c.expected.FontWeight);
        EXPECT_EQ(data.MenuName, c.expected.MenuName);
        EXPECT_EQ(data.EntryLines, c.expected.EntryLines);
        EXPECT_EQ(data.UnreadLastLine, c.expected.UnreadLastLine);
    }
}

TEST_F(ProjectFileTest, RefusesFilesThatCannotBeProjects) {
    const std::string fields = "H\r\nc\r\nb\r\nw\r\nf\r\nn\r\n";
    const std::string longest(kMaxProjectLine, 'x');
    const struct {
        const char* name;
        std::string text;
        bool refused;
    } cases[] = {
        {"NUL in an entry", fields + std::string("A=1\0\r\n\r\n", 8), true},
        {"NUL in the header", std::string("H\0\r\n", 4), true},
        {"lone NUL", std::string(1, '\0'), true},
        {"line one byte too long", fields + longest + "y\r\n\r\n", true},
        {"unterminated last line too long", fields + longest + "y", true},
        {"too long among lone CR breaks", "H\r" + longest + "y\r", true},
        {"too long header", longest + "y\r\n", true},
        {"longest line loads", fields + longest + "\r\n\r\n", false},
        {"longest lines back to back", longest + "\r" + longest + "\n" + longest, false},
        {"empty file loads", "", false},
        {"text without header loads", "red\nblue\n", false},
        {"bytes of every kind but NUL load", "\x01\xff\xfe\x80\t=\x7f\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir_ / "menu.vtm";
        WriteBytes(file, c.text);
        EXPECT_EQ(CanBeProjectText(c.text), !c.refused);
        if (c.refused) {
            EXPECT_EQ(ErrorMessageOf([&] { LoadProject(file); }), "Not a menu project file: " + file.string());
        } else {
            const ProjectData data = LoadProject(file);
            const ProjectData parsed = ParseProject(c.text);
            EXPECT_EQ(data.MenuName, parsed.MenuName);
            EXPECT_EQ(data.EntryLines, parsed.EntryLines);
        }
    }
}

TEST_F(ProjectFileTest, SaveRefusesFieldsThatWouldNotLoadBack) {
    const std::string tooLong(kMaxProjectLine + 1, 'x');
    const struct {
        std::function<void(MenuDefinition&)> spoil;
        const char* message;
    } cases[] = {
        {[](MenuDefinition& m) { m.MenuName = "Na\nv"; }, "Menu name holds a line break"},
        {[](MenuDefinition& m) { m.Style.Color = "red\r"; }, "Color holds a line break"},
        {[](MenuDefinition& m) { m.Style.Background = "\r\nnavy"; }, "Background holds a line break"},
        {[](MenuDefinition& m) { m.Style.Width = "1\n2"; }, "Width holds a line break"},
        {[](MenuDefinition& m) { m.Style.FontWeight = "bo\rld"; }, "Font weight holds a line break"},
        {[](MenuDefinition& m) { m.Entries[2].URL = "find\n.php"; }, "Entry 3 holds a line break in its URL"},
        {[](MenuDefinition& m) { m.Entries[0].Item = "\n"; }, "Entry 1 holds a line break in its caption"},
        {[](MenuDefinition& m) { m.Style.Width = std::string("1\0", 2); }, "Width holds a NUL byte"},
        {[](MenuDefinition& m) { m.Entries[1].URL = std::string("\0", 1); }, "Entry 2 holds a NUL byte in its URL"},
        {[](MenuDefinition& m) { m.Entries[1].Item = "a=b"; }, "Entry 2 holds \"=\" in its caption"},
        {[&](MenuDefinition& m) { m.MenuName = tooLong; }, "Menu name is longer than 65536 bytes"},
        {[&](MenuDefinition& m) {
             m.Entries[2] = {"A", std::string(kMaxProjectLine - 1, 'u')};
         },
         "Entry 3 is longer than 65536 bytes"},
    };
    const fs::path file = dir_ / "menu.vtm";
    const fs::path absent = dir_ / "absent.vtm";
    SaveProject(SampleMenu(), file);
    const std::string old = ReadBytes(file);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        MenuDefinition menu = SampleMenu();
        c.spoil(menu);
        EXPECT_EQ(ProjectFieldProblem(menu), c.message);
        EXPECT_THROW(SaveProject(menu, file), ProjectFieldError);
        EXPECT_EQ(ErrorMessageOf([&] { SaveProject(menu, absent); }), c.message);
        EXPECT_EQ(ReadBytes(file), old);
        EXPECT_EQ(NamesIn(dir_), std::set<std::string>{"menu.vtm"});
    }
    // The longest entry that fits still saves and loads back.
    MenuDefinition longest = SampleMenu();
    longest.Entries[2] = {"A", std::string(kMaxProjectLine - 2, 'u')};
    SaveProject(longest, file);
    EXPECT_EQ(LoadProject(file).EntryLines[2], EntryToLine(longest.Entries[2]));
}

// Random definitions both ways: without a line break every saved file loads
// back as the same definition; with one, nothing is written.
TEST_F(ProjectFileTest, RandomDefinitionsRoundTripOrAreRefused) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    const auto text = [&](bool item) {
        // Mostly short; now and then long enough to cross a read buffer.
        const std::size_t length = below(8) == 0 ? below(70000) / (item ? 2 : 1) : below(12);
        std::string t;
        while (t.size() < length) {
            const char c = static_cast<char>(1 + below(255));
            if (c != '\r' && c != '\n' && !(item && c == '=')) {
                t += c;
            }
        }
        return t;
    };
    const fs::path file = dir_ / "menu.vtm";
    for (int round = 0; round < 100; ++round) {
        MenuDefinition menu;
        menu.MenuName = text(false);
        menu.Style = MenuStyle{false, text(false), false, text(false), text(false), text(false)};
        menu.Entries.clear();
        for (std::size_t n = below(6); n > 0; --n) {
            menu.Entries.push_back({text(true), text(false)});
        }
        const bool fits = ProjectFieldProblem(menu).empty();
        if (fits) {
            SaveProject(menu, file);
            const ProjectData data = LoadProject(file);
            ASSERT_EQ(data.Color, menu.Style.Color);
            ASSERT_EQ(data.Background, menu.Style.Background);
            ASSERT_EQ(data.Width, menu.Style.Width);
            ASSERT_EQ(data.FontWeight, menu.Style.FontWeight);
            ASSERT_EQ(data.MenuName, menu.MenuName);
            ASSERT_EQ(data.EntryLines.size(), menu.Entries.size());
            for (std::size_t i = 0; i < menu.Entries.size(); ++i) {
                ASSERT_EQ(EntryFromLine(data.EntryLines[i]).Item, menu.Entries[i].Item);
                ASSERT_EQ(EntryFromLine(data.EntryLines[i]).URL, menu.Entries[i].URL);
            }
        }

        // One break anywhere in any field or entry.
        const std::string before = fits ? ReadBytes(file) : "";
        std::string* spots[5 + 2 * 5] = {&menu.MenuName, &menu.Style.Color, &menu.Style.Background, &menu.Style.Width,
                                         &menu.Style.FontWeight};
        std::size_t count = 5;
        for (MenuEntry& entry : menu.Entries) {
            spots[count++] = &entry.Item;
            spots[count++] = &entry.URL;
        }
        std::string& spot = *spots[below(count)];
        const char* const breaks[] = {"\r", "\n", "\r\n"};
        spot.insert(below(spot.size() + 1), breaks[below(3)]);
        if (fits) {
            EXPECT_NE(ProjectFieldProblem(menu).find("holds a line break"), std::string::npos);
        }
        ASSERT_THROW(SaveProject(menu, file), ProjectFieldError);
        if (fits) {
            ASSERT_EQ(ReadBytes(file), before);
        }
        ASSERT_EQ(NamesIn(dir_).size(), fits ? 1u : (fs::exists(file) ? 1u : 0u));
    }
}

TEST_F(ProjectFileTest, ErrorsNameTheFile) {
    const fs::path missing = dir_ / "missing.vtm";
    EXPECT_EQ(ErrorMessageOf([&] { LoadProject(missing); }), "Cannot open file " + missing.string());

    const fs::path folder = dir_ / "a folder";
    fs::create_directory(folder);
    EXPECT_EQ(ErrorMessageOf([&] { LoadProject(folder); }), "Cannot open file " + folder.string());

    const fs::path nowhere = dir_ / "no such dir" / "menu.vtm";
    EXPECT_EQ(ErrorMessageOf([&] { SaveProject(SampleMenu(), nowhere); }), "Cannot create file " + nowhere.string());
    EXPECT_FALSE(fs::exists(nowhere.parent_path()));
}

TEST_F(ProjectFileTest, FailedRenameLeavesTargetAndFolderAsTheyWere) {
    // A target that is a non-empty directory cannot be replaced, even by root.
    const fs::path target = dir_ / "menu.vtm";
    fs::create_directory(target);
    WriteBytes(target / "keep.txt", "old content");
    const std::set<std::string> before = NamesIn(dir_);

    EXPECT_EQ(ErrorMessageOf([&] { SaveProject(SampleMenu(), target); }), "Cannot create file " + target.string());
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(ReadBytes(target / "keep.txt"), "old content");
    EXPECT_EQ(NamesIn(target), std::set<std::string>{"keep.txt"});
    EXPECT_EQ(NamesIn(dir_), before);
}

#ifdef VALTROVE_TEST_POSIX

TEST_F(ProjectFileTest, FailedWriteLeavesOldFileUnchanged) {
    // The file size limit makes the write itself fail part way, for root too.
    const fs::path target = dir_ / "menu.vtm";
    SaveProject(SampleMenu(), target);
    const std::string old = ReadBytes(target);

    MenuDefinition big = SampleMenu();
    big.Entries.assign(2000, MenuEntry{"Item", std::string(100, 'u')});

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const std::string message = ErrorMessageOf([&] { SaveProject(big, target); });
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(message, "Cannot create file " + target.string());
    EXPECT_EQ(ReadBytes(target), old);
    EXPECT_EQ(NamesIn(dir_), std::set<std::string>{"menu.vtm"});
}

TEST_F(ProjectFileTest, ExistingTargetKeepsItsPermissionBits) {
    for (const fs::perms bits : {fs::perms(0640), fs::perms(0604), fs::perms(0755)}) {
        const fs::path target = dir_ / "menu.vtm";
        WriteBytes(target, "old");
        fs::permissions(target, bits, fs::perm_options::replace);
        SaveProject(SampleMenu(), target);
        EXPECT_EQ(fs::status(target).permissions(), bits) << std::oct << static_cast<int>(bits);
        EXPECT_EQ(ReadBytes(target), ProjectText(SampleMenu()));
        fs::remove(target);
    }
}

TEST_F(ProjectFileTest, NewFileGetsDefaultPermissionsUnderTheUmask) {
    const mode_t mask = ::umask(0022);
    const fs::path target = dir_ / "new.vtm";
    SaveProject(SampleMenu(), target);
    ::umask(mask);
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0644));
}

#endif

// Loading is the mirror of saving: a menu whose ticks follow its texts comes
// back as it was saved, through the file.
TEST_F(ProjectFileTest, DefinitionFromProjectMirrorsSave) {
    MenuDefinition menu = SampleMenu();
    menu.Style.ColorEnabled = true;
    menu.Style.BackgroundEnabled = true;
    menu.Entries.push_back({"No link", ""});
    const fs::path file = dir_ / "menu.vtm";
    SaveProject(menu, file);
    EXPECT_EQ(DefinitionFromProject(LoadProject(file)), menu);

    ProjectData empty;
    EXPECT_TRUE(DefinitionFromProject(empty).Entries.empty());
}

// A tick is set exactly when its text is not blank, whatever the menu held.
TEST_F(ProjectFileTest, DefinitionFromProjectTicksNonBlankColours) {
    const struct {
        std::string text;
        bool ticked;
    } cases[] = {{"", false}, {"  \t", false}, {"red", true}, {" #00FF00 ", true}, {"0", true}};
    for (const auto& c : cases) {
        ProjectData data;
        data.Color = c.text;
        data.Background = c.text;
        const MenuDefinition menu = DefinitionFromProject(data);
        EXPECT_EQ(menu.Style.ColorEnabled, c.ticked) << c.text;
        EXPECT_EQ(menu.Style.BackgroundEnabled, c.ticked) << c.text;
        EXPECT_EQ(menu.Style.Color, c.text);
    }
}

// Entry lines split at their first "=", a line without one is all URL; the
// texts are taken over alike from a temporary.
TEST(DefinitionFromProjectTest, EntryLinesSplitAtTheFirstEquals) {
    ProjectData data;
    data.MenuName = "Nav";
    data.Width = " 0 ";
    data.EntryLines = {"[Select Item]=", "Docs=page.php?id=3", "index.html"};
    for (const MenuDefinition& menu : {DefinitionFromProject(data), DefinitionFromProject(ProjectData(data))}) {
        EXPECT_EQ(menu.MenuName, "Nav");
        EXPECT_EQ(menu.Style.Width, " 0 ");
        ASSERT_EQ(menu.Entries.size(), 3u);
        EXPECT_EQ(menu.Entries[0].Item, "[Select Item]");
        EXPECT_EQ(menu.Entries[0].URL, "");
        EXPECT_EQ(menu.Entries[1].Item, "Docs");
        EXPECT_EQ(menu.Entries[1].URL, "page.php?id=3");
        EXPECT_EQ(menu.Entries[2].Item, "");
        EXPECT_EQ(menu.Entries[2].URL, "index.html");
    }
}

}  // namespace
}  // namespace valtrove::core
