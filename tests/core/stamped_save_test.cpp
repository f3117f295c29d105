/*
 * These tests read pages together with a stamp, change some of them behind the reader's back and
 * check that a later save goes through only for files that are still the ones read.
 * SaveFileIfUnchanged refuses by throwing FileChanged, while SaveBatch collects pages with Add and
 * gives an outcome for each from Commit. Besides the bytes, the tests look for leftover temporary
 * files in the folder.
 */
#include "core/stamped_save.h"

#include <gtest/gtest.h>

#include "file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace valtrove::core {
namespace {

using test::NamesIn;
using test::ReadBytes;
using test::WriteBytes;

// Each test gets a new empty folder, so its whole listing can be compared with an exact set of
// names.
class StampedSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/valtrove_stamped_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    fs::path dir_;
};

// What may happen to a page between its reading and its saving, and whether
// the save must then leave it alone.
struct Meddling {
    const char* name;
    // Called with the page's path after the page was read and before it is saved.
    std::function<void(const fs::path&)> change;
    bool refused;
};

// The change of permission bits must not be refused: it alters the file's status time but neither
// its bytes nor its modification time.
const std::vector<Meddling>& Meddlings() {
    static const std::vector<Meddling> meddlings = {
        {"nothing", [](const fs::path&) {}, false},
        {"its permission bits changed", [](const fs::path& page) { fs::permissions(page, fs::perms(0600)); }, false},
        {"rewritten with other bytes of the same size, a moment later",
         [](const fs::path& page) {
             // The new text has the same 9 bytes in length as the old one, so the size gives
             // nothing away. Setting the time to one second after the epoch makes it differ even
             // if both writes fall into the same clock tick; the access time is left alone.
             const timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};  // another modification time
             WriteBytes(page, "OLD page\n");
             ASSERT_EQ(::utimensat(AT_FDCWD, page.c_str(), times, 0), 0);
         },
         true},
        {"rewritten longer", [](const fs::path& page) { WriteBytes(page, "old page, edited\n"); }, true},
        {"replaced by a copy of itself",
         [](const fs::path& page) {
             // The bytes and the size stay the same, but after the rename the name leads to
             // another file.
             WriteBytes(fs::path(page) += ".copy", ReadBytes(page));
             fs::rename(fs::path(page) += ".copy", page);
         },
         true},
        {"removed", [](const fs::path& page) { fs::remove(page); }, true},
    };
    return meddlings;
}

TEST_F(StampedSaveTest, SaveFileIfUnchangedLeavesAPageChangedSinceItWasRead) {
    const fs::path page = dir_ / "page.html";
    for (const Meddling& meddling : Meddlings()) {
        SCOPED_TRACE(meddling.name);
        WriteBytes(page, "old page\n");
        const StampedBytes read = ReadWholeFileStamped(page);
        EXPECT_EQ(read.Bytes, "old page\n");
        meddling.change(page);
        // Taken after the change, so a refused save is held to what the change left behind, not to
        // the text first read. Just the removed page does not exist here.
        const bool existed = fs::exists(page);
        const std::string before = existed ? ReadBytes(page) : "";

        if (meddling.refused) {
            EXPECT_THROW(SaveFileIfUnchanged(page, "new page\n", read.Stamp), FileChanged);
            EXPECT_EQ(fs::exists(page), existed);
            if (existed) {
                EXPECT_EQ(ReadBytes(page), before);
            }
        } else {
            SaveFileIfUnchanged(page, "new page\n", read.Stamp);
            EXPECT_EQ(ReadBytes(page), "new page\n");
        }
        // For the removed page the set is empty: the save must not bring the page back.
        EXPECT_EQ(NamesIn(dir_), existed ? std::set<std::string>{"page.html"} : std::set<std::string>{})
            << "no temporary is left";
        std::error_code ignored;
        // The next round starts with a newly created file, so nothing such as the 0600 mode is
        // carried over.
        fs::remove(page, ignored);
    }
}

// Pages of several folders in one batch: a page changed after it was added
// is left as it is, the others are saved, and the stamp given back is the
// new file's.
TEST_F(StampedSaveTest, BatchSavesEachUnchangedPageAndReportsTheOthers) {
    const std::vector<fs::path> pages = {dir_ / "a.html", dir_ / "sub/b.html", dir_ / "sub/deeper/c.html",
                                         dir_ / "d.html"};
    std::vector<FileStamp> stamps;
    for (const fs::path& page : pages) {
        fs::create_directories(page.parent_path());
        WriteBytes(page, "old " + page.filename().string());
        stamps.push_back(ReadWholeFileStamped(page).Stamp);
    }
    // Changed after the stamp was taken: the batch must still accept the page and give the new
    // file this mode.
    fs::permissions(pages[1], fs::perms(0640));

    SaveBatch batch;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        batch.Add(pages[i], "new " + pages[i].filename().string(), stamps[i]);
    }
    EXPECT_EQ(batch.Size(), pages.size());
    // Comes after Add, so a check made while adding would miss it. The length differs from that of
    // "old c.html", so noticing it does not depend on the clock.
    WriteBytes(pages[2], "edited meanwhile");
    std::set<fs::path> folders;
    const std::vector<SaveBatch::Outcome> outcomes = batch.Commit(folders);

    ASSERT_EQ(outcomes.size(), pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(pages[i]);
        // Outcomes come in the order in which the pages were added.
        EXPECT_EQ(outcomes[i].Path, pages[i]);
        if (i == 2) {
            EXPECT_FALSE(outcomes[i].Saved);
            EXPECT_TRUE(outcomes[i].Changed);
            EXPECT_EQ(ReadBytes(pages[i]), "edited meanwhile");
            continue;
        }
        EXPECT_TRUE(outcomes[i].Saved);
        EXPECT_EQ(ReadBytes(pages[i]), "new " + pages[i].filename().string());
        // The stamp must match the file now on disk, so that it can serve for a next save without
        // reading the page again.
        EXPECT_EQ(StampOf(pages[i]), outcomes[i].Stamp);
    }
    EXPECT_EQ(fs::status(pages[1]).permissions(), fs::perms(0640));
    // Commit names the folders in which it saved something: dir_ for a and d, sub for b. The
    // folder sub/deeper is absent because c was left alone.
    EXPECT_EQ(folders, (std::set<fs::path>{dir_, dir_ / "sub"}));
    for (const auto& item : fs::recursive_directory_iterator(dir_)) {
        EXPECT_EQ(item.path().filename().string().find(".tmp-"), std::string::npos) << item.path();
    }
    // Commit empties the batch.
    EXPECT_EQ(batch.Size(), 0u);
}

// A batch dropped before its commit leaves every page as it was.
TEST_F(StampedSaveTest, UncommittedBatchLeavesNoTrace) {
    const fs::path page = dir_ / "page.html";
    WriteBytes(page, "old");
    {
        // The inner block ends the batch's life without a Commit, so its destructor has to clear
        // away whatever Add prepared.
        SaveBatch batch;
        batch.Add(page, "new");
        // This page does not exist yet, so the listing below would show it if adding alone created
        // it.
        batch.Add(dir_ / "new.html", "new");
    }
    EXPECT_EQ(ReadBytes(page), "old");
    EXPECT_EQ(NamesIn(dir_), std::set<std::string>{"page.html"});
}

}  // namespace
}  // namespace valtrove::core
