#include "ui/widgets/menu_patch.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace valtrove::ui::MenuPatch {

namespace {

constexpr std::string_view kOptionStart = "<option value=\"";
constexpr std::string_view kOptionEnd = "</option>";
constexpr std::string_view kSelectStart = "<select";

std::string_view view(QByteArrayView bytes) { return {bytes.data(), size_t(bytes.size())}; }

// Where a page's options are: the start of each, and the end of the last.
struct Options {
    std::vector<size_t> starts;
    size_t end = 0;

    size_t count() const { return starts.size(); }
    size_t begin(size_t i) const { return i < starts.size() ? starts[i] : end; }
    std::string_view piece(std::string_view page, size_t i) const
    {
        return page.substr(starts[i], begin(i + 1) - starts[i]);
    }
};

std::optional<Options> findOptions(std::string_view page)
{
    Options options;
    const size_t last = page.rfind(kOptionEnd);
    if (last == std::string_view::npos)
        return std::nullopt;
    options.end = last + kOptionEnd.size();
    for (size_t at = page.find(kOptionStart); at < options.end; at = page.find(kOptionStart, at + 1))
        options.starts.push_back(at);
    if (options.starts.empty())
        return std::nullopt;
    return options;
}

QByteArray bodyScript(const QByteArray& page, quint64 pageMark)
{
    return "(() => {"
           " if (window.valtroveShownPage !== "
           + QByteArray::number(pageMark)
           + ") return 'not the page shown';"
             " const next = new DOMParser().parseFromString("
           + page
           + ", 'text/html');"
             " const scripts = d => Array.from(d.head.getElementsByTagName('script'), s => s.text).join('\\0');"
             " if (scripts(next) !== scripts(document)) return 'other head code';"
             " document.body.replaceWith(document.adoptNode(next.body));"
             " return 'ok'; })()";
}

// Replaces the options [first, shownCount - kept) of the shown page's
// select with `code`, the pieces of the new options in their place, and,
// when `start` is not null, the select's start tag and what follows it up
// to the first option with those of `start`.
QByteArray optionsScript(size_t shownCount, size_t first, size_t kept, const QByteArray& code, const QByteArray& start,
                         quint64 pageMark)
{
    const QByteArray count = QByteArray::number(qulonglong(shownCount));
    const QByteArray from = QByteArray::number(qulonglong(first));
    const QByteArray to = QByteArray::number(qulonglong(shownCount - kept));
    // Written into one buffer: this runs on every keystroke.
    QByteArray script;
    script.reserve(code.size() + start.size() + 1536);
    // Every piece is parsed inside a select, as the page's parser read it.
    script.append("(() => {")
        .append(" if (window.valtroveShownPage !== ")
        .append(QByteArray::number(pageMark))
        .append(") return 'not the page shown';")
        .append(" const s = document.querySelector('select');")
        .append(" if (!s || s.options.length !== ")
        .append(count)
        .append(") return 'other options';")
        // No ranges: the document keeps every live range up to date on
        // every change until it is collected, so each patch made the next
        // ones slower.
        .append(" const start = ")
        .append(start)
        .append(";")
        .append(" if (start !== null) {")
        // A template parses in the body's way, without a document of its own.
        .append("  const t = document.createElement('template'); t.innerHTML = start + '</select>';")
        .append("  const e = t.content.firstElementChild;")
        .append("  while (s.attributes.length) s.removeAttribute(s.attributes[0].name);")
        .append("  for (const a of e.attributes) s.setAttribute(a.name, a.value);")
        .append("  while (s.firstChild !== s.options[0]) s.firstChild.remove();")
        .append("  const f = document.createDocumentFragment(); while (e.firstChild) f.appendChild(e.firstChild);")
        .append("  s.insertBefore(f, s.firstChild); }")
        .append(" const end = ")
        .append(to)
        .append(" < ")
        .append(count)
        .append(" ? s.options[")
        .append(to)
        .append("] : s.options[")
        .append(count)
        .append(" - 1].nextSibling;")
        .append(" if (")
        .append(from)
        .append(" < ")
        .append(to)
        .append(") {")
        .append("  for (let n = s.options[")
        .append(from)
        .append("]; n && n !== end;) { const next = n.nextSibling; n.remove(); n = next; } }")
        .append(" const code = ")
        .append(code)
        .append(";")
        // Parsed in place, with the select as its context; the mark stands
        // where they go, be that before an option, a text or the select's
        // end.
        .append(" if (code) { const m = document.createElement('span'); s.insertBefore(m, end);")
        .append("  m.insertAdjacentHTML('beforebegin', code); m.remove(); }")
        // A page loaded anew shows the option marked selected.
        .append(" const chosen = s.querySelector('option[selected]'); if (chosen) chosen.selected = true;")
        .append(" return 'ok'; })()");
    return script;
}

}  // namespace

QByteArray StringLiteral(QByteArrayView text)
{
    if (!text.isValidUtf8())
        return {};
    static const char hex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(text.size() + text.size() / 8 + 2);
    out += '"';
    const char* const end = text.data() + text.size();
    for (const char* p = text.data(); p != end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else if (c == 0xE2 && end - p >= 3 && static_cast<unsigned char>(p[1]) == 0x80
                   && (static_cast<unsigned char>(p[2]) == 0xA8 || static_cast<unsigned char>(p[2]) == 0xA9)) {
            // U+2028 and U+2029 end a line inside older script parsers.
            out += static_cast<unsigned char>(p[2]) == 0xA8 ? "\\u2028" : "\\u2029";
            p += 2;
        } else {
            out += char(c);
        }
    }
    out += '"';
    return out;
}

QString Script(QByteArrayView shown, QByteArrayView next, quint64 pageMark)
{
    const std::string_view before = view(shown);
    const std::string_view after = view(next);
    const std::optional<Options> old = findOptions(before);
    const std::optional<Options> now = findOptions(after);
    // The select's start tag: the last one before the first option.
    const size_t oldSelect = old ? before.rfind(kSelectStart, old->starts.front()) : std::string_view::npos;
    const size_t newSelect = now ? after.rfind(kSelectStart, now->starts.front()) : std::string_view::npos;
    const bool sameFrame = oldSelect != std::string_view::npos && newSelect != std::string_view::npos
                           && before.substr(0, oldSelect) == after.substr(0, newSelect)
                           && before.substr(old->end) == after.substr(now->end);
    if (!sameFrame) {
        const QByteArray page = StringLiteral(next);
        return page.isEmpty() ? QString() : QString::fromUtf8(bodyScript(page, pageMark));
    }
    const std::string_view oldStart = before.substr(oldSelect, old->starts.front() - oldSelect);
    const std::string_view newStart = after.substr(newSelect, now->starts.front() - newSelect);
    const QByteArray start = oldStart == newStart
                                 ? QByteArray("null")
                                 : StringLiteral(QByteArrayView(newStart.data(), qsizetype(newStart.size())));
    // The options alike at the start and at the end are kept.
    const size_t common = std::min(old->count(), now->count());
    size_t first = 0;
    while (first < common && old->piece(before, first) == now->piece(after, first))
        ++first;
    size_t kept = 0;
    while (kept < common - first
           && old->piece(before, old->count() - 1 - kept) == now->piece(after, now->count() - 1 - kept))
        ++kept;
    const size_t from = now->begin(first);
    const size_t to = now->begin(now->count() - kept);
    const QByteArray code = StringLiteral(QByteArrayView(after.data() + from, qsizetype(to - from)));
    if (code.isEmpty() || start.isEmpty())
        return {};
    return QString::fromUtf8(optionsScript(old->count(), first, kept, code, start, pageMark));
}

QString MarkScript(quint64 pageMark) { return QStringLiteral("window.valtroveShownPage = %1;").arg(pageMark); }

}  // namespace valtrove::ui::MenuPatch
