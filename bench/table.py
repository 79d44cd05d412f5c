#!/usr/bin/env python3
"""Turns the benchmark results in a folder into one Markdown table.

Reads NAME.json files written by the Google Benchmark programs (median
aggregates) and runtime_pages.json (medians in milliseconds), and prints each
figure beside its baseline and their ratio (ours / baseline: below 1 is
faster than the baseline). A figure whose program failed shows as a dash.
"""
import datetime
import json
import os
import pathlib
import sys

# (what, (file, benchmark, field), baseline, (file, benchmark, field), target)
# field is "time" for the median real time, else a counter's name.
ROWS = [
    ("Registry", None),
    ("read one value, hive of 1,000 values", ("registry_bench", "BM_ReadStringFrom1000Values", "time"),
     "read the hive file once", ("registry_bench", "BM_BaselineReadHiveFile", "time"), ""),
    ("write one value, hive of 1,000 values", ("registry_bench", "BM_WriteDwordInto1000Values", "time"),
     "replace the file (write, fsync, rename)", ("registry_bench", "BM_BaselineReplaceHiveFile", "time"), ""),
    ("Commands to the assistant", None),
    ("WM_COPYDATA round trip, p50", ("window_message_bench", "BM_SendMessageCopyData", "p50_us"),
     "Unix socket round trip, same bytes, p50", ("window_message_bench", "BM_BaselineUnixSocketRoundTrip", "p50_us"), ""),
    ("WM_COPYDATA round trip, p99", ("window_message_bench", "BM_SendMessageCopyData", "p99_us"),
     "Unix socket round trip, same bytes, p99", ("window_message_bench", "BM_BaselineUnixSocketRoundTrip", "p99_us"), ""),
    ("sendAssistantCommand (window looked up), p50", ("window_message_bench", "BM_SendAssistantCommand", "p50_us"),
     "Unix socket round trip, same bytes, p50", ("window_message_bench", "BM_BaselineUnixSocketRoundTrip", "p50_us"), ""),
    ("Local hosts, in process", None),
    ("20 MB GET, filesystem host", ("local_hosts_bench", "BM_FilesystemGet20MB", "time"),
     "memcpy of 20 MB", ("local_hosts_bench", "BM_Memcpy20MB", "time"), ""),
    ("1 MiB range GET, filesystem host", ("local_hosts_bench", "BM_FilesystemRange1MiB", "time"), "", None, ""),
    ("small themes request", ("local_hosts_bench", "BM_ThemesSmallRequest", "time"), "", None, ""),
    ("Settings", None),
    ("screensaver playlist of 1,000 assets", ("settings_bench", "BM_ScreensaverPlaylistOf1000Assets", "time"),
     "1,000 hard links made directly", ("settings_bench", "BM_BaselineLink1000Files", "time"), ""),
    ("GET /powersettings/settings", ("settings_bench", "BM_GetPowerSettings", "time"), "", None, ""),
    ("Pages in Chromium", None),
    ("small request (512 B), intercepted host", ("runtime_pages", "small", "ours"),
     "nginx on loopback", ("runtime_pages", "small", "theirs"), "≤ 0.5"),
    ("20 MB response, intercepted host", ("runtime_pages", "large", "ours"),
     "nginx on loopback", ("runtime_pages", "large", "theirs"), "≤ 1.0"),
    ("new browser to its first load end", ("runtime_pages", "browser", "ours"),
     "bare Chromium, new window", ("runtime_pages", "browser", "theirs"), "≤ 0.8"),
    ("Player", None),
    ("`Quillora /s` to first frame on both monitors", ("player_start_bench", "BM_QuilloraPlayerStart", "time"),
     "bare Chromium in kiosk mode, one per monitor", ("player_start_bench", "BM_ChromiumKioskStart", "time"), ""),
    ("peak memory of our process (Chromium not counted)", ("player_start_bench", "BM_QuilloraPlayerStart", "peak_rss_MiB"),
     "", None, ""),
    ("whole player on both monitors, 10 s after the first frame: Pss of every process",
     ("memory_bench", "BM_QuilloraPlayerMemory", "pss_MiB"),
     "bare Chromium in kiosk mode, one per monitor", ("memory_bench", "BM_ChromiumKioskMemory", "pss_MiB"), "≤ 0.5"),
    ("the same, each resident page of the tree once (its Pss were it alone on the machine)",
     ("memory_bench", "BM_QuilloraPlayerMemory", "own_MiB"),
     "the same for the baseline", ("memory_bench", "BM_ChromiumKioskMemory", "own_MiB"), "≤ 0.5"),
    ("of which processes", ("memory_bench", "BM_QuilloraPlayerMemory", "processes"),
     "the same for the baseline", ("memory_bench", "BM_ChromiumKioskMemory", "processes"), ""),
    ("Configurator", None),
    ("whole configurator, 10 s after its page loaded: Pss of every process",
     ("memory_bench", "BM_QuilloraConfiguratorMemory", "pss_MiB"),
     "bare Chromium app window, same page", ("memory_bench", "BM_ChromiumAppMemory", "pss_MiB"), "≤ 0.8"),
    ("the same, each resident page of the tree once (its Pss were it alone on the machine)",
     ("memory_bench", "BM_QuilloraConfiguratorMemory", "own_MiB"),
     "the same for the baseline", ("memory_bench", "BM_ChromiumAppMemory", "own_MiB"), "≤ 0.8"),
    ("of which processes", ("memory_bench", "BM_QuilloraConfiguratorMemory", "processes"),
     "the same for the baseline", ("memory_bench", "BM_ChromiumAppMemory", "processes"), ""),
    ("Desktop slideshow (folder of 20,000 pictures)", None),
    ("one shuffled turn", ("slideshow_bench", "BM_SlideshowShuffledTurnOf20000", "time"),
     "one turn in name order (the listing)", ("slideshow_bench", "BM_BaselineSlideshowNameOrderTurnOf20000", "time"), ""),
    ("Desktop (3840 x 2160 JPEG, fill, two 1024 x 768 monitors)", None),
    ("wallpaper change: hive write to both monitors showing it", ("desktop_service_bench", "BM_QuilloraDesktopWallpaperChange", "time"),
     "`xwallpaper --zoom`: start to the same sight", ("desktop_service_bench", "BM_BaselineXwallpaperZoom", "time"), "≤ 1.0"),
    ("of which the hive write", ("desktop_service_bench", "BM_QuilloraDesktopWallpaperChange", "hive_write_ms"), "", None, ""),
    ("decode and compose, in process", ("desktop_wallpaper_bench", "BM_DecodeAndComposeFill4kForTwoMonitors", "time"),
     "decoded at full size", ("desktop_wallpaper_bench", "BM_BaselineFullSizeDecodeAndCompose", "time"), ""),
    ("quillora-desktop at rest: time watched", ("desktop_service_bench", "BM_QuilloraDesktopIdle", "time"), "", None, "60 s"),
    ("at rest: resident memory", ("desktop_service_bench", "BM_QuilloraDesktopIdle", "rss_MiB"), "", None, "< 8 MiB"),
    ("of which mapped files (shared libraries)", ("desktop_service_bench", "BM_QuilloraDesktopIdle", "rss_file_MiB"), "", None, ""),
    ("at rest: wake-ups in that time", ("desktop_service_bench", "BM_QuilloraDesktopIdle", "wakeups"), "", None, "0"),
    ("Wallpaper assistant", None),
    ("at rest, no rotation: resident memory", ("assistant_idle_bench", "BM_QuilloraAssistantIdle", "rss_MiB"), "", None, "< 5 MiB"),
    ("of which mapped files (shared libraries)", ("assistant_idle_bench", "BM_QuilloraAssistantIdle", "rss_file_MiB"), "", None, ""),
    ("at rest, no rotation: proportional set size", ("assistant_idle_bench", "BM_QuilloraAssistantIdle", "pss_MiB"), "", None, ""),
    ("at rest, no rotation: wake-ups in 60 s", ("assistant_idle_bench", "BM_QuilloraAssistantIdle", "wakeups"), "", None, "0"),
    ("Screensaver (two 1024 x 768 monitors)", None),
    ("at rest, screensaver set for 10 min: resident memory", ("desktop_service_bench", "BM_QuilloraDesktopIdleWithScreensaver", "rss_MiB"),
     "", None, "< 8 MiB"),
    ("of which mapped files (shared libraries)", ("desktop_service_bench", "BM_QuilloraDesktopIdleWithScreensaver", "rss_file_MiB"),
     "", None, ""),
    ("at rest, screensaver set: wake-ups in that time", ("desktop_service_bench", "BM_QuilloraDesktopIdleWithScreensaver", "wakeups"),
     "", None, "0"),
    ("end of a 2 s idle period to the player's first frame on both monitors",
     ("screensaver_start_bench", "BM_QuilloraDesktopScreensaverStart", "time"),
     "the X server's screen-saver event starting the same launcher",
     ("screensaver_start_bench", "BM_BaselineServerIdleEventStart", "time"), "≤ 1.05"),
    ("of which until the launcher ran (file time, ± 4 ms)", ("screensaver_start_bench", "BM_QuilloraDesktopScreensaverStart", "launch_ms"),
     "the same for the baseline", ("screensaver_start_bench", "BM_BaselineServerIdleEventStart", "launch_ms"), ""),
]

# The counters the programs report: name -> (factor to nanoseconds or 1, unit).
COUNTERS = {
    "p50_us": (1e3, "time"),
    "p99_us": (1e3, "time"),
    "hive_write_ms": (1e6, "time"),
    "launch_ms": (1e6, "time"),
    "peak_rss_MiB": (1, "MiB"),
    "rss_MiB": (1, "MiB"),
    "rss_file_MiB": (1, "MiB"),
    "pss_MiB": (1, "MiB"),
    "own_MiB": (1, "MiB"),
    "processes": (1, "count"),
    "wakeups": (1, "count"),
}

NANOSECONDS = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}


def load(folder):
    """{file: {benchmark: {field: (value, unit)}}} from every result file."""
    results = {}
    for path in sorted(pathlib.Path(folder).glob("*.json")):
        try:
            data = json.loads(path.read_text())
        except (OSError, ValueError):
            continue
        figures = results.setdefault(path.stem, {})
        if "benchmarks" not in data:  # runtime_pages: milliseconds
            for name, pair in data.items():
                figures[name] = {key: (value * 1e6, "time") for key, value in pair.items()}
            continue
        for run in data["benchmarks"]:
            if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
                continue
            if run.get("error_occurred"):
                continue
            name = run["run_name"].split("/")[0]
            entry = {"time": (run["real_time"] * NANOSECONDS[run.get("time_unit", "ns")], "time")}
            for key, (factor, unit) in COUNTERS.items():
                if key in run:
                    entry[key] = (run[key] * factor, unit)
            figures[name] = entry
    return results


def figure(results, where):
    if where is None:
        return None
    file, benchmark, field = where
    return results.get(file, {}).get(benchmark, {}).get(field)


def shown(value):
    if value is None:
        return "—"
    amount, unit = value
    if unit == "MiB":
        return f"{amount:.1f} MiB"
    if unit == "count":
        return f"{amount:.0f}"
    for name, size in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if abs(amount) >= size:
            return f"{amount / size:.3g} {name}"
    return f"{amount:.3g} ns"


def table(results):
    lines = ["| What | Ours | Baseline | Baseline figure | Ratio | Target |",
             "|---|---:|---|---:|---:|---|"]
    for row in ROWS:
        if row[1] is None:
            lines.append(f"| **{row[0]}** | | | | | |")
            continue
        what, ours_at, baseline, theirs_at, target = row
        ours, theirs = figure(results, ours_at), figure(results, theirs_at)
        ratio = f"{ours[0] / theirs[0]:.2f}" if ours and theirs and theirs[0] > 0 else "—"
        lines.append(f"| {what} | {shown(ours)} | {baseline or '—'} | "
                     f"{shown(theirs) if theirs_at else '—'} | {ratio} | {target} |")
    return "\n".join(lines)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: table.py RESULTS_FOLDER")
    print("# Benchmarks\n")
    load_average = pathlib.Path("/proc/loadavg").read_text().split()[0]
    print(f"Run {datetime.date.today()} on {os.cpu_count()} cores, load average {load_average} "
          "at the end. Medians of the runs of `bench/run`; ratio = ours / baseline "
          "(below 1 is faster).\n")
    print(table(load(sys.argv[1])))


if __name__ == "__main__":
    main()
