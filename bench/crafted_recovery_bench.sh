#!/usr/bin/env bash
# What crafted recovery files cost the program that judges them: a set of BLOCKS blocks with
# its own recovery data, and beside it, one at a time, a .par2 of up to SIZE MiB made to waste
# time or memory:
#   - the set's own recovery slice packet repeated (one exponent, many packets);
#   - recovery slice packets of as many different sets as fit;
#   - descriptions of 50,000 files of no bytes added to the set's own recovery set;
# Prints the wall time and the peak memory (maximum resident set) of /verify and of /unite of
# the whole set beside each. The goal: at most 10 s and 256 MiB each.
#   bench/crafted_recovery_bench.sh [path/to/talvosplit] [size in MiB] [blocks] [folder]
set -euo pipefail

bin=$(realpath "${1:-build/bin/talvosplit}")
mib=${2:-256}
blocks=${3:-1000}
base=${4:-.}
work=$(mktemp -d "$base/crafted-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
command -v python3 >/dev/null || { echo "python3 is needed to write the crafted files"; exit 2; }

head -c $((blocks * 4096 - 100)) /dev/urandom >"$work/data.bin"
mkdir "$work/set"
"$bin" /split "$work/data.bin" "$work/set" 4096 /rec:10 /quiet
own=$(mktemp -d "$work/own.XXXXXX")
mv "$work"/set/data.*par2 "$own"/

# craft KIND OUT: writes a crafted recovery file of up to the size asked.
craft() {
  python3 - "$1" "$2" "$((mib << 20))" "$own/data.par2" <<'EOF'
import hashlib, struct, sys
kind, out, limit, index = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
MAGIC = b'PAR2\0PKT'
def packet(setid, typ, body):
    tail = setid + typ + body
    return MAGIC + struct.pack('<Q', 64 + len(body)) + hashlib.md5(tail).digest() + tail
def packets(data):
    at, found = 0, []
    while at + 64 <= len(data):
        length = struct.unpack('<Q', data[at + 8:at + 16])[0]
        found.append(data[at:at + length]); at += length
    return found
own = packets(open(index, 'rb').read())
setid = own[0][32:48]
with open(out, 'wb') as f:
    if kind == 'one-exponent':
        slic = packet(setid, b'PAR 2.0\0RecvSlic', struct.pack('<I', 1) + b'\0' * 4)
        f.write(b''.join(own))
        f.write(slic * (limit // len(slic)))
    elif kind == 'many-sets':
        n = 0
        while f.tell() + 80 < limit:
            f.write(packet(hashlib.md5(str(n).encode()).digest(), b'PAR 2.0\0RecvSlic', struct.pack('<I', 1) + b'\0' * 4))
            n += 1
    elif kind == 'empty-files':
        main = [p for p in own if p[48:64] == b'PAR 2.0\0Main\0\0\0\0'][0][64:]
        size, count = struct.unpack('<QI', main[:12])
        ids = [main[12 + 16 * i:28 + 16 * i] for i in range(count)]
        empty = hashlib.md5(b'').digest()
        extra = []
        for i in range(50000):
            name = b'z%06d.bin' % i
            fid = hashlib.md5(empty + struct.pack('<Q', 0) + name).digest()
            extra.append((fid, fid + empty + empty + struct.pack('<Q', 0) + name + b'\0' * (-len(name) % 4)))
        body = struct.pack('<QI', size, count + len(extra)) + b''.join(sorted(ids + [e[0] for e in extra]))
        newid = hashlib.md5(body).digest()
        f.write(packet(newid, b'PAR 2.0\0Main\0\0\0\0', body))
        for p in own:
            if p[48:64] != b'PAR 2.0\0Main\0\0\0\0':
                f.write(packet(newid, p[48:64], p[64:]))
        for fid, desc in extra:
            f.write(packet(newid, b'PAR 2.0\0FileDesc', desc))
            f.write(packet(newid, b'PAR 2.0\0IFSC\0\0\0\0', fid))
EOF
}

measure() {
  local label=$1; shift
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1 || true
  read -r seconds kib < <(tail -1 "$work/time")
  printf '%-44s %8.2f s %8d MiB\n' "$label" "$seconds" $((kib / 1024))
}

echo "a set of $blocks blocks; crafted .par2 files of up to $mib MiB beside it, one at a time"
for kind in one-exponent many-sets empty-files; do
  rm -f "$work"/set/*.par2
  craft "$kind" "$work/set/data.par2"
  mkdir -p "$work/out" && rm -f "$work/out"/*
  measure "/verify beside $kind ($(($(stat -c %s "$work/set/data.par2") >> 20)) MiB)" "$bin" /verify "$work/set/data.tvo" /quiet
  measure "/unite beside $kind" "$bin" /unite "$work/set/data.tvo" "$work/out" /quiet
done
