#pragma once

#include <QString>

// A call that cannot be carried out fails with a CallError before anything is sent.
// The numbers follow the classic runtime error codes the hosts were written against;
// no host looks at them, but keeping them stable makes logs comparable.
struct CallError
{
    enum Kind : int {
        InvalidArgument = 5,
        Overflow = 6,
        IndexOutOfRange = 9,
        TypeMismatch = 13,
        FileNotFound = 53,     // a library that cannot be loaded
        EntryNotFound = 453,   // a library entry that cannot be found
        SettingMissing = 1001, // a setting the call needs has no value
    };

    int number = 0;
    QString description;

    CallError(int n, QString d) : number(n), description(std::move(d)) {}
};
