/*
 * Tries out saving and reading files on Unix, down to owners, modes, links and interrupted saves.
 * Except for one test that needs root itself, saves run in a separate probe program under an
 * ordinary account: the fixture copies the probe into a fresh folder, Place arranges the files, a
 * shell command starts the save, and StateOf and NamesIn describe the folder before and after.
 * Faults handed to the probe kill or stop it at a named stage, so a test can look at or change the
 * folder in the middle of a save. On other systems no test is compiled.
 */
#include "core/files.h"

#include <gtest/gtest.h>

#include "file_bytes.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <pwd.h>
#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace valtrove::core {
namespace {

using test::ReadBytes;
using test::WriteBytes;

// Makes a text one word for the shell. Inside single quotes only the quote itself is special, so
// each one closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The folders of PATH come first, then four standard ones, because a PATH may lack the sbin
// folders where such tools can live. If no folder has the tool, the result is nullopt.
std::optional<fs::path> FindTool(const std::string& name) {
    std::string dirs = "/usr/bin:/usr/sbin:/bin:/sbin";
    if (const char* path = std::getenv("PATH")) {
        dirs = std::string(path) + ":" + dirs;
    }
    std::size_t start = 0;
    // Splits at the colons: /a:/b has 5 characters and gives /a from 0 to 2 and /b from 3 to 5;
    // then start is 6 and the loop ends.
    while (start <= dirs.size()) {
        // At the last folder find returns npos. Without min turning that into the end of the text,
        // end + 1 would wrap to 0 and the search would begin again.
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

// The account the save rules are tried as. Root may write anything, so under
// root it is "nobody", reached through setpriv or runuser.
struct Account {
    uid_t uid = 0;
    gid_t gid = 0;
    std::string prefix;  // shell words that run a command as the account
};

// Gives the caller's own account when that is not root, with an empty prefix so that commands run
// directly. Under root it needs the account nobody and a tool to become it; if either is lacking
// it returns nullopt and fills why, which the tests print as the reason for skipping.
std::optional<Account> OrdinaryAccount(std::string& why) {
    if (::geteuid() != 0) {
        return Account{::geteuid(), ::getegid(), ""};
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        why = "no account named nobody to try the save rules as";
        return std::nullopt;
    }
    Account account{nobody->pw_uid, nobody->pw_gid, ""};
    // Clearing the groups matters: with root's supplementary groups kept, the account could still
    // belong to groups that the cases count as foreign. The prefix ends in a blank because the
    // command is appended straight to it.
    if (const auto setpriv = FindTool("setpriv")) {
        account.prefix = Quoted(setpriv->string()) + " --reuid=" + std::to_string(account.uid) +
                         " --regid=" + std::to_string(account.gid) + " --clear-groups ";
    } else if (const auto runuser = FindTool("runuser")) {
        // The double dash ends runuser's own options, so what follows is taken as the command.
        account.prefix = Quoted(runuser->string()) + " -u nobody -- ";
    } else {
        why = "neither setpriv nor runuser is installed to try the save rules as nobody";
        return std::nullopt;
    }
    return account;
}

// What a path is, read without following a link.
struct State {
    bool exists = false;
    bool isLink = false;
    fs::path linkTarget;
    std::string content;
    // Tells a file replaced by a new one from a file rewritten in place, which content and mode
    // cannot.
    ino_t inode = 0;
    mode_t mode = 0;
    uid_t owner = 0;
};

// A path that cannot be looked up gives the default state with exists false, so a missing file is
// an ordinary result and not a failure.
State StateOf(const fs::path& path) {
    State state;
    struct ::stat info {};
    // With lstat a dangling link still counts as existing, and the links of a loop can be
    // examined.
    if (::lstat(path.c_str(), &info) != 0) {
        return state;
    }
    state.exists = true;
    state.isLink = S_ISLNK(info.st_mode);
    state.inode = info.st_ino;
    // Drops the file type and keeps the permission bits with the set-ID and sticky bits, so the
    // value compares directly with numbers such as 0640.
    state.mode = info.st_mode & 07777;
    state.owner = info.st_uid;
    if (state.isLink) {
        // The text stored in the link, not resolved, so a link rewritten to reach the same file by
        // another path would show.
        state.linkTarget = fs::read_symlink(path);
    } else if (S_ISREG(info.st_mode)) {
        state.content = ReadBytes(path);
    }
    return state;
}

// Unlike the function of the same name in file_bytes.h, this one gives an empty set for a folder
// that cannot be opened instead of throwing.
std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& item : fs::directory_iterator(folder, error)) {
        names.insert(item.path().filename().string());
    }
    return names;
}

// Builds a case's files. Everything belongs to the trying account unless made
// by another (root); the caller's own files need no owner change.
class Place {
public:
    // Keeps a reference to the account, which therefore must outlive this object.
    Place(fs::path dir, const Account& user) : dir_(std::move(dir)), user_(user) {}

    // The mode is set last and by chmod, so the umask does not touch it and a read-only file can
    // still be filled. The folder holding the file goes to the trying account even when other is
    // set, so a folder meant to stay another's must not receive a file through this method.
    void File(const char* name, const std::string& content, mode_t mode, bool other = false) {
        const fs::path path = dir_ / name;
        fs::create_directories(path.parent_path());
        WriteBytes(path, content);
        Own(path.parent_path());
        if (!other) {
            Own(path);
        }
        ::chmod(path.c_str(), mode);
    }
    void Folder(const char* name, bool other = false) {
        fs::create_directories(dir_ / name);
        if (!other) {
            Own(dir_ / name);
        }
    }
    // A folder the account may read but not write, even as its owner.
    void Lock(const char* name) { ::chmod((dir_ / name).c_str(), 0555); }
    // The account's own file, of a group the account is not in (root's).
    void RootsGroup(const char* name) { ASSERT_EQ(::chown((dir_ / name).c_str(), user_.uid, 0), 0); }
    // A folder everybody may write, with the sticky bit, as /tmp.
    void Share(const char* name) { ::chmod((dir_ / name).c_str(), 01777); }
    // The target is stored as given, so a relative one counts from the folder of the link:
    // shared/a.htm holding ../a.htm leads to a.htm in the case's folder.
    void Link(const char* name, const char* to, bool other = false) {
        fs::create_directories((dir_ / name).parent_path());
        fs::create_symlink(to, dir_ / name);
        if (!other) {
            // lchown changes the link itself; chown would follow it, alter the target's owner and
            // fail on a dangling link.
            [[maybe_unused]] const int ignored = ::lchown((dir_ / name).c_str(), user_.uid, user_.gid);
        }
    }

private:
    void Own(const fs::path& path) {
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(path.c_str(), user_.uid, user_.gid), 0) << path;
        }
    }
    fs::path dir_;
    const Account& user_;
};

// Created means that nothing stood at the landing path before, Replaced that a new file took the
// old one's place with its mode and owner, Refused that an error was reported and nothing changed.
enum class Outcome { Created, Replaced, Refused };

constexpr const char* kClosedFolder =
    "No new file may be made in its folder (Permission denied), so it cannot be replaced safely";

struct SaveCase {
    const char* name;
    // Runs in the test process, before the state of the folder is recorded.
    std::function<void(Place&)> arrange;
    const char* save;   // the name handed to SaveFile
    const char* lands;  // the file that takes the bytes (or stays untouched)
    Outcome outcome;
    bool needsOtherAccount = false;
    std::size_t bytes = 0;              // a page of that many bytes instead of the short text
    // Kept as text because it becomes a word of the probe's command line. With 8192 bytes to save
    // and a cap of 4096 the write cannot be finished.
    const char* maxFileSize = nullptr;  // a cap, as a full disk would put it
    const char* reason = nullptr;       // the refusal's reason, where checked
    const char* fault = nullptr;        // VALTROVE_PROBE_FAULT for the save
};

class SaveRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be an array that can
        // be changed.
        char pattern[] = "/tmp/valtrove_save_rules_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        // The folder comes from mkdtemp with mode 0700; the wider mode set next lets the trying
        // account in.
        root_ = pattern;
        ::chmod(root_.c_str(), 0755);
        // The probe is copied where the account can reach it.
        probe_ = root_ / "save_file_probe";
        fs::copy_file(VALTROVE_SAVE_FILE_PROBE, probe_);
        ::chmod(probe_.c_str(), 0755);
    }
    // Cases leave folders without write permission, from which an ordinary owner could not delete
    // anything, so they are opened first. Links are passed over because chmod follows them and
    // would reach what they point to.
    void TearDown() override {
        std::error_code ignored;
        for (auto it = fs::recursive_directory_iterator(root_, ignored); it != fs::recursive_directory_iterator();
             it.increment(ignored)) {
            if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
                ::chmod(it->path().c_str(), 0755);
            }
        }
        fs::remove_all(root_, ignored);
    }

    // The shell command that runs the probe as the account, with a fault.
    std::string ProbeCommand(const Account& user, const fs::path& path, const std::string& bytes,
                             const std::string& fault = "") {
        // The assignment stands before the account's prefix, so setpriv or runuser inherits the
        // variable and passes it on to the probe.
        std::string command = fault.empty() ? "" : "VALTROVE_PROBE_FAULT=" + Quoted(fault) + " ";
        return command + user.prefix + Quoted(probe_.string()) + " " + Quoted(path.string()) + " " + Quoted(bytes);
    }

    // Runs the probe as the account; returns the error text ("" on success).
    std::string SaveAs(const Account& user, const fs::path& path, const std::string& bytes, const char* maxFileSize,
                       const char* fault = nullptr) {
        // Whatever the probe prints on standard output is the error text, so silence means
        // success.
        std::string command = ProbeCommand(user, path, bytes, fault != nullptr ? fault : "");
        if (maxFileSize != nullptr) {
            command += std::string(" ") + maxFileSize;
        }
        std::FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) {
            return "<probe did not start>";
        }
        std::string output;
        char buffer[256];
        while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) {
            output.append(buffer, got);
        }
        const int status = ::pclose(pipe);
        // A probe that dies without a word would look like a successful save, so its status is
        // turned into a text that no test expects.
        if (output.empty() && status != 0) {
            return "<probe failed with status " + std::to_string(status) + ">";
        }
        return output;
    }

    fs::path root_;
    fs::path probe_;
};

TEST_F(SaveRulesTest, SavesFollowTheFileAndItsFolder) {
    std::string why;
    const std::optional<Account> user = OrdinaryAccount(why);
    if (!user) {
        GTEST_SKIP() << why;
    }
    const bool asRoot = ::geteuid() == 0;
    // Longer than the 10 bytes of the short new text, so writing over it in place without
    // truncating would leave a visible tail.
    const std::string old = "old content, longer than the new one\r\n";

    const SaveCase cases[] = {
        {"new file", [](Place&) {}, "a.htm", "a.htm", Outcome::Created},
        {"own file is replaced whole", [&](Place& p) { p.File("a.htm", old, 0640); }, "a.htm", "a.htm",
         Outcome::Replaced},
        {"read-only file is refused", [&](Place& p) { p.File("a.htm", old, 0444); }, "a.htm", "a.htm",
         Outcome::Refused},
        // Only root may give a file a group the account is not in: the new
        // file takes the account's group where nobody's access changes.
        {"own file of another group, the group's bits those of others: replaced",
         [&](Place& p) {
             p.File("a.htm", old, 0644);
             // Has to follow File, which gives the file the account's own group. With 0644 the
             // group and others have the same right, to read.
             p.RootsGroup("a.htm");
         },
         "a.htm", "a.htm", Outcome::Replaced, true},
        {"own file of another group that may do more than others: refused",
         [&](Place& p) {
             // With 0664 the group may write and others may not, so a new file in the account's
             // group would take that right from one group and give it to another.
             p.File("a.htm", old, 0664);
             p.RootsGroup("a.htm");
         },
         "a.htm", "a.htm", Outcome::Refused, true, 0, nullptr,
         "A new file would not keep its group, so it cannot be replaced safely"},
        {"another account's file is refused", [&](Place& p) { p.File("a.htm", old, 0644, true); }, "a.htm", "a.htm",
         Outcome::Refused, true},
        {"another account's file open to all would lose its owner: refused",
         [&](Place& p) { p.File("a.htm", old, 0666, true); }, "a.htm", "a.htm", Outcome::Refused, true, 0, nullptr,
         "A new file would not keep its owner, so it cannot be replaced safely"},
        {"link: its target is replaced and the link stays",
         [&](Place& p) {
             p.File("real/a.htm", old, 0644);
             p.Link("a.htm", "real/a.htm");
         },
         "a.htm", "real/a.htm", Outcome::Replaced},
        {"chain of relative links into another folder",
         [&](Place& p) {
             // Each link counts from its own folder: l1.htm leads to x/l2.htm, whose y/a.htm is
             // then looked up under x, giving x/y/a.htm.
             p.File("x/y/a.htm", old, 0600);
             p.Link("x/l2.htm", "y/a.htm");
             p.Link("l1.htm", "x/l2.htm");
         },
         "l1.htm", "x/y/a.htm", Outcome::Replaced},
        {"dangling link: its target is created", [](Place& p) { p.Link("a.htm", "b.htm"); }, "a.htm", "b.htm",
         Outcome::Created},
        {"link to a read-only file is refused",
         [&](Place& p) {
             p.File("b.htm", old, 0444);
             p.Link("a.htm", "b.htm");
         },
         "a.htm", "b.htm", Outcome::Refused},
        {"link loop is refused",
         [](Place& p) {
             // Neither name ends at a file. The landing path is a link here, so the comparison
             // checks that the link itself is untouched.
             p.Link("a.htm", "b.htm");
             p.Link("b.htm", "a.htm");
         },
         "a.htm", "a.htm", Outcome::Refused},
        {"folder is refused", [](Place& p) { p.Folder("a.htm"); }, "a.htm", "a.htm", Outcome::Refused},
        // Never rewritten in place: a kill between the write and the
        // truncation would leave the new bytes followed by the old tail.
        {"writable file in a locked folder is refused",
         [&](Place& p) {
             // The file goes in before the folder is locked, because afterwards an ordinary
             // account could not create it there.
             p.File("locked/a.htm", old, 0644);
             p.Lock("locked");
         },
         "locked/a.htm", "locked/a.htm", Outcome::Refused, false, 0, nullptr, kClosedFolder},
        {"killed where a rewrite in place would truncate: no torn file",
         [&](Place& p) {
             // The fault would kill the probe on reaching a truncation. The refusal expected
             // instead shows that the save ended before that stage.
             p.File("locked/a.htm", old, 0644);
             p.Lock("locked");
         },
         "locked/a.htm", "locked/a.htm", Outcome::Refused, false, 0, nullptr, kClosedFolder, "truncating:kill"},
        {"writable file in a locked folder, without room for the new bytes: refused",
         [&](Place& p) {
             // Two hindrances at once: the new bytes exceed the cap and the folder is closed. The
             // folder is the one that must be reported.
             p.File("locked/a.htm", old, 0644);
             p.Lock("locked");
         },
         "locked/a.htm", "locked/a.htm", Outcome::Refused, false, 8192, "4096", kClosedFolder},
        {"full disk: refused untouched", [&](Place& p) { p.File("a.htm", old, 0644); }, "a.htm", "a.htm",
         Outcome::Refused, false, 8192, "4096"},
        {"new file in a locked folder is refused",
         [](Place& p) {
             p.Folder("locked");
             p.Lock("locked");
         },
         "locked/a.htm", "locked/a.htm", Outcome::Refused},
        {"read-only file in a locked folder is refused",
         [&](Place& p) {
             p.File("locked/a.htm", old, 0444);
             p.Lock("locked");
         },
         "locked/a.htm", "locked/a.htm", Outcome::Refused},
        // In a shared folder with the sticky bit, links and files are taken
        // only from the account itself or the folder's owner.
        {"another account's link in a shared folder is refused",
         [&](Place& p) {
             p.File("a.htm", old, 0644);
             p.Folder("shared");
             p.Share("shared");
             // The folder belongs to the account and the link to root, so the link's owner is
             // neither of the two that are accepted.
             p.Link("shared/a.htm", "../a.htm", true);
         },
         "shared/a.htm", "a.htm", Outcome::Refused, true, 0, nullptr, "Is another account's link in a shared folder"},
        {"own link in a shared folder is followed",
         [&](Place& p) {
             p.File("a.htm", old, 0644);
             p.Folder("shared", true);
             p.Share("shared");
             // The folder is root's here and the link the account's own, the first of the two
             // accepted owners.
             p.Link("shared/a.htm", "../a.htm");
         },
         "shared/a.htm", "a.htm", Outcome::Replaced},
        {"link of the shared folder's owner is followed",
         [&](Place& p) {
             p.File("a.htm", old, 0644);
             p.Folder("shared", true);
             p.Share("shared");
             // Folder and link are both root's under root, which makes this the second accepted
             // owner.
             p.Link("shared/a.htm", "../a.htm", true);
         },
         "shared/a.htm", "a.htm", Outcome::Replaced, true},
        {"another account's link on the way to a shared folder's file is refused",
         [&](Place& p) {
             p.File("a.htm", old, 0644);
             p.Folder("shared");
             p.Share("shared");
             p.Link("shared/b.htm", "../a.htm", true);
             // This first link is the account's own and lies outside the shared folder; the next
             // one breaks the rule. Each step of a chain has to be judged, not just the path
             // handed in.
             p.Link("mine.htm", "shared/b.htm");
         },
         "mine.htm", "a.htm", Outcome::Refused, true, 0, nullptr, "Is another account's link in a shared folder"},
        {"another account's file in a shared folder is refused",
         [&](Place& p) {
             p.Folder("shared");
             p.Share("shared");
             // Mode 0666 would let the account write the file, so the refusal rests on the owner
             // and not on the permissions.
             p.File("shared/a.htm", old, 0666, true);
         },
         "shared/a.htm", "shared/a.htm", Outcome::Refused, true, 0, nullptr,
         "Is another account's file in a shared folder"},
    };

    int number = 0;
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Passes over this case only; GTEST_SKIP would leave the whole test and with it the cases
        // still to come.
        if (c.needsOtherAccount && !asRoot) {
            std::printf("[ SKIPPED  ] save case \"%s\" needs root to make another account's file\n", c.name);
            continue;
        }
        const fs::path dir = root_ / ("case" + std::to_string(++number));
        fs::create_directory(dir);
        Place place(dir, *user);
        // Hands the case's folder to the trying account, which could not create a file in it if
        // root had made it and kept it.
        place.Folder(".");
        c.arrange(place);
        // A failed ASSERT inside Place returns only from that helper, so the test has to ask
        // before it goes on with half a set-up.
        if (HasFatalFailure()) {
            return;
        }

        const fs::path save = dir / c.save;
        const fs::path lands = dir / c.lands;
        // For a link, the path handed to the save and the file that takes the bytes differ, so
        // both are recorded.
        const State saveBefore = StateOf(save);
        const State before = StateOf(lands);
        const std::set<std::string> namesBefore = NamesIn(lands.parent_path());
        const std::string bytes = c.bytes ? std::string(c.bytes, 'x') : "new page\r\n";

        std::string message = SaveAs(*user, save, bytes, c.maxFileSize, c.fault);
        // With a fault set the probe can print its process number on a first line, which is
        // dropped here. If the line break were missing, npos + 1 would be 0 and nothing would be
        // erased.
        if (c.fault != nullptr && message.starts_with("pid ")) {
            message.erase(0, message.find('\n') + 1);
        }
        // The probe prints the reason on a line of its own.
        std::string reason;
        if (const std::size_t end = message.find('\n'); end != std::string::npos) {
            reason = message.substr(end + 1);
            message.erase(end);
        }

        const State after = StateOf(lands);
        std::set<std::string> namesAfter = NamesIn(lands.parent_path());
        if (c.outcome == Outcome::Refused) {
            // The message names the path handed in, even when a link led elsewhere.
            EXPECT_EQ(message, "Cannot create file " + save.string());
            if (c.reason != nullptr) {
                EXPECT_EQ(reason, c.reason);
            }
            EXPECT_EQ(after.exists, before.exists);
            EXPECT_EQ(after.content, before.content);
            // The same inode shows that the file was not swapped for a copy with equal content.
            EXPECT_EQ(after.inode, before.inode);
            EXPECT_EQ(after.mode, before.mode);
            EXPECT_EQ(namesAfter, namesBefore);
            continue;
        }
        EXPECT_EQ(message, "");
        EXPECT_EQ(after.content, bytes);
        EXPECT_FALSE(after.isLink);
        if (c.outcome == Outcome::Created) {
            EXPECT_FALSE(before.exists);
            // The new file is the one addition allowed; without it the names must match those from
            // before.
            namesAfter.erase(lands.filename().string());
        } else {
            // The group is not compared, as one case replaces a file whose group cannot be kept.
            EXPECT_EQ(after.mode, before.mode);
            EXPECT_EQ(after.owner, before.owner);
            EXPECT_NE(after.inode, before.inode) << "replaced by a new file, not rewritten";
        }
        EXPECT_EQ(namesAfter, namesBefore) << "no file is left behind";
        if (saveBefore.isLink) {
            const State link = StateOf(save);
            EXPECT_TRUE(link.isLink);
            EXPECT_EQ(link.linkTarget, saveBefore.linkTarget);
        }
    }
}

std::vector<std::string> TemporariesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const std::string& name : NamesIn(folder)) {
        if (name.find(".tmp-") != std::string::npos) {
            names.push_back(name);
        }
    }
    return names;
}

// A save killed at any stage leaves the old file whole and a temporary
// beside it; the next save of the same file removes the temporary.
TEST_F(SaveRulesTest, NextSaveRemovesWhatAKilledSaveLeft) {
    std::string why;
    const std::optional<Account> user = OrdinaryAccount(why);
    if (!user) {
        GTEST_SKIP() << why;
    }
    const std::string old = "old menu\r\n";
    const std::string bytes(4096, 'n');
    int number = 0;
    // Each stage gets a folder of its own, so exactly one temporary can be expected after its
    // kill.
    for (const char* stage : {"created", "partial", "written", "synced"}) {
        SCOPED_TRACE(stage);
        const fs::path dir = root_ / ("killed" + std::to_string(++number));
        fs::create_directory(dir);
        Place place(dir, *user);
        place.Folder(".");
        place.File("menu.vtm", old, 0644);
        const fs::path file = dir / "menu.vtm";

        // The output is discarded because only the status counts: a killed probe must not look
        // like a finished save.
        const int status =
            std::system((ProbeCommand(*user, file, bytes, std::string(stage) + ":kill") + " >/dev/null").c_str());
        EXPECT_NE(status, 0);
        EXPECT_EQ(ReadBytes(file), old);
        ASSERT_EQ(TemporariesIn(dir).size(), 1u) << "the kill left its temporary";

        // The text differs from that of the killed save, so the content shows which of the two
        // arrived.
        EXPECT_EQ(SaveAs(*user, file, "new menu\r\n", nullptr), "");
        EXPECT_EQ(ReadBytes(file), "new menu\r\n");
        EXPECT_EQ(TemporariesIn(dir), std::vector<std::string>());
    }
}

// What the clean-up must leave alone: a save still under way (its writer
// stopped, not gone), another account's file, a link, a name the program
// does not make, and the temporaries of another file.
TEST_F(SaveRulesTest, CleanUpLeavesWhatIsNotAbandoned) {
    std::string why;
    const std::optional<Account> user = OrdinaryAccount(why);
    if (!user) {
        GTEST_SKIP() << why;
    }
    const fs::path dir = root_ / "kept";
    fs::create_directory(dir);
    Place place(dir, *user);
    place.Folder(".");
    place.File("menu.vtm", "old\r\n", 0644);
    // OTHERS and LINKED have the six characters of a real temporary. The first, made root's when
    // the tests run as root, is to be spared for its owner, and the second for being a link. The
    // suffix toolong7 has eight characters and the name after it none.
    place.File("menu.vtm.tmp-OTHERS", "theirs", 0644, /*other=*/::geteuid() == 0);
    place.File("menu.vtm.tmp-toolong7", "not ours", 0644);
    place.File("menu.vtm.tmp-", "not ours", 0644);
    place.File("menu.vtm.bak", "not ours", 0644);
    place.File("other.vtm.tmp-ABCDEF", "another file's", 0644);
    place.File("real.txt", "behind the link", 0644);
    place.Link("menu.vtm.tmp-LINKED", "real.txt");
    const fs::path file = dir / "menu.vtm";

    // A save that stops (SIGSTOP) with its temporary made and locked.
    std::FILE* stopped = ::popen(ProbeCommand(*user, file, "first save\r\n", "partial:stop").c_str(), "r");
    ASSERT_NE(stopped, nullptr);
    long pid = 0;
    // popen tells nothing about the process behind the shell, so the probe reports its own number,
    // which is needed to resume it.
    ASSERT_EQ(std::fscanf(stopped, "pid %ld", &pid), 1);
    ASSERT_GT(pid, 0) << "kill(0, ...) would signal every test in the group";
    std::vector<std::string> inUse;
    // Waits up to 5 seconds, 500 times 10 ms, for the temporary of the stopped save, known by the
    // length of its name. other.vtm.tmp-ABCDEF is one character longer and drops out by that
    // alone.
    for (int i = 0; i < 500 && inUse.empty(); ++i) {
        ::usleep(10000);
        for (const std::string& name : TemporariesIn(dir)) {
            if (name.size() == std::string("menu.vtm.tmp-XXXXXX").size() && name != "menu.vtm.tmp-OTHERS" &&
                name != "menu.vtm.tmp-LINKED") {
                inUse.push_back(name);
            }
        }
    }
    ASSERT_EQ(inUse.size(), 1u);
    // Taken while the first save is stopped, so its temporary is in the list and the second save
    // has to leave it there.
    const std::set<std::string> before = NamesIn(dir);

    EXPECT_EQ(SaveAs(*user, file, "second save\r\n", nullptr), "");
    EXPECT_EQ(ReadBytes(file), "second save\r\n");
    EXPECT_EQ(NamesIn(dir), before) << "nothing but abandoned temporaries goes";
    EXPECT_EQ(ReadBytes(dir / "real.txt"), "behind the link");

    // Resumed, the first save ends normally and its file wins.
    ::kill(static_cast<pid_t>(pid), SIGCONT);
    // pclose waits for the first save to end, so the file is read only after that save has put its
    // bytes in place of the second's.
    EXPECT_EQ(::pclose(stopped), 0);
    EXPECT_EQ(ReadBytes(file), "first save\r\n");
    EXPECT_FALSE(fs::exists(dir / inUse.front()));
}

// A stamped save checks the file once more after the new file has taken its
// place: another program's version that came in the moment between the last
// check and the exchange of the names (the save stopped right there) is put
// back, and nothing of the save is left.
TEST_F(SaveRulesTest, AnEditMadeJustBeforeTheSwapIsKept) {
    std::string why;
    const std::optional<Account> user = OrdinaryAccount(why);
    if (!user) {
        GTEST_SKIP() << why;
    }
    // The two edits leave different traces: writing in place keeps the inode and changes the
    // content, while the rename puts another inode under the name. Both have to be noticed.
    const struct {
        const char* name;
        std::function<void(const fs::path&)> edit;  // made while the save is stopped
        const char* expected;                       // the file's bytes afterwards
    } cases[] = {
        {"no edit: the save goes through", [](const fs::path&) {}, "saved\r\n"},
        {"edited in place", [](const fs::path& file) { WriteBytes(file, "their edit\r\n"); }, "their edit\r\n"},
        {"another file renamed over it",
         [](const fs::path& file) {
             WriteBytes(file.string() + ".theirs", "their new file\r\n");
             fs::rename(file.string() + ".theirs", file);
         },
         "their new file\r\n"},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = root_ / ("swap" + std::to_string(++number));
        fs::create_directory(dir);
        Place place(dir, *user);
        place.Folder(".");
        place.File("page.htm", "read version\r\n", 0666);
        const fs::path file = dir / "page.htm";

        std::FILE* saving = ::popen(
            ("VALTROVE_PROBE_SAVE=stamped " + ProbeCommand(*user, file, "saved\r\n", "exchanging:stop")).c_str(), "r");
        ASSERT_NE(saving, nullptr);
        long pid = 0;
        ASSERT_EQ(std::fscanf(saving, "pid %ld", &pid), 1);
        ASSERT_GT(pid, 0) << "kill(0, ...) would signal every test in the group";
        // Stopped once its check is done, right before the exchange.
        const auto stopped = [pid] {
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            const std::string line{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
            // The line looks like 123 (name) T 1, and the name may itself hold blanks and
            // brackets, so the state letter is taken two places after the last closing bracket. T
            // means stopped. A line that cannot be read counts as not stopped.
            const std::size_t end = line.rfind(')');
            return end != std::string::npos && line.size() > end + 2 && line[end + 2] == 'T';
        };
        // Allows up to 10 seconds in steps of 10 ms; the assertion after the loop tells a stop
        // from a time-out.
        for (int i = 0; i < 1000 && !stopped(); ++i) {
            ::usleep(10000);
        }
        ASSERT_TRUE(stopped());
        c.edit(file);
        ::kill(static_cast<pid_t>(pid), SIGCONT);
        std::string output;
        char buffer[256];
        while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, saving)) {
            output.append(buffer, got);
        }
        const int status = ::pclose(saving);
        // fscanf read only up to the last digit and left the line break, which would otherwise
        // stand in front of the probe's text.
        output.erase(0, output.find_first_not_of('\n'));

        EXPECT_EQ(ReadBytes(file), c.expected);
        if (std::string(c.expected) == "saved\r\n") {
            EXPECT_EQ(status, 0) << output;
        } else {
            EXPECT_NE(status, 0);
            // No reason follows this message, so the line break after it is the last character.
            EXPECT_EQ(output, "File changed on disk since it was read: " + file.string() + "\n");
        }
        // Covers the save's temporary as well as the version that was exchanged out of its place.
        EXPECT_EQ(NamesIn(dir), std::set<std::string>{"page.htm"}) << "nothing of the save is left";
    }
}

TEST_F(SaveRulesTest, RootKeepsTheOwnerOfAnotherAccountsFile) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file to another account";
    }
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const fs::path file = root_ / "theirs.htm";
    WriteBytes(file, "old");
    ASSERT_EQ(::chown(file.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ::chmod(file.c_str(), 0640);
    const State before = StateOf(file);

    // Called directly and not through the probe, since here root is the one that saves.
    SaveFile(file, "new");

    const State after = StateOf(file);
    EXPECT_EQ(after.content, "new");
    // A new inode together with the old owner means that the new file was given to that account; a
    // file newly made by root would otherwise be root's.
    EXPECT_NE(after.inode, before.inode);
    EXPECT_EQ(after.owner, nobody->pw_uid);
    EXPECT_EQ(after.mode, 0640u);
}

// Only regular files are read. Anything else is refused at once, with its
// kind as the reason: a pipe without a writer would block the reader for
// ever, and a device such as /dev/zero would fill the memory up to the
// limit first.
TEST(ReadWholeFileTest, RefusesWhatIsNotARegularFileWithoutWaiting) {
    char pattern[] = "/tmp/valtrove_read_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    ASSERT_EQ(::mkfifo((dir / "pipe.vtm").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.htm");
    // Binding creates the socket's file in the folder, and that file is what the test needs;
    // nothing connects to it.
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (dir / "socket.htm").string();
    // Strictly less leaves room for the ending zero, which copy does not write but the
    // zero-initialised address provides.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listening, 1), 0);

    const struct {
        fs::path path;
        std::string reason;
    } cases[] = {
        {dir / "pipe.vtm", "Is a pipe, not a regular file"},     {"/dev/zero", "Is a device, not a regular file"},
        {dir / "socket.htm", "Is a socket, not a regular file"}, {dir / "folder.htm", "Is a directory"},
        {dir / "missing.htm", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // launch::async forces a thread of its own. A deferred call would run inside get, where
        // the time limit below could not apply.
        auto reading = std::async(std::launch::async, [&c] {
            try {
                // A read that succeeds gives a text too, so it fails the comparison below with a
                // message that tells how much was read.
                return "read " + std::to_string(ReadWholeFile(c.path).size()) + " bytes";
            } catch (const FileError& error) {
                return error.WithReason();
            }
        });
        // A reader still waiting has to be freed after the failure is noted, because get would
        // otherwise wait with it and the run would hang instead of failing.
        if (reading.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
            ADD_FAILURE() << "the reader waits";
            // A writer that comes and goes lets the waiting reader finish.
            ::close(::open(c.path.c_str(), O_WRONLY | O_NONBLOCK));
        }
        EXPECT_EQ(reading.get(), "Cannot open file " + c.path.string() + ": " + c.reason);
    }
    ::close(listening);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace valtrove::core

#endif
