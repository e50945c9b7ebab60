"""Reads and writes message databases for the end-to-end tests, byte by byte,
without the program's own engine."""
import struct
import sys

FIELDS = [("MSG_NBR", 4), ("PRECEDENCE", 1), ("HANDLING", 1), ("HANDL_EXT", 5),
          ("STATION", 10), ("ORIGIN", 15), ("FILE_TIME", 4), ("FILE_MONTH", 3),
          ("FILE_DAY", 2), ("ADDRESSEE", 25), ("ADDR1", 25), ("ADDR2", 25),
          ("CITY", 25), ("STATE", 2), ("ZIP", 5), ("PHONE", 13), ("TEXT_1", 65),
          ("TEXT_2", 65), ("TEXT_3", 65), ("SIGN", 25), ("SIGN_ADR1", 25),
          ("SIGN_ADR2", 25), ("SIGN_CITY", 25), ("SIGN_ST", 2), ("SIGN_ZIP", 5),
          ("SIGN_PHN", 13)]
HEADER = 32 * (len(FIELDS) + 1) + 1  # 865
RECLEN = 1 + sum(w for _, w in FIELDS)  # 481


def make(path, numbers):
    """A message database whose records carry the given message numbers."""
    head = bytearray(HEADER)
    head[0] = 3
    head[1:4] = bytes([124, 3, 15])
    struct.pack_into("<IHH", head, 4, len(numbers), HEADER, RECLEN)
    for i, (name, width) in enumerate(FIELDS):
        d = 32 * (i + 1)
        head[d:d + len(name)] = name.encode()
        head[d + 11] = ord("C")
        head[d + 16] = width
    head[HEADER - 1] = 0x0D
    body = b"".join(b" " + n.encode().ljust(4) + b" " * (RECLEN - 5) for n in numbers)
    with open(path, "wb") as f:
        f.write(bytes(head) + body + b"\x1a")


def show(path):
    """Prints 'count size: rec rec ...' with '*' before marked records, and
    fails when the header does not fit the file."""
    data = open(path, "rb").read()
    count, hlen, rlen = struct.unpack_from("<IHH", data, 4)
    assert data[0] == 3 and hlen == HEADER and rlen == RECLEN, "header"
    assert len(data) >= hlen + count * rlen, "records missing behind the header count"
    recs = []
    for i in range(count):
        r = data[hlen + i * rlen: hlen + (i + 1) * rlen]
        recs.append(("*" if r[0:1] == b"*" else "") + r[1:5].decode().strip())
    end = "eof" if len(data) == hlen + count * rlen + 1 and data[-1] == 0x1A else "no-eof"
    print(count, len(data), end + ":", " ".join(recs))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], sys.argv[3:])
    else:
        show(sys.argv[2])
