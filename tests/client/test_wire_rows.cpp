// Rows on the wire without intermediate values: the server writes them straight from the
// statement, the client decodes them straight into the types its fields keep. Both must give
// exactly what the general CBOR path gives.
#include "client/session/wire_rows.h"
#include "common/frame.h"
#include "common/protocol.h"
#include "server/engine/connection.h"
#include "server/providers/result_set.h"

#include <QCborArray>
#include <QCborStreamReader>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

using namespace lumo::client;
namespace protocol = lumo::protocol;
namespace engine = lumo::server::engine;
namespace providers = lumo::server::providers;

namespace {

const QList<FieldType> kTypes{FieldType::Unknown, FieldType::Integer,  FieldType::Float, FieldType::String,
                              FieldType::Boolean, FieldType::DateTime, FieldType::Blob};

// A reply frame's body as the server sends an Open.
QByteArray replyBody(const QCborValue& rows)
{
    QCborMap result;
    result.insert(protocol::key::Fields, QCborArray());
    result.insert(protocol::key::Rows, rows);
    result.insert(protocol::key::Eof, true);
    return protocol::okReply(1, result).toCborValue().toCbor();
}

WireRows split(const QByteArray& body, QCborMap* reply = nullptr)
{
    QCborMap map;
    WireRows rows;
    QString problem;
    if (!splitReply(body, &map, &rows, &problem))
        qWarning("%s", qPrintable(problem));
    if (reply)
        *reply = map;
    return rows;
}

// Equal as values and in kind: a null string is not an empty one, a qint64 not a double.
void compareValues(const QVariant& actual, const QVariant& expected, const QString& what)
{
    QVERIFY2(actual.typeId() == expected.typeId(), qPrintable(what));
    QVERIFY2(actual == expected, qPrintable(what));
    if (expected.typeId() == QMetaType::QString)
        QVERIFY2(actual.toString().isNull() == expected.toString().isNull(), qPrintable(what));
}

} // namespace

class TestWireRows : public QObject {
    Q_OBJECT

private slots:
    void decodesAsTheGeneralPath();
    void rowsOfOtherForms();
    void restAfterTheRowsAlreadyHere();
    void refusesMalformedRows();
    void serverWritesRowsAsValuesWouldBe();
    void fieldListsReadBeforeComeBackRight();
};

void TestWireRows::decodesAsTheGeneralPath()
{
    const QList<QCborValue> values{
        QCborValue(0),
        QCborValue(23),
        QCborValue(24),
        QCborValue(65536),
        QCborValue(qint64(1) << 40),
        QCborValue(-1),
        QCborValue(-(qint64(1) << 40)),
        QCborValue(std::numeric_limits<qint64>::max()),
        QCborValue(std::numeric_limits<qint64>::min()),
        QCborValue(12.5),
        QCborValue(-0.1),
        QCborValue(3.0),
        QCborValue(QString()),
        QCborValue(QStringLiteral(" ")),
        QCborValue(QStringLiteral("宫保鸡丁")),
        QCborValue(QStringLiteral("42")),
        QCborValue(QStringLiteral("1,234.5")),
        QCborValue(QStringLiteral("true")),
        QCborValue(QStringLiteral("2024-03-05")),
        QCborValue(QStringLiteral("2024-03-05 18:07:09")),
        QCborValue(QStringLiteral(" 2024-03-05 18:07 ")),
        QCborValue(QStringLiteral("2024-02-30")),
        QCborValue(QStringLiteral("2024-03-05 24:00:00")),
        QCborValue(QByteArray("\x00\x01", 2)),
        QCborValue(true),
        QCborValue(false),
        QCborValue(QCborValue::Null),
        QCborValue(QCborValue::Undefined),
        QCborValue(QCborKnownTags::DateTimeString, QStringLiteral("2024-03-05T00:00:00Z")),
        QCborValue(QCborArray{1, 2}),
        QCborValue(QCborMap{{QStringLiteral("a"), 1}}),
    };
    QCborArray row;
    for (const QCborValue& value : values)
        row.append(value);
    const QByteArray body = replyBody(QCborArray{row, row});
    const WireRows rows = split(body);
    // What the general path reads from the same bytes.
    const QCborArray general = QCborValue::fromCbor(body)
                                   .toMap()
                                   .value(protocol::key::Result)
                                   .toMap()
                                   .value(protocol::key::Rows)
                                   .toArray()
                                   .at(0)
                                   .toArray();
    QCOMPARE(general.size(), values.size());
    QCOMPARE(rows.size(), 2);
    for (const FieldType type : kTypes) {
        // Each wire column to its own field, in reverse order, with one field the wire leaves empty.
        QList<WireColumn> columns;
        const qsizetype width = values.size() + 1;
        for (qsizetype i = 0; i < values.size(); ++i)
            columns.append({static_cast<int>(width - 1 - i), type});
        const QList<QVariantList> decoded = rows.decode(columns, width);
        QCOMPARE(decoded.size(), 2);
        // One value read alone is the value of the whole row read.
        for (const qsizetype offset : rows.rowOffsets()) {
            const QVariantList whole = rows.decodeRowAt(offset, columns, width);
            for (int field = 0; field < width; ++field) {
                compareValues(rows.valueAt(offset, columns, field), whole.at(field),
                              QStringLiteral("field %1 alone as type %2").arg(field).arg(int(type)));
                QCOMPARE(rows.numberAt(offset, columns, field), whole.at(field).toDouble());
            }
        }
        for (const QVariantList& decodedRow : decoded) {
            QCOMPARE(decodedRow.size(), width);
            QVERIFY(!decodedRow.at(0).isValid());
            for (qsizetype i = 0; i < values.size(); ++i) {
                const QVariant expected = coerceToFieldType(protocol::fromCbor(general.at(i)), type);
                compareValues(decodedRow.at(width - 1 - i), expected,
                              QStringLiteral("value %1 as type %2").arg(i).arg(int(type)));
            }
        }
    }
    const QList<QVariantList> plain = rows.toList();
    QCOMPARE(plain.size(), 2);
    QCOMPARE(plain.first(), rows.first());
    for (qsizetype i = 0; i < values.size(); ++i)
        compareValues(plain.first().at(i), protocol::fromCbor(general.at(i)), QStringLiteral("plain %1").arg(i));

    // Written by hand, as no QCborValue writes them: integers beyond 64 bits signed, a half and a
    // single float.
    const QByteArray odd("\x84"                                  // a row of four
                         "\x1b\xff\xff\xff\xff\xff\xff\xff\xff"  // 2^64 - 1
                         "\xf9\x3c\x00"                          // half float 1.0
                         "\xfa\x3f\xc0\x00\x00"                  // single float 1.5
                         "\x3b\xff\xff\xff\xff\xff\xff\xff\xff", // -2^64
                         1 + 9 + 3 + 5 + 9);
    QByteArray oddBody = replyBody(QCborArray{});
    oddBody.replace(QByteArray("\x64rows\x80", 6), QByteArray("\x64rows\x81", 6) + odd);
    const WireRows oddWire = split(oddBody);
    QCOMPARE(oddWire.size(), 1);
    for (const FieldType type : kTypes) {
        const QVariantList decoded = oddWire.decode({{0, type}, {1, type}, {2, type}, {3, type}}, 4).first();
        const QCborArray generic = QCborValue::fromCbor(odd).toArray();
        for (qsizetype i = 0; i < 4; ++i) {
            compareValues(decoded.at(i), coerceToFieldType(protocol::fromCbor(generic.at(i)), type),
                          QStringLiteral("odd %1 as type %2").arg(i).arg(int(type)));
            QCOMPARE(oddWire.numberAt(oddWire.rowOffsets().first(), {{0, type}, {1, type}, {2, type}, {3, type}},
                                      static_cast<int>(i)),
                     decoded.at(i).toDouble());
        }
    }
}

void TestWireRows::rowsOfOtherForms()
{
    // Rows given in forms the server never writes still read as the general path reads them.
    const QCborArray rows{QCborArray{1, QStringLiteral("a")}, QCborValue(5), QCborArray{}, QCborArray{7}};
    QCborMap reply;
    const WireRows wire = split(replyBody(rows), &reply);
    QCOMPARE(reply.value(protocol::key::Ok).toBool(), true);
    QVERIFY(reply.value(protocol::key::Result).toMap().value(protocol::key::Rows).toArray().isEmpty());
    QCOMPARE(reply.value(protocol::key::Result).toMap().value(protocol::key::Eof).toBool(), true);
    const QList<QVariantList> decoded = wire.decode({{0, FieldType::Integer}, {1, FieldType::String}}, 2);
    QCOMPARE(decoded.size(), 4);
    QCOMPARE(decoded.at(0), (QVariantList{qint64(1), QStringLiteral("a")}));
    QCOMPARE(decoded.at(1), (QVariantList{QVariant(), QVariant()})); // not an array: nulls
    QCOMPARE(decoded.at(2), (QVariantList{QVariant(), QVariant()}));
    const QList<qsizetype> offsets = wire.rowOffsets();
    const QList<WireColumn> twice{{0, FieldType::Integer}, {0, FieldType::String}};
    QCOMPARE(wire.valueAt(offsets.at(0), twice, 0),
             wire.decodeRowAt(offsets.at(0), twice, 1).at(0)); // the later stands
    QVERIFY(!wire.valueAt(offsets.at(1), {{0, FieldType::Integer}}, 0).isValid());
    QVERIFY(!wire.valueAt(offsets.at(2), {{0, FieldType::Integer}}, 0).isValid());
    // A row shorter than the columns: the last of them within the row stands.
    QCOMPARE(wire.valueAt(offsets.at(3), twice, 0), QVariant(qint64(7)));
    QCOMPARE(wire.decodeRowAt(offsets.at(3), twice, 1).at(0), QVariant(qint64(7)));
    QCOMPARE(wire.numberAt(offsets.at(3), twice, 0), 7.0);
    QCOMPARE(wire.numberAt(offsets.at(1), twice, 0), 0.0);

    // Indefinite lengths and a reply without rows go the general way.
    QByteArray indefinite = replyBody(QCborArray{});
    const QByteArray empty = QByteArray("\x64rows\x80", 6);
    QVERIFY(indefinite.contains(empty));
    indefinite.replace(empty, QByteArray("\x64rows\x9f\x82\x01\x61z\xff", 11));
    const WireRows general = split(indefinite);
    QCOMPARE(general.toList(), (QList<QVariantList>{{qint64(1), QStringLiteral("z")}}));
    QCOMPARE(split(protocol::okReply(1, {}).toCborValue().toCbor()).size(), 0);
    QCOMPARE(split(protocol::errorReply(1, protocol::error::Sql, QStringLiteral("x")).toCborValue().toCbor()).size(),
             0);
}

void TestWireRows::restAfterTheRowsAlreadyHere()
{
    // 300 rows: the array heads of what is left take one, two and no extra bytes.
    QCborArray rows;
    for (int i = 0; i < 300; ++i)
        rows.append(QCborArray{i, QStringLiteral("r%1").arg(i)});
    const WireRows wire = split(replyBody(rows));
    // Where the rows begin, as noted while the reply was checked, is where scanning finds them.
    QCOMPARE(wire.rowOffsets().size(), 300);
    QCOMPARE(wire.rowOffsets(), wire.withoutRowOffsets().rowOffsets());
    const QList<WireColumn> columns{{0, FieldType::Integer}, {1, FieldType::String}};
    for (const qsizetype from : {qsizetype(-1), qsizetype(0), qsizetype(1), qsizetype(50), qsizetype(290),
                                 qsizetype(299), qsizetype(300), qsizetype(400)}) {
        const QList<QVariantList> rest = wire.mid(from).decode(columns, 2);
        const qsizetype first = qBound(qsizetype(0), from, qsizetype(300));
        QCOMPARE(rest.size(), 300 - first);
        for (qsizetype i = 0; i < rest.size(); ++i)
            QCOMPARE(rest.at(i), (QVariantList{qint64(first + i), QStringLiteral("r%1").arg(first + i)}));
    }
}

void TestWireRows::refusesMalformedRows()
{
    const QByteArray good = replyBody(QCborArray{QCborArray{QStringLiteral("ab")}});
    QCborMap reply;
    WireRows rows;
    QString problem;
    QVERIFY(splitReply(good, &reply, &rows, &problem));

    // Each of these in place of the text "ab" is refused.
    const QList<QByteArray> badTexts{
        QByteArray("\x62\xff\xfe"), // not UTF-8
        QByteArray("\x7a\x00\x01\x00\x00"
                   "ab"), // longer than the reply
        QByteArray("\x6b"
                   "abcdefghij\xc3"), // cut short after an ASCII run longer than a word
    };
    for (const QByteArray& text : badTexts) {
        QByteArray bad = good;
        bad.replace(QByteArray("\x62"
                               "ab"),
                    text);
        problem.clear();
        QVERIFY(!splitReply(bad, &reply, &rows, &problem));
        QVERIFY(!problem.isEmpty());
    }
    // More rows than the reply has bytes for: refused before anything is set aside for them.
    QByteArray manyRows = good;
    manyRows.replace(QByteArray("\x64rows\x81", 6), QByteArray("\x64rows\x9a\x7f\xff\xff\xff", 10));
    QVERIFY(!splitReply(manyRows, &reply, &rows, &problem));
    QVERIFY(!splitReply(good.left(good.size() - 1), &reply, &rows, &problem));
    QVERIFY(!splitReply(good + QByteArray(1, '\0'), &reply, &rows, &problem));
}

void TestWireRows::serverWritesRowsAsValuesWouldBe()
{
    QTemporaryDir dir;
    engine::Connection db(dir.filePath(QStringLiteral("t.db")), engine::Connection::Mode::ReadWriteCreate);
    const QString sql = QStringLiteral(
        "select 0, 23, 24, 255, 256, 65535, 65536, 4294967296, -1, -24, -25, -4294967297, 9223372036854775807, "
        "-9223372036854775808, 12.5, -0.0, 1e300, '', 'abc', '宫保鸡丁', cast(x'ff41' as text), x'', x'00ff', null");
    engine::Statement statement = db.prepare(sql);
    QVERIFY(statement.step());
    QByteArray written;
    qint64 writtenBytes = 0;
    providers::appendCurrentRow(statement, &written, &writtenBytes);
    qint64 valueBytes = 0;
    const QCborArray values = providers::currentRow(statement, &valueBytes);
    QCOMPARE(written, QCborValue(values).toCbor());
    QCOMPARE(writtenBytes, valueBytes);
    QCOMPARE(values.at(20).toString(), QStringLiteral("\uFFFDA")); // mended, not sent as it is

    // A frame with rows already written is the frame with the rows as values.
    QCborArray rows{values, values};
    QByteArray encoded;
    protocol::appendCborHead(&encoded, protocol::CborArray, 2);
    encoded.append(written).append(written);
    QCborMap asValues;
    asValues.insert(protocol::key::Rows, rows);
    asValues.insert(protocol::key::Eof, false);
    QCborMap asEncoded;
    asEncoded.insert(protocol::key::Rows, protocol::encodedRows(encoded));
    asEncoded.insert(protocol::key::Eof, false);
    QCOMPARE(protocol::encodeFrame(protocol::okReply(3, asEncoded)),
             protocol::encodeFrame(protocol::okReply(3, asValues)));
    for (const quint64 count : {0ull, 23ull, 24ull, 255ull, 256ull, 65535ull, 65536ull, 1ull << 32}) {
        QByteArray head;
        protocol::appendCborHead(&head, protocol::CborMap, count);
        QCborStreamReader reader(head);
        QVERIFY(reader.isMap());
        QCOMPARE(reader.length(), count);
    }
}

void TestWireRows::fieldListsReadBeforeComeBackRight()
{
    // A field list as the server writes one; `width` pads the name so that lists can be made large.
    const auto fieldList = [](const QString& name, int width) {
        QCborMap field;
        field.insert(protocol::fieldkey::Name, name.leftJustified(width, QLatin1Char('x')));
        field.insert(protocol::fieldkey::Type, QStringLiteral("integer"));
        return QCborArray{field};
    };
    // The fields before the rows (as the server sends an Open) or after them.
    const auto body = [](const QCborArray& fields, bool fieldsFirst) {
        QCborMap result;
        if (fieldsFirst)
            result.insert(protocol::key::Fields, fields);
        result.insert(protocol::key::Rows, QCborArray{QCborArray{7}});
        if (!fieldsFirst)
            result.insert(protocol::key::Fields, fields);
        result.insert(protocol::key::Eof, true);
        return protocol::okReply(1, result).toCborValue().toCbor();
    };
    const auto check = [&](const QCborArray& fields, bool fieldsFirst) {
        QCborMap reply;
        const WireRows wire = split(body(fields, fieldsFirst), &reply);
        const QCborMap result = reply.value(protocol::key::Result).toMap();
        QCOMPARE(result.value(protocol::key::Fields).toArray(), fields);
        QCOMPARE(result.value(protocol::key::Eof).toBool(), true);
        QCOMPARE(wire.decode({{0, FieldType::Integer}}, 1), (QList<QVariantList>{{qint64(7)}}));
    };
    const QCborArray goods = fieldList(QStringLiteral("BH"), 2);
    const QCborArray other = fieldList(QStringLiteral("PM"), 2);
    for (int pass = 0; pass < 2; ++pass) {
        check(goods, true);
        check(goods, false);
        check(other, true);
    }
    // Far more lists than are kept: each still reads right, and so does the first one after them.
    for (int i = 0; i < 400; ++i)
        check(fieldList(QString::number(i), 2000), i % 2 == 0);
    check(goods, true);
    // A list over a quarter of the bound is never kept, and reads right every time.
    const QCborArray wide = fieldList(QStringLiteral("wide"), 100000);
    check(wide, true);
    check(wide, true);
}

QTEST_GUILESS_MAIN(TestWireRows)
#include "test_wire_rows.moc"
