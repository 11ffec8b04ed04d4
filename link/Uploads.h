#pragma once

// Frames the terminals send on their own whose layout depends on what they carry: card
// swipes (04: a decision or a delay asked for), record uploads (05: the device type chooses
// the record layout) and real-time payment requests (08). Rows of the reply table.

#include "protocol/ReplyTable.h"

namespace uploads {

void swipe(QObject &control, const wire::ReceivedFrame &frame, const replies::ReplyRow &row);
void record(QObject &control, const wire::ReceivedFrame &frame, const replies::ReplyRow &row);
void realTime(QObject &control, const wire::ReceivedFrame &frame, const replies::ReplyRow &row);

} // namespace uploads
