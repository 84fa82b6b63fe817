// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ShownName.h"

#include "platform/FileHelpers.h"

#include <QFile>

namespace {

// The length of the valid UTF-8 sequence at `at`, or 0 when the byte there
// does not begin one: no overlong forms, no surrogates, nothing past U+10FFFF.
qsizetype sequenceLength(const QByteArray& bytes, qsizetype at)
{
    const auto byte = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    unsigned char low = 0x80; // the range the second byte must lie in
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    }
    return length;
}

} // namespace

QString ShownName(const QByteArray& encodedName)
{
    if (NameRoundTrips(encodedName))
        return QFile::decodeName(encodedName);
    QString shown;
    qsizetype valid = 0; // where the run of valid text not yet added begins
    qsizetype at = 0;
    while (at < encodedName.size()) {
        const qsizetype length = sequenceLength(encodedName, at);
        if (length > 0) {
            at += length;
            continue;
        }
        shown += QString::fromUtf8(encodedName.mid(valid, at - valid));
        shown += QStringLiteral("\\x%1").arg(static_cast<unsigned char>(encodedName[at]), 2, 16,
                                             QLatin1Char('0'));
        valid = ++at;
    }
    return shown + QString::fromUtf8(encodedName.mid(valid));
}
