#!/usr/bin/env bash
# The runtime against its baselines from a real page: a small and a 20 MB
# request to an intercepted host against nginx on 127.0.0.1, and creating a
# browser against bare Chromium. Starts its own Xvfb and nginx.
set -euo pipefail
build_dir=${1:-build}
exec "$build_dir/bench/runtime_pages"
