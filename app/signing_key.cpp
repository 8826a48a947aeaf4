/*
 * Checks an ASCII-armored OpenPGP public key and computes its fingerprint. read_armored_key first
 * runs the text through dearmor, which finds the block body and base64-decodes it, and then
 * through split_packets, which cuts the binary into tagged packets. It accepts only public-key
 * packet tags and needs exactly one primary key, placed first and of version 4. It hashes that
 * packet into the fingerprint and returns the keyring only when every check passes.
 * normalized_fingerprint brings a configured fingerprint into the same upper-case 40-digit form as
 * SigningKey::fingerprint.
 */
#include "signing_key.h"

#include <QCryptographicHash>
#include <QList>
#include <QRegularExpression>

namespace {

// Packet tag numbers as the OpenPGP standard assigns them.
constexpr int tag_signature = 2;
constexpr int tag_secret_key = 5;
constexpr int tag_public_key = 6;
constexpr int tag_secret_subkey = 7;
constexpr int tag_trust = 12;
constexpr int tag_user_id = 13;
constexpr int tag_public_subkey = 14;
constexpr int tag_user_attribute = 17;

struct Packet {
    int tag = 0;
    QByteArray body;
};

// The base64 body between the armor header lines and the checksum line.
bool dearmor(const QByteArray& armored, QByteArray* binary) {
    const QList<QByteArray> lines = armored.split('\n');
    int at = 0;
    while (at < lines.size() && lines[at].trimmed() != "-----BEGIN PGP PUBLIC KEY BLOCK-----") ++at;
    if (at == lines.size()) return false;
    ++at;
    // Armor headers run up to the first blank line, which the loop below then skips. A body line
    // that comes before any blank line has no ':', so it fails here.
    while (at < lines.size() && !lines[at].trimmed().isEmpty()) {
        if (!lines[at].contains(':')) return false;  // armor headers are "Key: value"
        ++at;
    }
    QByteArray base64;
    bool ended = false;
    for (++at; at < lines.size(); ++at) {
        const QByteArray line = lines[at].trimmed();
        if (line == "-----END PGP PUBLIC KEY BLOCK-----") {
            ended = true;
            break;
        }
        if (line.startsWith('=')) continue;  // the checksum
        base64 += line;
    }
    // A block without its END line is refused, even when the base64 gathered so far would decode.
    if (!ended) return false;
    const auto decoded =
        QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return false;
    *binary = decoded.decoded;
    return !binary->isEmpty();
}

// Splits binary OpenPGP data into packets (old and new header formats, definite lengths).
bool split_packets(const QByteArray& data, QList<Packet>* packets) {
    const auto byte = [&data](qsizetype i) { return static_cast<quint8>(data.at(i)); };
    qsizetype at = 0;
    while (at < data.size()) {
        const quint8 header = byte(at++);
        // Bit 7 must be set in every packet header; any other byte means the data is not a packet
        // stream.
        if (!(header & 0x80)) return false;
        Packet packet;
        qint64 length = 0;
        if (header & 0x40) {  // new format
            packet.tag = header & 0x3f;
            if (at >= data.size()) return false;
            const quint8 first = byte(at++);
            if (first < 192) {
                length = first;
            } else if (first < 224) {
                if (at >= data.size()) return false;
                // Two-octet length: a first octet of 192 followed by 0 gives 192; 223 followed by
                // 255 gives 31*256+255+192 = 8383, the largest value this form can hold.
                length = ((first - 192) << 8) + byte(at++) + 192;
            } else if (first == 255) {
                if (at + 4 > data.size()) return false;
                // Five-octet form: a 255 marker and then a 32-bit big-endian length. Casting the
                // top byte to qint64 keeps lengths of 2^31 and above from turning negative.
                length = (qint64(byte(at)) << 24) | (byte(at + 1) << 16) | (byte(at + 2) << 8) |
                         byte(at + 3);
                at += 4;
            } else {
                return false;  // partial lengths do not occur in keys
            }
        } else {  // old format
            // Old format: the tag is in bits 5 to 2, and the length type in bits 1 to 0 selects 1,
            // 2 or 4 length octets. Type 3 (indeterminate length) is refused.
            packet.tag = (header >> 2) & 0x0f;
            const int size_bytes[] = {1, 2, 4, 0};
            const int count = size_bytes[header & 3];
            if (count == 0 || at + count > data.size()) return false;
            for (int i = 0; i < count; ++i) length = (length << 8) | byte(at++);
        }
        // A length that runs past the end of the data means the packets are truncated. The check
        // is written as a subtraction so that at + length cannot overflow.
        if (length > data.size() - at) return false;
        packet.body = data.mid(at, length);
        at += length;
        packets->append(packet);
    }
    return true;
}

}  // namespace

SigningKey read_armored_key(const QByteArray& armored) {
    SigningKey key;
    QByteArray binary;
    QList<Packet> packets;
    if (!dearmor(armored, &binary)) {
        key.problem = QStringLiteral("不是ASCII格式(armored)的OpenPGP公钥");
        return key;
    }
    if (!split_packets(binary, &packets) || packets.isEmpty()) {
        key.problem = QStringLiteral("OpenPGP数据不完整或已损坏");
        return key;
    }
    int primaries = 0;
    // A tag outside the listed public ones, secret keys included, rejects the whole key at once.
    for (const Packet& packet : packets) {
        switch (packet.tag) {
            case tag_public_key:
                ++primaries;
                break;
            case tag_signature:
            case tag_trust:
            case tag_user_id:
            case tag_public_subkey:
            case tag_user_attribute:
                break;
            case tag_secret_key:
            case tag_secret_subkey:
            default:
                key.problem = QStringLiteral("含有公钥以外的数据(OpenPGP包类型%1)").arg(packet.tag);
                return key;
        }
    }
    // The primary key must be the first packet, and it must be the only one.
    if (packets.first().tag != tag_public_key || primaries != 1) {
        key.problem = QStringLiteral("应当恰好含有一个主公钥, 实际为%1个").arg(primaries);
        return key;
    }
    const QByteArray& body = packets.first().body;
    // Only version 4 is accepted, and the body may be at most 0xffff bytes because the hashed
    // prefix holds its length in two octets.
    if (body.isEmpty() || body.at(0) != 4 || body.size() > 0xffff) {
        key.problem = QStringLiteral("不是版本4的OpenPGP公钥");
        return key;
    }
    // The version 4 fingerprint is SHA-1 over 0x99, the two-octet body length and the body. For
    // example, a 269-byte body gives the prefix 99 01 0D.
    QByteArray hashed;
    hashed += char(0x99);
    hashed += char((body.size() >> 8) & 0xff);
    hashed += char(body.size() & 0xff);
    hashed += body;
    key.fingerprint = QString::fromLatin1(
        QCryptographicHash::hash(hashed, QCryptographicHash::Sha1).toHex().toUpper());
    // The keyring is the whole decoded binary, with subkeys and signatures, not only the primary
    // packet.
    key.keyring = binary;
    return key;
}

QString normalized_fingerprint(const QString& text) {
    static const QRegularExpression hex40(QStringLiteral("^[0-9A-F]{40}$"));
    // Spaces are dropped after upper-casing, so "ab12 cd34 ..." and "AB12CD34..." come out the
    // same. Any other separator leaves the text unmatched, and the result is empty.
    QString compact = text.toUpper();
    compact.remove(QLatin1Char(' '));
    return hex40.match(compact).hasMatch() ? compact : QString();
}
