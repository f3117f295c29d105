/*
 * Checks how a page addresses the menu script and how the script's file is put on disk. The disk
 * tests each work in a fresh temporary folder, call WriteMenuScript, then look at the bytes, the
 * folder's names or the link state. Afterwards the name must lead to exactly MenuScriptText(),
 * either by keeping what is there or by replacing the entry, or else a FileError is thrown.
 */
#include "core/menu_script.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "core/files.h"
#include "file_bytes.h"

namespace fs = std::filesystem;

namespace valtrove::core {
namespace {

using test::NamesIn;
using test::ReadBytes;
using test::WriteBytes;

TEST(MenuScriptTest, SrcIsRelativeToThePage) {
    struct Case {
        const char* page;
        const char* script;
        const char* src;
    };
    // Different spellings of one folder count as equal, so site/ and ./site leave no prefix, and
    // going from site/a/b to site takes two steps up. Folder names are percent-encoded but their
    // slashes are not: a bare # would start a fragment and a bare ? a query.
    const Case cases[] = {
        {"site", "site", "valtrove-menu.js"},
        {"site/", "./site", "valtrove-menu.js"},
        {"site/a", "site/js", "../js/valtrove-menu.js"},
        {"site/a/b", "site", "../../valtrove-menu.js"},
        {"site", "site/js x/caf\xC3\xA9#?%", "js%20x/caf%C3%A9%23%3F%25/valtrove-menu.js"},
        {"/srv/www", "/srv/www/../shared", "../shared/valtrove-menu.js"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScriptSrc(c.page, c.script), c.src) << c.page << " -> " << c.script;
    }
}

class WriteMenuScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the X characters in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/valtrove_menu_script_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // With an error_code a failed clean-up does not throw.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    fs::path dir_;
};

TEST_F(WriteMenuScriptTest, WritesTheFixedBytesOnceAndReplacesOthers) {
    // Neither level exists yet, so the call has to create both.
    const fs::path folder = dir_ / "new" / "js";
    const fs::path file = WriteMenuScript(folder);
    EXPECT_EQ(file, folder / "valtrove-menu.js");
    EXPECT_EQ(ReadBytes(file), MenuScriptText());
    EXPECT_EQ(NamesIn(folder), std::set<std::string>{"valtrove-menu.js"});

    // A file that holds the bytes already is left alone.
    struct ::stat before {
    }, after{};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    WriteMenuScript(folder);
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // Equal inode numbers mean the name still refers to the same file, not to a fresh one moved
    // over it.
    EXPECT_EQ(before.st_ino, after.st_ino);

    // Older bytes are replaced whole.
    WriteBytes(file, "old script");
    WriteMenuScript(folder);
    EXPECT_EQ(ReadBytes(file), MenuScriptText());
    EXPECT_EQ(NamesIn(folder), std::set<std::string>{"valtrove-menu.js"});
}

// A link planted under the file's name never gets the bytes written through
// it: it is replaced by a file of its own.
TEST_F(WriteMenuScriptTest, ALinkOfThatNameIsReplacedNotWrittenThrough) {
    WriteBytes(dir_ / "elsewhere.txt", "someone else's file");
    fs::create_symlink(dir_ / "elsewhere.txt", dir_ / "valtrove-menu.js");
    WriteMenuScript(dir_);
    EXPECT_EQ(ReadBytes(dir_ / "elsewhere.txt"), "someone else's file");
    EXPECT_FALSE(fs::is_symlink(dir_ / "valtrove-menu.js"));
    EXPECT_EQ(ReadBytes(dir_ / "valtrove-menu.js"), MenuScriptText());

    // A link to a copy that holds the bytes is kept.
    fs::remove(dir_ / "valtrove-menu.js");
    fs::create_directory(dir_ / "site");
    fs::create_symlink(dir_ / "elsewhere.txt", dir_ / "site" / "valtrove-menu.js");
    WriteBytes(dir_ / "elsewhere.txt", std::string(MenuScriptText()));
    WriteMenuScript(dir_ / "site");
    EXPECT_TRUE(fs::is_symlink(dir_ / "site" / "valtrove-menu.js"));
}

TEST_F(WriteMenuScriptTest, AFolderInTheWayFailsWithTheFileName) {
    fs::create_directory(dir_ / "valtrove-menu.js");
    // The file inside keeps the folder from being empty, so a plain remove cannot clear it out of
    // the way.
    WriteBytes(dir_ / "valtrove-menu.js" / "keep", "x");
    try {
        WriteMenuScript(dir_);
        ADD_FAILURE() << "wrote over a folder";
    } catch (const FileError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot create file " + (dir_ / "valtrove-menu.js").string());
        EXPECT_NE(error.Code(), 0);
    }
    // The failed call must leave nothing of its own beside the folder.
    EXPECT_EQ(NamesIn(dir_), std::set<std::string>{"valtrove-menu.js"});
    EXPECT_EQ(ReadBytes(dir_ / "valtrove-menu.js" / "keep"), "x");
}

}  // namespace
}  // namespace valtrove::core
