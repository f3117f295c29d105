/*
 * Converts between the core's byte strings and the widgets' Unicode text, for single strings,
 * whole menus and HTML pages. Menu conversions share one walk over the menu's texts, which stops
 * at the first text that fails. For pages, pageCharset picks an encoding name once, and that same
 * name then has to go to decodePage on reading and encodePage on writing; an empty name means
 * UTF-8 throughout. Converters are created inside each call, so no state is shared between calls.
 */
#include "ui/widgets/text_codec.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

#include "core/text_encoding.h"

namespace valtrove::ui {

QString fromWindows1252(QByteArrayView bytes)
{
    // Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, unassigned in the code page,
    // come out as the C1 controls of the same number, as Windows reads them.
    QStringDecoder decoder("windows-1252", QStringDecoder::Flag::Stateless);
    return decoder.decode(bytes);
}

QString textFromBytes(const std::string& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding is lazy in Qt: storing the result in a QString is what runs it, so hasError() has
    // an answer only after this line.
    QString text = utf8.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (!utf8.hasError())
        return text;
    // The whole string is read again, not just the bad bytes: a lone 0xE9 becomes "é", but a valid
    // pair C3 A9 in the same string becomes "Ã©".
    return fromWindows1252(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

std::string bytesFromText(const QString& text) { return text.toStdString(); }

namespace {

// Applies `convert` to every text of the menu; false as soon as it fails.
template <typename Convert>
bool convertTexts(core::MenuDefinition& menu, Convert convert)
{
    // Texts are changed in place, so a failure part way leaves the earlier ones already converted.
    core::MenuStyle& style = menu.Style;
    for (std::string* text : {&style.Color, &style.Background, &style.Width, &style.FontWeight, &menu.MenuName})
        if (!convert(*text))
            return false;
    for (core::MenuEntry& entry : menu.Entries)
        if (!convert(entry.Item) || !convert(entry.URL))
            return false;
    return true;
}

}  // namespace

bool isUtf8Menu(const core::MenuDefinition& menu)
{
    // convertTexts takes a menu it may modify, hence the copy, though this check changes nothing.
    core::MenuDefinition copy = menu;
    return convertTexts(copy, [](std::string& text) { return core::IsUtf8(text); });
}

core::MenuDefinition menuFromWindows1252(core::MenuDefinition menu)
{
    convertTexts(menu, [](std::string& text) {
        text = fromWindows1252(QByteArrayView(text.data(), qsizetype(text.size()))).toStdString();
        return true;
    });
    return menu;
}

std::optional<core::MenuDefinition> menuInWindows1252(core::MenuDefinition menu)
{
    const bool fits = convertTexts(menu, [](std::string& text) {
        const QString characters = QString::fromStdString(text);
        QStringEncoder encoder("windows-1252", QStringEncoder::Flag::Stateless);
        const QByteArray bytes = encoder.encode(characters);
        // Comparing the text read back also catches a character replaced without an error being
        // reported. Input that is not UTF-8 fails here too, since it arrives as U+FFFD.
        if (encoder.hasError() || fromWindows1252(bytes) != characters)
            return false;
        text = bytes.toStdString();
        return true;
    });
    // The half-converted menu is this function's own copy, so the caller's stays whole.
    if (!fits)
        return std::nullopt;
    return menu;
}

QByteArray pageCharset(const QByteArray& bytes)
{
    const std::string_view view(bytes.constData(), size_t(bytes.size()));
    QByteArray name;
    switch (core::PageEncodingOf(view)) {
    case core::PageEncoding::Utf8:
        return {};
    case core::PageEncoding::Windows1252:
        name = QByteArrayLiteral("windows-1252");
        break;
    case core::PageEncoding::OtherAscii:
        name = QByteArray::fromStdString(core::DeclaredCharset(view));
        break;
    }
    QStringDecoder decoder(name.constData(), QStringDecoder::Flag::Stateless);
    // A declared name that Qt has no converter for ends up treated as UTF-8.
    if (!decoder.isValid())
        return {};
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {};
    QStringEncoder encoder(name.constData(), QStringEncoder::Flag::Stateless);
    const QByteArray back = encoder.encode(text);
    if (encoder.hasError() || back != bytes)
        return {};
    return name;
}

QString decodePage(const QByteArray& bytes, const QByteArray& charset)
{
    if (charset.isEmpty())
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(charset.constData(), QStringDecoder::Flag::Stateless);
    return decoder.decode(bytes);
}

QString withReferences(const QString& text, const QByteArray& charset)
{
    if (charset.isEmpty())
        return text;
    QStringEncoder encoder(charset.constData(), QStringEncoder::Flag::Stateless);
    QStringDecoder decoder(charset.constData(), QStringDecoder::Flag::Stateless);
    QHash<char32_t, bool> fits;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        const qsizetype length = (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2
                                                                                                                 : 1;
        // ASCII is copied unchecked, so "&" and references already in the text stay as they are.
        if (c.unicode() < 0x80) {
            out.append(c);
            ++i;
            continue;
        }
        const QString character = text.mid(i, length);
        // A surrogate pair counts as one character: D83D DE00 gives 128512, hence a single
        // "&#128512;", and the loop then advances by two.
        const char32_t code = length == 2 ? QChar::surrogateToUcs4(c, text.at(i + 1)) : c.unicode();
        auto it = fits.constFind(code);
        if (it == fits.constEnd()) {
            // Both converters serve every character, so an error left by one would otherwise count
            // against the next.
            encoder.resetState();
            decoder.resetState();
            const QByteArray encoded = encoder.encode(character);
            const bool ok = !encoder.hasError() && decoder.decode(encoded) == character && !decoder.hasError();
            it = fits.insert(code, ok);
        }
        if (*it)
            out.append(character);
        else
            out.append(QStringLiteral("&#%1;").arg(quint32(code)));
        i += length;
    }
    return out;
}

QByteArray encodePage(const QString& text, const QByteArray& charset)
{
    if (charset.isEmpty())
        return text.toUtf8();
    QStringEncoder encoder(charset.constData(), QStringEncoder::Flag::Stateless);
    // References go in first, so the encoder meets only characters that passed the round trip.
    return encoder.encode(withReferences(text, charset));
}

}  // namespace valtrove::ui
