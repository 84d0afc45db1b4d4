"""A small program as a typed user writes it: mypy --strict checks it against the
module's stubs."""
import io

import zorbaton


def round_trip(data: bytes) -> bytes:
    packed: bytes = zorbaton.pack(zorbaton.GZ2, data, threads=1)
    with zorbaton.Packer(2) as packer:
        streamed = packer.feed(memoryview(data)) + packer.flush() + packer.finish()
        assert packer.eof and streamed == packed
        counts: list[int] = packer.counts()
        assert sum(counts) == len(data)
    buffer = io.BytesIO()
    with zorbaton.open(buffer, "wb", fmt=2) as f:
        f.write(bytearray(data))
    buffer.seek(0)
    with zorbaton.open(buffer, "rb", fmt=2) as f:
        back = f.read()
    try:
        zorbaton.restore(2, packed)
    except zorbaton.Damaged as e:
        return e.data
    except zorbaton.Error as e:
        print(e.status, e.code)
    return back


def restored_in_a_with(packed: bytes) -> bytes:
    with zorbaton.Restorer(2) as restorer:
        return restorer.feed(packed) + restorer.finish()


def digits(n: int) -> int:
    return len(zorbaton.factorial(n)) + len(zorbaton.version() + zorbaton.__version__)


if __name__ == "__main__":
    assert round_trip(bytes([0, 1, 2])) == bytes([0, 1, 2])
    assert digits(10) > 0
    assert restored_in_a_with(zorbaton.pack(2, bytes([0, 1, 2]))) == bytes([0, 1, 2])
