#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/.

Every seed is built here from the frame layout: reply frames as terminals write them
("HEAD", the length field, MAC, type, code, status, data and a 24-byte trailer as
upper-case hex, "00TAIL"), stored record frames, and calls of every command method with
arguments that pass their checks. The methods, their dispatch numbers and parameter types
are read from the controls' headers and dispatch tables, so a new method gets a seed.

Run from anywhere: python3 fuzz/make_corpus.py
"""

import pathlib
import re
import struct

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT / "fuzz" / "corpus"

TERMINAL_MAC = "0A1B2C3D4E5F"
TRAILER = bytes(range(0x10, 0x28))  # 24 bytes: 32 + 16 hex characters


def frame(code, data=b"", status=0xFF, type1=0x04, type2=0x01, mac=TERMINAL_MAC):
    body = (bytes.fromhex(mac) + bytes([type1, type2, code, status]) + data + TRAILER).hex().upper()
    return b"HEAD" + b"%02X" % (len(body) & 0xFF) + body.encode() + b"00TAIL"


def pattern(n, start=1):
    """Data bytes that read as small numbers everywhere."""
    return bytes((start + i) % 24 for i in range(n))


def date(y, mo, d, h, mi, s):
    return bytes([y - 2000, mo, d, h, mi, s])


def pos_record(index, channel, card, when, status, op, account, pay, pos_no, record_no):
    return (struct.pack("<HBi", index, channel, card) + when + bytes([status, op, 0])
            + struct.pack("<iiHH", account, pay, pos_no, record_no))


def access_record(index, channel, card, when, status, record_no):
    return struct.pack("<HBi", index, channel, card) + when + bytes([status]) + struct.pack("<H", record_no)


WHEN = date(2025, 6, 14, 2, 28, 29)


# ---- the device link's receive path ----

def link_seeds():
    seeds = {}
    # Every reply code of the table, with data long enough for its fields, as a success
    # and as a failure.
    codes = [0x03, 0x06, 0x07, 0x11, 0x20, 0x21, 0x30, 0x3A, 0x31, 0x3B, 0x34, 0x39, 0x40, 0x41, 0x42,
             0x43, 0x45, 0x46, 0x47, 0x50, 0x5A, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x59, 0x61, 0x62,
             0x57, 0x63, 0x64, 0x66, 0x67, 0x6A, 0x70, 0x71, 0x72, 0x75, 0x77, 0x80, 0x81, 0x85, 0x86,
             0x90, 0x94, 0x95, 0x96, 0xBB, 0xBC, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA8, 0xA9, 0xAA, 0xAB,
             0xAC, 0xC0, 0xC1, 0xC2, 0xF0, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFF]
    for code in codes:
        seeds["reply-%02X" % code] = frame(code, pattern(120))
        seeds["reply-%02X-failed" % code] = frame(code, pattern(120), status=0x01)
    # Replies whose fields name counts and lengths.
    seeds["reply-F5-read"] = frame(0xF5, b"RDF" + struct.pack("<ii", 0x100, 4) + bytes([1, 2, 3, 4]))
    seeds["reply-BC-ttl"] = frame(0xBC, bytes([1, 3, 0x41, 0x42, 0x43]))
    seeds["reply-64-blocks"] = frame(0x64, bytes([2]) + struct.pack("<i", 7) + pattern(16))
    seeds["reply-A8-name"] = frame(0xA8, struct.pack("<HBHH", 12, 0, 0, 350) + "饭".encode("gb2312") + b"AB\0")
    seeds["reply-55-no-period"] = frame(0x55, struct.pack("<i", 1234) + bytes(12) + bytes([3]))
    seeds["reply-55-period"] = frame(0x55, struct.pack("<i", 1234) + date(2026, 1, 1, 0, 0, 0)
                                     + date(2026, 12, 31, 23, 59, 0) + bytes([3]))
    seeds["reply-21-time"] = frame(0x21, date(2026, 3, 5, 8, 9, 10))
    seeds["status-report"] = frame(0x06, bytes([1, 2, 3, 4]) + date(2026, 3, 5, 8, 9, 10))
    seeds["heartbeat"] = frame(0x03, bytes([1, 0]) + struct.pack("<H", 5) + date(2026, 3, 5, 8, 9, 10))
    # Uploads: POS, power-time POS and access records, swipes and real-time requests.
    pos = pos_record(24, 1, 1234, WHEN, 0x80, 3, 10000, 7, 5, 42)
    seeds["upload-pos"] = frame(0x05, pos, type1=0x0A)
    seeds["upload-pos-times"] = frame(0x05, pos, type1=0x0B)
    seeds["upload-access"] = frame(0x05, access_record(7, 1, -1, WHEN, 0x11, 3), type1=0x04)
    seeds["swipe-carded"] = frame(0x04, access_record(5, 1, 1234, WHEN, 0, 0) + struct.pack("<i", 99) + pattern(48))
    seeds["swipe-no-sector"] = frame(0x04, access_record(0, 1, 1234, WHEN, 0, 0) + struct.pack("<i", 99))
    seeds["swipe-delay"] = frame(0x04, access_record(0x0105, 1, 1234, WHEN, 0, 30) + struct.pack("<i", 99))
    seeds["realtime"] = frame(0x08, pos, type1=0x0A)
    seeds["realtime-F0"] = frame(0x08, pos, type1=0x0A, status=0xF0)
    seeds["mc-card"] = frame(0x07, pattern(40))
    # Framing the control refuses or reads around.
    seeds["not-framed"] = b"HELLO TAIL"
    seeds["short"] = b"HEAD4400TAIL"
    timed = frame(0x21, date(2026, 3, 5, 8, 9, 10))
    seeds["blanks"] = timed[:6] + b"  " + timed[6:-6] + b" " + timed[-6:]
    return seeds


# ---- the set-up control's receive path ----

def setup_seeds():
    seeds = {}
    identity = bytes([0x01, 0x02, 0x03, 0x25, 0x06, 0x14, 0x0A, 0x0B, 0x0C])
    address = bytes([192, 168, 1, 20, 192, 168, 1, 1, 255, 255, 255, 0])
    connect = bytes([192, 168, 1, 5]) + struct.pack("<HH", 9000, 9001)
    # Gateway, mask, the PC's address and port, the terminal's own, the real-time PC's.
    heartbeat = (identity + bytes([192, 168, 1, 1, 255, 255, 255, 0, 192, 168, 1, 5]) + struct.pack("<H", 9000)
                 + bytes([192, 168, 1, 20]) + struct.pack("<H", 9001) + bytes([192, 168, 1, 6])
                 + struct.pack("<H", 9002))
    data = {0x00: identity, 0x01: address, 0x02: address[4:], 0x03: heartbeat, 0x09: connect,
            0x10: connect, 0x11: connect, 0x12: connect, 0xF0: b"", 0xFF: b"",
            0xF5: b"RDF" + struct.pack("<ii", 0x100, 4) + bytes([1, 2, 3, 4]),
            0xF6: b"WRF" + struct.pack("<ii", 0x100, 4), 0xF7: b"ERF" + struct.pack("<HH", 1, 2),
            0xF8: b"RDF" + struct.pack("<ii", 0x200, 2) + bytes([5, 6]),
            0xF9: b"WRF" + struct.pack("<ii", 0x200, 2), 0xFA: pattern(6),
            0xFB: b"A1\xB2" + bytes.fromhex("001A2B3C4D5E"), 0xFC: b"A1\xB2" + pattern(16)}
    for code, d in data.items():
        seeds["reply-%02X" % code] = frame(code, d, type1=0x04, type2=0x01)
        seeds["reply-%02X-failed" % code] = frame(code, bytes([0x02]) + d, status=0x02)
    seeds["search-broadcast"] = frame(0x00, identity, mac="FFFFFFFFFFFF")
    seeds["not-framed"] = b"HEAD only"
    seeds["tiny"] = b"HEADTAIL"
    return seeds


# ---- the record store ----

def stored_header(flags, year, month, day, hour, minute, second, span):
    return bytes([flags]) + struct.pack("<H", year - 1900) + bytes([month, day, hour, minute, second, span])


def store_seeds():
    seeds = {}
    pos = []
    account = 100000
    for i in range(5):
        pay = 250 + i
        account -= pay
        pos.append(frame(0x05, pos_record(100 + i, 1, 1234, date(2025, 6, 14, 8, i, 0), 0x00, 0,
                                          account, pay, 7 + i, 42 + i), type1=0x0A))
    seeds["pos-run"] = stored_header(0, 2025, 6, 14, 8, 0, 0, 1) + b"\n".join(pos)
    # A gap in the record numbers and the serials, a broken balance, a refund, a date
    # outside the range that the repair moves.
    odd = [pos[0], pos[1],
           frame(0x05, pos_record(110, 1, 1234, date(2024, 1, 1, 0, 0, 0), 0x01, 0, 99000, 300, 20, 60),
                 type1=0x0A),
           pos[3]]
    seeds["pos-faults-repair"] = stored_header(2, 2025, 6, 14, 0, 0, 0, 0) + b"\n".join(odd)
    access = [frame(0x05, access_record(7 + i, 1, 1234 + i, date(2025, 6, 14, 9, i, 0), 0x11, 3 + i),
                    type1=0x04, type2=t) for i, t in enumerate([0x01, 0x02, 0x04])]
    seeds["access-kinds"] = stored_header(0, 2025, 6, 13, 0, 0, 0, 3) + b"\n".join(access)
    seeds["power-time"] = stored_header(0, 2025, 6, 14, 12, 0, 0, 0) + frame(
        0x05, pos_record(1, 1, 1234, WHEN, 0, 0, 3600, 1, 1, 1), type1=0x0B)
    seeds["utf8-blanks"] = stored_header(1, 2255, 12, 31, 23, 59, 59, 200) + b"  " + pos[0] + " 卡".encode() + b"\n"
    seeds["no-date"] = stored_header(2, 1999, 2, 30, 25, 61, 61, 0) + pos[2] + b"\nHEAD\nHEADZZ"
    return seeds


# ---- the command methods ----

def dispatch_numbers(path):
    text = (ROOT / path).read_text()
    rows = re.findall(r'\{(0x[0-9A-Fa-f]+), "(\w+)", Kind::(Method|GetPut)', text)
    return {name: int(number, 16) for number, name, _ in rows}


def invokables(path):
    text = (ROOT / path).read_text()
    methods = {}
    for name, params in re.findall(r"Q_INVOKABLE\s+[\w:<>]+\s+(\w+)\(([^)]*)\)", text, re.S):
        parsed = []
        for p in [p.strip() for p in params.split(",") if p.strip()]:
            m = re.match(r"(?:const\s+)?([\w:<>]+)\s*&?\s*(\w+)$", p)
            parsed.append((m.group(1), m.group(2)))
        methods[name] = parsed
    return methods


def times64(entry):
    return ",".join([entry] * 64)


# Values that pass each method's checks, by parameter name; per method where it differs.
TEXT = {
    "strDateTime": "2026-03-05 08:09:10", "strDateTimeB": "2026-01-01 00:00:00",
    "strDateTimeE": "2026-12-31 23:59:59", "PurviewTimes": "1", "AllPurviewTimes": "0102030405060708",
    "strName": "张三", "TheName": "Card 7", "TheOneLife": "0011223344556677", "Purviews": "FF",
    "OneTimes": "08:30-17:45", "Times64": times64("08:30-17:45"), "TimesGroup8x8": ",".join(["1"] * 64),
    "Holidays64": ",".join(["26-1-1|1"] * 64), "strLimitInCard": "10270000", "DisplayName": "午餐",
    "PosTimesOne": "11:00-13:30", "strKey": "FFFFFFFFFFFF", "strFanData": "00112233445566778899AABBCCDDEEFF" * 3,
    "strInfor": "Hello 你好", "PassWord": "123456", "NewUserPW": "01 02 03 04 05 06 07 08",
    "strData": "00112233445566778899AABBCCDDEEFF", "strDatas": "01020304", "strMAC": "00-1A-2B-3C-4D-5E",
    "strDEV_Type": "FFFF", "strDEV_IP": "192.168.1.20", "strDEV_GateWay": "192.168.1.1",
    "strDEV_NetMask": "255.255.255.0", "strPC_IP": "192.168.1.5", "strIP": "192.168.1.5",
    "strPassWord1": "123456", "strPassWord2": "654321",
}
INT = {"CardID": 1234, "datalen": 4, "lngDEVlocalPort": 9000, "lngPCLocalPort": 9001, "BeepMS": 200,
       "Interval": 3, "Account": 10000, "PosPay": 7, "ListLen": 8, "BlocksLen": 1, "SendLen": 3,
       "ReceiveLen": 3, "Number": 12, "Price": 350, "RecordIndex": 24, "EndFAN": 2}
OVERRIDES = {
    ("DEVP2P_AddCardsBlocksBitList", "Purviews"): "0102030405060708",
    ("DEVP2P_AddCardListToChannelNo", "Purviews"): "FF",
    ("DEVP2P_SetFLASHData", "strDatas"): "01020304", ("DEVP2P_SetFRAMData", "strDatas"): "01020304",
    ("DEVP2P_GetHeartBeatOK", "strData"): "0102", ("DEV_GetHeartBeatOK", "strData"): "",
}


def arg(method, ptype, pname):
    if ptype == "int":
        return b"\x00" + struct.pack("<i", INT.get(pname, 1))
    if ptype == "quint8":
        return b"\x01" + bytes([2])
    if ptype == "QString":
        text = OVERRIDES.get((method, pname), TEXT.get(pname, "1")).encode()
        return b"\x02" + (bytes([len(text)]) if len(text) < 255 else b"\xFF" + struct.pack("<H", len(text))) + text
    if ptype == "QByteArray":
        data = b"ABC" if pname == "SendData" else bytes(4)
        return b"\x03" + bytes([len(data)]) + data
    if ptype == "QList<int>":
        base = 1000 if pname in ("CardID", "CardClassPrice", "CardClassPrice2") or "Money" in pname or "Max" in pname else 1
        return b"\x04" + bytes([8]) + b"".join(struct.pack("<i", base + i % 2) for i in range(8))
    if ptype == "QStringList":
        entries = [b"0011223344556677"] * 5 if pname != "strName" else ["名字".encode()] * 5
        return b"\x05" + bytes([5]) + b"".join(bytes([len(e)]) + e for e in entries)
    raise SystemExit("no seed value for %s %s of %s" % (ptype, pname, method))


def call(setup, number, args):
    return bytes([1 if setup else 0]) + struct.pack("<I", number) + bytes([len(args)]) + b"".join(args)


def command_seeds():
    seeds = {}
    head = b"\x00\x00"  # the fixed clock; the device link logs its frames
    for setup, header, table in [(False, "link/uTandrel.h", "link/uTandrelDispatch.cpp"),
                                 (True, "setup_control/uCorvane.h", "setup_control/uCorvaneDispatch.cpp")]:
        numbers = dispatch_numbers(table)
        for name, params in invokables(header).items():
            if name in ("sockBinds", "sockBindsClose"):
                continue
            args = [arg(name, t, p) for t, p in params]
            seeds["%s-%s" % ("setup" if setup else "link", name)] = head + call(setup, numbers[name], args)
        # A new target MAC, then a call to it; a call with no target.
        mac = b"\x02" + bytes([12]) + b"00112233445A"
        seeds["%s-new-target" % ("setup" if setup else "link")] = head + call(setup, numbers["sockRemoteMAC"], [mac]) \
            + call(setup, numbers["DEV_GetIP" if setup else "DEVP2P_GetTime"], [])
        seeds["%s-no-target" % ("setup" if setup else "link")] = head + call(setup, numbers["sockRemoteMAC"], [b"\x02\x00"]) \
            + call(setup, numbers["DEV_GetIP" if setup else "DEVP2P_GetTime"], [])
    link = dispatch_numbers("link/uTandrelDispatch.cpp")
    # The sender's limits: the largest request, the clock outside the time field, no log.
    big = b"\x02\xFF" + struct.pack("<H", 2 * 996) + b"AB" * 996
    seeds["link-largest-request"] = head + call(False, link["DEVP2P_SetFLASHData"],
                                                [b"\x00" + struct.pack("<i", 0), b"\x00" + struct.pack("<i", 0),
                                                 b"\x00" + struct.pack("<i", 996), big])
    seeds["link-clock-overflow"] = b"\xFF" + struct.pack("<q", 2**31) + b"\x00" + call(False, link["DEVP2P_GetTime"], [])
    seeds["link-quiet"] = b"\x00\x01" + call(False, link["DEVP2P_GetRecord"], [])
    return seeds


def write(target, seeds):
    # Only the seeds are rewritten; inputs kept from fuzzing runs stay.
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.glob("seed-*"):
        old.unlink()
    for name, data in sorted(seeds.items()):
        (folder / ("seed-" + name)).write_bytes(data)


def main():
    write("link_receive", link_seeds())
    write("setup_receive", setup_seeds())
    write("store", store_seeds())
    write("commands", command_seeds())


if __name__ == "__main__":
    main()
