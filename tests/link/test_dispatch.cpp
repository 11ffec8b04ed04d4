// The dispatch table of uTandrel and the generic invoke over it.

#include <QMetaMethod>
#include <QSet>
#include <QTest>

#include "link/uTandrel.h"
#include "link/uTandrelDispatch.h"
#include "tests/support/EventLog.h"
#include "tests/support/TestNet.h"

// Checks the dispatch table of uTandrel from two sides. The first tests compare its rows with the
// control's Qt meta-object: that they resolve, that the counts and numbers are complete, and that
// the events stand in signal order. The others send calls through dispatch::invoke by member
// number and look at the Result, the arguments written back and the control's state. These tests
// build a control of their own, so no property value carries over from one to the next. The
// declaration here lets a row pointer travel as a QTest data column.
Q_DECLARE_METATYPE(const dispatch::Row *)

class tst_Dispatch : public QObject
{
    Q_OBJECT

private slots:
    void everyRowResolves_data()
    {
        QTest::addColumn<const dispatch::Row *>("row");
        // The column stores the address of the row, not a copy, so the table has to stay in place
        // until the last test row has run.
        for (const dispatch::Row &r : tandrel::dispatchTable().rows)
            QTest::newRow(QStringLiteral("%1 %2").arg(r.number, 0, 16).arg(QLatin1String(r.name)).toLatin1())
                << &r;
    }
    void everyRowResolves()
    {
        QFETCH(const dispatch::Row *, row);
        // An empty text means that the row resolved; otherwise it says what is wrong.
        const QString problem = dispatch::checkRow(tandrel::dispatchTable(), *row);
        // A command method that its family has not declared yet is skipped, nothing else.
        if (!problem.isEmpty() && QByteArray(row->name).startsWith("DEVP2P_")) {
            // Only the name is compared, over inherited methods too. A command that is declared
            // but does not match its row is therefore not skipped and fails at the end.
            bool declared = false;
            for (int i = 0; i < uTandrel::staticMetaObject.methodCount(); ++i)
                declared |= uTandrel::staticMetaObject.method(i).name() == row->name;
            if (!declared)
                QSKIP(qPrintable(QStringLiteral("%1 is not declared yet").arg(QLatin1String(row->name))));
        }
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void tableIsComplete()
    {
        int methods = 0, devp2p = 0, events = 0;
        // Events and members are numbered apart, so a number may occur once in each set without
        // being a duplicate.
        QSet<quint32> memberNumbers, eventNumbers;
        for (const dispatch::Row &r : tandrel::dispatchTable().rows) {
            if (r.kind == dispatch::Kind::Event) {
                ++events;
                QVERIFY(!eventNumbers.contains(r.number));
                eventNumbers.insert(r.number);
            } else {
                QVERIFY2(!memberNumbers.contains(r.number), r.name);
                memberNumbers.insert(r.number);
                // The comparison adds 1 or 0. The DEVP2P_ names are counted over all rows that are
                // not events, whatever their kind.
                methods += r.kind == dispatch::Kind::Method;
                devp2p += QByteArray(r.name).startsWith("DEVP2P_");
            }
        }
        QCOMPARE(devp2p, 78);
        QCOMPARE(methods, 78 + 3);
        QCOMPARE(events, 81);
        // With 81 events and no number twice, finding 1 to 81 also proves that no event has a
        // number outside that range.
        for (quint32 n = 1; n <= 81; ++n)
            QVERIFY(eventNumbers.contains(n));
    }

    // The signals stand in the order of the event interface: number 81 in 44th place.
    void eventsInDeclarationOrder()
    {
        QList<QByteArray> declared;
        const QMetaObject &mo = uTandrel::staticMetaObject;
        // Starting at methodOffset leaves out the signals inherited from QObject, which have no
        // row in the table. moc lists a signal with default arguments more than once, which would
        // break the comparison.
        for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
            if (mo.method(i).methodType() == QMetaMethod::Signal)
                declared << mo.method(i).name();
        QList<QByteArray> table;
        for (const dispatch::Row &r : tandrel::dispatchTable().rows)
            if (r.kind == dispatch::Kind::Event)
                table << r.name;
        QCOMPARE(declared, table);
        QCOMPARE(declared.at(43), QByteArray("EventP2PEditCardsBlockToAllChannelVemra"));
    }

    void invokeCallsPropertiesAndMethods()
    {
        uTandrel ctl;
        // The same number puts the property when an argument is given and gets it when there is
        // none.
        QVERIFY(dispatch::invoke(&ctl, 0x68030002, {4321}).ok); // sockRemotePort put
        const dispatch::Result port = dispatch::invoke(&ctl, 0x68030002);
        QVERIFY(port.ok);
        QCOMPARE(port.value.toInt(), 4321);

        QVERIFY(dispatch::invoke(&ctl, 0x40030008, {true}).ok); // DebugMe
        QCOMPARE(ctl.DebugMe, true);

        // CheckIPFormat writes its by-reference array back into the arguments.
        QVariantList args{QStringLiteral("192.168.1.20"), QByteArray(4, 0)};
        // The list must be a named variable, because the result comes back in its second element:
        // 192, 168, 1 and 20 become C0, A8, 01 and 14.
        const dispatch::Result ip = dispatch::invoke(&ctl, 0x6003004D, args);
        QVERIFY(ip.ok);
        QCOMPARE(ip.value.toBool(), true);
        QCOMPARE(args.at(1).toByteArray(), QByteArray::fromHex("C0A80114"));

        // Port 0 lets the system choose a free port, so the test does not depend on a fixed one.
        const dispatch::Result bind = dispatch::invoke(&ctl, 0x60030011, {0, testnet::controlIp()});
        QVERIFY(bind.ok);
        QCOMPARE(bind.value.toBool(), true);
        QVERIFY(dispatch::invoke(&ctl, 0x60030012).ok); // sockBindsClose
    }

    void invokeReportsErrorsInsteadOfThrowing()
    {
        uTandrel ctl;
        // The address needs four bytes and the array has one, so the failure arises in the call
        // itself and must still come back as a Result.
        QVariantList shortArray{QStringLiteral("1.2.3.4"), QByteArray(1, 0)};
        dispatch::Result r = dispatch::invoke(&ctl, 0x6003004D, shortArray);
        QVERIFY(!r.ok);
        QCOMPARE(r.errorNumber, int(CallError::IndexOutOfRange));

        r = dispatch::invoke(&ctl, 0x6803000A, {QStringLiteral("perhaps")}); // TimerEnable
        QCOMPARE(r.errorNumber, int(CallError::TypeMismatch));
        r = dispatch::invoke(&ctl, 0x60030011, {QStringLiteral("port?"), QStringLiteral("127.0.0.1")});
        QCOMPARE(r.errorNumber, int(CallError::TypeMismatch));
        // From here on the errors are dispatch's own: no such member, wrong number of arguments,
        // and access in a direction the member does not offer.
        r = dispatch::invoke(&ctl, 0x12345678);
        QCOMPARE(r.errorNumber, dispatch::kMemberNotFound);
        r = dispatch::invoke(&ctl, 0x60030011, {1});
        QCOMPARE(r.errorNumber, dispatch::kWrongArgCount);
        r = dispatch::invoke(&ctl, 0x68030005, {QStringLiteral("x")}); // sockUDPData is read-only
        QCOMPARE(r.errorNumber, dispatch::kNotWritable);
        r = dispatch::invoke(&ctl, 0x68030006); // TimerInterval is write-only
        QCOMPARE(r.errorNumber, dispatch::kNotReadable);
    }

    // Scalar arguments convert as hosts of such controls expect: rounded to even, and a
    // value outside the parameter's range fails instead of wrapping around.
    void scalarConversions_data()
    {
        QTest::addColumn<quint32>("number");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<int>("errNumber"); // 0: the call goes through
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("after");

        const quint32 interval = 0x68030006, debugMe = 0x40030008, beep = 0x60030040;
        // A half goes to the even neighbour: 2.5 gives 2 and 3.5, even as text, gives 4.
        QTest::newRow("int from 2.5") << interval << QVariantList{2.5} << 0 << QByteArray("TimerInterval") << QVariant(2);
        QTest::newRow("int from text 3.5") << interval << QVariantList{QStringLiteral("3.5")} << 0
                                           << QByteArray("TimerInterval") << QVariant(4);
        // 4294967396 is 2^32 + 100, so wrapping around would store 100. The expected 1000 is the
        // value the property had before the call.
        QTest::newRow("int beyond 32 bits") << interval << QVariantList{qlonglong(4294967396LL)}
                                            << int(CallError::Overflow) << QByteArray("TimerInterval") << QVariant(1000);
        QTest::newRow("int from huge double") << interval << QVariantList{1e12} << int(CallError::Overflow)
                                              << QByteArray("TimerInterval") << QVariant(1000);
        QTest::newRow("Boolean from text") << debugMe << QVariantList{QStringLiteral("abc")}
                                           << int(CallError::TypeMismatch) << QByteArray("DebugMe") << QVariant(false);
        QTest::newRow("Boolean from True") << debugMe << QVariantList{QStringLiteral("True")} << 0
                                           << QByteArray("DebugMe") << QVariant(true);
        // Wrapped to a byte, 300 would become 44 and -1 would become 255; both must fail, while
        // the limits 255 and 0 pass. The property name stays empty because this call leaves no
        // property to compare.
        QTest::newRow("byte beyond 255") << beep << QVariantList{1, 100, 300, 2} << int(CallError::Overflow)
                                         << QByteArray() << QVariant();
        QTest::newRow("negative byte") << beep << QVariantList{1, 100, 2, -1} << int(CallError::Overflow)
                                       << QByteArray() << QVariant();
        QTest::newRow("byte from 255") << beep << QVariantList{1, 100, 255, 0} << 0 << QByteArray() << QVariant();
    }
    void scalarConversions()
    {
        QFETCH(quint32, number);
        QFETCH(QVariantList, args);
        QFETCH(int, errNumber);
        QFETCH(QByteArray, property);
        QFETCH(QVariant, after);
        uTandrel ctl;
        const dispatch::Result r = dispatch::invoke(&ctl, number, args, dispatch::Access::Write);
        QCOMPARE(r.ok, errNumber == 0);
        QCOMPARE(r.errorNumber, errNumber);
        // After a failure this proves that the old value is untouched. TimerInterval is read
        // through Qt's property system, since dispatch refuses to read it.
        if (!property.isEmpty())
            QCOMPARE(ctl.property(property.constData()), after);
    }

    void eventsConnectByNumber()
    {
        uTandrel ctl;
        const QMetaMethod sig = dispatch::eventSignal(tandrel::dispatchTable(), 2);
        QCOMPARE(sig.name(), QByteArray("EventTimer"));
        // value(0) gives an empty name if the signal has no parameters, so the comparison fails
        // cleanly instead of reading past the list.
        QCOMPARE(sig.parameterNames().value(0), QByteArray("vTag"));
        EventLog log(&ctl);
        emit ctl.EventTimer(QStringLiteral("t"));
        QCOMPARE(log.names(), QStringList{"EventTimer"});
        // 82 is one past the last event number and must give an invalid method, not some
        // neighbouring signal.
        QVERIFY(!dispatch::eventSignal(tandrel::dispatchTable(), 82).isValid());
    }
};

QTEST_GUILESS_MAIN(tst_Dispatch)
#include "test_dispatch.moc"
