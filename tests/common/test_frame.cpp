/*
 * Tests the framing layer. A FrameReader takes length-prefixed CBOR frames, each a 4-byte
 * big-endian length and then the body, in whatever chunks they arrive, and hands out whole frames
 * or bare bodies. It must fail for good on a bad frame. The file also checks that decodeRequest
 * accepts only well-formed requests, that isValidUtf8 agrees with Qt, and that values survive a
 * trip through CBOR. Each slot builds its bytes with encodeFrame, encodeRequest or okReply and
 * feeds them to a fresh reader bounded by MaxFrameSize; the _data slots fill the rows their
 * partners fetch.
 */
#include "common/frame.h"
#include "common/protocol.h"
#include "common/utf8.h"

#include <QCborArray>
#include <QtEndian>
#include <QtTest>

using namespace lumo::protocol;

class TestFrame : public QObject {
    Q_OBJECT

private slots:
    void roundTripAcrossAnySplit();
    void framesArrivingWholeOrFromBorrowedBytes();
    void utf8AsQtJudgesIt_data();
    void utf8AsQtJudgesIt();
    void refusesBadFrames_data();
    void refusesBadFrames();
    void decodesRequests_data();
    void decodesRequests();
    void valuesKeepTheirTypes();
};

// Two frames are laid end to end. For each split from 0 to the full size, the bytes before the
// split arrive at once and the rest one byte at a time. Split 0 trickles every byte; split == size
// delivers both frames in one append.
void TestFrame::roundTripAcrossAnySplit()
{
    QCborMap args;
    args.insert(QStringLiteral("sql"), QStringLiteral("select * from HP where PM = ?"));
    args.insert(QStringLiteral("params"), QCborArray{QStringLiteral("宫保鸡丁")});
    const QByteArray bytes = encodeFrame(encodeRequest(7, op::Execute, args)) + encodeFrame(okReply(8, {}));

    // Every split point, delivered one byte at a time around it, yields the same two frames.
    for (qsizetype split = 0; split <= bytes.size(); ++split) {
        FrameReader reader(MaxFrameSize);
        QList<QCborValue> frames;
        QCborValue frame;
        reader.append(bytes.left(split));
        // Drained after every append, since any chunk may complete a frame; next stops returning
        // Frame once the buffered bytes hold no whole frame.
        while (reader.next(&frame) == FrameReader::Status::Frame)
            frames.append(frame);
        for (qsizetype i = split; i < bytes.size(); ++i) {
            reader.append(bytes.constData() + i, 1);
            while (reader.next(&frame) == FrameReader::Status::Frame)
                frames.append(frame);
        }
        QCOMPARE(frames.size(), 2);
        Request request;
        QString problem;
        QVERIFY(decodeRequest(frames.at(0), &request, &problem));
        QCOMPARE(request.id, 7);
        QCOMPARE(request.op, op::Execute);
        QCOMPARE(request.args.value(QStringLiteral("params")).toArray().at(0).toString(), QStringLiteral("宫保鸡丁"));
        QCOMPARE(frames.at(1).toMap().value(QStringLiteral("id")).toInteger(), 8);
        // Nothing may stay buffered once both frames have been taken.
        QCOMPARE(reader.buffered(), 0);
    }
}

void TestFrame::framesArrivingWholeOrFromBorrowedBytes()
{
    const QByteArray first = encodeFrame(okReply(1, {}));
    const QByteArray second = encodeFrame(okReply(2, {}));
    FrameReader reader(MaxFrameSize);
    QByteArray body;
    // A frame arriving alone is handed over as it came; the next one starts afresh.
    reader.append(first);
    QCOMPARE(reader.nextBody(&body), FrameReader::Status::Frame);
    // mid(4) drops the 4-byte length header, so nextBody yields just the CBOR body.
    QCOMPARE(body, first.mid(4));
    reader.append(second);
    QCOMPARE(reader.nextBody(&body), FrameReader::Status::Frame);
    QCOMPARE(body, second.mid(4));
    QCOMPARE(reader.buffered(), 0);

    // A frame that arrived in pieces is handed out at its size, not with the room its buffer
    // grew: a list keeps its rows' bytes for as long as it is open.
    QCborMap big;
    big.insert(QStringLiteral("rows"), QString(200000, QLatin1Char('x')));
    const QByteArray large = encodeFrame(okReply(3, big));
    // 4096-byte pieces make the reader's buffer grow over many appends before the frame is whole.
    for (qsizetype at = 0; at < large.size(); at += 4096)
        reader.append(large.mid(at, 4096));
    QCOMPARE(reader.nextBody(&body), FrameReader::Status::Frame);
    QCOMPARE(body, large.mid(4));
    // The body may carry at most an eighth of its size as spare room; a body of about 200000 bytes
    // may hold about 25000 unused.
    QVERIFY(body.capacity() <= body.size() + body.size() / 8);

    // Bytes lent without a copy (raw data) are copied before the lender reuses them.
    QByteArray lent(second.constData(), second.size());
    // fromRawData does not copy, so the reader holds the first six bytes (the header and two body
    // bytes) only through lent until it copies them. Overwriting lent with 0xff would spoil the
    // frame if no copy had been made; reading id 2 back shows a copy was made.
    reader.append(QByteArray::fromRawData(lent.constData(), 6));
    lent.fill('\xff');
    reader.append(second.mid(6));
    QCborValue frame;
    QCOMPARE(reader.next(&frame), FrameReader::Status::Frame);
    QCOMPARE(frame.toMap().value(QStringLiteral("id")).toInteger(), 2);
}

void TestFrame::utf8AsQtJudgesIt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("ascii, a word and a bit") << QByteArray("2025-06-01 18:30");
    QTest::newRow("chinese") << QStringLiteral("挂账账单").toUtf8();
    QTest::newRow("ascii then chinese") << (QByteArray("DJBH-0000001 ") + QStringLiteral("宫保鸡丁").toUtf8());
    // These rows set a bad or cut-short byte right after eight ASCII bytes, inside the first
    // eight, or after a run of 17. They cover bytes on both sides of an eight-byte boundary.
    QTest::newRow("bad byte in the ninth place") << QByteArray("abcdefgh\xff");
    QTest::newRow("bad byte within the first word") << QByteArray("abc\x80"
                                                                  "defghijk");
    QTest::newRow("cut short after a long run") << (QByteArray(17, 'a') + QByteArray("\xe5\xae"));
    QTest::newRow("overlong slash") << QByteArray("abcdefgh\xc0\xaf");
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80");
    QTest::newRow("nul bytes") << QByteArray(20, '\0');
}

void TestFrame::utf8AsQtJudgesIt()
{
    QFETCH(QByteArray, bytes);
    // The expected answer is whatever QByteArrayView::isValidUtf8 says, so valid and invalid rows
    // are judged alike.
    QCOMPARE(isValidUtf8(bytes.constData(), bytes.size()), QByteArrayView(bytes).isValidUtf8());
}

void TestFrame::refusesBadFrames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray oversized(4, '\0');
    // The header alone claims one byte over the limit, so the reader must fail before any body
    // arrives.
    qToBigEndian<quint32>(MaxFrameSize + 1, oversized.data());
    QTest::newRow("oversized length") << oversized;
    QByteArray garbage(4, '\0');
    qToBigEndian<quint32>(3, garbage.data());
    // 0xff is the CBOR break code, which cannot start an item.
    garbage.append("\xff\xff\xff", 3);
    QTest::newRow("garbage bytes") << garbage;
    QByteArray truncatedMap(4, '\0');
    qToBigEndian<quint32>(2, truncatedMap.data());
    truncatedMap.append("\xa2\x01", 2); // a map of two pairs holding half of one
    QTest::newRow("truncated CBOR") << truncatedMap;
    QByteArray trailing(4, '\0');
    qToBigEndian<quint32>(2, trailing.data());
    trailing.append("\xa0\xa0", 2); // two items in one frame
    QTest::newRow("two items in a frame") << trailing;
}

void TestFrame::refusesBadFrames()
{
    QFETCH(QByteArray, bytes);
    FrameReader reader(MaxFrameSize);
    reader.append(bytes);
    QCborValue frame;
    QCOMPARE(reader.next(&frame), FrameReader::Status::Failed);
    QVERIFY(!reader.error().isEmpty());
    // A failed stream stays failed: nothing after it can be trusted.
    reader.append(encodeFrame(okReply(1, {})));
    QCOMPARE(reader.next(&frame), FrameReader::Status::Failed);
}

void TestFrame::decodesRequests_data()
{
    QTest::addColumn<QCborValue>("frame");
    QTest::addColumn<bool>("valid");
    QTest::newRow("request") << QCborValue(encodeRequest(1, op::Hello, {})) << true;
    // A map with id and op but no args still counts as a request.
    QTest::newRow("no args") << QCborValue(QCborMap{{QStringLiteral("id"), 2}, {QStringLiteral("op"), op::Hello}})
                             << true;
    QTest::newRow("array") << QCborValue(QCborArray{1, 2}) << false;
    QTest::newRow("text id") << QCborValue(QCborMap{{QStringLiteral("id"), QStringLiteral("1")},
                                                    {QStringLiteral("op"), op::Hello}})
                             << false;
    QTest::newRow("no op") << QCborValue(QCborMap{{QStringLiteral("id"), 3}}) << false;
}

void TestFrame::decodesRequests()
{
    QFETCH(QCborValue, frame);
    QFETCH(bool, valid);
    Request request;
    QString problem;
    QCOMPARE(decodeRequest(frame, &request, &problem), valid);
    // A problem text is set exactly when the frame is refused.
    QCOMPARE(problem.isEmpty(), valid);
}

void TestFrame::valuesKeepTheirTypes()
{
    const QVariantList values = {QVariant(),     QVariant(qint64(-5)),
                                 QVariant(35.1), QVariant(QStringLiteral("大厅")),
                                 QVariant(true), QVariant(QByteArray("\x00\x01", 2))};
    // The type id must survive as well as the value: qint64 stays qint64 rather than double, and
    // the bytes holding a NUL stay a byte array.
    const QVariantList back = fromCborArray(toCborArray(values));
    QCOMPARE(back.size(), values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        QCOMPARE(back.at(i).typeId(), values.at(i).typeId());
        QCOMPARE(back.at(i), values.at(i));
    }
    // A QDate goes out as ISO text, not as a tagged date-time.
    QCOMPARE(toCbor(QDate(2024, 3, 9)).toString(), QStringLiteral("2024-03-09"));
}

QTEST_GUILESS_MAIN(TestFrame)
#include "test_frame.moc"
