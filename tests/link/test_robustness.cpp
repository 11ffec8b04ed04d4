// Random and mutated frames through the real receive path (under the sanitizers in the
// test build): nothing crashes, nothing reads outside the text, no exception escapes.

#include <QRandomGenerator>
#include <QTest>

#include "protocol/FrameText.h"
#include "protocol/Records.h"
#include "tests/link/LinkRig.h"

namespace {

const int kCodes[] = {0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x11, 0x20, 0x21, 0x30, 0x31, 0x34, 0x39,
                      0x3A, 0x3B, 0x40, 0x41, 0x42, 0x43, 0x45, 0x46, 0x47, 0x50, 0x51, 0x52, 0x53,
                      0x54, 0x55, 0x56, 0x57, 0x59, 0x5A, 0x61, 0x62, 0x63, 0x64, 0x66, 0x67, 0x6A,
                      0x70, 0x71, 0x72, 0x75, 0x77, 0x80, 0x81, 0x85, 0x86, 0x90, 0x94, 0x95, 0x96,
                      0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xBB, 0xBC, 0xC0,
                      0xC1, 0xC2, 0xF0, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFF, 0x99};
// 0xFF is listed twice, so two draws in five carry it and the other three statuses get one in five
// each.
const int kStatuses[] = {0xFF, 0xFF, 0xF0, 0x00, 0x01};
const int kTypes[] = {0x04, 0x0A, 0x0B, 0x1A};

// One call in four gives any Latin-1 character, NUL included; the others come from the pool of hex
// digits, marker letters and near misses, so damaged text often still looks like a frame.
QChar randomChar(QRandomGenerator &rng)
{
    static const char pool[] = "0123456789ABCDEFabcdefGZ TAILHEAD\x01";
    switch (rng.bounded(4)) {
    case 0:
        return QChar(ushort(rng.bounded(256))); // any Latin-1 byte
    default:
        // The minus one drops the literal's terminating NUL from the draw.
        return QLatin1Char(pool[rng.bounded(int(sizeof pool - 1))]);
    }
}

// Builds a frame with correct framing but random content: 0 to 119 data bytes and 24 random
// trailer bytes. One non-empty frame in three has a single data byte forced to FF.
QString wellFormed(QRandomGenerator &rng)
{
    QByteArray data(rng.bounded(0, 120), '\0');
    for (char &c : data)
        c = char(rng.bounded(256));
    // Lengths that matter to the decoders: some length fields say more than is there.
    if (!data.isEmpty() && rng.bounded(3) == 0)
        data[qsizetype(rng.bounded(int(data.size())))] = char(0xFF);
    QByteArray trailer(24, '\0');
    for (char &c : trailer)
        c = char(rng.bounded(256));
    return FakeTerminal::replyFrame(kTermMac, kTypes[rng.bounded(4)], 0x01,
                                    kCodes[rng.bounded(int(std::size(kCodes)))],
                                    kStatuses[rng.bounded(int(std::size(kStatuses)))], data, trailer);
}

// Works on its own copy and makes one to five edits, each on the result of the one before.
QString mutate(QString s, QRandomGenerator &rng)
{
    const int edits = rng.bounded(1, 6);
    // Removals can use up the whole text, and a position can't be drawn from an empty string, so
    // the loop stops there.
    for (int i = 0; i < edits && !s.isEmpty(); ++i) {
        const int pos = rng.bounded(int(s.size()));
        switch (rng.bounded(5)) {
        case 0:
            s[pos] = randomChar(rng);
            break;
        case 1:
            // Cuts inside the frame but puts the end marker back, so the text is short yet still
            // terminated; a cut at position 0 leaves just "TAIL".
            s.truncate(pos);
            s += QLatin1String("TAIL");
            break;
        case 2:
            // Takes out one to seven characters; an odd number shifts the pairing of the hex
            // digits behind it. A count that runs past the end removes only what is there.
            s.remove(pos, rng.bounded(1, 8));
            break;
        case 3:
            s.insert(pos, randomChar(rng));
            break;
        default:
            s[pos] = s.at(pos).toLower();
            break;
        }
    }
    return s;
}

// Both markers are intact and only the 0 to 199 characters between them are random, so the markers
// alone don't get this text rejected.
QString garbage(QRandomGenerator &rng)
{
    QString s = QLatin1String("HEAD");
    const int n = rng.bounded(0, 200);
    for (int i = 0; i < n; ++i)
        s += randomChar(rng);
    return s + QLatin1String("TAIL");
}

} // namespace

class tst_Robustness : public QObject
{
    Q_OBJECT

private slots:
    // Feeds 4000 frames through one rig, so state left by one frame is still there for the next.
    // The counters at the end prove that the frames got past the first checks, without which a
    // quiet run would mean nothing.
    void randomAndMutatedFrames()
    {
        LinkRig rig;
        rig.ctl.DebugMe = true;
        // Hosts read the control from inside its events.
        QObject::connect(&rig.ctl, &uTandrel::EventP2PAutoGetPosRecord,
                         [&] { (void)rig.ctl.sockUDPData().toString().size(); });
        // The fixed seed repeats the same frames on each run, so a failure can be reproduced.
        // Adding or moving a draw changes all the input after it, and the thresholds below may
        // then need another look.
        QRandomGenerator rng(20240611);
        UdpSocket *sock = rig.ctl.WinsockP2P();
        int events = 0, decoded = 0;
        for (int i = 0; i < 4000; ++i) {
            QString frame;
            // A quarter of the frames go in undamaged, half are mutated and a quarter are garbage
            // between markers.
            switch (rng.bounded(4)) {
            case 0:
                frame = wellFormed(rng);
                break;
            case 1:
            case 2:
                frame = mutate(wellFormed(rng), rng);
                break;
            default:
                frame = garbage(rng);
                break;
            }
            rig.ctl.setVemraMode(rng.bounded(2) == 1);
            // Marks the log's length so that only entries added by this frame are counted;
            // injectDatagram has raised its events by the time it returns.
            const qsizetype before = rig.log->entries().size();
            sock->injectDatagram(frame.toLatin1(), QStringLiteral("127.0.0.2"), 40000 + i % 7);
            events += int(rig.log->entries().size() - before);
            for (qsizetype k = before; k < rig.log->entries().size(); ++k)
                decoded += rig.log->entries().at(k).name != "EventDebugMe";
            // Trims the log only after both counts are taken; clearing any earlier would make the
            // mark taken above meaningless.
            if (rig.log->entries().size() > 1000)
                rig.log->clear();
        }
        // One log line for each of the 4000 frames would give exactly 4000, so passing needs other
        // events as well.
        QVERIFY(events > 4000); // at least the log lines
        // The mix reaches the decoders, both ways out of them.
        QVERIFY2(decoded > 500, qPrintable(QString::number(decoded)));
        QVERIFY2(rig.beeps > 20, qPrintable(QString::number(rig.beeps)));
        // Every status acknowledgement that left was a well-formed request.
        QTest::qWait(50);
        // The wait above runs the event loop, so datagrams still on their way reach the terminal
        // before its failures are read.
        QVERIFY2(rig.term.failures().isEmpty(), qPrintable(rig.term.failures().value(0)));
    }

    // Calls the splitters and parsers directly, without the receive path in front to filter the
    // text. The split results go unchecked, because a read outside the string is left to the
    // sanitizers to report.
    void splittersAndParsersStayInsideTheText()
    {
        QRandomGenerator rng(77);
        // Lengths run from 0 to 139, so texts fall on both sides of the 32 and 52 character
        // minimums checked below. Two characters in three are upper-case hex digits.
        for (int i = 0; i < 20000; ++i) {
            QString s;
            const int n = rng.bounded(0, 140);
            for (int k = 0; k < n; ++k)
                s += rng.bounded(3) ? QLatin1Char("0123456789ABCDEF"[rng.bounded(16)]) : randomChar(rng);
            FrameTextParts t;
            FrameBodyParts b;
            FrameCmdParts c;
            AccessRecordFields a;
            PosRecordFields p;
            SplitFrameText(s, t);
            SplitFrameBody(s, b);
            SplitFrameCmd(s, c);
            // The check goes one way: an accepted record must have its full length, but a long
            // enough text may still be refused.
            if (ParseAccessRecord(s, a))
                QVERIFY(s.size() >= 32);
            if (ParsePosRecord(s, p))
                QVERIFY(s.size() >= 52);
        }
    }
};

QTEST_GUILESS_MAIN(tst_Robustness)
#include "test_robustness.moc"
