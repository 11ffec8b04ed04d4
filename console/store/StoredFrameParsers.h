#pragma once

// Stored frames (table UDPReceive) decoded layer by layer: ParseUDPData (frame),
// ParseASCIIPacket (body), SplitFrameCmd of the device link (plaintext), then
// ParseStoredPosRecord or the device link's ParseAccessRecord (record data). The parsers
// are the protocol layer's; this is the store's chain of them.

#include "protocol/FrameText.h"
#include "protocol/Records.h"

// Every layer of one stored frame, as far as it decodes.
struct StoredFrameDecode
{
    enum Stage { Nothing = 0, Frame, Body, Plaintext, Record };
    enum Kind { PosRecord, AccessRecord };

    Stage stage = Nothing; // the last layer that decoded
    StoredFrameParts frame;
    StoredBodyParts body;
    FrameCmdParts cmd;
    Kind kind = AccessRecord; // POS when the device type ends in "A"
    StoredPosFields pos;
    AccessRecordFields access;
};

// Runs the chain on a stored frame text and stops at the first layer that fails;
// true when the record itself decoded. An access-layout record whose date bytes are no
// real date and time does not decode either.
bool DecodeStoredFrame(const QString &frameText, StoredFrameDecode &out);
