#pragma once

#include <QMetaMethod>
#include <QObject>
#include <QString>
#include <QVariant>

#include <span>

// Dispatch tables: the fixed numbers under which hosts call a control's members and
// bind its events, over Qt's meta-object system.
//
// One table per control class: each row gives the number, the member's exact name, its
// kind and its number of arguments. invoke() calls a member by number; a CallError thrown
// by the member (or by the conversion of an argument) never escapes: it comes back in
// the result.
namespace dispatch {

enum class Kind {
    Method, // Q_INVOKABLE or public slot
    Get,    // property, read only
    Put,    // property, written by hosts (it may be readable as well)
    GetPut, // property, read and written
    Event,  // signal
};

struct Row
{
    quint32 number;
    const char *name;
    Kind kind;
    int arity; // arguments of a method or event; 0 for properties
};

struct Table
{
    const QMetaObject *metaObject;
    std::span<const Row> rows;

    const Row *member(quint32 number) const; // methods and properties
    const Row *event(quint32 number) const;  // events
};

// Makes a control class's table known to invoke(control, ...). Call once per class
// (repeating it is harmless).
void registerTable(const Table &table);
const Table *tableFor(const QMetaObject *metaObject);

// Whether reading or writing a property is meant; Auto reads with no argument and
// writes with one.
enum class Access { Auto, Read, Write };

struct Result
{
    bool ok = false;
    QVariant value;          // the method's result or the property's value
    int errorNumber = 0;     // CallError number (or one of the dispatch errors below)
    QString errorDescription;
};

// Dispatch errors, in the numbering hosts of such controls know.
inline constexpr int kMemberNotFound = 438;  // no row with that number
inline constexpr int kWrongArgCount = 450;   // wrong number of arguments
inline constexpr int kNotWritable = 383;     // write to a read-only property
inline constexpr int kNotReadable = 394;     // read of a write-only property

// Calls the member with that number. Arguments are converted to the parameter types
// (a value that does not convert fails with a type mismatch); arguments that the member
// takes by reference are written back into args.
Result invoke(QObject *control, const Table &table, quint32 number, QVariantList &args,
              Access access = Access::Auto);
Result invoke(QObject *control, quint32 number, QVariantList &args, Access access = Access::Auto);
Result invoke(QObject *control, quint32 number, QVariantList &&args = {},
              Access access = Access::Auto);

// The signal of the event with that number (invalid when there is none).
QMetaMethod eventSignal(const Table &table, quint32 number);

// Checks that a row resolves to a member of its kind and arity; "" when it does, else
// what is wrong.
QString checkRow(const Table &table, const Row &row);

} // namespace dispatch
