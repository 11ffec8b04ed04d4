#pragma once

// A host's values as the automation interface of the controls converts them.

#include <QVariant>

// A host's value as a 32-bit integer, the way the original interface converted its
// variants: numbers (rounded), numeric texts, empty = 0; CallError (type mismatch,
// overflow) otherwise.
int variantToInt32(const QVariant &v);
// A host's value as a Boolean: Booleans, numbers, "True"/"False" and numeric texts;
// CallError (type mismatch) otherwise.
bool variantToBoolean(const QVariant &v);
