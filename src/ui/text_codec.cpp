#include "ui/text_codec.h"

#include <QStringDecoder>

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
    QString text = utf8.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (!utf8.hasError())
        return text;
    return fromWindows1252(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

std::string bytesFromText(const QString& text)
{
    return text.toStdString();
}

}  // namespace valtrove::ui
