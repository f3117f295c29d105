/*
 * Supplies the script shared by all menus that keep their script out of the page, works out the
 * relative address a page uses for it, and installs it in a folder. The source text is converted
 * once to CR LF, and that one string is both what an existing file is compared with and what is
 * written, so a change to the source makes the next WriteMenuScript replace older copies.
 * ScriptSrc and WriteMenuScript share only the file name: building an address neither checks nor
 * creates the file. Installing goes through a temporary file that is renamed into place once
 * complete.
 */
#include "core/menu_script.h"

#include <cerrno>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files.h"

namespace valtrove::core {

namespace {

namespace fs = std::filesystem;

// Written with LF here; the file's lines end in CR LF like all generated
// code.
constexpr std::string_view kScriptSource =
    R"js(/* valtrove-menu.js: runs the drop-down menus made with Valtrove. The same
   file serves every menu and every page. It needs no inline script, no eval
   and no style attribute, so a Content-Security-Policy need not allow them:
   each menu's settings are data- attributes of its select element. */
(function () {
  "use strict";

  var styles = [
    ["data-menu-width", "width"],
    ["data-menu-color", "color"],
    ["data-menu-background", "background"],
    ["data-menu-font-weight", "font-weight"]
  ];

  // Addresses that would run code or show raw data instead of a page.
  function isPageAddress(url) {
    var scheme;
    try {
      scheme = new URL(url, document.baseURI).protocol;
    } catch (error) {
      return false;
    }
    return scheme !== "javascript:" && scheme !== "vbscript:" && scheme !== "data:";
  }

  function navigate(frame, url) {
    try {
      frame.location.assign(url);
    } catch (error) {
      // A frame of another site lets only its address be set.
      frame.location.href = url;
    }
  }

  function go(select) {
    var option = select.options[select.selectedIndex];
    var url = option ? option.value : "";
    if (url !== "" && isPageAddress(url)) {
      var where = select.getAttribute("data-menu-open");
      if (where === "new") {
        window.open(url, "_blank", "noopener");
      } else if (where === "top") {
        navigate(window.top, url);
      } else if (where === "self") {
        navigate(window, url);
      } else {
        navigate(window.parent, url);
      }
    }
    if (select.getAttribute("data-menu-prompt-again") === "1") {
      select.selectedIndex = chosenByPage(select);
    }
  }

  // The option the page itself chose (its own entry, else the first).
  function chosenByPage(select) {
    for (var i = 0; i < select.options.length; ++i) {
      if (select.options[i].defaultSelected) {
        return i;
      }
    }
    return 0;
  }

  function setUp(select) {
    if (select.valtroveMenu) {
      return;  // the page names this file more than once
    }
    select.valtroveMenu = true;
    for (var i = 0; i < styles.length; ++i) {
      var value = select.getAttribute(styles[i][0]);
      if (value !== null) {
        select.style.setProperty(styles[i][1], value);
      }
    }
    var button = select.nextElementSibling;
    if (button && button.hasAttribute("data-menu-go")) {
      button.addEventListener("click", function () { go(select); });
    } else {
      select.addEventListener("change", function () { go(select); });
    }
  }

  function setUpAll() {
    var selects = document.querySelectorAll("select[data-menu-open]");
    for (var i = 0; i < selects.length; ++i) {
      setUp(selects[i]);
    }
  }

  if (document.readyState === "loading") {
    document.addEventListener("DOMContentLoaded", setUpAll);
  } else {
    setUpAll();
  }
})();
)js";

// Puts a CR before each LF, so "a\nb" becomes "a\r\nb". The input must hold bare LF: an existing
// CR LF would come out as CR CR LF.
std::string WithCrLf(std::string_view text) {
    std::string out;
    // Room for one extra byte per sixteen; with shorter lines than that the string simply grows.
    out.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

// "%" is left out so that a literal one becomes "%25", and "?" and "#" because they would end the
// path. ":" is left out too, since in a first segment it could be read as the end of a scheme.
bool KeepsInSrc(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("-._~!$'()*+,;=@").find(static_cast<char>(c)) != std::string_view::npos;
}

// Works byte by byte, so a UTF-8 "é" (C3 A9) becomes "%C3%A9".
void AppendSegment(std::string& out, const std::string& segment) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (const char c : segment) {
        // Plain char may be signed; without the cast a byte above 0x7F could give a negative index
        // into kDigits.
        const auto byte = static_cast<unsigned char>(c);
        if (KeepsInSrc(byte)) {
            out += c;
        } else {
            out += '%';
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0x0F];
        }
    }
}

bool HoldsScript(const fs::path& path) {
    try {
        return ReadWholeFile(path, MenuScriptText().size() + 1) == MenuScriptText();
    } catch (const FileError&) {
        // A failed read counts as different content, so WriteMenuScript goes on to write, and a
        // lasting problem surfaces there.
        return false;
    }
}

[[noreturn]] void ThrowCannotCreate(const fs::path& path, int code) {
    throw FileError("Cannot create file " + path.string(), code);
}

// Loops because write may take fewer bytes than asked. On false, errno still holds the reason,
// which the caller must read before another call changes it.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

std::string_view MenuScriptText() {
    // Built on the first call and kept until the program ends, so the returned view stays valid.
    static const std::string text = WithCrLf(kScriptSource);
    return text;
}

bool NeedsScriptFile(const MenuDefinition& menu) {
    return menu.Options.Script == ScriptStyle::SeparateFile;
}

std::string ScriptSrc(const fs::path& pageFolder, const fs::path& scriptFolder) {
    const fs::path page = fs::absolute(pageFolder).lexically_normal();
    const fs::path script = fs::absolute(scriptFolder).lexically_normal();
    std::string out;
    // From /site/pages to /site/my js the parts are ".." and "my js", giving
    // "../my%20js/valtrove-menu.js". For the same folder the one part is ".", which is skipped,
    // leaving the bare file name.
    for (const fs::path& part : script.lexically_relative(page)) {
        const std::string segment = part.string();
        if (segment.empty() || segment == ".") {
            continue;
        }
        AppendSegment(out, segment);
        out += '/';
    }
    out += kMenuScriptFileName;
    return out;
}

fs::path WriteMenuScript(const fs::path& folder) {
    const fs::path target = folder / std::string(kMenuScriptFileName);
    if (HoldsScript(target)) {
        return target;
    }
    // The error_code form keeps a failure here from escaping as a filesystem_error instead of
    // FileError.
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        ThrowCannotCreate(target, error.value());
    }
    // A new file of a name nobody else uses, in the same folder so that the
    // rename stays on one file system.
    std::mt19937_64 random{std::random_device{}()};
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder / ("." + std::string(kMenuScriptFileName) + ".tmp-" + std::to_string(random() % 1000000000));
        // O_EXCL refuses a name that already exists, so another writer's temporary file is never
        // opened or truncated.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);  // the umask applies
        // Another name helps only against a clash; any other error would repeat, so the loop stops
        // with errno intact for the throw below.
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        ThrowCannotCreate(target, errno);
    }
    // The bytes are flushed before the rename, so that a crash cannot leave the final name on a
    // file whose content never reached the disk.
    const bool written = WriteAll(fd, MenuScriptText()) && ::fsync(fd) == 0;
    // Saved now because close may overwrite errno; it has meaning only when `written` is false.
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    // The order matters: rename is tried only after the write and the close succeeded, so on
    // failure the old target stays untouched.
    if (!written || !closed || ::rename(temp.c_str(), target.c_str()) != 0) {
        // Taken before unlink, which may change errno itself.
        const int code = !written ? writeError : errno;
        ::unlink(temp.c_str());
        ThrowCannotCreate(target, code);
    }
    return target;
}

}  // namespace valtrove::core
