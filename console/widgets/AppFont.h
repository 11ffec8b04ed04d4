#pragma once

// The application font of the console's windows. Their texts are Chinese; a machine whose
// default font has no Chinese characters would draw them as empty boxes.

#include <QFont>
#include <QString>
#include <QStringList>

namespace appfont {

// The characters of the texts that the font itself cannot draw (no fallback counted),
// each once, in order of appearance.
QString missingCharacters(const QFont &font, const QStringList &texts);

// Keeps the application font when its own family draws Simplified Chinese, else makes the
// first installed family that does (a proportional one before a fixed-pitch one) the
// application font, at the same size; with none, the font stays as it is. True when the
// application font then draws Simplified Chinese (itself or through a fallback family).
bool useChineseCapableFont();

} // namespace appfont
