#!/usr/bin/env bash
# Builds the benchmarks and sets the figures that have a peer or a physical
# floor side by side, in one run:
#
#   - the response curve of 20 filters at 1000 and 4000 frequencies vs
#     scipy's sosfreqz on the same sections (scipy is installed when missing);
#   - one KNet transaction's host cost vs the USB link's 2 ms per request;
#   - the largest measurement capture's host cost vs its link time (1 ms per
#     sample report);
#   - writing and reading the largest setup (123 loudspeakers, 10 groups)
#     vs 20 ms;
#   - discovery of 123 loudspeakers: requests vs the protocol's least, and
#     the host's cost of activating a group per loudspeaker at 10, 50, 123;
#   - a room calibration of 8 loudspeakers at 3 positions: the measurements'
#     time and the whole run (measurements, optimiser, import, save) vs the
#     floor the run's own pauses, link and captures make.
#
#   ./bench/compare-peers.sh               (TQX_BUILD_DIR to build elsewhere)
#
# A ratio below 1 means the program is inside its budget; for the filter
# response it is how many times faster than the peer the program is.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${TQX_BUILD_DIR:-"$ROOT/build"}
# The distribution's python, which the installer gives scipy.
PYTHON=${TQX_PEER_PYTHON:-/usr/bin/python3}

./scripts/install-deps.sh
./scripts/install-peer-deps.sh

if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD_DIR" --target tqx_benchmarks -j"${TQX_JOBS:-4}" >/dev/null

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

FILTER='ResponseCurve|TransactRoundTripSimulated|CaptureLargestStream$|WriteSetup|ReadSetup|DiscoverAndAddress123|ActivateGroupOfOnlineNodes'
TQX_PEER_SECTIONS="$WORK/sections.txt" "$BUILD_DIR/bench/tqx_benchmarks" \
  --benchmark_filter="$FILTER" --benchmark_repetitions="${TQX_REPETITIONS:-5}" \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$WORK/bench.json" --benchmark_out_format=json >/dev/null 2>"$WORK/bench.log" \
  || { cat "$WORK/bench.log" >&2; exit 1; }

# The calibration takes seconds a run: fewer repetitions, its own file.
"$BUILD_DIR/bench/tqx_benchmarks" \
  --benchmark_filter='^BM_RoomCalibration' --benchmark_repetitions="${TQX_CALIBRATION_REPETITIONS:-3}" \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$WORK/calibration.json" --benchmark_out_format=json >/dev/null 2>"$WORK/calibration.log" \
  || { cat "$WORK/calibration.log" >&2; exit 1; }

"$PYTHON" bench/peer_sosfreqz.py "$WORK/sections.txt" > "$WORK/peer.txt"
"$PYTHON" bench/peer_sosfreqz.py "$WORK/sections.txt.4000" > "$WORK/peer4000.txt"

"$PYTHON" - "$WORK/bench.json" "$WORK/peer.txt" "$WORK/peer4000.txt" "$WORK/calibration.json" <<'PY'
import json, sys

bench = json.load(open(sys.argv[1]))
bench["benchmarks"] += json.load(open(sys.argv[4]))["benchmarks"]
peer = dict(line.split(None, 1) for line in open(sys.argv[2]) if line.strip())
peer4000 = dict(line.split(None, 1) for line in open(sys.argv[3]) if line.strip())

def median(name):
    for b in bench["benchmarks"]:
        if b.get("run_name") == name and b.get("aggregate_name") == "median":
            return b
    raise SystemExit(f"no median for {name}")

def us(b):
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b["time_unit"]]
    return b["real_time"] * scale

rows = []
def row(what, ours, peer_text, ratio, note=""):
    rows.append((what, ours, peer_text, ratio, note))

curve = median("BM_ResponseCurveOfTwentyFilters/1000")
old = median("BM_ResponseCurveRecordByRecord")
scipy_us = float(peer["sosfreqz_us"])
row("response 20 filters x 1000 points", f"{us(curve):.1f} us", f"sosfreqz {scipy_us:.1f} us",
    f"{scipy_us / us(curve):.1f}x faster",
    f"record by record {us(old):.1f} us ({scipy_us / us(old):.1f}x); max diff to it {curve['max_diff_dB']:.2g} dB"
    f" (to its single-precision values {curve['max_diff_single_dB']:.2g} dB), to scipy {float(peer['max_diff_dB']):.2g} dB")

curve4000 = median("BM_ResponseCurveOfTwentyFilters/4000")
scipy4000_us = float(peer4000["sosfreqz_us"])
row("response 20 filters x 4000 points", f"{us(curve4000):.1f} us", f"sosfreqz {scipy4000_us:.1f} us",
    f"{scipy4000_us / us(curve4000):.1f}x faster",
    f"max diff to the records' own {curve4000['max_diff_dB']:.2g} dB, to scipy {float(peer4000['max_diff_dB']):.2g} dB")

transact = median("BM_TransactRoundTripSimulated")
row("one KNet transaction (host)", f"{us(transact):.2f} us", "link floor 2000 us", f"{us(transact) / 2000:.4f}",
    "simulated adapter included")

capture = median("BM_CaptureLargestStream")
reports = capture["reports"]
row("largest capture (host)", f"{us(capture) / 1000:.2f} ms", f"link {reports:.0f} ms ({reports:.0f} reports x 1 ms)",
    f"{us(capture) / 1000 / reports:.5f}", f"{capture['us_per_report']:.3f} us per report")

write = median("BM_WriteSetup/real_time")
read = median("BM_ReadSetup/real_time")
total_ms = (us(write) + us(read)) / 1000
row("setup 123 x 10 write + read", f"{total_ms:.2f} ms", "budget 20 ms", f"{total_ms / 20:.3f}",
    f"write {us(write) / 1000:.2f} ms, read {us(read) / 1000:.2f} ms, {write['file_kB']:.0f} kB")

discovery = median("BM_DiscoverAndAddress123")
least = 2 * 123 + 1
row("discovery of 123: requests", f"{discovery['transactions']:.0f}", f"protocol's least {least}",
    f"{discovery['transactions'] / least:.3f}", f"host {us(discovery) / 1000:.3f} ms, bus {discovery['bus_ms']:.0f} ms")

per_node = [(n, median(f"BM_ActivateGroupOfOnlineNodes/{n}")["host_us_per_node"]) for n in (10, 50, 123)]
row("group activation host cost per node", ", ".join(f"{n}: {v:.2f} us" for n, v in per_node), "linear: flat",
    f"{per_node[-1][1] / per_node[0][1]:.2f}", "123 vs 10 per node")

calibration = median("BM_RoomCalibration/iterations:1")
floor_ms = calibration["floor_ms"]
row("room calibration 8 x 3: measurements", f"{calibration['measure_ms'] / 1000:.2f} s",
    f"floor {floor_ms / 1000:.2f} s", f"{calibration['measure_ms'] / floor_ms:.3f}",
    f"optimiser {calibration['optimise_ms']:.0f} ms, import and save {calibration['import_store_ms']:.0f} ms")

whole = median("BM_RoomCalibrationWholeRun/iterations:1/manual_time")
row("room calibration 8 x 3: whole run", f"{us(whole) / 1e6:.2f} s", f"floor {floor_ms / 1000:.2f} s",
    f"{us(whole) / 1000 / floor_ms:.3f}", "measurements' link time + the host's wall time of every step")

widths = [max(len(r[i]) for r in rows + [("what", "ours", "peer or floor", "ratio", "")]) for i in range(4)]
header = ("what", "ours", "peer or floor", "ratio")
print("  ".join(h.ljust(w) for h, w in zip(header, widths)))
for r in rows:
    print("  ".join(c.ljust(w) for c, w in zip(r[:4], widths)) + ("   " + r[4] if r[4] else ""))
PY
