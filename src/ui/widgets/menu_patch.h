#pragma once
// Scripts that turn a shown menu page into a newer one in place, so the
// browser need not load the page again.
//
// A menu page holds one select element whose options each start with
// `<option value="`. Those bytes occur nowhere else: the generator writes
// every double quote and `<` of a typed text in another form. A page is
// split into the bytes before the select's start tag, the start tag up to
// the first option, one piece per option (the option and the line break
// after it; the last option without the bytes after it) and the bytes after
// the last option.

#include <QByteArray>
#include <QString>
#include <QByteArrayView>

namespace valtrove::ui::MenuPatch {

// What a patch script returns when it changed the page.
inline constexpr char Done[] = "ok";

// `text` (UTF-8) as a JavaScript string literal in double quotes. Empty when
// `text` is not valid UTF-8: the browser would read such bytes in its own
// way, so the page must be loaded instead.
QByteArray StringLiteral(QByteArrayView text);

// A script that turns the page `shown` into `next` in the view's document,
// given that the document was loaded from (or patched into) `shown` and the
// head code of both pages is the same. When only the start tag and
// options changed, the start tag's attributes and the options that differ
// are replaced; otherwise the body is replaced with the body of `next`,
// parsed as a whole page. The script
// returns Done, or a reason why the page must be loaded instead (the
// document is not the one shown, or it holds other options).
// `pageMark` is the mark MarkScript set on the document when it loaded.
// Empty when `next` cannot be patched in (see StringLiteral).
QString Script(QByteArrayView shown, QByteArrayView next, quint64 pageMark);

// A script that marks the document as the page loaded with `pageMark`; run
// in the same script world as the patches, after the page has loaded. The
// mark is a script variable of that world, so the document stays as loaded.
QString MarkScript(quint64 pageMark);

}  // namespace valtrove::ui::MenuPatch
